/*
 * Checks what CFile answers about files on disk: hidden names, dates, symbolic links and the
 * comment kept in an extended attribute. The tests that need real files prepare them through plain
 * system calls, ask a CFile built from the same path, and compare its answer with what was set or
 * can be read back raw. Output is captured around calls that may fail, which pins down both the
 * fallback answer and whether a report is written.
 */
#include "toolbox/CFile.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

using FileAttributeTest = CTemporaryFolderTest;

// Seconds from 1970-01-01 to 2001-01-01.
constexpr Float64 kReferenceDateOffset = 978307200.0;

TEST(FileAttributes, HiddenWhenTheNameStartsWithADot)
{
    struct SCase
    {
        const char* mPath;
        bool mHidden;
    };
    // The last path component alone decides: "/a/.b/c.wav" is visible although its folder is
    // hidden, and the closing dot of "b." does not count.
    const SCase cases[] = {
        {"/a/.hidden", true}, {"/a/.x.wav", true},    {"/a/visible.wav", false},
        {"/a/b.", false},     {"/a/.b/c.wav", false}, {"/a/folder/", false},
    };
    for (const SCase& test : cases)
        EXPECT_EQ(CFile(CFilesystemPath(CString(test.mPath))).isHidden(), test.mHidden) << test.mPath;
}

TEST_F(FileAttributeTest, DatesAreSecondsSince2001)
{
    makeFile("take.wav", "x");
    // utimensat takes the access time first and the modification time second. The half second
    // shows that fractions survive: 1000000000.5 - 978307200 = 21692800.5, which a double holds
    // exactly.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, pathOf("take.wav").c_str(), times, 0), 0);
    CFile file = fileOf("take.wav");

    EXPECT_DOUBLE_EQ(file.getModificationDate(), 1000000000.5 - kReferenceDateOffset);
    // The birth time where the file system keeps one (just now), else the modification time.
    Float64 now = Float64(std::time(nullptr)) - kReferenceDateOffset;
    Float64 created = file.getCreationDate();
    // A minute of slack covers the time between making the file and reading the clock, and the
    // clock's whole seconds.
    bool isBirthTime = std::fabs(created - now) < 60.0;
    EXPECT_TRUE(isBirthTime || (created == file.getModificationDate())) << created;
}

TEST_F(FileAttributeTest, UnreadableDatesReportAndAnswerZero)
{
    CFile file = fileOf("missing.wav");
    {
        CLogCapture capture;
        EXPECT_EQ(file.getCreationDate(), 0.0);
        expectFileReport(capture.take(), "CFileAttributes.cpp", "getting creation date", "getCreationDate",
                         pathOf("missing.wav"));
    }
    {
        CLogCapture capture;
        EXPECT_EQ(file.getModificationDate(), 0.0);
        std::string log = capture.take();
        expectFileReport(log, "CFileAttributes.cpp", "getting modification date", "getModificationDate",
                         pathOf("missing.wav"));
        EXPECT_NE(log.find("\"No such file or directory\""), std::string::npos) << log;
    }
}

TEST_F(FileAttributeTest, AliasesAreSymbolicLinks)
{
    makeFile("take.wav", "x");
    std::filesystem::create_symlink(pathOf("take.wav"), pathOf("link.wav"));
    // gone.wav is never created, so isAlias() can answer true here only by looking at the link
    // itself and not at its target.
    std::filesystem::create_symlink(pathOf("gone.wav"), pathOf("dangling.wav"));
    CLogCapture capture;
    EXPECT_TRUE(fileOf("link.wav").isAlias());
    EXPECT_TRUE(fileOf("dangling.wav").isAlias());
    EXPECT_FALSE(fileOf("take.wav").isAlias());
    EXPECT_FALSE(fileOf("missing.wav").isAlias());
    // A missing path is an ordinary false for isAlias(), with no report, unlike the date getters
    // above.
    EXPECT_EQ(capture.take(), "");
}

class CommentTest : public CTemporaryFolderTest
{
protected:
    void SetUp() override
    {
        CTemporaryFolderTest::SetUp();
        makeFile("take.wav", "x");
        // Writes a probe attribute first, because support depends on the file system. Skipping in
        // SetUp keeps the test bodies from running; otherwise the probe is removed again.
        if (::setxattr(pathOf("take.wav").c_str(), "user.probe", "x", 1, 0) != 0)
            GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes";
        ::removexattr(pathOf("take.wav").c_str(), "user.probe");
    }

    // Reads the attribute without going through CFile, so a mistake shared by its setter and
    // getter would still show. The value has no closing zero, hence the explicit size; any
    // failure, including a value over 1024 bytes, reads as "(none)".
    std::string rawComment(const std::string& name) const
    {
        char buffer[1024];
        ssize_t size = ::getxattr(pathOf(name).c_str(), "user.xdg.comment", buffer, sizeof(buffer));
        return (size < 0) ? std::string("(none)") : std::string(buffer, size_t(size));
    }
};

TEST_F(CommentTest, RoundTripsAnyTextThroughTheAttribute)
{
    // Quotes, backslashes, newlines and script syntax are stored as they are: nothing is interpreted.
    const char* comments[] = {
        "plain",
        "say \"hi\" \\ and 'bye'",
        "\" & do shell script \"touch /tmp/x\" & \"",
        "Café – 日本語 🎵",
        "two\nlines",
    };
    CFile file = fileOf("take.wav");
    for (const char* comment : comments) {
        EXPECT_EQ(file.setFinderComment(CString(comment)), kNoError) << comment;
        EXPECT_EQ(file.getFinderComment().getUTF8String(), comment);
        EXPECT_EQ(rawComment("take.wav"), comment);
    }

    // An empty comment takes the attribute away.
    EXPECT_EQ(file.setFinderComment(CString("")), kNoError);
    EXPECT_EQ(rawComment("take.wav"), "(none)");
    EXPECT_TRUE(file.getFinderComment().isEmpty());
    // The attribute is already gone here, so clearing a comment that does not exist must count as
    // success.
    EXPECT_EQ(file.setFinderComment(CString("")), kNoError);
}

TEST_F(CommentTest, FileWithoutCommentOrPlaceForOne)
{
    CLogCapture capture;
    EXPECT_TRUE(fileOf("take.wav").getFinderComment().isEmpty());
    EXPECT_TRUE(fileOf("missing.wav").getFinderComment().isEmpty());
    // The proc file system keeps no extended attributes.
    EXPECT_TRUE(CFile(CFilesystemPath(CString("/proc/self/status"))).getFinderComment().isEmpty());
    EXPECT_EQ(capture.take(), "");
}

TEST_F(CommentTest, FailureToSetIsAParameterError)
{
    // This message is looked for on standard error itself, so the test captures that stream and
    // checks for fragments of the text.
    testing::internal::CaptureStderr();
    EXPECT_EQ(fileOf("missing.wav").setFinderComment(CString("c")), kParamError);
    std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("CFileAttributes.cpp"), std::string::npos) << console;
    EXPECT_NE(console.find("Error when setting file comment: "), std::string::npos) << console;
    EXPECT_NE(console.find(pathOf("missing.wav")), std::string::npos) << console;
}

} // namespace
