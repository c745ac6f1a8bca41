// The application as the desktop starts it: its own process on the offscreen platform, with fresh data,
// settings, state and runtime folders, driven through file arguments, the action argument and a second
// launch that hands its files to the first one. The licence is taken as accepted and the database already
// holds the library of the sounds' folder, so that launch asks nothing.
#include "../CommandOutput.h"
#include "../TemporaryFolder.h"
#include "../WaitUntil.h"
#include "../library/MediaAssetTestSupport.h"

#include "framework/CDictionaryX.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "framework/SDictionaryStorage.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CDatabase.h"
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace {

// The started program's start, its run and its end are waited for only to catch a hang: a loaded machine
// running it under the sanitizers takes its time.
constexpr auto kProcessWait = std::chrono::seconds(static_cast<long>(testwait::kDefaultTimeoutSeconds));
constexpr int kProcessWaitMilliseconds = static_cast<int>(testwait::kDefaultTimeoutSeconds * 1000);

class ApplicationProcessTests : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        for (const char* folder :
             {"config/Halcyra", "data/Halcyra", "state", "cache", "home/Desktop", "music"})
            makeFolder(folder);
        makeFolder("runtime");
        std::filesystem::permissions(pathOf("runtime"), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        makeFile("config/Halcyra/com.halcyra.Brindlewood.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                 "<plist version=\"1.0\"><dict><key>licenseAgreementVersion5.6.1Viewed</key>"
                 "<integer>1</integer></dict></plist>\n");
        makeFile("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + pathOf("home/Desktop") + "\"\n");

        // The database with the sounds' folder as its library, written where the application reads it.
        CDatabase::resetForTesting();
        CDatabase::newMediaAssetLibrary(assettest::libraryDictionary("Music", pathOf("music")), 0);
        CDatabase::startWrite(
            CFileX(CURLX(CString(pathOf("data/Halcyra/Asset Database.hydb")), false, CURLX::kPathStylePOSIX)),
            false);
        CDatabase::waitUntilIdle();
        CDatabase::resetForTesting();
        ASSERT_TRUE(std::filesystem::exists(pathOf("data/Halcyra/Asset Database.hydb")));

        for (const char* name : {"a", "b"})
            testcommand::sRun("sox -n -b 16 -r 44100 -c 1 '" + pathOf(std::string("music/") + name + ".wav") +
                              "' synth 0.2 sine 440");
    }

    void TearDown() override
    {
        for (QProcess* process : mProcesses) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
        CTestFolderFixture::TearDown();
    }

    QProcess* start(const QStringList& arguments)
    {
        auto* process = new QProcess();
        mProcesses.push_back(process);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(pathOf("config")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(pathOf("data")));
        environment.insert("XDG_STATE_HOME", QString::fromStdString(pathOf("state")));
        environment.insert("XDG_CACHE_HOME", QString::fromStdString(pathOf("cache")));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(pathOf("runtime")));
        environment.insert("HOME", QString::fromStdString(pathOf("home")));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("BRINDLEWOOD_AUDIO", "null");
        // The database's libraries live as long as the process and are not freed at its end: a sanitizer
        // build would report them and end with status 1. Every other check stays.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(QString::fromStdString(pathOf("music")));
        process->start(BRINDLEWOOD_EXECUTABLE, arguments);
        EXPECT_TRUE(process->waitForStarted(kProcessWaitMilliseconds));
        return process;
    }

    // Ends the process as the desktop session does (SIGTERM). One that has ended already has no ID: a kill of
    // ID 0 would end the test's own process group, the test runner with it.
    static void terminate(QProcess* process)
    {
        const pid_t id = pid_t(process->processId());
        ASSERT_GT(id, 0) << "the application ended early";
        ::kill(id, SIGTERM);
    }

    // The exit status, or -1 when it did not end in time (a crash is -2).
    static int waitForExit(QProcess* process)
    {
        if (!process->waitForFinished(kProcessWaitMilliseconds))
            return -1;
        return (process->exitStatus() == QProcess::NormalExit) ? process->exitCode() : -2;
    }

    std::string log()
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(pathOf("state")))
            if (entry.path().extension() == ".txt")
                return contentsOf(entry.path().string().substr(mFolder.size() + 1));
        return std::string();
    }

    bool waitForLog(const std::string& line)
    {
        auto deadline = std::chrono::steady_clock::now() + kProcessWait;
        while (std::chrono::steady_clock::now() < deadline) {
            if (log().find(line) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    bool waitForFile(const std::string& name)
    {
        auto deadline = std::chrono::steady_clock::now() + kProcessWait;
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::exists(pathOf(name)))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The rapid conversion's output with the stored settings (AIFF on the desktop), read by sox.
    void expectConverted(const char* name)
    {
        std::string output = "home/Desktop/" + std::string(name) + ".aif";
        ASSERT_TRUE(waitForFile(output)) << log();
        std::string info = testcommand::sRun("sox --i -t '" + pathOf(output) + "'");
        EXPECT_NE(info.find("aiff"), std::string::npos) << info;
        EXPECT_EQ(testcommand::sRun("sox --i -s '" + pathOf(output) + "'"), "8820\n");
    }

    std::vector<QProcess*> mProcesses;
};

TEST_F(ApplicationProcessTests, TheActionArgumentRapidConvertsAndTheProcessEndsWithIt)
{
    // The relative name is made absolute against the working folder; the missing file is skipped.
    QProcess* process = start({"--action=4", "a.wav", pathOf("music/missing.wav").c_str()});
    EXPECT_EQ(waitForExit(process), 0) << process->readAllStandardError().toStdString() << log();
    expectConverted("a");
    EXPECT_FALSE(std::filesystem::exists(pathOf("home/Desktop/missing.aif")));
    EXPECT_NE(log().find("HYAppDelegate - performAction: Rapid Convert use stored settings"),
              std::string::npos);
}

TEST_F(ApplicationProcessTests, FileArgumentsAreImportedAndTheSessionsEndQuitsCleanly)
{
    // No modifier keys on this platform: import into the database. The empty argument names nothing.
    QProcess* process = start({"a.wav", "", "b.wav"});
    ASSERT_TRUE(waitForLog("HYAppDelegate - performAction: Import to Database")) << log();
    // Ended as the desktop session ends it (SIGTERM): the quit walk, not a kill.
    terminate(process);
    EXPECT_EQ(waitForExit(process), 0) << process->readAllStandardError().toStdString() << log();
}

TEST_F(ApplicationProcessTests, ASecondLaunchHandsItsFilesToTheFirstAndEnds)
{
    // Launched with nothing to do: it opens its window and stays. (Files that arrive while it launches
    // would be its only work, and it would end with them.)
    QProcess* first = start({});
    ASSERT_TRUE(waitForLog("Launch complete."));
    ASSERT_TRUE(std::filesystem::exists(pathOf("runtime/Halcyra/Brindlewood.socket")));
    std::string firstLog = log();

    QProcess* second = start({"--action=4", "b.wav"});
    EXPECT_EQ(waitForExit(second), 0) << second->readAllStandardError().toStdString();
    expectConverted("b");
    // The second launch left the first one's log alone, and the first one runs on.
    EXPECT_EQ(log().compare(0, firstLog.size(), firstLog), 0);
    EXPECT_NE(log().find("HYAppDelegate - performAction: Rapid Convert use stored settings"),
              std::string::npos);
    EXPECT_FALSE(first->waitForFinished(500));

    // A command with a parameter, as a droplet sends it.
    QProcess* third = start({"--command=Rapid Convert Use Preset", "--parameter=No Such Preset", "a.wav"});
    EXPECT_EQ(waitForExit(third), 0);
    expectConverted("a");
    EXPECT_NE(log().find("Finder CM Event"), std::string::npos);
    EXPECT_NE(log().find("HYAppDelegate - performAction: Rapid Convert use preset"), std::string::npos);

    // A launch without files only brings the running one forward.
    QProcess* plain = start({});
    EXPECT_EQ(waitForExit(plain), 0);
    EXPECT_FALSE(first->waitForFinished(500));

    terminate(first);
    EXPECT_EQ(waitForExit(first), 0) << log();
    EXPECT_FALSE(std::filesystem::exists(pathOf("runtime/Halcyra/Brindlewood.socket")));
}

// What a droplet does: no instance runs, so one is started with the request, its settings through the
// standard input.
TEST_F(ApplicationProcessTests, ARequestWithSettingsStartsTheApplicationWhenNoneRuns)
{
    CMediaAssetProcessSettings settings;
    settings.mFileMediaInfo.setFileTypeID('FLAC');
    CAudioTrackMediaInfo* track = settings.mFileMediaInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID('FLAC');
    track->setBits(16);
    makeFolder("out");
    settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
    settings.mDestFolder = CFolderX(CURLX(CString(pathOf("out")), true, CURLX::kPathStylePOSIX));
    SDictionaryStorage* storage = SDictionaryStorage::create();
    CData data = settings.writeToDictionary(*storage).getPropertyListData(0);
    storage->dispose();

    platform::SInstanceRequest request;
    request.mKind = platform::EInstanceRequestKind::kCommand;
    request.mCommand = "Rapid Convert Use Settings";
    request.mParameterData = std::string(static_cast<const char*>(data.getBytePtr()), data.getLength());
    request.mURLs = {platform::fileURLTextForArgument(pathOf("music/a.wav"), "/")};

    // The started application takes this process's environment.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (auto [name, folder] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
                                std::pair{"XDG_STATE_HOME", "state"}, std::pair{"XDG_CACHE_HOME", "cache"},
                                std::pair{"XDG_RUNTIME_DIR", "runtime"}, std::pair{"HOME", "home"}}) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        ::setenv(name, pathOf(folder).c_str(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string asanOptions = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
    ::setenv("ASAN_OPTIONS", (asanOptions + ":detect_leaks=0").c_str(), 1);
    std::string error;
    bool handed = platform::handOverOrStartInstance(request, BRINDLEWOOD_EXECUTABLE, &error);
    ::setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
    for (const auto& [name, value] : saved)
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    ASSERT_TRUE(handed) << error;

    ASSERT_TRUE(waitForFile("out/a.flac")) << log();
    // The process started only for this ends with it, taking its socket along.
    ASSERT_TRUE(waitForLog("HYAppDelegate - performAction: Rapid Convert use given settings")) << log();
    auto deadline = std::chrono::steady_clock::now() + kProcessWait;
    while (std::filesystem::exists(pathOf("runtime/Halcyra/Brindlewood.socket")) &&
           (std::chrono::steady_clock::now() < deadline))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(pathOf("runtime/Halcyra/Brindlewood.socket")));
    testcommand::sRun("flac -t -s '" + pathOf("out/a.flac") + "'");
}

TEST_F(ApplicationProcessTests, AWrongCommandLineEndsAtOnceWithItsReason)
{
    QProcess* process = start({"--action=2", "a.wav"});
    EXPECT_EQ(waitForExit(process), 2);
    EXPECT_NE(process->readAllStandardError().toStdString().find("--action takes 1, 3, 4 or 7"),
              std::string::npos);
    EXPECT_TRUE(log().empty());
}

} // namespace
