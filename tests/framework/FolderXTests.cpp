/*
 * Exercises folder objects against real items in a scratch folder: names and equality, create,
 * rename and remove, listing, deep copying, and the lookup of well-known folders. The fixture
 * turns relative names into folders, files, URLs and paths, so a test first builds its tree and
 * then acts on it. Failing calls are checked both by result code and by the report they log, which
 * is why a CLogCapture is set up before the call. Listing hands out heap objects that the caller
 * must free, and sNamesAndFree does this while collecting the names.
 */
#include "framework/CFolderX.h"

#include "FileXTestSupport.h"
#include "framework/CFileX.h"
#include "toolbox/CFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include <sys/stat.h>

namespace {

using FolderXTest = CScratchFolderTest;

// Returning a std::string makes EXPECT_EQ compare by content and print readable text on failure.
std::string sFolderXText(const CString& string)
{
    return string.getUTF8String();
}

// Takes over the listed objects: each is deleted once its name is copied, and the list is then
// emptied so that no dangling pointers remain for the next getContents(), which appends. A set is
// returned because the tests don't rely on listing order; two items of the same name would
// collapse into one.
template <typename T> std::set<std::string> sNamesAndFree(TPtrArray<T*>& list)
{
    std::set<std::string> names;
    for (UInt32 i = 0; i < list.getCount(); i++) {
        names.insert(sFolderXText(list[i]->getName()));
        delete list[i];
    }
    list.removeAll();
    return names;
}

TEST_F(FolderXTest, ValueAndNames)
{
    CFolderX music = folderOf("music");
    CFolderX child(music, CString("Album"));
    EXPECT_EQ(sFolderXText(child.getPath()), pathOf("music/Album"));
    EXPECT_EQ(sFolderXText(child.getName()), "Album");
    EXPECT_TRUE(child.getParent() == music);
    EXPECT_TRUE(child == folderOf("music/Album"));
    EXPECT_FALSE(child == music);

    // Reassigning a copy must not reach back into the object it was copied from, which the name
    // check after it confirms.
    CFolderX copy(child);
    copy = music;
    EXPECT_TRUE(copy == music);
    EXPECT_EQ(sFolderXText(child.getName()), "Album");

    // In plain byte order "B" (0x42) would come before "a" (0x61), so a negative result shows that
    // case doesn't decide the order. The next check shows that only the last name counts: x/a and
    // y/a compare as 0 although they are different folders.
    EXPECT_LT(folderOf("a").compare(folderOf("B")), 0);
    EXPECT_EQ(folderOf("x/a").compare(folderOf("y/a")), 0);

    CFolderX desktop;
    EXPECT_EQ(sFolderXText(desktop.getPath()),
              sFolderXText(CFolder::getUserDesktopFolder().getPath().getString()));
    EXPECT_TRUE(desktop == CFolderX());
}

TEST_F(FolderXTest, CreateRenameRemove)
{
    CFolderX folder = folderOf("made");
    EXPECT_FALSE(folder.exists());
    EXPECT_EQ(folder.create(), kNoError);
    EXPECT_TRUE(folder.exists());
    EXPECT_FALSE(folder.isPackage());
    {
        CLogCapture capture;
        // Creating a folder that is already there is an error, not a silent success.
        EXPECT_EQ(folder.create(), makePOSIXResultCode(EEXIST));
        expectFolderXReport(capture.take(), "creating folder", "create", "made", pathOf("made"));
    }

    EXPECT_EQ(folder.rename(CString("renamed")), kNoError);
    // rename() also moves the object itself on to the new path, so the same object can be used for
    // the steps below.
    EXPECT_TRUE(folder == folderOf("renamed"));
    EXPECT_TRUE(folder.exists());

    // A folder with something in it is not taken away.
    makeFile("renamed/f", "x");
    {
        CLogCapture capture;
        EXPECT_EQ(folder.remove(), makePOSIXResultCode(ENOTEMPTY));
        expectFolderXReport(capture.take(), "removing folder", "remove", "renamed", pathOf("renamed"));
        EXPECT_TRUE(existsItem("renamed/f"));
    }
    // Deleted behind the folder object's back, so that the second remove() finds an empty folder.
    std::filesystem::remove(pathOf("renamed/f"));
    EXPECT_EQ(folder.remove(), kNoError);
    EXPECT_FALSE(folder.exists());

    // An item at the path is not enough: exists() answers false when that item is a plain file.
    makeFile("plain", "x");
    EXPECT_FALSE(folderOf("plain").exists());
}

TEST_F(FolderXTest, GetContentsFillsWhatIsAsked)
{
    makeFolder("top/sub");
    makeFolder("top/.hiddenFolder");
    makeFile("top/a.wav", "a");
    makeFile("top/.hidden", "h");
    // A link to a folder is expected among the files, not the folders, so a recursive walk over
    // the folders doesn't follow it.
    ASSERT_EQ(::symlink(pathOf("top/sub").c_str(), pathOf("top/link").c_str()), 0);
    CFolderX top = folderOf("top");

    TPtrArray<CFolderX*> folders;
    TPtrArray<CFileX*> files;
    ASSERT_EQ(top.getContents(&folders, &files), kNoError);
    // Has to come before sNamesAndFree(), which deletes the entry. The expected URL is built from
    // the entry's own name, since either sub-folder may come first.
    EXPECT_TRUE(folders[0]->getURL() == urlOf("top/" + sFolderXText(folders[0]->getName()), true));
    EXPECT_EQ(sNamesAndFree(folders), (std::set<std::string>{"sub", ".hiddenFolder"}));
    EXPECT_EQ(sNamesAndFree(files), (std::set<std::string>{"a.wav", ".hidden", "link"}));

    // Either list may be null when the caller wants only the other kind.
    ASSERT_EQ(top.getContents(nullptr, &files), kNoError);
    EXPECT_EQ(sNamesAndFree(files), (std::set<std::string>{"a.wav", ".hidden", "link"}));
    ASSERT_EQ(top.getContents(&folders, nullptr), kNoError);
    EXPECT_EQ(sNamesAndFree(folders), (std::set<std::string>{"sub", ".hiddenFolder"}));

    // The arrays are not emptied first, and a failure leaves them alone.
    CFileX* kept = new CFileX(fileOf("kept"));
    // With one entry already present, a count of 1 after the failed call shows that nothing was
    // cleared or added.
    files.add(kept);
    CLogCapture capture;
    EXPECT_EQ(folderOf("missing").getContents(&folders, &files), makePOSIXResultCode(ENOENT));
    expectFolderXReport(capture.take(), "getting contents of folder", "getContents", "missing",
                        pathOf("missing"));
    EXPECT_EQ(files.getCount(), 1u);
    EXPECT_TRUE(folders.isEmpty());
    delete kept;
}

TEST_F(FolderXTest, CopyFromCopiesEveryLevel)
{
    // Finder comments are only set and checked where they can be kept; the rest of the test runs
    // regardless.
    bool comments = keepsComments();
    makeFolder("source/one/two");
    makeFolder("source/empty");
    makeFile("source/top.wav", "top");
    makeFile("source/one/mid.wav", "mid");
    makeFile("source/one/two/deep.wav", "deep");
    if (comments) {
        EXPECT_EQ(fileOf("source/one/two/deep.wav").setFinderComment(CString("deep comment")), kNoError);
    }

    CFolderX copy = folderOf("copy");
    EXPECT_EQ(copy.copyFrom(folderOf("source")), kNoError);
    EXPECT_EQ(contentsOf("copy/top.wav"), "top");
    EXPECT_EQ(contentsOf("copy/one/mid.wav"), "mid");
    EXPECT_EQ(contentsOf("copy/one/two/deep.wav"), "deep");
    // No file would bring this folder along, so it shows that folders are created for their own
    // sake.
    EXPECT_TRUE(folderOf("copy/empty").exists());
    if (comments) {
        EXPECT_EQ(sFolderXText(fileOf("copy/one/two/deep.wav").getFinderComment()), "deep comment");
    }
}

TEST_F(FolderXTest, CopyFromRefusesAnExistingTargetAndAMissingSource)
{
    makeFolder("source");
    makeFile("source/a.wav", "a");
    makeFolder("existing");
    {
        CLogCapture capture;
        // An existing target is refused rather than merged into, and the report names the target.
        // For a missing source, below, it names the source.
        EXPECT_EQ(folderOf("existing").copyFrom(folderOf("source")), kFolderAlreadyExistsError);
        expectFolderXReport(capture.take(), "copying folder", "copyFrom", "existing", pathOf("existing"));
        EXPECT_FALSE(existsItem("existing/a.wav"));
    }
    CLogCapture capture;
    EXPECT_EQ(folderOf("target").copyFrom(folderOf("missing")), kFolderDoesNotExistError);
    expectFolderXReport(capture.take(), "checking source folder", "copyFrom", "missing", pathOf("missing"));
    // The source is checked before the target is created, so a refused copy leaves nothing behind.
    EXPECT_FALSE(existsItem("target"));
}

TEST_F(FolderXTest, CopyFromStopsAtTheFirstFailure)
{
    // Sub-folders are copied before files; the link whose target is gone fails as a missing source.
    makeFolder("source/sub");
    ASSERT_EQ(::symlink(pathOf("nowhere").c_str(), pathOf("source/sub/dangling").c_str()), 0);
    makeFile("source/b.wav", "b");

    CLogCapture capture;
    EXPECT_EQ(folderOf("copy").copyFrom(folderOf("source")), kFileDoesNotExistError);
    // The report comes from the file that failed, not from the folder being copied.
    expectFileXReport(capture.take(), "checking source file", "copyFrom", "dangling",
                      pathOf("source/sub/dangling"));
    // There is no rollback: the sub-folder made before the failure stays, while b.wav, due after
    // the sub-folders, is never reached.
    EXPECT_TRUE(existsItem("copy/sub"));
    EXPECT_FALSE(existsItem("copy/b.wav"));
}

TEST_F(FolderXTest, AFolderThatCantBeShownIsReported)
{
    CLogCapture capture;
    EXPECT_EQ(folderOf("missing").revealInFinder(), kFileUnableToRevealError);
    // The report's text is the empty activity followed by the folder's name.
    expectFolderXReport(capture.take(), "", "revealInFinder", "missing", pathOf("missing"));
}

TEST(FolderX, WellKnownFoldersAreFoundOnce)
{
    const CFolderX& temporary = CFolderX::getTemporaryFolder();
    // Equal addresses mean that both calls return the same object, not two equal ones.
    EXPECT_EQ(&temporary, &CFolderX::getTemporaryFolder());
    EXPECT_TRUE(temporary.exists());
    struct stat status;
    ASSERT_EQ(::stat(sFolderXText(temporary.getPath()).c_str(), &status), 0);
    // The mask drops the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Each row pairs a lookup with its toolbox counterpart. Only paths and URLs are compared in
    // the loop, so the folders needn't exist on the machine running the test.
    const std::pair<const CFolderX&, const CFolder&> kPairs[] = {
        {CFolderX::getTemporaryFolder(), CFolder::getTemporaryFolder()},
        {CFolderX::getHomeFolder(), CFolder::getHomeFolder()},
        {CFolderX::getUserLibraryFolder(), CFolder::getUserLibraryFolder()},
        {CFolderX::getUserApplicationSupportFolder(), CFolder::getUserApplicationSupportFolder()},
        {CFolderX::getUserAudioPlugInsFolder(), CFolder::getUserAudioPlugInsFolder()},
        {CFolderX::getUserAudioPresetsFolder(), CFolder::getUserAudioPresetsFolder()},
        {CFolderX::getUserMusicFolder(), CFolder::getUserMusicFolder()},
        {CFolderX::getLocalLibraryFolder(), CFolder::getLocalLibraryFolder()},
        {CFolderX::getLocalApplicationSupportFolder(), CFolder::getLocalApplicationSupportFolder()},
        {CFolderX::getLocalAudioPlugInsFolder(), CFolder::getLocalAudioPlugInsFolder()},
        {CFolderX::getLocalAudioPresetsFolder(), CFolder::getLocalAudioPresetsFolder()},
        {CFolderX::getSystemFrameworksFolder(), CFolder::getSystemFrameworksFolder()},
    };
    for (const auto& [older, toolbox] : kPairs) {
        EXPECT_EQ(sFolderXText(older.getPath()), sFolderXText(toolbox.getPath().getString()));
        // Folder URLs are marked as folders.
        EXPECT_TRUE(sFolderXText(older.getURL().getURLString()).back() == '/');
    }
}

} // namespace
