/*
 * Checks CFolder and CFilesystem's listing, copying, replacing and opening on real folders. A test
 * builds a small tree with the fixture's helpers, makes the call, then reads the tree back with
 * std::filesystem or plain file reads, so the classes under test don't vouch for themselves.
 * Failure tests look at the result code, mostly at the log report too, and at whether what was
 * there before is still whole. Names are sorted before they are compared, because a directory is
 * read in no fixed order.
 */
#include "toolbox/CFilesystem.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

using FolderTest = CTemporaryFolderTest;

// Serves arrays of files and of folders alike, since both kinds have getName(). Duplicates stay in
// the result, which the appending test relies on. Expected lists must be in byte order, where '.'
// (46) comes before the letters and hidden names therefore come first.
template <typename T> std::vector<std::string> sNames(const TArray<T>& items)
{
    std::vector<std::string> names;
    for (UInt32 i = 0; i < items.getCount(); i++)
        names.push_back(items[i].getName().getUTF8String());
    std::sort(names.begin(), names.end());
    return names;
}

// Hidden entries are included and "." and ".." are not, so a leftover temporary file shows up as
// an extra name. A path that isn't a readable directory makes the iterator throw, which fails the
// test.
std::vector<std::string> sEntriesOf(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Finds out by trying: it writes a one-byte attribute and removes it again. A value already stored
// under that name would be lost, so call it before the file is given a comment.
bool sSupportsComments(const std::string& path)
{
    if (::setxattr(path.c_str(), "user.xdg.comment", "x", 1, 0) != 0)
        return false;
    ::removexattr(path.c_str(), "user.xdg.comment");
    return true;
}

TEST(Folder, ValueComparesByNameAndEqualsByPath)
{
    CFolder lower(CFilesystemPath(CString("/x/alpha")));
    CFolder upper(CFilesystemPath(CString("/y/Beta")));
    // Case is ignored here as well: as plain bytes "Beta" would come before "alpha".
    EXPECT_EQ(lower.compare(upper), -1);
    EXPECT_EQ(upper.compare(lower), 1);
    EXPECT_EQ(lower.compare(CFolder(CFilesystemPath(CString("/z/alpha")))), 0);
    EXPECT_FALSE(lower == upper);

    CFolder same(CFilesystemPath(CString("/x/alpha")));
    EXPECT_TRUE(lower == same);
    EXPECT_EQ(lower.getHashValue(), same.getHashValue());
    EXPECT_EQ(lower.getName().getUTF8String(), "alpha");
    EXPECT_EQ(lower.getParent().getPath().getString().getUTF8String(), "/x");

    CFile file(CFilesystemPath(CString("/x/alpha/take 1.wav")));
    // The folder is worked out from the path alone, and equals one built directly from "/x/alpha";
    // neither has to exist.
    EXPECT_TRUE(file.getFolder() == lower);
}

TEST_F(FolderTest, CreatesRenamesAndRemoves)
{
    CFolder folder = folderOf("new");
    EXPECT_FALSE(folder.exists());
    EXPECT_EQ(folder.create(), kNoError);
    EXPECT_TRUE(folder.exists());

    CFolder before = folder;
    // rename takes a bare name and not a path, so the folder stays within its parent. The copy
    // made above must still name the old place.
    EXPECT_EQ(folder.rename(CString("renamed")), kNoError);
    EXPECT_EQ(folder.getPath().getString().getUTF8String(), pathOf("renamed"));
    EXPECT_EQ(before.getPath().getString().getUTF8String(), pathOf("new"));
    EXPECT_TRUE(std::filesystem::is_directory(pathOf("renamed")));
    EXPECT_FALSE(existsFile("new"));

    EXPECT_EQ(folder.remove(), kNoError);
    EXPECT_FALSE(existsFile("renamed"));

    // A file is not a folder.
    makeFile("plain", "");
    EXPECT_FALSE(folderOf("plain").exists());
}

TEST_F(FolderTest, FailuresReportTheFolder)
{
    makeFolder("taken");
    makeFolder("full");
    makeFile("full/item", "keep");
    // One failing call with everything its report must contain. mFolder is relative to the
    // temporary folder and becomes a full path in the loop.
    struct SCase
    {
        const char* mName;
        std::function<ResultCode()> mOperation;
        ResultCode mResult;
        const char* mActivity;
        const char* mFunction;
        const char* mFolder;
    };
    CFolder missing = folderOf("missing");
    // The operations are stored here but run in the loop, so that each report falls within its own
    // capture. They hold missing by reference, which lets its path be checked after the failed
    // rename.
    const SCase cases[] = {
        {"create over an existing folder", [&] { return folderOf("taken").create(); },
         makePOSIXResultCode(EEXIST), "creating", "create", "taken"},
        {"rename a missing folder", [&] { return missing.rename(CString("other")); },
         makePOSIXResultCode(ENOENT), "renaming", "rename", "missing"},
        {"remove a folder with contents", [&] { return folderOf("full").remove(); },
         makePOSIXResultCode(ENOTEMPTY), "removing", "remove", "full"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // A new capture for each case keeps an earlier report from satisfying a later check.
        CLogCapture capture;
        EXPECT_EQ(test.mOperation(), test.mResult);
        expectFolderReport(capture.take(), "CFolder.cpp", test.mActivity, test.mFunction,
                           pathOf(test.mFolder));
    }
    EXPECT_EQ(missing.getPath().getString().getUTF8String(), pathOf("missing"));
    // remove() doesn't empty a folder first: with ENOTEMPTY the contents have to be untouched.
    EXPECT_EQ(contentsOf("full/item"), "keep");
}

// Builds the tree for the listing and folder copy tests. Inside list are two folders, two files
// and a link, with one hidden entry of each of the first two kinds. The folder sub has contents of
// its own, which must not appear when list is listed.
class ListingTest : public CTemporaryFolderTest
{
protected:
    void SetUp() override
    {
        // GoogleTest calls just the most derived SetUp, so the base version has to be called by
        // hand, and before anything is made in the test's folder.
        CTemporaryFolderTest::SetUp();
        makeFolder("list/sub");
        makeFolder("list/.hiddenFolder");
        makeFile("list/a.wav", "a");
        makeFile("list/.hidden", "h");
        makeFolder("list/sub/deeper");
        makeFile("list/sub/inside.wav", "i");
        // A link to a folder is listed as a file: nothing is followed.
        std::filesystem::create_directory_symlink(pathOf("list/sub"), pathOf("list/link"));
    }
};

TEST_F(ListingTest, SeparatesFoldersAndFilesWithHiddenEntries)
{
    TNArray<CFolder> folders;
    TNArray<CFile> files;
    EXPECT_EQ(CFilesystem::getFoldersFiles(folderOf("list"), folders, files), kNoError);
    // Only direct children count: "deeper" and "inside.wav" lie one level further down and are in
    // neither array.
    EXPECT_EQ(sNames(folders), (std::vector<std::string>{".hiddenFolder", "sub"}));
    EXPECT_EQ(sNames(files), (std::vector<std::string>{".hidden", "a.wav", "link"}));
    // Which file comes first depends on the directory, but the check holds for each of them, since
    // they share one parent.
    EXPECT_EQ(files[0].getFolder(), folderOf("list"));

    TNArray<CFolder> onlyFolders;
    EXPECT_EQ(CFilesystem::getFolders(folderOf("list"), onlyFolders), kNoError);
    // Listing one kind alone must find the same names as the combined call, the link again counted
    // among the files.
    EXPECT_EQ(sNames(onlyFolders), sNames(folders));
    TNArray<CFile> onlyFiles;
    EXPECT_EQ(CFilesystem::getFiles(folderOf("list"), onlyFiles), kNoError);
    EXPECT_EQ(sNames(onlyFiles), sNames(files));
}

TEST_F(ListingTest, AppendsToTheCallersArrays)
{
    TNArray<CFolder> folders;
    TNArray<CFile> files;
    ASSERT_EQ(CFilesystem::getFoldersFiles(folderOf("list"), folders, files), kNoError);
    ASSERT_EQ(CFilesystem::getFoldersFiles(folderOf("list"), folders, files), kNoError);
    // Nothing is cleared between calls, so each name is there twice: 2 × 2 folders and 2 × 3
    // files. A caller that reuses an array must empty it first.
    EXPECT_EQ(sNames(folders), (std::vector<std::string>{".hiddenFolder", ".hiddenFolder", "sub", "sub"}));
    EXPECT_EQ(sNames(files),
              (std::vector<std::string>{".hidden", ".hidden", "a.wav", "a.wav", "link", "link"}));
}

TEST_F(ListingTest, FailureLeavesTheArraysAlone)
{
    // mList takes both arrays so that one signature fits the three calls. A call that fills one
    // kind ignores the other array.
    struct SCase
    {
        const char* mActivity;
        const char* mFunction;
        std::function<ResultCode(TNArray<CFolder>&, TNArray<CFile>&)> mList;
    };
    CFolder missing = folderOf("missing");
    const SCase cases[] = {
        {"getting folders", "getFolders",
         [&](TNArray<CFolder>& folders, TNArray<CFile>&) {
             return CFilesystem::getFolders(missing, folders);
         }},
        {"getting files", "getFiles",
         [&](TNArray<CFolder>&, TNArray<CFile>& files) { return CFilesystem::getFiles(missing, files); }},
        {"getting folders and files", "getFoldersFiles",
         [&](TNArray<CFolder>& folders, TNArray<CFile>& files) {
             return CFilesystem::getFoldersFiles(missing, folders, files);
         }},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mFunction);
        // Each array starts with one entry, because with an empty array "left alone" and "cleared"
        // would look the same.
        TNArray<CFolder> folders(folderOf("earlier"));
        TNArray<CFile> files(fileOf("earlier.wav"));
        CLogCapture capture;
        EXPECT_EQ(test.mList(folders, files), makePOSIXResultCode(ENOENT));
        expectFolderReport(capture.take(), "CFilesystem.cpp", test.mActivity, test.mFunction,
                           pathOf("missing"));
        EXPECT_EQ(sNames(folders), std::vector<std::string>{"earlier"});
        EXPECT_EQ(sNames(files), std::vector<std::string>{"earlier.wav"});
    }

    // A file is not a folder to list.
    TNArray<CFile> files;
    CLogCapture capture;
    // a.wav exists, so the error is ENOTDIR and not the ENOENT of a missing folder.
    EXPECT_EQ(CFilesystem::getFiles(folderOf("list/a.wav"), files), makePOSIXResultCode(ENOTDIR));
    EXPECT_EQ(files.getCount(), 0u);
}

TEST_F(ListingTest, FolderCopyMakesTheSubFoldersAndCopiesTheFiles)
{
    makeFolder("copy");
    // The contents of sub go straight into the destination: copy gets "deeper" and "inside.wav",
    // not a folder named "sub". The destination has to exist beforehand.
    EXPECT_EQ(CFilesystem::copy(folderOf("list/sub"), folderOf("copy")), kNoError);
    EXPECT_EQ(sEntriesOf(pathOf("copy")), (std::vector<std::string>{"deeper", "inside.wav"}));
    EXPECT_EQ(contentsOf("copy/inside.wav"), "i");

    makeFolder("copy2");
    EXPECT_EQ(CFilesystem::copy(folderOf("list"), folderOf("copy2")), kNoError);
    EXPECT_EQ(sEntriesOf(pathOf("copy2")),
              (std::vector<std::string>{".hidden", ".hiddenFolder", "a.wav", "link", "sub"}));
    EXPECT_EQ(contentsOf("copy2/.hidden"), "h");
    // The link is copied as a link, not as what it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(pathOf("copy2/link")));
    // The link's text is unchanged, so the copied link leads back to list/sub and not to the
    // copied sub beside it.
    EXPECT_EQ(std::filesystem::read_symlink(pathOf("copy2/link")).string(), pathOf("list/sub"));
}

TEST_F(ListingTest, FolderCopyFailures)
{
    {
        CLogCapture capture;
        // The destination exists, so only the source can be at fault. Both folders are checked
        // before the copying starts, which is why the result is the toolbox's own code and not
        // ENOENT.
        EXPECT_EQ(CFilesystem::copy(folderOf("missing"), folderOf("list")), kFolderDoesNotExistError);
        expectFolderReport(capture.take(), "CFilesystem.cpp", "checking source folder when copying", "copy",
                           pathOf("missing"));
    }
    {
        CLogCapture capture;
        EXPECT_EQ(CFilesystem::copy(folderOf("list"), folderOf("nowhere")), kFolderDoesNotExistError);
        expectFolderReport(capture.take(), "CFilesystem.cpp", "checking destination folder when copying",
                           "copy", pathOf("nowhere"));
        // A missing destination is refused, not created.
        EXPECT_FALSE(existsFile("nowhere"));
    }
    {
        // A sub-folder already in the destination stops the copy before any file is copied.
        makeFolder("holder/sub");
        CLogCapture capture;
        EXPECT_EQ(CFilesystem::copy(folderOf("list"), folderOf("holder")), makePOSIXResultCode(EEXIST));
        // The failure arises in CFolder's create(), so the report names CFolder.cpp and the
        // sub-folder in the way, not either of the folders given to copy().
        expectFolderReport(capture.take(), "CFolder.cpp", "creating", "create", pathOf("holder/sub"));
        EXPECT_FALSE(existsFile("holder/a.wav"));
    }
}

// Gives each copy test a source file, take.wav, and an empty folder, target, to copy it into.
class FileCopyTest : public CTemporaryFolderTest
{
protected:
    void SetUp() override
    {
        CTemporaryFolderTest::SetUp();
        makeFolder("target");
        makeFile("take.wav", "new take");
    }
};

TEST_F(FileCopyTest, CopiesContentsPermissionsAndModificationTime)
{
    // 0640 differs from the 0644 that new files usually get, so the copy is unlikely to have it by
    // chance.
    ASSERT_EQ(::chmod(pathOf("take.wav").c_str(), 0640), 0);
    // The first entry is the access time, the second the modification time. Its extra 250000000
    // nanoseconds, a quarter of a second, would be lost if whole seconds alone were copied.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, pathOf("take.wav").c_str(), times, 0), 0);

    EXPECT_EQ(CFilesystem::copy(fileOf("take.wav"), folderOf("target")), kNoError);
    EXPECT_EQ(contentsOf("target/take.wav"), "new take");
    struct stat status;
    ASSERT_EQ(::stat(pathOf("target/take.wav").c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permission bits to compare.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(status.st_mtim.tv_nsec, 250000000);
    EXPECT_EQ(contentsOf("take.wav"), "new take");
}

TEST_F(FileCopyTest, ReplacesAnExistingFileWhole)
{
    // The old contents have 24 bytes and the new ones 8, so writing over the start without cutting
    // the file would leave 16 old bytes behind.
    makeFile("target/take.wav", "an older and longer take");
    EXPECT_EQ(CFilesystem::copy(fileOf("take.wav"), folderOf("target")), kNoError);
    EXPECT_EQ(contentsOf("target/take.wav"), "new take");
    // No temporary file is left beside it.
    EXPECT_EQ(sEntriesOf(pathOf("target")), std::vector<std::string>{"take.wav"});
}

TEST_F(FileCopyTest, CopyingAFileOntoItselfKeepsIt)
{
    // folderOf("") is the temporary folder itself, so source and target are the same file.
    // Emptying the target before reading the source would destroy the contents.
    EXPECT_EQ(CFilesystem::copy(fileOf("take.wav"), folderOf("")), kNoError);
    EXPECT_EQ(contentsOf("take.wav"), "new take");
}

TEST_F(FileCopyTest, FailedCopyKeepsTheFileThatWasThere)
{
    // The source can't be read as a file, so the copy fails after the target was found.
    makeFolder("source/take.wav");
    makeFile("target/take.wav", "keep me");
    CLogCapture capture;
    // The source exists, though as a folder, so the result is EISDIR and not the
    // kFileDoesNotExistError of a missing file.
    EXPECT_EQ(CFilesystem::copy(fileOf("source/take.wav"), folderOf("target")), makePOSIXResultCode(EISDIR));
    std::string log = capture.take();
    expectFileReport(log, "CFilesystem.cpp", "copying file", "copy", pathOf("source/take.wav"));
    // A copy concerns two places, so the report also has a line for the destination folder, which
    // expectFileReport doesn't look for.
    EXPECT_NE(log.find("    Folder: " + pathOf("target") + "\n"), std::string::npos) << log;
    EXPECT_EQ(contentsOf("target/take.wav"), "keep me");
    EXPECT_EQ(sEntriesOf(pathOf("target")), std::vector<std::string>{"take.wav"});

    // A named pipe is not read (which would wait for a writer forever).
    ASSERT_EQ(::mkfifo(pathOf("source/pipe").c_str(), 0600), 0);
    CLogCapture pipe;
    // The pipe exists too, but its kind is refused with EINVAL, and the target folder stays as it
    // was.
    EXPECT_EQ(CFilesystem::copy(fileOf("source/pipe"), folderOf("target")), makePOSIXResultCode(EINVAL));
    pipe.take();
    EXPECT_EQ(sEntriesOf(pathOf("target")), std::vector<std::string>{"take.wav"});

    // A folder in the way of the target isn't replaced.
    makeFolder("blocked/take.wav/inner");
    CLogCapture second;
    // Any failure will do here; what counts is that the folder and its contents survive and that
    // nothing is left beside them.
    EXPECT_NE(CFilesystem::copy(fileOf("take.wav"), folderOf("blocked")), kNoError);
    second.take();
    EXPECT_EQ(sEntriesOf(pathOf("blocked")), std::vector<std::string>{"take.wav"});
    EXPECT_TRUE(std::filesystem::is_directory(pathOf("blocked/take.wav/inner")));
}

TEST_F(FileCopyTest, MissingSourceOrDestination)
{
    {
        CLogCapture capture;
        // The source is checked by itself first. A missing destination, in the next block, shows
        // only during the copying, hence the system's ENOENT and the activity "copying file".
        EXPECT_EQ(CFilesystem::copy(fileOf("missing.wav"), folderOf("target")), kFileDoesNotExistError);
        expectFileReport(capture.take(), "CFilesystem.cpp", "checking source file", "copy",
                         pathOf("missing.wav"));
    }
    {
        CLogCapture capture;
        EXPECT_EQ(CFilesystem::copy(fileOf("take.wav"), folderOf("nowhere")), makePOSIXResultCode(ENOENT));
        expectFileReport(capture.take(), "CFilesystem.cpp", "copying file", "copy", pathOf("take.wav"));
    }
}

TEST_F(FileCopyTest, CarriesANonEmptyComment)
{
    if (!sSupportsComments(pathOf("take.wav")))
        GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes";

    // Quotes and a dash outside ASCII, three bytes in UTF-8, show whether the comment survives
    // unchanged.
    CString comment("Kick \"B\" – take 3");
    ASSERT_EQ(fileOf("take.wav").setFinderComment(comment), kNoError);
    EXPECT_EQ(CFilesystem::copy(fileOf("take.wav"), folderOf("target")), kNoError);
    EXPECT_EQ(fileOf("target/take.wav").getFinderComment().getUTF8String(), comment.getUTF8String());

    // Without a comment on the source, the copy has none either, whatever the replaced file had.
    makeFile("plain.wav", "plain");
    makeFile("target/plain.wav", "old");
    // Has to succeed: without an old comment in place, the empty result below would prove nothing.
    ASSERT_EQ(fileOf("target/plain.wav").setFinderComment(CString("old comment")), kNoError);
    EXPECT_EQ(CFilesystem::copy(fileOf("plain.wav"), folderOf("target")), kNoError);
    EXPECT_TRUE(fileOf("target/plain.wav").getFinderComment().isEmpty());
}

TEST_F(FolderTest, ReplaceMovesTheReplacementIntoPlace)
{
    makeFile("new.wav", "new");
    makeFile("old.wav", "old");
    // The replacement comes first and the file to be replaced second. It is moved, not copied, so
    // new.wav is gone afterwards.
    EXPECT_EQ(CFilesystem::replace(fileOf("new.wav"), fileOf("old.wav")), kNoError);
    EXPECT_EQ(contentsOf("old.wav"), "new");
    EXPECT_FALSE(existsFile("new.wav"));

    CLogCapture capture;
    // The first call used up new.wav, so the same call now fails. old.wav must still be there,
    // which rules out removing it before the move.
    EXPECT_EQ(CFilesystem::replace(fileOf("new.wav"), fileOf("old.wav")), makePOSIXResultCode(ENOENT));
    std::string log = capture.take();
    expectFileReport(log, "CFilesystem.cpp", "replacing file", "replace", pathOf("new.wav"));
    EXPECT_NE(log.find("    File: " + pathOf("old.wav") + "\n"), std::string::npos) << log;
    EXPECT_EQ(contentsOf("old.wav"), "new");
}

TEST_F(FolderTest, OpensFilesWithAnApplication)
{
    // The application receives each path as one argument: nothing passes through a shell.
    makeFile("app",
             "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + pathOf("record") + "'\n");
    // The script can be started only with the execute bit. It writes one line for each argument,
    // so a path split at its space would appear as two lines.
    ASSERT_EQ(::chmod(pathOf("app").c_str(), 0755), 0);
    makeFile("a b.wav", "");
    // As shell text this name would run touch, end the command at the semicolon and lose its
    // quotes. It has to reach the script letter for letter.
    makeFile("$(touch x); 'q'.wav", "");
    TNArray<CFile> files{fileOf("a b.wav"), fileOf("$(touch x); 'q'.wav")};

    EXPECT_EQ(CFilesystem::open(files, folderOf("app")), kNoError);
    // The script is a process of its own and may still be writing when open() returns, so the
    // record is polled until both lines are there.
    EXPECT_EQ(waitForLines(pathOf("record"), 2),
              (std::vector<std::string>{pathOf("a b.wav"), pathOf("$(touch x); 'q'.wav")}));
    EXPECT_FALSE(existsFile("x"));

    CLogCapture capture;
    // Both files exist, so ENOENT concerns the application. It is passed as a CFolder, which is
    // why the report has a folder line.
    EXPECT_EQ(CFilesystem::open(files, folderOf("no app")), makePOSIXResultCode(ENOENT));
    expectFolderReport(capture.take(), "CFilesystem.cpp", "opening files with", "open", pathOf("no app"));
}

} // namespace
