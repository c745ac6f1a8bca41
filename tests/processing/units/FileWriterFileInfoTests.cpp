/*
 * Checks how lists of output file sets name their files, find what is already on disk, notice
 * outputs that are also sources, and answer calls made before there is a media file. The fixture
 * gives a test the list mSets, pointed at the test folder; tests add sets to it, usually through
 * addSet(), and prepare real files, folders, links and permissions that the list is then asked
 * about. A set keeps the folder the list had when it was added, so setFolder() has to come before
 * the sets it is meant for.
 */
#include "../../TemporaryFolder.h"

#include "framework/CURLX.h"
#include "media/CAudioData.h"
#include "media/split/CSplitAudioFileExtensionSet.h"
#include "processing/units/CFileWriterFileInfo.h"
#include "processing/units/SourceFileIdentities.h"
#include "toolbox/CString.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class FileWriterFileInfos : public CTestFolderFixture
{
protected:
    // The list's folder comes from the base fixture's mFolder, so the base is set up first.
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        mSets.setFolder(folderAt(""));
    }

    // An empty name stands for the test folder itself, any other for a path below it. CURLX gets
    // true for a folder here and false for a file in fileAt().
    CFolderX folderAt(const std::string& name) const
    {
        return CFolderX(CURLX(CString(name.empty() ? mFolder : pathOf(name)), true, 0));
    }
    // Takes a full path, unlike folderAt(), so callers wrap a name in pathOf() first.
    CFileX fileAt(const std::string& path) const { return CFileX(CURLX(CString(path), false, 0)); }

    // A set of one file in the list's folder.
    CFileWriterFileInfo* addSet(const std::string& name)
    {
        CFileWriterFileInfo* set = mSets.addFileWriterFileInfo();
        set->addFile(CString(name));
        return set;
    }

    // Reads the mode bits instead of trying to open the file, because root could open a read-only
    // file for writing. A missing file also answers false, so a caller that expects false has to
    // check that the file exists.
    bool ownerMayWrite(const std::string& name) const
    {
        struct stat status;
        return (::stat(pathOf(name).c_str(), &status) == 0) && ((status.st_mode & S_IWUSR) != 0);
    }

    CFileWriterFileInfos mSets;
};

} // namespace

TEST_F(FileWriterFileInfos, ASetWithoutFilesIsNamedCouldNotCreateFile)
{
    CFileWriterFileInfos list;
    EXPECT_EQ(list.getFolder(), CFolderX::getTemporaryFolder());
    CFileWriterFileInfo* empty = list.addFileWriterFileInfo();
    EXPECT_EQ(empty->getFileName(), CString("could not create file"));
    EXPECT_EQ(empty->getFilePath(), CString());
    EXPECT_FALSE(empty->anyFileExists());

    // A set without files still takes its place in the joined names and in the paths, so index 1
    // remains b.wav.
    mSets.addFileWriterFileInfo();
    addSet("b.wav");
    EXPECT_EQ(mSets.getFileNamesText(), CString("could not create file, b.wav"));
    TArray<CString> paths = mSets.getFilePaths();
    ASSERT_EQ(paths.getCount(), 2u);
    EXPECT_EQ(paths[0], CString());
    EXPECT_EQ(paths[1], CString(pathOf("b.wav")));
}

// Both sets hold the name x.wav, so just the folder can tell their paths apart. Moving the list to
// "second" must leave the earlier set in "first".
TEST_F(FileWriterFileInfos, SetsTakeTheListsFolderWhenAdded)
{
    makeFolder("first");
    makeFolder("second");
    mSets.setFolder(folderAt("first"));
    CFileWriterFileInfo* early = addSet("x.wav");
    mSets.setFolder(folderAt("second"));
    CFileWriterFileInfo* late = addSet("x.wav");
    EXPECT_EQ(early->getFilePath(), CString(pathOf("first/x.wav")));
    EXPECT_EQ(late->getFilePath(), CString(pathOf("second/x.wav")));
}

TEST_F(FileWriterFileInfos, ExistingFilesAreCountedByTheirSetsWithTheLockedFlag)
{
    makeFile("a.wav", "a");
    makeFile("c.wav", "c");
    addSet("a.wav");
    addSet("b.wav");
    // The third set's first file is missing and its second exists. It counts once, under the name
    // missing.wav, which gives 2 sets together with a.wav.
    CFileWriterFileInfo* third = addSet("missing.wav");
    third->addFile(CString("c.wav"));

    CString text;
    // Starts as true so that the later check for false proves the call wrote the flag.
    bool locked = true;
    EXPECT_EQ(mSets.getExistingFilesText(&text, &locked), 2u);
    EXPECT_EQ(text, CString("a.wav, missing.wav")) << "a set is named by its first file";
    EXPECT_FALSE(locked);

    // Mode 0444 leaves no write bit, which counts as locked. The locked file is the second of its
    // set, so the search has to go past the first.
    ASSERT_EQ(::chmod(pathOf("c.wav").c_str(), 0444), 0);
    text = CString();
    EXPECT_EQ(mSets.getExistingFilesText(&text, &locked), 2u);
    EXPECT_TRUE(locked);
    EXPECT_TRUE(third->anyFileLocked());
}

TEST_F(FileWriterFileInfos, ALockedFileCanBeReplacedAndTheCheckChangesNothing)
{
    makeFile("a.wav", "a");
    ASSERT_EQ(::chmod(pathOf("a.wav").c_str(), 0444), 0);
    CFileWriterFileInfo* set = addSet("a.wav");
    set->addFile(CString("not-there.wav"));

    // The new file is renamed over the old one: the old file's own permissions don't stand in the way.
    CString name;
    EXPECT_EQ(mSets.checkExistingFilesReplaceable(&name), 0);
    // Both checks are needed: ownerMayWrite() would also answer false if the file had gone.
    EXPECT_TRUE(std::filesystem::exists(pathOf("a.wav")));
    EXPECT_FALSE(ownerMayWrite("a.wav"));
}

TEST_F(FileWriterFileInfos, TheFirstSetThatCantBeReplacedIsNamedAndNothingIsRemoved)
{
    makeFile("x.wav", "x");
    // A folder with something in it can't have a file renamed over it. It stands between two
    // replaceable files, so the check must pass x.wav, stop at d.wav, and leave all three on disk.
    makeFolder("d.wav");
    makeFile("d.wav/inside", "i");
    makeFile("z.wav", "z");
    addSet("x.wav");
    addSet("d.wav");
    addSet("z.wav");

    CString name;
    ResultCode result = mSets.checkExistingFilesReplaceable(&name);
    EXPECT_NE(result, 0);
    // The upper 32 bits of a result hold the kind of error, the lower ones its number. Only the
    // kind is compared here, not the number.
    EXPECT_EQ(UInt32(result >> 32), UInt32('Posx'));
    EXPECT_EQ(name, CString("d.wav"));
    EXPECT_TRUE(std::filesystem::exists(pathOf("x.wav")));
    EXPECT_TRUE(std::filesystem::exists(pathOf("d.wav/inside")));
    EXPECT_TRUE(std::filesystem::exists(pathOf("z.wav")));
}

// Identity is what counts, not path or content: source.wav and other.wav hold the same bytes and
// must still be told apart.
TEST_F(FileWriterFileInfos, AnOutputIsItsSourceWhateverPathLeadsToIt)
{
    makeFolder("real");
    makeFile("real/source.wav", "audio");
    makeFile("real/other.wav", "audio");
    std::filesystem::create_directory_symlink(pathOf("real"), pathOf("linked"));
    // A hard link is a second name for the same file, so hard.wav must match although its name and
    // folder differ. The file has to exist before it can be linked.
    std::filesystem::create_hard_link(pathOf("real/source.wav"), pathOf("hard.wav"));
    CFileX source = fileAt(pathOf("real/source.wav"));

    struct SCase
    {
        const char* mFolder;
        const char* mName;
        bool mSame;
    };
    const SCase cases[] = {
        {"real", "source.wav", true},         {"linked", "source.wav", true}, {"", "hard.wav", true},
        {"real/../real", "source.wav", true}, {"real", "other.wav", false},   {"real", "new.wav", false},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testing::Message() << testCase.mFolder << "/" << testCase.mName);
        CFileWriterFileInfo set(folderAt(testCase.mFolder));
        // Put first so that the match, if there is one, is in the second file of the set.
        set.addFile(CString("unrelated.wav"));
        set.addFile(CString(testCase.mName));
        EXPECT_EQ(set.containsFile(source), testCase.mSame);
        // Gathered by identity for a whole run, the same file is found.
        CSourceFileIdentities identities;
        identities.add(source);
        std::vector<size_t> found;
        set.findAmongSources(identities, found);
        // The numbers found are positions in the order the sources were added, so the one source
        // is 0. The braces around 0 make a vector with that one element, not an empty one.
        EXPECT_EQ(found, testCase.mSame ? std::vector<size_t>{0} : std::vector<size_t>{});
    }
}

TEST_F(FileWriterFileInfos, EveryOutputIsComparedWithEverySource)
{
    makeFile("s1.wav", "1");
    makeFile("s2.wav", "2");
    makeFolder("sub");
    // The link leads back to the test folder, so sub/up/s2.wav is the same file as s2.wav.
    std::filesystem::create_directory_symlink(mFolder, pathOf("sub/up"));
    CFileX s1 = fileAt(pathOf("s1.wav")), s2 = fileAt(pathOf("s2.wav"));
    TPtrArray<CFileX*> sources{&s1, &s2};

    // Output 0 lands on the second source, output 2 (beyond the sources' count) on the first.
    mSets.setFolder(folderAt("sub/up"));
    addSet("s2.wav");
    mSets.setFolder(folderAt(""));
    addSet("new.wav");
    addSet("s1.wav");
    CString text;
    EXPECT_EQ(mSets.getFilesSameAsSourcesText(sources, &text), 2u);
    EXPECT_EQ(text, CString("s2.wav, s1.wav"));
    // The same against the sources gathered once; a source two assets share is found for each.
    CSourceFileIdentities identities;
    identities.add(s1);
    identities.add(s2);
    text = CString();
    EXPECT_EQ(mSets.getFilesSameAsSourcesText(identities, &text), 2u);
    EXPECT_EQ(text, CString("s2.wav, s1.wav"));
    // With s1 added again the sources are s1, s2, s1. The output s1.wav now matches two of them,
    // so the count goes from 2 to 3 and its name appears twice.
    identities.add(s1);
    text = CString();
    EXPECT_EQ(mSets.getFilesSameAsSourcesText(identities, &text), 3u);
    EXPECT_EQ(text, CString("s2.wav, s1.wav, s1.wav"));

    CFileWriterFileInfos none;
    none.setFolder(folderAt(""));
    none.addFileWriterFileInfo()->addFile(CString("new.wav"));
    text = CString();
    EXPECT_EQ(none.getFilesSameAsSourcesText(sources, &text), 0u);
    EXPECT_EQ(text, CString());
}

TEST_F(FileWriterFileInfos, SplitSetsAreNamedByMode)
{
    CSplitAudioFileExtensionSet extensionSet(2);
    extensionSet.setExtensionAtIndex(0, CString("L"));
    extensionSet.setExtensionAtIndex(1, CString("R"));
    TArray<CString> extensions;
    extensions.add(CString("wav"));
    extensions.add(CString("aif"));

    struct SCase
    {
        UInt32 mMode;
        std::vector<std::vector<std::string>> mFiles;
    };
    // Each channel gets a set, with a file for each extension in modes 1 and 2. Channel L of "a"
    // with "wav" becomes a.L.wav in mode 1 and a_L.wav in mode 2; mode 0 leaves the extensions out
    // and gives just a.L.
    const SCase cases[] = {
        {0, {{"a.L"}, {"a.R"}}},
        {1, {{"a.L.wav", "a.L.aif"}, {"a.R.wav", "a.R.aif"}}},
        {2, {{"a_L.wav", "a_L.aif"}, {"a_R.wav", "a_R.aif"}}},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << testCase.mMode);
        CFileWriterFileInfos list;
        list.addFileWriterFileInfosForSplitFiles(extensionSet, CString("a"), testCase.mMode, extensions);
        ASSERT_EQ(list.getCount(), 2u);
        for (UInt32 i = 0; i < 2; i++) {
            CFileWriterFileInfo* set = list.getFileWriterFileInfoAtIndex(i);
            // Asserted, not just expected, because the loop below indexes mFiles with the set's
            // own count.
            ASSERT_EQ(set->getFileCount(), testCase.mFiles[i].size());
            for (UInt32 f = 0; f < set->getFileCount(); f++)
                EXPECT_EQ(set->getFileAtIndex(f).getName(), CString(testCase.mFiles[i][f]));
        }
    }

    CFileWriterFileInfo set(folderAt(""));
    set.addFile(CString("old"));
    TArray<CString> suffixes;
    suffixes.add(CString(".L.wav"));
    suffixes.add(CString("_L.wav"));
    // The old files are dropped and one is made for each suffix, hence 2 files and not 3. The
    // suffix brings its own separator: "b" and "_L.wav" give b_L.wav.
    set.replaceFiles(CString("b"), suffixes);
    ASSERT_EQ(set.getFileCount(), 2u);
    EXPECT_EQ(set.getFileName(), CString("b.L.wav"));
    EXPECT_EQ(set.getFileAtIndex(1).getName(), CString("b_L.wav"));
}

TEST_F(FileWriterFileInfos, WithoutAMediaFileNothingIsWritten)
{
    // createMediaFile() has not been called on this set, so the writing calls must answer 'MFil' 2
    // and the track formats stay empty.
    CFileWriterFileInfo* set = addSet("a.wav");
    CAudioData buffer(16);
    EXPECT_EQ(set->getAudioTrackInFormats(0).getCount(), 0u);
    EXPECT_EQ(set->writeAudioData(0, &buffer), makeResultCode('MFil', 2));
    EXPECT_EQ(set->writeVideoData(0, nullptr), makeResultCode('MFil', 2));
    EXPECT_EQ(set->completeWriting(), makeResultCode('MFil', 2));
    EXPECT_EQ(mSets.getMediaFiles().getCount(), 0u);
    EXPECT_EQ(mSets.getAudioTrackInFormats(0).getCount(), 0u);

    CFileWriterFileInfo* noFiles = mSets.addFileWriterFileInfo();
    // A set without files answers the same code, even with null for every pointer.
    EXPECT_EQ(noFiles->createMediaFile(nullptr, nullptr, nullptr, nullptr, 0), makeResultCode('MFil', 2));
}

TEST_F(FileWriterFileInfos, AnIndexBeyondTheSetsIsAProgrammingError)
{
    // In this style the child process starts the test program again and runs this test from its
    // beginning, instead of carrying on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    addSet("a.wav");
    // With one set in the list, 1 is the first index out of range. The pattern looks for the
    // method's name in what the dying process prints to stderr.
    EXPECT_DEATH(mSets.getFileWriterFileInfoAtIndex(1), "getFileWriterFileInfoAtIndex");
}
