/*
 * Exercises the two file-backed data sources, CMappedFileDataSource and CFileDataSource, on small
 * files made in a temporary folder. Both open the file on demand, and after close they start again
 * from position 0. setPos counts from the start in mode 0, from the current position in mode 1 and
 * back from the end in mode 2. They differ at the end of the file: the mapped source refuses a
 * read that doesn't fit, while the file source copies what is left and returns kEndOfDataError.
 */
#include "toolbox/CDataSource.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// Gives each test its own folder, made in SetUp and removed with its contents in TearDown, so file
// names such as "ten" can be reused between tests.
class DataSource : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/datasource-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        mFolder = folder;
    }
    void TearDown() override { std::system(("rm -rf '" + mFolder + "'").c_str()); }

    CFile makeFile(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the CFile is handed to a source.
        std::ofstream(mFolder + "/" + name, std::ios::binary) << bytes;
        return fileAt(name);
    }
    // Only names a path and creates nothing, which is how the tests get a source over a missing
    // file.
    CFile fileAt(const std::string& name) { return CFile(CFilesystemPath(CString(mFolder + "/" + name))); }

    std::string mFolder;
};

TEST_F(DataSource, MappedReadsInsideTheFileOnly)
{
    CMappedFileDataSource source(makeFile("ten", "0123456789"));
    // One byte more than the file, so the last zero ends the string for the comparison below.
    char buffer[11] = {};
    EXPECT_EQ(source.getSize(), 10u);
    EXPECT_EQ(source.readData(buffer, 10), kNoError);
    EXPECT_STREQ(buffer, "0123456789");

    // A read that doesn't fit copies nothing and leaves the position.
    buffer[0] = 'z';
    EXPECT_EQ(source.readData(buffer, 1), kDataSourceReadBeyondEndError);
    EXPECT_EQ(buffer[0], 'z');
    EXPECT_EQ(source.getPos(), 10u);
}

TEST_F(DataSource, MappedPositionsStayInsideTheFile)
{
    // Each case moves to start, then applies mode and offset. In mode 2 the offset is subtracted:
    // 1 gives 10 - 1 = 9, while 11 would land before the start. The INT64 limits check that the
    // arithmetic doesn't wrap round into a valid position.
    struct SCase
    {
        SInt64 start;
        UInt32 mode;
        SInt64 offset;
        ResultCode result;
        UInt64 position;
    } cases[] = {
        {0, 0, 10, kDataSourceSetPositionAfterEndError, 0}, // the end itself is refused
        {0, 0, -1, kDataSourceSetPositionBeforeStartError, 0},
        {0, 2, 1, kNoError, 9}, // counts back from the end
        {0, 2, 0, kDataSourceSetPositionAfterEndError, 0},
        {0, 2, 11, kDataSourceSetPositionBeforeStartError, 0},
        {5, 1, -3, kNoError, 2},
        {5, 1, INT64_MAX, kDataSourceSetPositionAfterEndError, 5},
        {5, 1, INT64_MIN, kDataSourceSetPositionBeforeStartError, 5},
        {5, 2, INT64_MIN, kDataSourceSetPositionAfterEndError, 5},
    };
    CFile file = makeFile("ten", "0123456789");
    for (const SCase& c : cases) {
        CMappedFileDataSource source(file);
        ASSERT_EQ(source.setPos(0, c.start), kNoError);
        EXPECT_EQ(source.setPos(c.mode, c.offset), c.result) << c.mode << " " << c.offset;
        // A refused move must leave the position at start, so the position column counts only for
        // successful cases.
        EXPECT_EQ(source.getPos(), (c.result == kNoError) ? c.position : UInt64(c.start));
    }

    CMappedFileDataSource source(file);
    // 10 - 3 = 7, so the read returns the last three bytes.
    ASSERT_EQ(source.setPos(2, 3), kNoError);
    char buffer[3];
    EXPECT_EQ(source.readData(buffer, 3), kNoError);
    EXPECT_EQ(std::string(buffer, 3), "789");
}

TEST_F(DataSource, MappedKeepsAnOpenFailureUntilClosed)
{
    // A separate source is used for the size, so that this call can't disturb the order of errors
    // checked on the next one.
    CMappedFileDataSource sized(fileAt("missing"));
    EXPECT_EQ(sized.getSize(), 0u);

    // The failure is found while the first read makes the map: that read finds an empty map.
    CMappedFileDataSource source(fileAt("missing"));
    char buffer[4];
    EXPECT_EQ(source.readData(buffer, 1), kDataSourceReadBeyondEndError);
    // From here on the stored open error is returned instead of the range error, by reads and by
    // setPos alike.
    EXPECT_EQ(source.readData(buffer, 1), makePOSIXResultCode(ENOENT));
    EXPECT_EQ(source.setPos(0, 0), makePOSIXResultCode(ENOENT));

    // After close the next operation tries again.
    makeFile("missing", "abcd");
    source.close();
    EXPECT_EQ(source.getPos(), 0u);
    EXPECT_EQ(source.readData(buffer, 4), kNoError);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
}

TEST_F(DataSource, MappedEmptyFileIsAnEmptyMapNotAFailure)
{
    CMappedFileDataSource source(makeFile("empty", ""));
    char byte = 0;
    EXPECT_EQ(source.getSize(), 0u);
    EXPECT_EQ(source.readData(&byte, 0), kNoError);
    EXPECT_EQ(source.readData(&byte, 1), kDataSourceReadBeyondEndError);
    // The repeated read gives the same range error, which shows that no open failure was stored,
    // unlike with a missing file.
    EXPECT_EQ(source.readData(&byte, 1), kDataSourceReadBeyondEndError);
}

TEST_F(DataSource, MappedCloseForgetsThePosition)
{
    CMappedFileDataSource source(makeFile("ten", "0123456789"));
    ASSERT_EQ(source.setPos(0, 7), kNoError);
    source.close();
    EXPECT_EQ(source.getPos(), 0u);
    char byte;
    EXPECT_EQ(source.readData(&byte, 1), kNoError);
    EXPECT_EQ(byte, '0');
}

TEST_F(DataSource, FileSourceCountsModeTwoFromTheEnd)
{
    CFileDataSource source(makeFile("ten", "0123456789"));
    EXPECT_EQ(source.getSize(), 10u);
    ASSERT_EQ(source.setPos(2, 1), kNoError);
    EXPECT_EQ(source.getPos(), 9u);

    // A read past the end copies what is there and says that the end was reached.
    char buffer[4] = {'a', 'b', 'c', 'd'};
    // Only the byte at position 9 is left, so it replaces 'a' and the other three bytes of the
    // buffer stay as they were.
    EXPECT_EQ(source.readData(buffer, 4), kEndOfDataError);
    EXPECT_EQ(std::string(buffer, 4), "9bcd");

    ASSERT_EQ(source.setPos(0, 2), kNoError);
    // Mode 1 adds to the current position: 2 + 3 = 5, where "56" begins.
    ASSERT_EQ(source.setPos(1, 3), kNoError);
    EXPECT_EQ(source.readData(buffer, 2), kNoError);
    EXPECT_EQ(std::string(buffer, 2), "56");

    // Closing releases the file; the next operation opens it again from the start.
    source.close();
    EXPECT_EQ(source.getPos(), 0u);
}

TEST_F(DataSource, FileSourceOverAMissingFileIsNotOpen)
{
    CFileDataSource source(fileAt("missing"));
    char byte;
    // Unlike the mapped source, this one reports the failure on the first read, and not as a POSIX
    // code.
    EXPECT_EQ(source.readData(&byte, 1), kFileIsNotOpenError);
    EXPECT_EQ(source.setPos(0, 0), kFileIsNotOpenError);
}

} // namespace
