/*
 * Tests the application object and its process-wide services: start and clean-up procedures, name
 * and version, the log, alerts, activation, resources and shared libraries. The fixture installs
 * interface hooks that write into a record reached through sRecord, so a test can look at what a
 * user would have been shown. What a process settles once is tested in a child process, whose exit
 * code carries the verdict back. Alerts raised on the main thread are recorded at once, while one
 * from a worker appears after the main loop has run.
 */
#include "framework/CHYApplication.h"
#include "platform/ApplicationBundle.h"
#include "platform/MainLoop.h"
#include "toolbox/CFile.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include "../LogCapture.h"
#include "../TemporaryFolder.h"
#include "../toolbox/LogTestSupport.h"
#include "FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

using namespace frameworktest;
using namespace std::chrono_literals;

namespace {

std::string sText(const CString& text)
{
    return text.getUTF8String();
}

// What reached the interface hooks. The log window's reporters may be called on other threads.
struct SShownAlert
{
    std::string mTitle;
    std::string mMessage;
    std::string mIconPath;
    bool mOnMainThread;
};

// The lock guards the alerts and the log window's texts, which may arrive from other threads.
// Activations are recorded without it.
struct SInterfaceRecord
{
    std::mutex mLock;
    std::vector<SShownAlert> mAlerts;
    std::vector<std::string> mLogWindowWarnings;
    std::vector<std::string> mLogWindowErrors;
    std::vector<std::pair<bool, bool>> mActivations;
    // What the activation hook answers; a test sets it to false to take the failure path.
    bool mActivationSucceeds = true;

    // Takes the lock, so it can be polled while a hook may still be adding an alert.
    size_t getAlertCount()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mAlerts.size();
    }
};

// The hooks capture nothing and find the current record through this pointer. It must point to a
// living record for as long as the recording hooks are installed.
SInterfaceRecord* sRecord = nullptr;

SApplicationInterfaceHooks sRecordingHooks()
{
    SApplicationInterfaceHooks hooks;
    hooks.mShowAlert = [](const CString& title, const CString& message, const CString& iconPath) {
        std::lock_guard<std::mutex> guard(sRecord->mLock);
        // The thread is asked for inside the hook, because the thread that delivers the alert is
        // what the tests want to know.
        sRecord->mAlerts.push_back({sText(title), sText(message), sText(iconPath), platform::isMainThread()});
    };
    hooks.mLogWindowReportWarning = [](const CString& text) {
        std::lock_guard<std::mutex> guard(sRecord->mLock);
        sRecord->mLogWindowWarnings.push_back(sText(text));
    };
    hooks.mLogWindowReportError = [](const CString& text) {
        std::lock_guard<std::mutex> guard(sRecord->mLock);
        sRecord->mLogWindowErrors.push_back(sText(text));
    };
    hooks.mActivate = [](bool allWindows, bool ignoringOtherApps) {
        sRecord->mActivations.push_back({allWindows, ignoringOtherApps});
        return sRecord->mActivationSucceeds;
    };
    return hooks;
}

// One application object with recording hooks; the resources are the test's folder. Process-wide settings
// go back to their start values afterwards.
class Application : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        // The record and the hooks are in place before the application is constructed, so nothing
        // it might report on the way is lost.
        sRecord = &mRecord;
        CMacOSApplication::setInterfaceHooks(sRecordingHooks());
        platform::setResourceFolderPath(mFolder);
        mApplication = new CHYApplication;
    }
    void TearDown() override
    {
        // The application goes first, while its hooks and the record still exist. The recording
        // hooks must be taken out before sRecord becomes null, since they use it without a check.
        delete mApplication;
        CMacOSApplication::setInterfaceHooks(SApplicationInterfaceHooks());
        platform::setResourceFolderPath(std::string());
        // The alert mode and the suppression flag are not part of the application object, so
        // deleting it does not reset them for the next test.
        CHYApplication::setAlertMode(CHYApplication::kAlertModeLogFileOnly);
        setSuppressErrorAlerts(false);
        sRecord = nullptr;
        CTestFolderFixture::TearDown();
    }

    SInterfaceRecord mRecord;
    CHYApplication* mApplication = nullptr;
};

// Runs the body in a new process (a death-test child, see TestMain.cpp), for what a process can do only
// once: the application's name and version are read once, the current log is set once.
void sInFreshProcess(const std::function<bool()>& body)
{
    // The body's result becomes exit code 0 or 1, and the empty pattern accepts whatever the child
    // prints. _exit() skips the exit handlers and does not flush the C streams, hence the two
    // flushes before it. Variables changed in the child keep their old values in the parent, so
    // results can come back only through the exit code or through files.
    EXPECT_EXIT(
        {
            bool passed = body();
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(passed ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

std::vector<int> sOrder;

void sAppendOrder(void* userData)
{
    // The number travels in the pointer value itself, so there is no storage to own: a procedure
    // added with 10 appends 10.
    sOrder.push_back(int(reinterpret_cast<intptr_t>(userData)));
}

TEST(ApplicationObject, RunsInitialisationAndCleanUpProceduresInOrder)
{
    sOrder.clear();
    EXPECT_EQ(CApplication::getApplication(), nullptr);
    // Added before any application exists; the procedure has to be kept for the next one that is
    // created.
    CApplication::addCleanupProc(sAppendOrder, reinterpret_cast<void*>(10));
    {
        CApplication application;
        EXPECT_EQ(CApplication::getApplication(), &application);
        CApplication::addInitProc(sAppendOrder, reinterpret_cast<void*>(1));
        CApplication::addInitProc(sAppendOrder, reinterpret_cast<void*>(2));
        CApplication::addCleanupProc(sAppendOrder, reinterpret_cast<void*>(11));

        EXPECT_FALSE(application.isInitialized());
        // The start procedures run here and not when they are added: the list is empty until this
        // call and then holds 1 and 2.
        application.initialize();
        EXPECT_TRUE(application.isInitialized());
        EXPECT_EQ(sOrder, (std::vector<int>{1, 2}));
        EXPECT_EQ(application.handleEvent(CEvent('test')), kEventNotHandledResult);
    }
    // The destructor ran the clean-up procedures in the order they were added, not in reverse:
    // first 10, from before the object existed, then 11.
    EXPECT_EQ(sOrder, (std::vector<int>{1, 2, 10, 11}));
    EXPECT_EQ(CApplication::getApplication(), nullptr);

    // The lists went with the application: the next one starts without procedures.
    sOrder.clear();
    {
        CApplication application;
        application.initialize();
    }
    EXPECT_TRUE(sOrder.empty());
}

TEST(ApplicationDeathTest, NameAndVersionComeFromTheBundleInformation)
{
    // An empty display name falls back to the plain name. With both empty the joined text is "
    // 2.0", as the space between name and version stays. "0.9b2" is kept as text, but its numbers
    // read as 0, 0, 0 and not as 0, 9, 0.
    struct SCase
    {
        const char* displayName;
        const char* name;
        const char* shortVersion;
        const char* displayNameExpected;
        const char* nameAndVersion;
        UInt8 major, minor, revision;
    } cases[] = {
        {"Brindlewood", "brindlewood", "2.0", "Brindlewood", "Brindlewood 2.0", 2, 0, 0},
        {"", "brindlewood", "2.0.1", "brindlewood", "brindlewood 2.0.1", 2, 0, 1},
        {"", "", "2.0", "", " 2.0", 2, 0, 0},
        {"Brindlewood", "", "0.9b2", "Brindlewood", "Brindlewood 0.9b2", 0, 0, 0},
    };
    for (const SCase& c : cases) {
        sInFreshProcess([&] {
            // Has to come before the first question about name or version, because the answers are
            // then kept for the life of the process.
            platform::setMainBundleInfo(
                {c.displayName, c.name, c.shortVersion, "(c) Someone", "org.example.x"});
            const SVersion& version = CMacOSApplication::getShortVersion();
            return (sText(CMacOSApplication::getDisplayName()) == c.displayNameExpected) &&
                   (sText(CMacOSApplication::getNameAndVersion()) == c.nameAndVersion) &&
                   (version.mMajor == c.major) && (version.mMinor == c.minor) &&
                   (version.mRevision == c.revision) &&
                   (sText(CMacOSApplication::getCopyright()) == "(c) Someone") &&
                   (sText(CMacOSApplication::getBundleIdentifier()) == "org.example.x");
        });
    }
}

TEST(ApplicationDeathTest, StartLogOpensANewLogInTheLogsFolderAndWritesTheSystemLines)
{
    const std::string& home = logtest::scratchFolder();
    std::string logsFolder = home + "/state/Halcyra";
    // The log is named after the joined name and version, "Test App 2.0", with ".txt" added.
    std::string logPath = logsFolder + "/Test App 2.0.txt";
    sInFreshProcess([&] {
        // Set in the child, so the parent's environment stays as it was.
        setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
        platform::setMainBundleInfo({"Test App", "", "2.0", "", ""});
        // The folder is missing at first; a second start replaces the first run's log.
        CHYApplication::startLog();
        // Goes to the first log, which the second start replaces, so this line must not turn up in
        // the lines read below.
        logMessage(CString("first run"));
        CHYApplication::startLog();
        return (getLogFile() != nullptr) && (sText(getLogFile()->getFile().getPath().getString()) == logPath);
    });

    std::vector<std::string> lines = logtest::readLines(logPath);
    // The parent reads the file the child left on disk. Had the second start appended to the first
    // log, there would be more than eight lines. The fatal check also protects the indexing below.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_TRUE(lines[0].ends_with(" Product: Test App 2.0")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" System Info")) << lines[1];
    EXPECT_NE(lines[2].find(" \tSystem Version: "), std::string::npos) << lines[2];
    // Masked to the permission bits, the mode must be exactly 0700: full access for the owner and
    // none for group or others.
    EXPECT_EQ(std::filesystem::status(logsFolder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST(ApplicationDeathTest, StartLogThatCannotCreateItsFileLogsToStandardOutput)
{
    // The state folder lies under a plain file: neither the folder nor the log can be made.
    const std::string& home = logtest::scratchFolder();
    // A plain file used as a parent folder makes creation fail whatever rights the user has, even
    // for root, which a read-only folder would not do.
    std::string blocker = home + "/not-a-folder";
    std::ofstream(blocker) << "x";
    // The pattern asks for three things in order: the failure message with the full path, the
    // product line, and a message logged afterwards. So logging goes on without a file, and the
    // exit code confirms that no log file is set.
    EXPECT_EXIT(
        {
            setenv("XDG_STATE_HOME", (blocker + "/state").c_str(), 1);
            platform::setMainBundleInfo({"Test App", "", "2.0", "", ""});
            CHYApplication::startLog();
            logMessage(CString("after the failure"));
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(getLogFile() == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "Unable to open log file at .*/not-a-folder/state/Halcyra/Test App 2\\.0\\.txt.*Product: Test App "
        "2\\.0.*"
        "after the failure");
}

TEST_F(Application, RoutesWarningsAndErrorsByTheAlertMode)
{
    // Each case logs one warning and one error, so two alerts mean one of each. Mode -1 stands for
    // an unknown value and acts like the log file mode. Suppression wins over both the alert mode
    // and the log window mode.
    struct SCase
    {
        bool suppressed;
        SInt32 mode;
        bool iconPresent;
        size_t alerts, logWindowWarnings, logWindowErrors;
    } cases[] = {
        {false, CHYApplication::kAlertModeAlert, true, 2, 0, 0},
        // The program ships no icon: the alert shows all the same.
        {false, CHYApplication::kAlertModeAlert, false, 2, 0, 0},
        {false, CHYApplication::kAlertModeLogWindow, true, 0, 1, 1},
        {false, CHYApplication::kAlertModeLogWindow, false, 0, 1, 1},
        {false, CHYApplication::kAlertModeLogFileOnly, true, 0, 0, 0},
        {false, -1, true, 0, 0, 0},
        {true, CHYApplication::kAlertModeAlert, true, 0, 0, 0},
        {true, CHYApplication::kAlertModeLogWindow, true, 0, 0, 0},
    };
    std::string iconPath = pathOf("BR.png");
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "suppressed " << c.suppressed << ", mode " << c.mode << ", icon " << c.iconPresent);
        // The icon is removed and made again between cases, so its presence has to be looked up
        // for each alert and not remembered from an earlier one.
        std::filesystem::remove(iconPath);
        if (c.iconPresent)
            makeFile("BR.png", "x");
        setSuppressErrorAlerts(c.suppressed);
        CHYApplication::setAlertMode(c.mode);
        mRecord.mAlerts.clear();
        mRecord.mLogWindowWarnings.clear();
        mRecord.mLogWindowErrors.clear();

        // Made anew for each case, so the text searched below belongs to this case alone.
        CLogCapture output;
        logWarning(CString("low disk space"), CString("checking"), "/src/A.cpp", "check", 5);
        logError(CString("no such file"), CString("opening"), "/src/B.cpp", "open", 7);
        std::string written = output.take();

        // The log itself always gets the lines.
        EXPECT_NE(written.find("A.cpp - warning \"low disk space\""), std::string::npos);
        EXPECT_NE(written.find("B.cpp - error \"no such file\""), std::string::npos);
        // The counts are fatal checks because the code below indexes into these lists.
        ASSERT_EQ(mRecord.mAlerts.size(), c.alerts);
        ASSERT_EQ(mRecord.mLogWindowWarnings.size(), c.logWindowWarnings);
        ASSERT_EQ(mRecord.mLogWindowErrors.size(), c.logWindowErrors);

        // The user is told what happened; the source file, function and line are the log's.
        const char* warningLine = "low disk space (when checking)";
        // The context is put in brackets after the message: "no such file" and "opening" give "no
        // such file (when opening)".
        const char* errorLine = "no such file (when opening)";
        if (c.alerts == 2) {
            // Shown at once, on the main thread, with the warning's stamp and the error's bare line.
            EXPECT_EQ(mRecord.mAlerts[0].mTitle, "Warning:");
            EXPECT_TRUE(mRecord.mAlerts[0].mMessage.ends_with(std::string(" ") + warningLine));
            EXPECT_EQ(mRecord.mAlerts[1].mTitle, "An error has occurred.");
            EXPECT_EQ(mRecord.mAlerts[1].mMessage, errorLine);
            for (const SShownAlert& alert : mRecord.mAlerts) {
                // A missing icon is passed on as an empty path, not as the path of a file that is
                // not there.
                EXPECT_EQ(alert.mIconPath, c.iconPresent ? iconPath : std::string());
                EXPECT_TRUE(alert.mOnMainThread);
            }
        }
        if (c.logWindowWarnings == 1) {
            EXPECT_TRUE(mRecord.mLogWindowWarnings[0].ends_with(std::string(" ") + warningLine));
            // Reading the first error is in range here, as the cases that expect one log window
            // warning also expect one error.
            EXPECT_EQ(mRecord.mLogWindowErrors[0], errorLine);
        }
    }
}

// A new process tells the user of no warning or error: only a step that chooses otherwise (an import, by
// the user's preference) brings up alerts or the log window, not every warning the program logs.
TEST(ApplicationDeathTest, AtStartWarningsAndErrorsGoToTheLogFileOnly)
{
    sInFreshProcess([] {
        SInterfaceRecord record;
        // The record lives on the child's stack. Nothing is restored afterwards, because the child
        // ends with _exit() right after the body returns.
        sRecord = &record;
        CMacOSApplication::setInterfaceHooks(sRecordingHooks());
        CHYApplication application;
        // No alert mode has been set in this process, so this reads the start value.
        const bool logFileOnly = CHYApplication::getAlertMode() == CHYApplication::kAlertModeLogFileOnly;
        logWarning(CString("low disk space"), CString("checking"), "/src/A.cpp", "check", 5);
        logError(CString("no such file"), CString("opening"), "/src/B.cpp", "open", 7);
        return logFileOnly && record.mAlerts.empty() && record.mLogWindowWarnings.empty() &&
               record.mLogWindowErrors.empty();
    });
}

TEST_F(Application, AnAlertFromAnotherThreadGoesToTheMainThreadWithoutWaiting)
{
    makeFile("BR.png", "x");
    CHYApplication::setAlertMode(CHYApplication::kAlertModeAlert);
    CLogCapture output;

    // The main thread waits for the worker without running its loop, as a caller blocked on its workers
    // does: an alert that waited for the main thread would never let the worker end.
    std::promise<void> logged;
    std::thread worker([&logged] {
        // The context is empty, so the alert's text is the bare message, without a "(when ...)"
        // part.
        logError(CString("from a worker"), CString(), "/src/W.cpp", "work", 0);
        logged.set_value();
    });
    // Waits with a time limit, so a worker that blocks makes the test fail instead of hanging it.
    bool workerWentOn =
        logged.get_future().wait_for(std::chrono::duration<double>(testwait::kDefaultTimeoutSeconds)) ==
        std::future_status::ready;
    EXPECT_TRUE(workerWentOn);
    if (!workerWentOn) {
        // Let the worker's alert through so that the thread can end.
        runUntil([&] { return mRecord.getAlertCount() > 0; });
    }
    worker.join();
    // The worker has ended but the main loop has not run yet: the alert is queued and nothing has
    // been shown.
    EXPECT_EQ(mRecord.getAlertCount(), 0u);

    // Running the main loop delivers the queued alert, on the main thread.
    ASSERT_TRUE(runUntil([&] { return mRecord.getAlertCount() > 0; }));
    ASSERT_EQ(mRecord.mAlerts.size(), 1u);
    EXPECT_EQ(mRecord.mAlerts[0].mTitle, "An error has occurred.");
    EXPECT_EQ(mRecord.mAlerts[0].mMessage, "from a worker");
    EXPECT_TRUE(mRecord.mAlerts[0].mOnMainThread);
}

TEST_F(Application, ActivatesWithTheOptionsTurnedIntoThePlatformOnes)
{
    // Each of the two low bits turns something off. Bit 0 drops "all windows" and bit 1 drops
    // "ignoring other applications": 1 gives {false, true}, 0 gives {true, true} and 3 gives
    // {false, false}. The answer is 0, or -1 when the hook reports failure.
    EXPECT_EQ(mApplication->activate(1), 0);
    EXPECT_EQ(mApplication->activate(0), 0);
    mRecord.mActivationSucceeds = false;
    EXPECT_EQ(mApplication->activate(3), -1);
    // {all windows, ignoring other applications}
    EXPECT_EQ(mRecord.mActivations,
              (std::vector<std::pair<bool, bool>>{{false, true}, {true, true}, {false, false}}));
}

TEST_F(Application, FindsResourcesBesideTheExecutable)
{
    makeFile("Bin.png", "x");
    makeFolder("Strings");

    CFileX file = CMacOSApplication::getResourceFile(CString("Bin.png"));
    EXPECT_EQ(sText(file.getURL().getFilesystemPath()), pathOf("Bin.png"));
    CFolderX folder = CMacOSApplication::getResourceFolder(CString("Strings"));
    EXPECT_EQ(sText(folder.getPath()), pathOf("Strings"));

    // What isn't there gives the placeholder file and the default folder.
    CFileX missingFile = CMacOSApplication::getResourceFile(CString("Missing.png"));
    EXPECT_TRUE(missingFile == CFileX::getPlaceholderFile());
    EXPECT_FALSE(missingFile.exists());
    EXPECT_TRUE(CMacOSApplication::getResourceFolder(CString("Missing")) == CFolderX());
    // Bin.png exists but is a file, so asking for it as a folder counts as not found.
    EXPECT_TRUE(CMacOSApplication::getResourceFolder(CString("Bin.png")) == CFolderX());

    // Without a folder of its own the installed one is beside the executable's folder.
    platform::setResourceFolderPath(std::string());
    // An empty path takes the test's folder away again. With an executable in /opt/x/bin the
    // prefix is /opt/x, and the resources are expected in /opt/x/share/brindlewood.
    std::string executableFolder = platform::getExecutableFolderPath();
    std::string prefix = executableFolder.substr(0, executableFolder.rfind('/'));
    EXPECT_EQ(platform::getResourceFolderPath(), prefix + "/share/brindlewood");

    // The ".framework" ending is added when it is missing and not doubled when it is there, so
    // both names lead to the same folder.
    for (const char* name : {"Codecs", "Codecs.framework"})
        EXPECT_EQ(sText(CMacOSApplication::getPrivateFrameworkFolder(CString(name)).getPath()),
                  prefix + "/lib/brindlewood/Codecs.framework");
}

TEST_F(Application, AURLThatCanNotBeOpenedGivesAWorkspaceError)
{
    testing::internal::CaptureStderr();
    ResultCode result = CMacOSApplication::openURLInDefaultViewer(CURLX());
    std::string written = testing::internal::GetCapturedStderr();
    // The result code combines the 'NSEr' tag with the errno value EINVAL.
    EXPECT_EQ(result, makeResultCode('NSEr', EINVAL));
    // The URL is empty, which leaves two spaces in a row between "file" and "in".
    EXPECT_NE(written.find("Error when opening file  in default viewer: "), std::string::npos) << written;
}

TEST(ApplicationDeathTest, TheHalcyraFolderIsInTheUserLibraryElseTheDesktop)
{
    const std::string& dataHome = logtest::scratchFolder();
    sInFreshProcess([&] {
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        // The folder is looked up anew on each call: the first answer is the default folder, and
        // after the directory has been made the same process gets the real one.
        bool desktopWhileMissing = CHYApplication::getHalcyraFolder() == CFolderX();
        std::filesystem::create_directory(dataHome + "/Halcyra");
        return desktopWhileMissing &&
               (sText(CHYApplication::getHalcyraFolder().getPath()) == dataHome + "/Halcyra");
    });
}

// The path of the shared library that holds the symbol.
std::string sLibraryPathOf(void* symbol)
{
    Dl_info info;
    // dladdr() answers 0 when no loaded library contains the address; the caller then gets an
    // empty string and stops at its own check.
    return (dladdr(symbol, &info) != 0) ? info.dli_fname : "";
}

TEST_F(Application, LoadsLibrariesAndLogsWhyOneCouldNotBeLoaded)
{
    // The typed pointer selects the double version, as cos may be overloaded for other
    // floating-point types.
    double (*cosine)(double) = &::cos;
    std::string mathLibrary = sLibraryPathOf(reinterpret_cast<void*>(cosine));
    ASSERT_FALSE(mathLibrary.empty());

    CDynLib* library = mApplication->loaddylib(CString(mathLibrary), 0);
    ASSERT_NE(library, nullptr);
    // The library is already loaded in this process, so opening it again gives the same copy and
    // the symbol must have the very address taken above.
    EXPECT_EQ(CMacOSApplication::getFunctionPointerForName(library, CString("cos")),
              reinterpret_cast<void*>(cosine));
    // An unknown symbol gives null, whereas a null library ends the process, as a later test
    // shows.
    EXPECT_EQ(CMacOSApplication::getFunctionPointerForName(library, CString("noSuchSymbol")), nullptr);

    CDynLib* bundle = mApplication->loadExecutableBundle(CString(mathLibrary));
    ASSERT_NE(bundle, nullptr);
    EXPECT_NE(CMacOSApplication::getFunctionPointerForName(bundle, CString("sin")), nullptr);

    // A file that exists but is no library, which separates "Could not open" from the "Could not
    // find" of a missing one.
    makeFile("not-a-library.so", "text");
    std::string notALibrary = pathOf("not-a-library.so");
    // Mode 0 is replaced by RTLD_LAZY | RTLD_GLOBAL, while another mode is passed on and logged as
    // given. The comma after the number keeps a longer number from matching.
    struct SCase
    {
        std::function<CDynLib*()> load;
        std::string line;
    } cases[] = {
        {[&] { return mApplication->loaddylib(CString("/no/such/libx.so"), 0); },
         "when loading dylib /no/such/libx.so with mode " + std::to_string(RTLD_LAZY | RTLD_GLOBAL) + ","},
        {[&] { return mApplication->loaddylib(CString("/no/such/libx.so"), RTLD_NOW); },
         "when loading dylib /no/such/libx.so with mode " + std::to_string(RTLD_NOW) + ","},
        {[&] { return mApplication->loadExecutableBundle(CString("no-such-bundle.so")); },
         "error \"Could not find no-such-bundle.so Executable\", in loadBundle()"},
        {[&] { return mApplication->loadExecutableBundle(CString(notALibrary)); },
         "error \"Could not open " + notALibrary + " Executable\", in loadBundle()"},
        // The tests are not installed with a plug-ins folder.
        {[&] { return mApplication->loadPlugInBundle(CString("x.so")); },
         "error \"Could not locate Plug-Ins folder in main bundle\", in loadBundle()"},
    };
    for (const SCase& c : cases) {
        CLogCapture output;
        // A failed load answers null and does not end the process; the reason is found in the log
        // alone.
        EXPECT_EQ(c.load(), nullptr) << c.line;
        std::string written = output.take();
        EXPECT_NE(written.find(c.line), std::string::npos) << written;
    }
}

TEST(ApplicationDeathTest, AskingANullLibraryForASymbolIsAProgrammingError)
{
    // The call runs in a child process, which must die with a message matching the pattern; the
    // test process itself goes on.
    EXPECT_DEATH(CMacOSApplication::getFunctionPointerForName(nullptr, CString("cos")), "Core.*nil!");
}

} // namespace

// A desktop entry among the resources tells its program's version in "X-AppVersion"; its "Version" is the
// entry format's and says nothing about the program.
TEST_F(Application, BundleVersionsComeFromTheDesktopEntriesAmongTheResources)
{
    // The key is found with spaces around "=" and with CRLF line ends, but not as
    // "X-AppVersion[de]", not in another group and not in a file that is no desktop entry. The
    // name may leave out ".desktop": "editor" finds editor.desktop. Whatever is not found reads as
    // "Unknown" with the numbers 0, 0, 0, and so does an empty name.
    struct SCase
    {
        const char* file;
        const char* contents;
        const char* askedAs;
        const char* text;
        UInt8 major, minor, revision;
    } cases[] = {
        {"player.desktop", "[Desktop Entry]\nType=Application\nVersion=1.0\nX-AppVersion = 2.4.1\n",
         "player.desktop", "2.4.1", 2, 4, 1},
        {"editor.desktop", "[Desktop Entry]\r\nX-AppVersion[de]=9.9\r\nX-AppVersion=3.0\r\n", "editor", "3.0",
         3, 0, 0},
        {"format-only.desktop", "[Desktop Entry]\nVersion=1.5\n", "format-only.desktop", "Unknown", 0, 0, 0},
        {"other-group.desktop", "[Desktop Entry]\nName=x\n[Desktop Action new]\nX-AppVersion=5.0\n",
         "other-group", "Unknown", 0, 0, 0},
        {"notes.txt", "X-AppVersion=4.0\n", "notes.txt", "Unknown", 0, 0, 0},
        {nullptr, nullptr, "absent.desktop", "Unknown", 0, 0, 0},
        {nullptr, nullptr, "", "Unknown", 0, 0, 0},
    };
    for (const SCase& c : cases) {
        // A null file name means that the case creates nothing. Files of earlier cases stay in the
        // folder, which does no harm as long as every case uses a name of its own.
        if (c.file != nullptr)
            makeFile(c.file, c.contents);
        SVersion version = CMacOSApplication::getBundleVersion(CString(c.askedAs));
        EXPECT_EQ(version.mText.getUTF8String(), c.text) << c.askedAs;
        EXPECT_EQ(version.mMajor, c.major) << c.askedAs;
        EXPECT_EQ(version.mMinor, c.minor) << c.askedAs;
        EXPECT_EQ(version.mRevision, c.revision) << c.askedAs;
    }
}
