/*
 * Runs CTextParceller and CByteParceller over real files in a temporary folder that the fixture
 * makes and removes for each test. makeFile writes the bytes and wraps the path in a CFile, a
 * factory from sources() turns that into a data source, and the parceller under test is built on
 * it. The two reading tests go through both factories, since the kinds of source must look alike
 * to a reader.
 */
#include "toolbox/CByteParceller.h"
#include "toolbox/CTextParceller.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class Parceller : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char folder[] = "/tmp/parceller-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        mFolder = folder;
    }
    void TearDown() override { std::system(("rm -rf '" + mFolder + "'").c_str()); }

    CFile makeFile(const std::string& bytes)
    {
        std::string path = mFolder + "/file" + std::to_string(mCount++);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a source can open it.
        std::ofstream(path, std::ios::binary) << bytes;
        return CFile(CFilesystemPath(CString(path)));
    }

    // Both kinds of source, since they differ at the end of the file.
    std::vector<std::function<CDataSource*(const CFile&)>> sources() const
    {
        // The tests do not delete these sources: each goes straight into the constructor of a
        // parceller.
        return {[](const CFile& file) -> CDataSource* { return new CFileDataSource(file); },
                [](const CFile& file) -> CDataSource* { return new CMappedFileDataSource(file); }};
    }

    std::string mFolder;
    int mCount = 0;
};

TEST_F(Parceller, ReadLineSplitsAtRunsOfLineEnds)
{
    struct SCase
    {
        std::string bytes;
        // A run of line ends counts as one break, so empty lines vanish, except that a run at the
        // very start still yields one empty line. A line end at the end of the file adds no line.
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\n\r\nb", {"a", "b"}},
        {"abc", {"abc"}},
        {"abc\n", {"abc"}},
        {"one\ntwo\rthree\r\n", {"one", "two", "three"}},
        {"\n\nx", {"", "x"}},
        {std::string(3000, 'q'), {std::string(3000, 'q')}},
        // A two-byte character across the first block boundary still decodes.
        {std::string(1023, 'x') + "\xC3\xA9" + "y\nz", {std::string(1023, 'x') + "\xC3\xA9" + "y", "z"}},
        {"", {}},
    };
    for (const SCase& c : cases)
        for (const auto& makeSource : sources()) {
            CTextParceller parceller(makeSource(makeFile(c.bytes)));
            ResultCode result;
            for (const std::string& line : c.lines) {
                EXPECT_EQ(parceller.readLine(result).getUTF8String(), line);
                EXPECT_EQ(result, kNoError) << line;
            }
            // An empty string alone does not mean the end, since the file "\n\nx" starts with an
            // empty line and kNoError; only the result code tells them apart.
            EXPECT_EQ(parceller.readLine(result).getUTF8String(), "");
            EXPECT_EQ(result, kDataSourceReadBeyondEndError);
        }
}

TEST_F(Parceller, BytesComeInRunsAndRemainders)
{
    for (const auto& makeSource : sources()) {
        CByteParceller parceller(makeSource(makeFile("header+body")));
        EXPECT_EQ(parceller.getSize(), 11u);

        ResultCode result;
        CData header = parceller.readData(6, result);
        EXPECT_EQ(result, kNoError);
        EXPECT_EQ(header, CData("header", 6));
        EXPECT_EQ(parceller.readRemainingData(result), CData("+body", 5));
        EXPECT_EQ(result, kNoError);

        // Asking for the remainder when nothing is left succeeds with an empty buffer, unlike
        // readData with too large a count.
        CData rest = parceller.readRemainingData(result);
        EXPECT_EQ(result, kNoError);
        EXPECT_TRUE(rest.isEmpty());

        // A failed read gives an empty buffer and the code.
        ASSERT_EQ(parceller.setPos(0, 8), kNoError);
        // From position 8 only 3 of the 11 bytes are left, so asking for 5 must fail rather than
        // give a short buffer.
        EXPECT_TRUE(parceller.readData(5, result).isEmpty());
        EXPECT_NE(result, kNoError);
    }
}

TEST_F(Parceller, CopiesShareTheSource)
{
    CByteParceller parceller(new CMappedFileDataSource(makeFile("abcdef")));
    {
        CByteParceller copy = parceller;
        ASSERT_EQ(copy.setPos(0, 3), kNoError);
    }
    // The copy is already destroyed here. Its move to 3 still shows, and the source must outlive
    // it for the read below to give "def".
    EXPECT_EQ(parceller.getPos(), 3u);
    char bytes[3];
    EXPECT_EQ(parceller.readData(bytes, 3), kNoError);
    EXPECT_EQ(std::string(bytes, 3), "def");
}

} // namespace
