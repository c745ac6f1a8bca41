/*
 * Checks where the standard folders lie and how folders are made. The fixture points the
 * environment variables at known values and a temporary folder, so the path functions in the
 * platform namespace can be asked again after each change. The CFolder getters sit above them and
 * keep their first answer for the life of the process, which is why their test stands outside the
 * fixture. Tests that touch the disk compare modes and file types as well as paths.
 */
#include "toolbox/CFolder.h"

#include "platform/StandardFolders.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::EStandardFolder;
using platform::getStandardFolderPath;

class StandardFolderTest : public CTemporaryFolderTest
{
protected:
    void SetUp() override
    {
        // Must come first: the base class sets up the temporary folder that pathOf and mFolder
        // refer to below.
        CTemporaryFolderTest::SetUp();
        mEnvironment.set("HOME", "/home/tess");
        // Without this, variables set on the machine that runs the tests would decide the results.
        for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_DATA_DIRS"})
            mEnvironment.set(name, nullptr);
        // Keeps the tester's own user-dirs.dirs out of the results. A test that needs the file
        // makes this folder itself.
        mEnvironment.set("XDG_CONFIG_HOME", pathOf("config").c_str());
        // The private temporary folder is then made inside the test's folder.
        mEnvironment.set("TMPDIR", mFolder.c_str());
    }

    CEnvironmentOverride mEnvironment;
};

TEST_F(StandardFolderTest, DefaultsBelowTheHomeFolder)
{
    struct SCase
    {
        EStandardFolder mFolder;
        const char* mPath;
    };
    const SCase cases[] = {
        {EStandardFolder::kHome, "/home/tess"},
        {EStandardFolder::kUserDesktop, "/home/tess/Desktop"},
        {EStandardFolder::kUserMusic, "/home/tess/Music"},
        {EStandardFolder::kUserLibrary, "/home/tess/.local/share"},
        {EStandardFolder::kUserApplicationSupport, "/home/tess/.local/share"},
        {EStandardFolder::kUserLogs, "/home/tess/.local/state/Halcyra"},
        {EStandardFolder::kLocalLibrary, "/usr/local/share"},
        {EStandardFolder::kLocalApplicationSupport, "/usr/local/share"},
    };
    // These paths are only worked out, not looked up on disk: /home/tess need not exist.
    for (const SCase& test : cases)
        EXPECT_EQ(getStandardFolderPath(test.mFolder), test.mPath) << test.mPath;
}

TEST_F(StandardFolderTest, FollowsTheXDGVariables)
{
    mEnvironment.set("XDG_DATA_HOME", "/data/tess/");
    mEnvironment.set("XDG_STATE_HOME", "/state/tess");
    // The first absolute entry wins. The relative one and the empty one between the colons are
    // skipped, /opt/share/ is taken without its trailing slash, and /usr/share is not reached.
    mEnvironment.set("XDG_DATA_DIRS", "relative/share::/opt/share/:/usr/share");
    EXPECT_EQ(getStandardFolderPath(EStandardFolder::kUserLibrary), "/data/tess");
    EXPECT_EQ(getStandardFolderPath(EStandardFolder::kUserLogs), "/state/tess/Halcyra");
    EXPECT_EQ(getStandardFolderPath(EStandardFolder::kLocalLibrary), "/opt/share");

    // Relative values are to be ignored.
    mEnvironment.set("XDG_DATA_HOME", "data");
    // An empty value counts as not set, so the default below the home folder applies again.
    mEnvironment.set("XDG_STATE_HOME", "");
    EXPECT_EQ(getStandardFolderPath(EStandardFolder::kUserLibrary), "/home/tess/.local/share");
    EXPECT_EQ(getStandardFolderPath(EStandardFolder::kUserLogs), "/home/tess/.local/state/Halcyra");
}

TEST_F(StandardFolderTest, DesktopAndMusicComeFromUserDirs)
{
    makeFolder("config");
    makeFile("config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                      "XDG_DESKTOP_DIR=\"/srv/Desk \\\"top\\\"\"\n"
                                      "XDG_MUSIC_DIR=\"$HOME/Sounds\"\n"
                                      "XDG_MUSIC_DIR=\"$HOME/Klänge/\"\n"
                                      "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    // Escaped quotes inside the value are unescaped.
    EXPECT_EQ(getStandardFolderPath(EStandardFolder::kUserDesktop), "/srv/Desk \"top\"");
    // Of two entries for the same folder the later one wins; $HOME is expanded and the trailing
    // slash dropped.
    EXPECT_EQ(getStandardFolderPath(EStandardFolder::kUserMusic), "/home/tess/Klänge");

    // Relative or broken entries are ignored.
    makeFile("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Music\n");
    // The desktop entry is relative and the music entry lacks its closing quote, so both defaults
    // return. The answers follow the rewritten file, so the lookup must not keep an earlier
    // result.
    EXPECT_EQ(getStandardFolderPath(EStandardFolder::kUserDesktop), "/home/tess/Desktop");
    EXPECT_EQ(getStandardFolderPath(EStandardFolder::kUserMusic), "/home/tess/Music");
}

// The order of preference is desktop, music, home, and a candidate counts only if it exists and is
// a folder.
TEST_F(StandardFolderTest, TheDefaultOutputFolderIsOneThatIsThere)
{
    struct SCase
    {
        const char* mName;
        std::vector<const char*> mFolders; // made below the home folder
        const char* mDesktop;              // user-dirs.dirs entry, none for the default
        const char* mExpected;             // below the home folder, empty for the home folder itself
    };
    const SCase cases[] = {
        {"the desktop", {"Desktop", "Music"}, nullptr, "/Desktop"},
        {"no desktop folder: the music folder", {"Music"}, nullptr, "/Music"},
        {"a desktop named but never made", {"Music"}, "$HOME/Schreibtisch", "/Music"},
        {"the named desktop", {"Schreibtisch", "Music"}, "$HOME/Schreibtisch", "/Schreibtisch"},
        {"neither: the home folder", {}, nullptr, ""},
        {"a file where the desktop should be", {"Music"}, "$HOME/desktop.txt", "/Music"},
    };
    int number = 0;
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // A fresh home for each case (home1, home2 and so on), so that folders made for an earlier
        // case cannot satisfy a later one.
        std::string home = "home" + std::to_string(++number);
        makeFolder(home);
        for (const char* folder : test.mFolders)
            makeFolder(home + "/" + folder);
        // Present in each home, but used only by the case whose desktop entry names this file.
        makeFile(home + "/desktop.txt", "not a folder");
        mEnvironment.set("HOME", pathOf(home).c_str());
        makeFolder("config");
        // Rewritten in each round, with no entry if the case has none, so that the previous case's
        // desktop does not carry over.
        makeFile("config/user-dirs.dirs", (test.mDesktop != nullptr)
                                              ? std::string("XDG_DESKTOP_DIR=\"") + test.mDesktop + "\"\n"
                                              : "");
        EXPECT_EQ(platform::getDefaultOutputFolderPath(), pathOf(home) + test.mExpected);
    }
}

TEST_F(StandardFolderTest, TemporaryFolderIsPrivateToTheUser)
{
    // The user's number is part of the name, so users who share one temporary folder get different
    // paths.
    std::string expected = pathOf("brindlewood-" + std::to_string(::getuid()));
    EXPECT_EQ(getStandardFolderPath(EStandardFolder::kTemporary), expected);
    struct stat status;
    // lstat does not follow links, so the check below holds only for a real folder.
    ASSERT_EQ(::lstat(expected.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask 07777 also covers the set-id and sticky bits, which must be off.
    EXPECT_EQ(status.st_mode & 07777, 0700u);

    // A folder of ours left open to others is closed again.
    ASSERT_EQ(::chmod(expected.c_str(), 0777), 0);
    // Asking for the path is what repairs the mode, so this call has to stand between the chmod
    // and the check.
    EXPECT_EQ(getStandardFolderPath(EStandardFolder::kTemporary), expected);
    ASSERT_EQ(::lstat(expected.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST_F(StandardFolderTest, TemporaryFolderIsNeverAPlantedLink)
{
    std::string usual = pathOf("brindlewood-" + std::to_string(::getuid()));
    makeFolder("elsewhere");
    // The usual name now leads to a real folder of the same user, so a check that followed links
    // would accept it.
    std::filesystem::create_directory_symlink(pathOf("elsewhere"), usual);

    std::string path = getStandardFolderPath(EStandardFolder::kTemporary);
    EXPECT_NE(path, usual);
    // The replacement is named after the usual folder with a hyphen and more after it; rfind from
    // position 0 is a test for a prefix.
    EXPECT_EQ(path.rfind(usual + "-", 0), 0u) << path;
    struct stat status;
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

// A folder is made only where a folder can be: a file that has the name of one on the way is no folder
// to make the rest in, and the one that stopped it is named.
TEST_F(StandardFolderTest, AFolderIsMadeWithItsParentsOrTheOneInTheWayIsNamed)
{
    makeFile("file", "x");
    // The link's target lies below a regular file, so resolving it fails with ENOTDIR, not with a
    // missing file.
    std::filesystem::create_symlink(pathOf("file") + "/inner", pathOf("link into a file"));
    makeFolder("there");
    struct SCase
    {
        const char* mPath;
        int mError;
        const char* mFailedFolder;
    };
    const SCase cases[] = {
        {"new/parent/folder", 0, ""},
        {"there", 0, ""},
        {"file", ENOTDIR, "file"},
        {"file/data/Halcyra", ENOTDIR, "file"},
        {"link into a file/Halcyra", ENOTDIR, "link into a file"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mPath);
        std::string failed;
        EXPECT_EQ(platform::makeFolderWithParents(pathOf(test.mPath), &failed, 0755), test.mError);
        // On success the name stays empty. On failure it is the element in the way, not the whole
        // path: for file/data and below it is file.
        EXPECT_EQ(failed, test.mError != 0 ? pathOf(test.mFailedFolder) : std::string());
    }
    // The folders above are the user's own; the folder itself has the mode it was asked for.
    struct stat status;
    ASSERT_EQ(::stat(pathOf("new/parent").c_str(), &status), 0);
    // The mode 0755 asked for goes to the last folder only; a parent made on the way gets 0700.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(pathOf("new/parent/folder").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0700, 0700u);
    EXPECT_EQ(status.st_mode & 0077, 0055u & ~mode_t(::umask(::umask(0))));
}

TEST(StandardFolders, EachIsMadeOnceAndKept)
{
    using Getter = const CFolder& (*)();
    const Getter getters[] = {
        CFolder::getTemporaryFolder,
        CFolder::getHomeFolder,
        CFolder::getUserDesktopFolder,
        CFolder::getUserLibraryFolder,
        CFolder::getUserApplicationSupportFolder,
        CFolder::getUserAudioPlugInsFolder,
        CFolder::getUserAudioPresetsFolder,
        CFolder::getUserLogsFolder,
        CFolder::getUserMusicFolder,
        CFolder::getLocalLibraryFolder,
        CFolder::getLocalApplicationSupportFolder,
        CFolder::getLocalAudioPlugInsFolder,
        CFolder::getLocalAudioPresetsFolder,
        CFolder::getSystemFrameworksFolder,
    };
    for (Getter getter : getters) {
        const CFolder& first = getter();
        // Compares addresses, not paths: a second call must return the same object.
        EXPECT_EQ(&first, &getter());
        EXPECT_EQ(first.getPath().getString().getUTF8String().rfind("/", 0), 0u);
    }

    {
        // Later changes of the environment are not seen.
        CEnvironmentOverride environment;
        // The loop above has already made this folder, so the variable set below comes too late to
        // change it.
        const CFolder& logs = CFolder::getUserLogsFolder();
        std::string before = logs.getPath().getString().getUTF8String();
        environment.set("XDG_STATE_HOME", "/elsewhere");
        EXPECT_EQ(&CFolder::getUserLogsFolder(), &logs);
        EXPECT_EQ(CFolder::getUserLogsFolder().getPath().getString().getUTF8String(), before);
    }

    std::string library = CFolder::getUserLibraryFolder().getPath().getString().getUTF8String();
    EXPECT_EQ(CFolder::getUserAudioPlugInsFolder().getPath().getString().getUTF8String(),
              library + "/Audio/Plug-Ins");
    EXPECT_EQ(CFolder::getUserAudioPresetsFolder().getPath().getString().getUTF8String(),
              library + "/Audio/Presets");
    EXPECT_EQ(CFolder::getSystemFrameworksFolder().getPath().getString().getUTF8String(),
              "/System/Library/Frameworks");
    EXPECT_TRUE(CFolder::getTemporaryFolder().exists());
}

} // namespace
