// The droplet's program, as built and copied into a droplet by the maker: started with files, it hands
// them to the running application over the single-instance socket, as a rapid convert with the settings
// the droplet carries; without files or without its settings it hands nothing over.
#include "../CommandOutput.h"
#include "../TemporaryFolder.h"
#include "../WidgetTestSupport.h"
#include "framework/CDictionaryX.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "media/files/CMediaFileRegistry.h"
#include "panels/Droplet.h"
#include "platform/ApplicationBundle.h"
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test works on a bundle that SetUp writes into a temporary folder with mSettings inside, and
// on a private runtime folder that child processes inherit through the environment. runDroplet
// starts the bundle's program through a shell and pumps the main loop meanwhile, so that a server
// listening in the test can take the request while the droplet runs. The first two tests judge the
// request, or its absence, along with the exit status and the log. The last one writes the bundle
// again with other settings, leaves the run to a Python session script and judges the converted
// files.
class DropletRun : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mFolder = makeTemporaryFolder();
        ASSERT_FALSE(mFolder.empty());
        // A runtime folder of the test's own, where the socket is made; the droplet inherits it.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // The text is copied because setenv below may invalidate the pointer from getenv. An empty
        // optional records that the variable was not set, which TearDown must tell apart from an
        // empty value.
        mRuntime = (runtime != nullptr) ? std::optional<std::string>(runtime) : std::nullopt;
        fs::create_directories(mFolder + "/runtime");
        ::chmod((mFolder + "/runtime").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (mFolder + "/runtime").c_str(), 1);
        // The droplet's program as built, among the built resources.
        platform::setResourceFolderPath(BRINDLEWOOD_BUILT_RESOURCE_FOLDER);
        fs::create_directories(mFolder + "/out");
        fs::create_directories(mFolder + "/converted");
        mSettings.mFileMediaInfo.setFileTypeID('FLAC');
        mSettings.mDestFolder =
            CFolderX(CURLX(CString(mFolder + "/converted"), true, CURLX::kPathStylePOSIX));
        mSettings.mNormalizeEnabled = true;
        // A failed assertion here makes GoogleTest skip the test's body, but TearDown still runs.
        ASSERT_EQ(
            Droplet::writeBundle(CFolderX(CURLX(CString(mFolder + "/out"), true, CURLX::kPathStylePOSIX)),
                                 CString("To FLAC.app"), mSettings),
            kNoError);
    }
    void TearDown() override
    {
        // The resource folder and the environment belong to the whole process, so both are put
        // back before the folder they point into is removed; otherwise later tests would look in a
        // folder that is gone.
        platform::setResourceFolderPath(BRINDLEWOOD_TEST_RESOURCE_FOLDER);
        if (mRuntime.has_value())
            ::setenv("XDG_RUNTIME_DIR", mRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        removeTemporaryFolder(mFolder);
        uitest::WidgetTest::TearDown();
    }

    std::string program() const { return mFolder + "/out/To FLAC.app/Contents/MacOS/Droplet"; }

    // Starts the droplet's program with the arguments, in the test's folder, without a display, and
    // pumps the main loop (where the server takes requests) until it ends; its exit status.
    int runDroplet(const std::vector<std::string>& arguments)
    {
        // The cd makes relative arguments count from the test's folder, and env takes the display
        // away from the droplet alone, not from the test. Paths are in single quotes because the
        // bundle's name has a space, so no path or argument may itself contain a single quote.
        std::string command = "cd '" + mFolder + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" + program() + "'";
        for (const std::string& argument : arguments)
            command += " '" + argument + "'";
        command += " >'" + mFolder + "/droplet.log' 2>&1";
        // The child goes straight on to exec. Should that fail, it leaves by _exit, which runs
        // none of the exit handlers copied from the test's process, with 127, the shell's own
        // status for a command not found.
        pid_t child = ::fork();
        if (child == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = -1;
        // WNOHANG makes waitpid return 0 while the child runs, so the loop keeps turning between
        // the tries. A blocking wait would stall the server in this same thread while the droplet
        // needs it.
        EXPECT_TRUE(uitest::pumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
        // If the wait fails, status is still -1, whose low seven bits are set; WIFEXITED is then
        // false and the result is -1, which no expected status equals.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string log() const
    {
        // The shell truncates the log at each start, so this is the output of the latest run; a
        // missing file reads as an empty string.
        std::ifstream stream(mFolder + "/droplet.log");
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    std::string mFolder;
    std::optional<std::string> mRuntime;
    CMediaAssetProcessSettings mSettings;
};

} // namespace

TEST_F(DropletRun, TheFilesGoToTheRunningApplicationWithTheDropletsSettings)
{
    std::vector<platform::SInstanceRequest> requests;
    std::string error;
    // The callbacks hold references to requests, so the server is declared after it and is
    // destroyed first. It listens in the runtime folder that SetUp put into the environment.
    std::unique_ptr<platform::InstanceServer> server = platform::InstanceServer::listen(
        [&](const platform::SInstanceRequest& request) { requests.push_back(request); },
        [&](const std::string& reason) { ADD_FAILURE() << "refused: " << reason; }, &error);
    ASSERT_NE(server, nullptr) << error;

    fs::create_directories(mFolder + "/in/Album");
    std::ofstream(mFolder + "/in/one.wav") << "1";
    // One name is relative and one absolute. The folder is given without a trailing slash and is
    // expected back with one.
    EXPECT_EQ(runDroplet({"in/one.wav", mFolder + "/in/Album"}), 0) << log();
    // The droplet may have ended before the server's callback has run, so the loop is pumped on
    // until the request is there.
    ASSERT_TRUE(uitest::pumpUntil([&] { return !requests.empty(); })) << log();

    ASSERT_EQ(requests.size(), 1u);
    const platform::SInstanceRequest& request = requests[0];
    EXPECT_EQ(request.mKind, platform::EInstanceRequestKind::kCommand);
    EXPECT_EQ(request.mCommand, "Rapid Convert Use Settings");
    EXPECT_FALSE(request.mParameterText.has_value());
    // Relative names are taken from where the droplet was started; folders are handed over too.
    EXPECT_EQ(request.mURLs, (std::vector<std::string>{"file://" + mFolder + "/in/one.wav",
                                                       "file://" + mFolder + "/in/Album/"}));
    ASSERT_TRUE(request.mParameterData.has_value());
    // The bytes go the whole way back, from property list to dictionary to settings, so the
    // comparison covers the writing by the bundle as well as the reading.
    CDictionaryX dictionary(CData(request.mParameterData->data(), UInt32(request.mParameterData->size())));
    CMediaAssetProcessSettings carried(dictionary);
    EXPECT_TRUE(carried == mSettings);
    EXPECT_EQ(carried.mFileMediaInfo.getFileTypeID(), UInt32('FLAC'));
    EXPECT_TRUE(carried.mNormalizeEnabled);
}

TEST_F(DropletRun, WithoutFilesOrWithoutItsSettingsNothingIsHandedOver)
{
    std::vector<platform::SInstanceRequest> requests;
    std::string error;
    std::unique_ptr<platform::InstanceServer> server = platform::InstanceServer::listen(
        [&](const platform::SInstanceRequest& request) { requests.push_back(request); },
        [](const std::string&) {}, &error);
    ASSERT_NE(server, nullptr) << error;

    struct SCase
    {
        const char* mName;
        std::function<void()> mPrepare;
        std::vector<std::string> mArguments;
        int mStatus;
        const char* mSaid;
    };
    const std::string data = mFolder + "/out/To FLAC.app/Contents/Resources/data.plist";
    const SCase cases[] = {
        {"no files", [] {}, {}, 0, "Drop files or folders on the droplet"},
        {"no settings",
         [&] { std::ofstream(data) << "not a property list"; },
         {"x.wav"},
         1,
         "The droplet's settings can't be read"},
        {"no data file", [&] { fs::remove(data); }, {"x.wav"}, 1, "The droplet's settings can't be read"},
    };
    // The order matters: the cases share one bundle, and the second and third spoil its data file
    // for good. A case that needs readable settings has to come before them.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        c.mPrepare();
        EXPECT_EQ(runDroplet(c.mArguments), c.mStatus);
        EXPECT_NE(log().find(c.mSaid), std::string::npos) << log();
    }
    // A request still on its way gets time to arrive; without the wait the check could pass too
    // early.
    uitest::pumpFor(0.3);
    EXPECT_TRUE(requests.empty());
}

TEST_F(DropletRun, ADropletWithFLACSettingsConvertsTwoWaveFilesStartingTheApplicationWhenNoneRuns)
{
    // FLAC at 16 bits, keeping each source's rate and channels.
    CMediaAssetProcessSettings flac;
    flac.mFileMediaInfo.setFileTypeID('FLAC');
    CAudioTrackMediaInfo* track = flac.mFileMediaInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID('FLAC');
    track->setBits(16);
    track->setSampleRate(0);
    track->setChannelMap(0);
    flac.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
    flac.mDestFolder = CFolderX(CURLX(CString(mFolder + "/converted"), true, CURLX::kPathStylePOSIX));
    // This replaces the bundle from SetUp under the same name, so program() still leads to the
    // droplet.
    ASSERT_EQ(Droplet::writeBundle(CFolderX(CURLX(CString(mFolder + "/out"), true, CURLX::kPathStylePOSIX)),
                                   CString("To FLAC.app"), flac),
              kNoError);

    fs::create_directories(mFolder + "/in");
    const std::vector<std::string> sources{mFolder + "/in/first.wav", mFolder + "/in/second take.wav"};
    // The sources differ in rate, channels and bits, and one name has a space. They hold 0.5 x
    // 44100 = 22050 and 0.7 x 48000 = 33600 samples per channel.
    testcommand::sRun("sox -n -r 44100 -c 2 -b 16 '" + sources[0] + "' synth 0.5 sine 440");
    testcommand::sRun("sox -n -r 48000 -c 1 -b 24 '" + sources[1] + "' synth 0.7 sine 660");

    // Another instance of the same build runs beside the test (a person's own, or another test's): its
    // command line names the build's program too, and it does not end by itself. The session waits on the
    // application its droplet started, not on this one.
    const std::string application = BRINDLEWOOD_EXECUTABLE;
    // The first argument is what a process list shows as the program's name, so this sleep of 900
    // seconds looks like the application. The array points into the string above, which has to
    // outlive the call.
    char* otherArguments[] = {const_cast<char*>(application.c_str()), const_cast<char*>("900"), nullptr};
    pid_t other = 0;
    ASSERT_EQ(::posix_spawn(&other, "/bin/sleep", nullptr, nullptr, otherArguments, environ), 0);
    // The destructor also runs when an assertion leaves the test early. It kills the sleeper and
    // then reaps it, so that no zombie stays behind.
    struct SEndOther
    {
        pid_t mPid;
        ~SEndOther()
        {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
    } endOther{other};

    // With -a, xvfb-run picks a free display number, so sessions running side by side do not
    // collide.
    std::string command = "xvfb-run -a -s '-screen 0 1280x1024x24' python3 '" +
                          std::string(BRINDLEWOOD_ACCEPTANCE_FOLDER) + "/droplet_session.py' '" + program() +
                          "' '" + fs::path(BRINDLEWOOD_EXECUTABLE).parent_path().string() + "' '" + mFolder +
                          "/user' '" + BRINDLEWOOD_UI_GRAB_FOLDER + "'";
    for (const std::string& source : sources)
        command += " '" + source + "'";
    testcommand::sRun(command);

    const std::string outputs[] = {mFolder + "/converted/first.flac",
                                   mFolder + "/converted/second take.flac"};
    for (size_t i = 0; i < 2; i++) {
        SCOPED_TRACE(outputs[i]);
        ASSERT_TRUE(fs::exists(outputs[i]));
        // The test decode shows that the file is whole; the equal sample counts then show that
        // nothing was cut off or resampled.
        testcommand::sRun("flac -t -s '" + outputs[i] + "'");
        EXPECT_EQ(testcommand::sRun("soxi -s '" + outputs[i] + "'"),
                  testcommand::sRun("soxi -s '" + sources[i] + "'"));
    }
}
