/*
 * Runs CFile on files in each test's own temporary folder and compares the returned result code,
 * the path the object holds and what the disk shows through helpers that don't use CFile. Where a
 * report is expected, the call runs while a CLogCapture is alive, and the captured text goes to
 * sExpectReport, which fixes the source file name. The first test needs no disk, as it compares
 * plain path values.
 */
#include "toolbox/CFile.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

namespace {

using FileTest = CTemporaryFolderTest;

// Give function as the bare method name: the shared check adds the brackets, so "rename" is looked
// for as "in rename(), line: ".
void sExpectReport(const std::string& log, const std::string& activity, const std::string& function,
                   const std::string& path)
{
    expectFileReport(log, "CFile.cpp", activity, function, path);
}

TEST(File, ComparesByNameAndEqualsByPath)
{
    CFile lower(CFilesystemPath(CString("/x/a.wav")));
    CFile upper(CFilesystemPath(CString("/y/B.wav")));
    // Case is ignored: as plain bytes 'B' (66) would sort before 'a' (97), and the result would be
    // 1.
    EXPECT_EQ(lower.compare(upper), -1);
    EXPECT_EQ(upper.compare(lower), 1);
    EXPECT_EQ(lower.compare(CFile(CFilesystemPath(CString("/z/a.wav")))), 0);
    EXPECT_FALSE(lower == upper);

    CFile same(CFilesystemPath(CString("/x/a.wav")));
    EXPECT_TRUE(lower == same);
    EXPECT_EQ(lower.getHashValue(), same.getHashValue());
    EXPECT_EQ(lower.getName().getUTF8String(), "a.wav");
    EXPECT_EQ(lower.getNameWithoutExtension().getUTF8String(), "a");
}

TEST_F(FileTest, RenamesOverAnExistingFileAndKeepsCopiesApart)
{
    makeFile("old.txt", "new contents");
    makeFile("taken.txt", "old contents");
    CFile file = fileOf("old.txt");
    // Taken before the rename, so the checks can show that only the renamed object follows the
    // file to its new name.
    CFile before = file;

    EXPECT_EQ(file.rename(CString("taken.txt")), kNoError);
    EXPECT_EQ(file.getPath().getString().getUTF8String(), pathOf("taken.txt"));
    EXPECT_EQ(before.getPath().getString().getUTF8String(), pathOf("old.txt"));
    EXPECT_EQ(contentsOf("taken.txt"), "new contents");
    EXPECT_FALSE(existsFile("old.txt"));
}

TEST_F(FileTest, FailedRenameReportsAndKeepsThePath)
{
    CFile file = fileOf("missing.txt");
    CLogCapture capture;
    EXPECT_EQ(file.rename(CString("other.txt")), makePOSIXResultCode(ENOENT));
    sExpectReport(capture.take(), "renaming file", "rename", pathOf("missing.txt"));
    EXPECT_EQ(file.getPath().getString().getUTF8String(), pathOf("missing.txt"));
}

TEST_F(FileTest, SizeExistenceAndRemoval)
{
    makeFile("five.bin", "12345");
    CFile file = fileOf("five.bin");
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.getSize(), 5u);
    EXPECT_EQ(file.remove(), kNoError);
    EXPECT_FALSE(existsFile("five.bin"));

    {
        // For a file that is gone these three answer false, false and 0 without a report; getSize
        // and remove below do report.
        CLogCapture capture;
        EXPECT_FALSE(file.exists());
        EXPECT_FALSE(file.isLocked());
        EXPECT_EQ(file.getPermissions(), 0);
        EXPECT_EQ(capture.take(), "");
    }
    {
        CLogCapture capture;
        // An empty file has size 0 too, so the report is what marks the failure.
        EXPECT_EQ(file.getSize(), 0u);
        sExpectReport(capture.take(), "getting size", "getSize", pathOf("five.bin"));
    }
    {
        CLogCapture capture;
        EXPECT_EQ(file.remove(), makePOSIXResultCode(ENOENT));
        sExpectReport(capture.take(), "removing file", "remove", pathOf("five.bin"));
    }
}

TEST_F(FileTest, LockingClearsAndRestoresTheOwnerWriteBit)
{
    makeFile("a.wav", "");
    CFile file = fileOf("a.wav");
    // A new file's mode depends on the process's umask, so a known one is set before exact values
    // are compared.
    ASSERT_EQ(file.setPermissions(0664), kNoError);

    // Unlocking an unlocked file writes the unchanged mode.
    EXPECT_EQ(file.setLocked(false), kNoError);
    EXPECT_FALSE(file.isLocked());
    EXPECT_EQ(file.getPermissions(), S_IFREG | 0664);

    EXPECT_EQ(file.setLocked(true), kNoError);
    EXPECT_TRUE(file.isLocked());
    // Only the owner's write bit goes (0664 less 0200 is 0464), and the group keeps its own.
    // S_IFREG is there because getPermissions answers the whole mode, file type included.
    EXPECT_EQ(file.getPermissions(), S_IFREG | 0464);

    EXPECT_EQ(file.setLocked(false), kNoError);
    EXPECT_FALSE(file.isLocked());
    EXPECT_EQ(file.getPermissions(), S_IFREG | 0664);
}

TEST_F(FileTest, FlagAndPermissionFailuresReport)
{
    CFile file = fileOf("missing.wav");
    {
        CLogCapture capture;
        // The failure comes while the present flags are being read, and the report names that
        // step.
        EXPECT_EQ(file.setLocked(true), makePOSIXResultCode(ENOENT));
        sExpectReport(capture.take(), "getting flags when setting locked", "setLocked",
                      pathOf("missing.wav"));
    }
    {
        CLogCapture capture;
        EXPECT_EQ(file.setPermissions(0600), makePOSIXResultCode(ENOENT));
        sExpectReport(capture.take(), "setting permissions", "setPermissions", pathOf("missing.wav"));
    }
}

} // namespace
