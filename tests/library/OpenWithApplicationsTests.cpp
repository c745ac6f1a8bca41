/*
 * Runs the registry of "open with" applications against a preferences fixture and small shell
 * scripts standing in for applications. The fixture builds the scripts, compares the list in
 * memory with the bookmarks in the preference, and can drop both so that the next use loads again.
 * The registry is static state shared by the whole process, so the fixture unloads it before and
 * after each test. The tests follow one route: an addition reaches the list, the preference and
 * the event handlers, a reload resolves the bookmarks, and a listed application is finally
 * launched with files.
 */
#include "../PreferencesTestSupport.h"
#include "../WaitUntil.h"

#include "framework/CEvent.h"
#include "framework/CEventRegistry.h"
#include "framework/CFileX.h"
#include "library/COpenWithApplicationsRegistry.h"
#include "toolbox/CPreferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr SPref kOpenWithApplicationsPref = {"openWithApplications"};
const UInt64 kAddedEvent = makeEventClassAndKind(kEventClassCustom, 'OWAA');

// Records the folder object of every 'OWAA' broadcast.
class CAdditionRecorder : public CEventHandler
{
public:
    // The registry is given a bare pointer to this object, so the destructor must take it out
    // again; otherwise a later broadcast would reach a destroyed recorder.
    CAdditionRecorder() { CEventRegistry::addHandler(kAddedEvent, this); }
    ~CAdditionRecorder() override { CEventRegistry::removeHandler(kAddedEvent, this); }

    UInt64 handleEvent(const CEvent& event) override
    {
        const CFolderX* application = nullptr;
        // The parameter is itself a pointer, so its size is that of the pointer and its address is
        // passed. A broadcast without 'AppO' is not recorded.
        if (event.getParameter('AppO', kEventParameterTypeObject, sizeof(application), &application) ==
            kNoError)
            mApplications.push_back(application);
        return 0;
    }

    // Borrowed pointers, compared by address and not dereferenced.
    std::vector<const CFolderX*> mApplications;
};

class OpenWithApplications : public CPreferencesTest
{
protected:
    void SetUp() override
    {
        CPreferencesTest::SetUp();
        // Creates just the last path component, so mFolder must exist by now.
        std::filesystem::create_directory(mFolder + "/apps");
        // Drops a list that an earlier test may have loaded, so that this test's first use reads
        // its own preference.
        COpenWithApplicationsRegistry::unload();
    }
    void TearDown() override
    {
        COpenWithApplicationsRegistry::unload();
        CPreferencesTest::TearDown();
    }

    std::string pathOf(const std::string& name) const { return mFolder + "/apps/" + name; }
    // A stand-in application: a script that writes its arguments, one a line, to "<its path>.out".
    CFolderX makeApplication(const std::string& name) const
    {
        std::string path = pathOf(name);
        // The script writes to "$0.tmp" and renames it to "$0.out" at the end, so a test that sees
        // the ".out" file sees all of its lines. The temporary stream closes the script before its
        // mode is changed.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                               "mv \"$0.tmp\" \"$0.out\"\n";
        ::chmod(path.c_str(), 0755);
        return CFolderX(CURLX(CString(path), false, CURLX::kPathStylePOSIX));
    }
    static CData bookmarkOf(const CFolderX& application)
    {
        return application.getURL().getFilesystemBookmarkData();
    }
    // The paths of the listed applications, joined by ",".
    static std::string listedPaths()
    {
        std::string paths;
        // After an unload, this call for the count is what makes the registry read the preference.
        for (UInt32 i = 0; i < COpenWithApplicationsRegistry::getNumOpenWithApplications(); i++)
            paths +=
                (i > 0 ? "," : "") +
                COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(i)->getPath().getUTF8String();
        return paths;
    }
    // The paths the stored bookmarks name, joined by ","; "?" for one that names nothing.
    static std::string storedPaths()
    {
        std::string paths;
        // Goes to the preference directly, past the registry, so that a test can tell what is
        // stored from what is listed.
        TNArray<CData> values = CPreferences::getDataArray(kOpenWithApplicationsPref);
        for (UInt32 i = 0; i < values.getCount(); i++) {
            CURLX url = CURLX::getFilesystemURLFromBookmarkData(values[i], false);
            paths += (i > 0 ? "," : "") + (url.isEmpty() ? "?" : url.getFilesystemPath().getUTF8String());
        }
        return paths;
    }
    // Reads the list again, as a new process would.
    static void restart()
    {
        // Both layers have to go: the list in memory and the preference values behind it.
        platform::discardPreferencesDomains();
        COpenWithApplicationsRegistry::unload();
    }
};

TEST_F(OpenWithApplications, AddingListsDuplicatesStoresThemAndAnnouncesEveryAddition)
{
    CFolderX editor = makeApplication("editor");
    CFolderX player = makeApplication("player");
    CAdditionRecorder recorder;
    COpenWithApplicationsRegistry::addOpenWithApplication(editor);
    COpenWithApplicationsRegistry::addOpenWithApplication(player);
    COpenWithApplicationsRegistry::addOpenWithApplication(editor);

    // A duplicate keeps its own place: editor, player, editor, in the order of the calls.
    std::string expected = pathOf("editor") + "," + pathOf("player") + "," + pathOf("editor");
    EXPECT_EQ(listedPaths(), expected);
    EXPECT_EQ(storedPaths(), expected);
    // The event carries the caller's object; the list keeps copies of its own.
    EXPECT_EQ(recorder.mApplications, (std::vector<const CFolderX*>{&editor, &player, &editor}));
    EXPECT_NE(COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0), &editor);

    restart();
    EXPECT_EQ(listedPaths(), expected);
}

TEST_F(OpenWithApplications, ApplicationsThatAreGoneLeaveTheListAndTheNextAdditionForgetsThem)
{
    CFolderX editor = makeApplication("editor");
    CFolderX removed = makeApplication("removed");
    CFolderX player = makeApplication("player");
    std::filesystem::create_directory(pathOf("Suite"));
    CFolderX suite(CURLX(CString(pathOf("Suite")), true, CURLX::kPathStylePOSIX));
    // Damaged data, an alias record of another system, the bookmark of an application deleted since.
    const char damaged[] = "alis\0\0\0\0\x01\x02";
    // Five values: two that resolve to scripts, one whose script is deleted below, one damaged and
    // one folder. The length 10 is given because the damaged data holds zero bytes: 4 letters, 4
    // zeros and 2 more bytes, without the literal's terminator.
    CPreferences::setDataArray(kOpenWithApplicationsPref,
                               TNArray<CData>{bookmarkOf(editor), bookmarkOf(removed), CData(damaged, 10),
                                              bookmarkOf(suite), bookmarkOf(player)});
    // Deleted only after its bookmark was taken, so the stored value is well formed but names
    // nothing.
    std::filesystem::remove(pathOf("removed"));

    // Capturing starts before the first use of the list, because that use resolves the bookmarks
    // and logs.
    testing::internal::CaptureStdout();
    EXPECT_EQ(listedPaths(), pathOf("editor") + "," + pathOf("Suite") + "," + pathOf("player"));
    // The damaged value is reported, once; an application that is gone is an ordinary outcome.
    std::string log = testing::internal::GetCapturedStdout();
    size_t report = log.find("when getting filesystem URL from bookmark data");
    EXPECT_NE(report, std::string::npos) << log;
    // Searches for a second error mark from just behind the first; finding none means at most one
    // error was logged.
    EXPECT_EQ(log.find("*** ERROR ***", log.find("*** ERROR ***") + 1), std::string::npos) << log;
    // Reading alone leaves the preference as it was.
    EXPECT_EQ(CPreferences::getDataArray(kOpenWithApplicationsPref).getCount(), 5u);

    // An application deleted while listed stays in memory (others may point at it) but is not stored.
    std::filesystem::remove(pathOf("player"));
    // Memory now holds editor, Suite, player and new, which makes 4, while the preference gets the
    // 3 that still exist.
    COpenWithApplicationsRegistry::addOpenWithApplication(makeApplication("new"));
    EXPECT_EQ(storedPaths(), pathOf("editor") + "," + pathOf("Suite") + "," + pathOf("new"));
    EXPECT_EQ(COpenWithApplicationsRegistry::getNumOpenWithApplications(), 4u);
}

TEST_F(OpenWithApplications, OnlyTheFirstUseReadsThePreference)
{
    struct SCase
    {
        const char* mFirstUse;
        std::function<void(const CFolderX&)> mOperation;
        std::vector<std::string> mListed;
    };
    const SCase cases[] = {
        {"count",
         [](const CFolderX&) { COpenWithApplicationsRegistry::getNumOpenWithApplications(); },
         {"editor"}},
        {"index",
         [](const CFolderX&) { COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0); },
         {"editor"}},
        {"add",
         [](const CFolderX& player) { COpenWithApplicationsRegistry::addOpenWithApplication(player); },
         {"editor", "player"}},
    };
    CFolderX editor = makeApplication("editor");
    CFolderX player = makeApplication("player");
    CFolderX other = makeApplication("other");
    for (const SCase& item : cases) {
        // Unloading first makes the operation below the first use of the list.
        restart();
        CPreferences::setDataArray(kOpenWithApplicationsPref, TNArray<CData>{bookmarkOf(editor)});
        // In the "add" case this loads editor, appends player and stores both; the write that
        // follows replaces the stored value, yet the list must stay editor, player.
        item.mOperation(player);
        // Changed behind the list's back: not seen.
        CPreferences::setDataArray(kOpenWithApplicationsPref, TNArray<CData>{bookmarkOf(other)});

        std::string expected;
        for (const std::string& name : item.mListed)
            expected += (expected.empty() ? "" : ",") + pathOf(name);
        EXPECT_EQ(listedPaths(), expected) << item.mFirstUse;
    }
}

TEST_F(OpenWithApplications, AListedApplicationOpensFilesFromAnArgumentVector)
{
    COpenWithApplicationsRegistry::addOpenWithApplication(makeApplication("editor"));
    // After this the application comes from its stored bookmark, not from the object that was
    // added.
    restart();

    CFileX plain(CURLX(CString(mFolder + "/Take 1.wav"), false, CURLX::kPathStylePOSIX));
    // A shell given this name in a command line would run the touch and split at the semicolon. As
    // one argument it must arrive unchanged.
    CFileX tricky(CURLX(CString(mFolder + "/$(touch pwned); x.wav"), false, CURLX::kPathStylePOSIX));
    TPtrArray<CFileX*> files{&plain, &tricky};
    // Asserted because the next statement dereferences index 0, and an index at the count is
    // fatal.
    ASSERT_EQ(COpenWithApplicationsRegistry::getNumOpenWithApplications(), 1u);
    ASSERT_EQ(
        CFileX::openFilesWithApp(files, *COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0)),
        kNoError);

    std::string output = pathOf("editor.out");
    EXPECT_TRUE(testwait::waitUntil([&] { return std::filesystem::exists(output); }));
    EXPECT_EQ(contentsOf(output), mFolder + "/Take 1.wav\n" + mFolder + "/$(touch pwned); x.wav\n");
    // Had the substitution run, the file would lie in the working directory of whatever ran it;
    // the two likely folders are checked.
    EXPECT_FALSE(std::filesystem::exists(pathOf("pwned")));
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/pwned"));
}

using OpenWithApplicationsDeathTest = OpenWithApplications;

// With one application, 0 is the last valid index and 1 equals the count. EXPECT_DEATH runs the
// call in a child process and matches its error output, and googletest runs suites named
// "DeathTest" ahead of the others.
TEST_F(OpenWithApplicationsDeathTest, AnIndexAtTheCountIsFatal)
{
    COpenWithApplicationsRegistry::addOpenWithApplication(makeApplication("editor"));
    EXPECT_DEATH(COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(1),
                 "'ASRT'.*getOpenWithApplicationAtIndex");
}

} // namespace
