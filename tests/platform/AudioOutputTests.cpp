/*
 * Opens the platform audio output on its null device and checks the format it reports, the pace
 * and content of its render calls, how it stops or halts, and which input formats it refuses. Once
 * started, the device calls sRender, which fills one non-interleaved stereo slice and counts it in
 * an SRenderLog; sCapture, where set, checks what comes back against the same ramp. The log is
 * shared with the device's thread, so the test thread reads its counters through atomics. Both
 * running tests initialize, set the format and set the callback before they start.
 */
#include "platform/AudioOutput.h"

#include "../WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Every test here uses the null device: the machines the tests run on have no sound card.
class NullAudioOutputTest : public testing::Test
{
protected:
    void SetUp() override { setenv("BRINDLEWOOD_AUDIO", "null", 1); }
    // A capture set by a test points at a log on that test's stack, so it is cleared before the
    // next test opens a device.
    void TearDown() override { platform::setNullAudioOutputCapture(nullptr, nullptr); }
};

platform::SAudioStreamFormat sFloatStereo(bool interleaved)
{
    platform::SAudioStreamFormat format;
    format.mSampleRate = 48000;
    format.mFormatID = platform::kAudioFormatLinearPCM;
    format.mFormatFlags = platform::kAudioFlagFloat | platform::kAudioFlagPacked |
                          (interleaved ? 0 : platform::kAudioFlagNonInterleaved);
    format.mChannelsPerFrame = 2;
    format.mBitsPerChannel = 32;
    // Counts the bytes of one buffer: interleaved, both 4-byte samples share it (8); otherwise
    // each channel has a buffer of its own (4).
    format.mBytesPerFrame = interleaved ? 8 : 4;
    format.mBytesPerPacket = format.mBytesPerFrame;
    format.mFramesPerPacket = 1;
    return format;
}

struct SRenderLog
{
    std::atomic<UInt32> mRenders{0};
    std::atomic<UInt32> mCaptures{0};
    std::atomic<bool> mCaptureMatched{true};
    float mOwnSamples[2 * platform::kAudioOutputMaximumFramesPerSlice] = {};
};

// Renders the frame's index within the render into the left channel and its negative into the right,
// through memory of its own for the left buffer: the device must copy it.
SInt32 sRender(void* refCon, UInt32& ioActionFlags, UInt32 frameCount, platform::SAudioBufferList& ioData)
{
    auto* log = static_cast<SRenderLog*>(refCon);
    log->mRenders.fetch_add(1);
    for (UInt32 i = 0; i < frameCount; ++i) {
        log->mOwnSamples[i] = float(i + 1);
        static_cast<float*>(ioData.mBuffers[1].mData)[i] = -float(i + 1);
    }
    // Only the pointer changes. The right channel stays in the device's memory, so one render
    // covers both ways of returning samples.
    ioData.mBuffers[0].mData = log->mOwnSamples;
    ioActionFlags = 0;
    return 0;
}

// The ramp restarts at 1 with each render, so the last pair of a 512-frame slice must be 512 and
// -512. Starting at 1 keeps a zeroed buffer from matching.
void sCapture(void* userData, const platform::SAudioBufferList& rendered, UInt32 frameCount, UInt32)
{
    auto* log = static_cast<SRenderLog*>(userData);
    bool matched = rendered.mCount == 2;
    for (UInt32 i = 0; matched && i < frameCount; ++i)
        matched = static_cast<const float*>(rendered.mBuffers[0].mData)[i] == float(i + 1) &&
                  static_cast<const float*>(rendered.mBuffers[1].mData)[i] == -float(i + 1);
    if (!matched)
        log->mCaptureMatched.store(false);
    // Counted last, so a test that sees 20 captures also sees the verdict on each of them.
    log->mCaptures.fetch_add(1);
}

TEST_F(NullAudioOutputTest, ReportsFloatStereoAt48kHz)
{
    // Starts out nonzero so that the check for 0 below proves openDefault() wrote it.
    SInt32 status = -1;
    std::unique_ptr<platform::AudioOutput> output = platform::AudioOutput::openDefault(status);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(output->isNullDevice());
    ASSERT_EQ(output->initialize(), 0);
    platform::SAudioStreamFormat format;
    ASSERT_EQ(output->getDeviceFormat(format), 0);
    EXPECT_EQ(format.mSampleRate, 48000);
    EXPECT_EQ(format.mChannelsPerFrame, 2u);
    EXPECT_EQ(format.mBitsPerChannel, 32u);
    EXPECT_EQ(format.mFormatFlags & (platform::kAudioFlagFloat | platform::kAudioFlagNonInterleaved),
              platform::kAudioFlagFloat);
}

TEST_F(NullAudioOutputTest, CallsTheRenderProcedureInRealTimeAndHandsOverWhatItRendered)
{
    SInt32 status = 0;
    std::unique_ptr<platform::AudioOutput> output = platform::AudioOutput::openDefault(status);
    ASSERT_EQ(output->initialize(), 0);
    ASSERT_EQ(output->setInputFormat(sFloatStereo(false)), 0);
    SRenderLog log;
    ASSERT_EQ(output->setRenderCallback(sRender, &log), 0);
    // Set before start() so that the first slice is checked as well.
    platform::setNullAudioOutputCapture(sCapture, &log);

    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(output->start(), 0);
    EXPECT_TRUE(output->isRunning());
    // 20 periods of 512 frames at 48 kHz take 213 ms.
    ASSERT_TRUE(testwait::waitUntil([&] { return log.mCaptures.load() >= 20; }));
    auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(output->stop(), 0);
    EXPECT_FALSE(output->isRunning());
    // Were the first period to come at once, 19 would remain, or 203 ms; 0.19 leaves some margin.
    // There is no upper bound, since a busy machine may be slower.
    EXPECT_GE(elapsed, 0.19);
    EXPECT_TRUE(log.mCaptureMatched.load());

    // Once stopped, the procedure is not called again.
    UInt32 renders = log.mRenders.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(log.mRenders.load(), renders);
}

TEST_F(NullAudioOutputTest, AHaltedDeviceStopsCallingAndSaysSo)
{
    SInt32 status = 0;
    std::unique_ptr<platform::AudioOutput> output = platform::AudioOutput::openDefault(status);
    ASSERT_EQ(output->initialize(), 0);
    ASSERT_EQ(output->setInputFormat(sFloatStereo(false)), 0);
    SRenderLog log;
    ASSERT_EQ(output->setRenderCallback(sRender, &log), 0);
    ASSERT_EQ(output->start(), 0);
    ASSERT_TRUE(testwait::waitUntil([&] { return log.mRenders.load() >= 2; }));

    platform::haltRunningNullAudioOutputs();
    EXPECT_FALSE(output->isRunning());
    // The device's thread may have begun a render before it saw the halt, and finishes that one; it
    // begins none after. Four periods later it would have made four more.
    UInt32 renders = log.mRenders.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LE(log.mRenders.load(), renders + 1);
    EXPECT_EQ(output->stop(), 0);
}

TEST_F(NullAudioOutputTest, RefusesWhatItCannotPlay)
{
    SInt32 status = 0;
    std::unique_ptr<platform::AudioOutput> output = platform::AudioOutput::openDefault(status);
    // Each format departs from interleaved float stereo in one respect, so a refusal points at
    // that respect.
    platform::SAudioStreamFormat bigEndian = sFloatStereo(true);
    bigEndian.mFormatFlags |= platform::kAudioFlagBigEndian;
    platform::SAudioStreamFormat noChannels = sFloatStereo(true);
    noChannels.mChannelsPerFrame = 0;
    EXPECT_EQ(output->setInputFormat(bigEndian), platform::kAudioOutputFormatNotSupported);
    EXPECT_EQ(output->setInputFormat(noChannels), platform::kAudioOutputFormatNotSupported);
    // Nothing to render with yet.
    EXPECT_EQ(output->start(), platform::kAudioOutputNotReady);
}

} // namespace
