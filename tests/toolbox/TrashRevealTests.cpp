/*
 * Checks how files are moved to the home trash and how files and folders are revealed in a file
 * manager. Each test runs in a fixture whose environment variables point the library at folders
 * made for that test, so results are read back from data/Trash and from the text the opener script
 * writes. Tests that expect a failure also capture the log, either to check the report or to keep
 * it out of the test output. The opener is missing until a test installs it, which lets the same
 * fixture cover a desktop with and without a file manager.
 */
#include "toolbox/CFilesystem.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <sys/stat.h>

namespace {

// The trash and the file manager of a desktop made for the test: the home folder and the data folder
// (where the home trash lives) are inside the test's folder, the session bus can't be reached, and
// "xdg-open" is a script that writes its arguments down. The user's own trash and desktop are never
// touched.
class DesktopTest : public CTemporaryFolderTest
{
protected:
    void SetUp() override
    {
        CTemporaryFolderTest::SetUp();
        makeFolder("home");
        makeFolder("data");
        makeFolder("bin");
        makeFolder("items");
        mEnvironment.set("HOME", pathOf("home").c_str());
        mEnvironment.set("XDG_DATA_HOME", pathOf("data").c_str());
        mEnvironment.set("XDG_RUNTIME_DIR", pathOf("home").c_str());
        // No test makes this socket, so a connection to the bus fails and revealing has to manage
        // without it.
        mEnvironment.set("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + pathOf("no-bus")).c_str());
        mEnvironment.set("DISPLAY", nullptr);
        // The search path holds this one folder alone, so xdg-open is not found until
        // installOpener() has put it there, even on a machine that has one.
        mEnvironment.set("PATH", pathOf("bin").c_str());
    }

    // The script appends one line per argument, so the lines of several runs add up in "opened"
    // and the tests can count them. It names /bin/sh by its full path because PATH leads only to
    // the bin folder.
    void installOpener()
    {
        makeFile("bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                                     pathOf("opened") + "'\n");
        // Without the execute permission the script could not be started by name.
        ASSERT_EQ(::chmod(pathOf("bin/xdg-open").c_str(), 0755), 0);
    }

    // Takes the name the file has inside the trash; its record lies in "info" under that name with
    // .trashinfo added, beside the file itself in "files".
    std::string trashInfoOf(const std::string& name) const
    {
        return contentsOf("data/Trash/info/" + name + ".trashinfo");
    }

    CEnvironmentOverride mEnvironment;
};

TEST_F(DesktopTest, TrashingGoesOnPastAFailure)
{
    makeFile("items/one.wav", "1");
    makeFile("items/three.wav", "3");
    // The second file is never made and stands between two that exist, so the third shows whether
    // the work goes on after a failure.
    TNArray<CFile> files{fileOf("items/one.wav"), fileOf("items/two.wav"), fileOf("items/three.wav")};
    // The list starts with an entry of its own: a count of 2 afterwards, with two.wav at index 1,
    // shows that failures are appended and earlier entries kept.
    TNArray<CFile> failed(fileOf("earlier.wav"));

    CLogCapture capture;
    CFilesystem::moveToTrash(files, failed);
    std::string log = capture.take();
    expectFileReport(log, "CFilesystem.cpp", "moving file to trash", "moveToTrash", pathOf("items/two.wav"));
    EXPECT_EQ(log.find("one.wav"), std::string::npos) << log;
    EXPECT_EQ(log.find("three.wav"), std::string::npos) << log;

    ASSERT_EQ(failed.getCount(), 2u);
    EXPECT_EQ(failed[1], fileOf("items/two.wav"));

    for (const char* name : {"one.wav", "three.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(existsFile(std::string("items/") + name));
        EXPECT_TRUE(existsFile(std::string("data/Trash/files/") + name));
        std::string info = trashInfoOf(name);
        // A reverse search from position 0 can match only at the very start, so the header has to
        // be the first line.
        EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u) << info;
        // The newline in front ties the key to the start of a line, and the one behind it makes
        // the path match whole.
        EXPECT_NE(info.find("\nPath=" + pathOf(std::string("items/") + name) + "\n"), std::string::npos)
            << info;
        EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
    }
    EXPECT_EQ(contentsOf("data/Trash/files/three.wav"), "3");
}

// A trash that can't be made refuses the file and leaves it where it was; nothing lands anywhere else
// (such as a "files" folder in the current folder) with success reported.
TEST_F(DesktopTest, ATrashThatCantBeMadeRefusesTheFile)
{
    makeFile("items/kept.wav", "k");
    // A plain file takes the place of the trash folder, so the folders below it can't be made.
    makeFile("data/Trash", "not a folder");
    makeFolder("cwd");
    std::filesystem::path before = std::filesystem::current_path();
    // An empty current folder makes anything written to a relative path show up in the last check.
    std::filesystem::current_path(pathOf("cwd"));

    CLogCapture capture;
    TNArray<CFile> failed;
    CFilesystem::moveToTrash(TNArray<CFile>{fileOf("items/kept.wav")}, failed);
    capture.take();
    // Restored before the first assertion, because a failing ASSERT leaves the test at once and
    // later tests would run in the wrong folder.
    std::filesystem::current_path(before);

    ASSERT_EQ(failed.getCount(), 1u);
    EXPECT_EQ(contentsOf("items/kept.wav"), "k");
    EXPECT_TRUE(std::filesystem::is_empty(pathOf("cwd")));
}

TEST_F(DesktopTest, TrashingAnswersTheLastFailure)
{
    makeFile("items/a.wav", "a");
    makeFile("items/b.wav", "b");
    EXPECT_EQ(CFilesystem::moveToTrash(TNArray<CFile>{fileOf("items/a.wav")}), kNoError);
    EXPECT_TRUE(existsFile("data/Trash/files/a.wav"));

    CLogCapture capture;
    // The missing file comes first and b.wav succeeds after it: the later success must not replace
    // the error in the answer.
    EXPECT_EQ(CFilesystem::moveToTrash(TNArray<CFile>{fileOf("items/gone.wav"), fileOf("items/b.wav")}),
              makePOSIXResultCode(ENOENT));
    EXPECT_TRUE(existsFile("data/Trash/files/b.wav"));
    capture.take();

    // A second file of the same name gets a name of its own in the trash.
    makeFile("items/a.wav", "second");
    EXPECT_EQ(CFilesystem::moveToTrash(TNArray<CFile>{fileOf("items/a.wav")}), kNoError);
    // The trashed first file keeps its name and content; the second must not overwrite it.
    EXPECT_EQ(contentsOf("data/Trash/files/a.wav"), "a");
    EXPECT_FALSE(existsFile("items/a.wav"));
}

TEST_F(DesktopTest, RevealingFilesOpensTheirFoldersWithoutASessionBus)
{
    installOpener();
    makeFolder("items/two words");
    makeFile("items/two words/a.wav", "");
    makeFile("items/b.wav", "");
    TNArray<CFile> files{fileOf("items/two words/a.wav"), fileOf("items/b.wav"),
                         fileOf("items/two words/missing.wav")};

    EXPECT_EQ(CFilesystem::revealInFinder(files), kNoError);
    // Three files lie in two folders, so two lines are expected: a.wav and missing.wav share one.
    // The order of opening is not part of the check, hence the sorting.
    std::vector<std::string> opened = waitForLines(pathOf("opened"), 2);
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"file://" + pathOf("items"),
                                                "file://" + pathOf("items/two%20words")}));
}

TEST_F(DesktopTest, RevealingIsQuietWithoutAFileManager)
{
    CLogCapture capture;
    // Neither an opener nor the file exists here. For a list of files that still counts as success
    // and logs nothing, while the folder form tested below answers an error.
    EXPECT_EQ(CFilesystem::revealInFinder(TNArray<CFile>{fileOf("items/a.wav")}), kNoError);
    EXPECT_EQ(CFilesystem::revealInFinder(TArray<CFile>()), kNoError);
    EXPECT_EQ(capture.take(), "");
}

TEST_F(DesktopTest, RevealingAFolder)
{
    {
        // Nothing to open the folder with.
        CLogCapture capture;
        EXPECT_EQ(CFilesystem::revealInFinder(folderOf("items")), kFileUnableToRevealError);
        expectFolderReport(capture.take(), "CFilesystem.cpp", "revealing in Finder", "revealInFinder",
                           pathOf("items"));
    }
    installOpener();
    {
        CLogCapture capture;
        // The opener is in place by now, so this error comes from the folder being missing.
        EXPECT_EQ(CFilesystem::revealInFinder(folderOf("missing")), kFileUnableToRevealError);
        expectFolderReport(capture.take(), "CFilesystem.cpp", "revealing in Finder", "revealInFinder",
                           pathOf("missing"));
    }
    EXPECT_EQ(CFilesystem::revealInFinder(folderOf("items")), kNoError);
    // Comparing the whole list also shows that the failed attempt on the missing folder never
    // reached the opener, as its line would stand first.
    EXPECT_EQ(waitForLines(pathOf("opened"), 1), std::vector<std::string>{"file://" + pathOf("items")});
}

} // namespace
