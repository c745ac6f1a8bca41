/*
 * Plays a source of numbered frames through the player and compares what the output device
 * received with the numbers expected. Rendering happens on the device's own thread, so the tests
 * start the player, poll until the capture or the playback head shows the state they need, and
 * only then compare. Seeking, scrubbing, looping, pausing and a device that stops are all judged
 * by which frame numbers came out and in what order. The last tests cover the log, the error text,
 * the reader thread's name and the calls that the player refuses.
 */
#include "AllocationCounter.h"
#include "PlayerTestSupport.h"

#include "../../LogCapture.h"
#include "../../WaitUntil.h"
#include "toolbox/ResultCodes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace playertest;

namespace {

// The end is not a separate query: getPlaybackHead returns it as its result code, while still
// filling in the head.
bool sReachedEnd(const CCoreAudioPlayerOutputUnit& player)
{
    CTimeInfo head;
    return player.getPlaybackHead(head) == kEndOfDataError;
}

// Lists the frame numbers from first to first + count - 1, so sCounting(19200, 4800) ends at
// 23999.
std::vector<SInt64> sCounting(SInt64 first, SInt64 count)
{
    std::vector<SInt64> frames;
    for (SInt64 i = 0; i < count; ++i)
        frames.push_back(first + i);
    return frames;
}

TEST(CoreAudioPlayerOutputUnit, APlayRangeRendersExactlyTheSourceFramesAndEndsAfterTheLast)
{
    constexpr SInt64 kFrames = 14400; // 0.3 s
    // Declared before the player, here and in the tests below, so that it is destroyed after the
    // player whose renders it records.
    SCapture capture;
    std::unique_ptr<CCoreAudioPlayerOutputUnit> player = makePlayer(kFrames);
    ASSERT_EQ(player->startPlaying(false), kNoError);

    // The end is reported only once every frame has gone to the device.
    size_t dataFramesAtEnd = 0;
    ASSERT_TRUE(testwait::waitUntil([&] {
        if (!sReachedEnd(*player))
            return false;
        // Taken in the same poll that first sees the end. A count taken later could include frames
        // that arrived after the end was reported and so hide an early report.
        dataFramesAtEnd = capture.getDataFrames().size();
        return true;
    }));
    EXPECT_EQ(dataFramesAtEnd, size_t(kFrames));
    EXPECT_EQ(capture.getDataFrames(), sCounting(0, kFrames));
    EXPECT_FALSE(capture.hasForeignFrames());
    CTimeInfo head;
    EXPECT_EQ(player->getPlaybackHead(head), kEndOfDataError);
    // The head stops at the frame count, one past the last frame, 14399.
    EXPECT_EQ(head.getSampleCount(), kFrames);
}

TEST(CoreAudioPlayerOutputUnit, APullErrorEndsTheStreamLikeTheEndOfTheData)
{
    SCapture capture;
    // The last argument makes the source's pulls fail at frame 7000, before its 14400 frames are
    // through.
    std::unique_ptr<CCoreAudioPlayerOutputUnit> player = makePlayer(14400, nullptr, 7000);
    ASSERT_EQ(player->startPlaying(false), kNoError);
    ASSERT_TRUE(testwait::waitUntil([&] { return sReachedEnd(*player); }));
    std::vector<SInt64> frames = capture.getDataFrames();
    // How many frames come out before the error is left open, up to 7000. What did come out must
    // count up from 0 without a gap.
    EXPECT_LE(frames.size(), 7000u);
    EXPECT_EQ(frames, sCounting(0, SInt64(frames.size())));
}

struct SGainCase
{
    const char* mName;
    std::vector<std::pair<UInt16, Float32>> mGains;
    // The factor expected on the left channel; the right one is expected unchanged in every case.
    Float32 mLeftFactor;
};

TEST(CoreAudioPlayerOutputUnit, ChannelGainsScaleTheirChannelOnly)
{
    const SGainCase cases[] = {
        {"unity", {}, 1.0f},
        {"gains {0.5, 1.0} halve the even samples", {{0, 0.5f}, {1, 1.0f}}, 0.5f},
        {"a channel the stream doesn't have changes nothing", {{5, 0.0f}}, 1.0f},
    };
    for (const SGainCase& each : cases) {
        SCOPED_TRACE(each.mName);
        constexpr SInt64 kFrames = 4800;
        SCapture capture;
        std::unique_ptr<CCoreAudioPlayerOutputUnit> player = makePlayer(kFrames);
        for (const auto& [channel, gain] : each.mGains)
            player->setChannelGain(channel, gain);
        ASSERT_EQ(player->startPlaying(false), kNoError);
        ASSERT_TRUE(testwait::waitUntil([&] { return sReachedEnd(*player); }));
        // The player goes first, so that no render adds samples while the raw capture is walked.
        player.reset();

        SInt64 expected = 0;
        // The capture is interleaved stereo: source frame n holds n + 1 on the left and -(n + 1)
        // on the right. Even frame 0 is therefore not zero, and a zero on the right marks silence,
        // which is skipped. With a gain of 0.5, frame 0 must arrive as 0.5 and -1.
        for (size_t i = 0; i < capture.mFrames.load(); ++i) {
            float left = capture.mSamples[2 * i];
            float right = capture.mSamples[2 * i + 1];
            if (right == 0)
                continue;
            ASSERT_EQ(right, -float(expected + 1)) << "frame " << i;
            ASSERT_EQ(left, each.mLeftFactor * float(expected + 1)) << "frame " << i;
            ++expected;
        }
        EXPECT_EQ(expected, kFrames);
    }
}

TEST(CoreAudioPlayerOutputUnit, LoopingReturnsToTheRangeStartAndTheHeadJumpsBack)
{
    constexpr SInt64 kFrames = 4800; // 0.1 s
    SCapture capture;
    CCountingSource* source = nullptr;
    std::unique_ptr<CCoreAudioPlayerOutputUnit> player = makePlayer(kFrames, &source);
    player->setLooping(true);
    ASSERT_EQ(player->startPlaying(false), kNoError);

    SInt64 previousHead = 0;
    bool headJumpedBack = false;
    ASSERT_TRUE(testwait::waitUntil([&] {
        CTimeInfo head;
        // While looping, the head must not report the end of the data, not even at the turn from
        // one pass to the next.
        EXPECT_EQ(player->getPlaybackHead(head), kNoError);
        if (head.getSampleCount() < previousHead)
            headJumpedBack = true;
        previousHead = head.getSampleCount();
        // More than three passes, so at least 14,401 frames: the fourth pass has begun, which
        // takes three returns to the start and explains the three resets expected below.
        return capture.getDataFrames().size() > size_t(3 * kFrames);
    }));
    // Read while the player still exists, because source is a plain pointer into what makePlayer
    // set up.
    UInt32 resets = source->mResets.load();
    player.reset();

    std::vector<SInt64> frames = capture.getDataFrames();
    // Cuts off however much of the fourth pass was rendered before the player went.
    frames.resize(3 * kFrames);
    std::vector<SInt64> expected;
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<SInt64> one = sCounting(0, kFrames);
        expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_EQ(frames, expected);
    EXPECT_TRUE(headJumpedBack);
    // Each new pass resets the chain.
    EXPECT_GE(resets, 3u);
}

TEST(CoreAudioPlayerOutputUnit, APreRolledSeekNearTheEndStartsATenthOfASecondBeforeIt)
{
    constexpr SInt64 kFrames = 24000; // 0.5 s
    SCapture capture;
    std::unique_ptr<CCoreAudioPlayerOutputUnit> player = makePlayer(kFrames);
    ASSERT_EQ(player->startPlaying(true), kNoError);
    // Counts renders and not data, since none is due yet. The final comparison covers the whole
    // capture, so a frame played before the seek would fail it.
    ASSERT_TRUE(testwait::waitUntil([&] { return capture.mRenders.load() >= 3; }));
    // 0.45 s is frame 21600, which leaves only 2400 frames to the end. A full pre-roll of 4800 has
    // to start at 24000 - 4800 = 19200 instead.
    ASSERT_EQ(player->setPlaybackHead(seconds(0.45f), true), kNoError);

    // The pre-roll holds 0.1 s, from 0.4 s on.
    ASSERT_TRUE(testwait::waitUntil([&] { return capture.getDataFrames().size() >= 4800; }));
    // Leaves time for frames beyond the pre-roll to show up, so the exact comparison also proves
    // that playing stopped there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(capture.getDataFrames(), sCounting(19200, 4800));
}

TEST(CoreAudioPlayerOutputUnit, SeeksAndScrubsNeverWaitForAReadAndOnlyTheLastSeekPlays)
{
    constexpr SInt64 kFrames = 96000; // 2 s
    SCapture capture;
    CCountingSource* source = nullptr;
    std::unique_ptr<CCoreAudioPlayerOutputUnit> player = makePlayer(kFrames, &source);
    ASSERT_EQ(player->startPlaying(false), kNoError);
    ASSERT_TRUE(testwait::waitUntil([&] { return capture.getDataFrames().size() >= 2000; }));

    // The read from the clicked place takes as long as the file's walk: the controls that follow return
    // while it lasts. Were one to wait for it, the watchdog ends the read after the hang limit and the test
    // fails, rather than hanging.
    source->mHoldSeeks.store(true);
    std::atomic<bool> controlsReturned{false};
    // Runs beside the controls because a control that waits would block the test's own thread, and
    // nothing there could then release the read.
    std::thread watchdog([&] {
        if (!testwait::waitUntil([&] { return controlsReturned.load(); }))
            source->mHoldSeeks.store(false);
    });
    ASSERT_EQ(player->setPlaybackHead(seconds(1.0f), true), kNoError);
    // Marks the place in the capture, silence included, from which the final check looks. Frames
    // played before the first seek stay out of it.
    const size_t afterFirstSeek = capture.mFrames.load();
    // Without a read that is truly held, the controls below would return quickly whatever they
    // did, and the test would prove nothing.
    EXPECT_TRUE(testwait::waitUntil([&] { return source->mHeldSeeks.load() >= 1; }));
    EXPECT_EQ(player->beginScrub(), kNoError);
    EXPECT_EQ(player->setPlaybackHead(seconds(0.5f), true), kNoError);
    EXPECT_EQ(player->endScrub(), kNoError);
    // Must be read before the test itself releases the hold: false here means that the watchdog
    // had to do it.
    const bool stillHeld = source->mHoldSeeks.load();
    // Set before the join, since it ends the watchdog's wait.
    controlsReturned.store(true);
    source->mHoldSeeks.store(false);
    watchdog.join();
    EXPECT_TRUE(stillHeld) << "a control waited for the held read";
    CTimeInfo head;
    EXPECT_EQ(player->getPlaybackHead(head), kNoError);
    // The head shows the last seek, 0.5 s * 48,000 = 24000, whether or not its read is finished.
    EXPECT_EQ(head.getSampleCount(), 24000);

    // Nothing played while the seeks were pending; then the last seek's place, and on from there.
    ASSERT_TRUE(testwait::waitUntil([&] { return capture.getDataFrames(afterFirstSeek).size() >= 9600; }));
    std::vector<SInt64> frames = capture.getDataFrames(afterFirstSeek);
    frames.resize(9600);
    // The first seek went to 1.0 s, frame 48000. Any of its frames at this place would break the
    // count.
    EXPECT_EQ(frames, sCounting(24000, 9600));
}

TEST(CoreAudioPlayerOutputUnit, PausedRendersSilenceAndStillConsumesThePreviousRead)
{
    constexpr SInt64 kFrames = 24000;
    SCapture capture;
    std::unique_ptr<CCoreAudioPlayerOutputUnit> player = makePlayer(kFrames);
    ASSERT_EQ(player->startPlaying(false), kNoError);
    ASSERT_TRUE(testwait::waitUntil([&] { return capture.getDataFrames().size() >= 4000; }));
    player->pause();
    size_t rendersAtPause = capture.mRenders.load();
    ASSERT_TRUE(testwait::waitUntil([&] { return capture.mRenders.load() >= rendersAtPause + 4; }));
    size_t silentRenders = 0;
    // Skips the first render after the pause, which may have begun before the pause took hold.
    // Four renders were awaited, so at least three remain, and each must be marked silent.
    for (size_t i = rendersAtPause + 1; i < capture.mRenders.load(); ++i)
        silentRenders += (capture.mRenderFlags[i] == platform::kAudioOutputActionOutputIsSilence) ? 1 : 0;
    EXPECT_GE(silentRenders, 3u);
    player->resume();
    ASSERT_TRUE(testwait::waitUntil([&] { return sReachedEnd(*player); }));

    // Nothing played twice, nothing lost: the read handed out before the pause was consumed once.
    EXPECT_EQ(capture.getDataFrames(), sCounting(0, kFrames));
}

TEST(CoreAudioPlayerOutputUnit, SeeksAndScrubsGoOnWhenTheDeviceStopsCalling)
{
    SCapture capture;
    std::unique_ptr<CCoreAudioPlayerOutputUnit> player = makePlayer(48000);
    ASSERT_EQ(player->startPlaying(false), kNoError);
    ASSERT_TRUE(testwait::waitUntil([&] { return capture.getDataFrames().size() >= 2000; }));

    // The device goes away in the middle of the play: no render consumes the last read any more.
    platform::haltRunningNullAudioOutputs();
    auto started = std::chrono::steady_clock::now();
    // Captures from before the first control until after the player is gone, so a wait during its
    // destruction would be noticed too.
    CLogCapture log;
    EXPECT_EQ(player->setPlaybackHead(seconds(0.5f), true), kNoError);
    EXPECT_EQ(player->beginScrub(), kNoError);
    EXPECT_EQ(player->setPlaybackHead(seconds(0.2f), true), kNoError);
    EXPECT_EQ(player->endScrub(), kNoError);
    // The head stays where it was put, and says that it will move no more.
    CTimeInfo head;
    EXPECT_EQ(player->getPlaybackHead(head), kAudioOutputWentAwayError);
    // 0.2 s * 48,000 = 9600, the second seek's place, although no render followed it.
    EXPECT_EQ(head.getSampleCount(), 9600);
    player.reset();
    // None of them waited for a render to come out: a halted device is not inside one, and a wait for one
    // that never comes gives up with this warning. The bound only catches a wait that never gives up.
    const std::string text = log.take();
    EXPECT_EQ(text.find("render callback did not return"), std::string::npos) << text;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
              testwait::kDefaultTimeoutSeconds);
}

TEST(CoreAudioPlayerOutputUnit, TheRenderCallbackNeverAllocates)
{
    constexpr SInt64 kFrames = 9600; // 0.2 s
    SCapture capture;
    // Set before the player is made, so that counting can cover the device thread from its first
    // render.
    capture.mCountDeviceThreadAllocations.store(true);
    std::unique_ptr<CCoreAudioPlayerOutputUnit> player = makePlayer(kFrames);
    player->setLooping(true);
    // The first renders come before the reader has filled the ring: underruns.
    ASSERT_EQ(player->startPlaying(false), kNoError);
    // Past the loop point.
    ASSERT_TRUE(testwait::waitUntil([&] { return capture.getDataFrames().size() > size_t(kFrames + 2000); }));
    player->pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    player->resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    // A seek with pre-roll, which then runs dry: the reader stays idle until the scrub ends.
    ASSERT_EQ(player->setPlaybackHead(seconds(0.05f), true), kNoError);
    // Twice the 0.1 s that a pre-roll holds, so the later renders find nothing left to play and
    // take the path for an empty ring.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A count of zero would mean nothing if no thread had been counted.
    ASSERT_TRUE(allocationcounter::isCountingAThread());
    // Read before the player is destroyed, so that only playing, pausing and seeking are judged
    // and not the teardown.
    size_t allocations = allocationcounter::getCount();
    player.reset();
    allocationcounter::stopCounting();
    EXPECT_EQ(allocations, 0u);
}

TEST(CoreAudioPlayerOutputUnit, LogsItsPipelineWithItsOwnLine)
{
    std::unique_ptr<CCoreAudioPlayerOutputUnit> player = makePlayer(4800);
    CLogCapture log;
    player->logPipeline();
    std::string text = log.take();
    // The heading is indented by one tab and the units beneath it by two. They are listed in the
    // order the audio flows, with the source before the output.
    EXPECT_NE(text.find("\tAudio Pipeline 1:"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\tCounting Source"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\tCore Audio Player Output Unit"), std::string::npos) << text;
    EXPECT_LT(text.find("Counting Source"), text.find("Core Audio Player Output Unit"));
}

TEST(CoreAudioPlayerOutputUnit, AFormatTheDeviceRefusesIsLoggedAndNothingStarts)
{
    // This test makes its player directly and not through makePlayer, so it chooses the null
    // output itself, before the player exists. The setting stays for the rest of the process.
    setenv("BRINDLEWOOD_AUDIO", "null", 1);
    CCoreAudioPlayerOutputUnit player;
    ASSERT_EQ(player.setup(seconds(1.0f)), kNoError);
    CAudioTrackMediaInfo format(nullptr);
    format.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
    format.setBits(32);
    format.setSampleRate(48000);
    format.setChannelMap(2);
    format.setDataIsInterleaved(true);
    // The other values match a format that plays; the byte order is what the device turns down.
    format.setDataIsBigEndian(true);

    CLogCapture log;
    // The refusal is seen in the log only. The caller meets it as a result code when startPlaying
    // finds the output not ready.
    player.setAudioTrackInFormat(0, format);
    EXPECT_EQ(player.startPlaying(false), makeOSStatusResultCode(platform::kAudioOutputNotReady));
    std::string text = log.take();
    EXPECT_NE(text.find("setting output unit input format"), std::string::npos) << text;
    EXPECT_NE(text.find("starting output unit"), std::string::npos) << text;
    // Log lines carry the source file and the function name, so renaming either one breaks these
    // checks.
    EXPECT_NE(text.find("CCoreAudioPlayerOutputUnit.cpp"), std::string::npos) << text;
    EXPECT_NE(text.find("startPlaying"), std::string::npos) << text;
}

TEST(CoreAudioPlayerOutputUnit, NamesItsStartErrorAndItsReaderThread)
{
    std::unique_ptr<CCoreAudioPlayerOutputUnit> player = makePlayer(4800);
    EXPECT_EQ(getErrorDescription(kAudioOutputCouldNotStartError).getUTF8String(),
              "Core Audio Player Could Not Start");

    // A thread name holds 15 bytes. The reader names itself once it runs, which may be a moment after the
    // player was made.
    auto readerFound = [] {
        // Linux lists one directory per thread here, with the thread's name in comm. If a thread
        // ends before its file is opened, the name stays empty and simply doesn't match.
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            if (name == "Core Audio Play")
                return true;
        }
        return false;
    };
    EXPECT_TRUE(testwait::waitUntil(readerFound));
}

TEST(CoreAudioPlayerOutputUnit, DrivenByTheRenderCallbackNeverBySlices)
{
    // No setup is done: the refusal must not depend on the player's state.
    CCoreAudioPlayerOutputUnit player;
    STimeInfoAndCount amount;
    EXPECT_EQ(player.processAudioSlice(&amount), kUnimplementedError);
    EXPECT_EQ(player.processSlice(&amount, &amount), kUnimplementedError);
    CAudioDataArray buffers(1, 1024);
    EXPECT_EQ(player.readAudioData(0, &buffers, &amount, SAudioReadPosition()), kUnimplementedError);
}

} // namespace
