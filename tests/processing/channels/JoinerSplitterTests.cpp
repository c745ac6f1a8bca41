/*
 * Drives the channel joiner and the channel splitter through readAudioData, with float sources
 * that hand out slices of up to four samples. The joiner reads one mono source per input and fills
 * one buffer per channel in a single call. The splitter reads one multichannel source and gives an
 * output its channel alone, holding the slice until the other outputs have taken theirs. Sources
 * are handed over by setAudioTrackInSource and not released here, while some tests keep the raw
 * pointer to count reads or change the end result.
 */
#include "../../LogCapture.h"
#include "../FloatSourceMPU.h"

#include "processing/channels/CAudioChannelJoinerAudioMPU.h"
#include "processing/channels/CAudioChannelSplitterAudioMPU.h"

#include <gtest/gtest.h>

#include <vector>

using floatsource::CFloatSourceMPU;
using floatsource::samplesOf;

namespace {

// Starting the channels 100 apart makes a value tell both its channel and its position: 104 is the
// fifth sample of the second channel. Whole numbers this small are exact in Float32, so the
// vectors can be compared with ==.
std::vector<Float32> ramp(Float32 first, UInt32 count)
{
    std::vector<Float32> samples;
    for (UInt32 i = 0; i < count; i++)
        samples.push_back(first + Float32(i));
    return samples;
}

} // namespace

TEST(ChannelJoiner, EachInputLandsInItsOwnChannel)
{
    for (bool copyBuffers : {false, true}) {
        SCOPED_TRACE(copyBuffers ? "copying" : "in place");
        CAudioChannelJoinerAudioMPU joiner(3, copyBuffers);
        auto* first = new CFloatSourceMPU({ramp(0, 10)}, 4, false);
        // Only the first input is told to stamp its time, so the position of 4 expected below has
        // to come from that one.
        first->mStampsTime = true;
        joiner.setAudioTrackInSource(0, first, 0);
        joiner.setAudioTrackInSource(1, new CFloatSourceMPU({ramp(100, 10)}, 4, false), 0);
        joiner.setAudioTrackInSource(2, new CFloatSourceMPU({ramp(200, 10)}, 4, false), 0);

        // 192 bytes over three buffers give each 64. A slice of four floats needs 16, so no buffer
        // has to grow and each can keep its block.
        CAudioDataArray buffers(3, 3 * 64);
        void* callerBlock = buffers.getAudioData(1)->getBytes();
        STimeInfoAndCount amount;
        ASSERT_EQ(joiner.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kNoError);
        ASSERT_EQ(joiner.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kNoError);
        for (UInt32 c = 0; c < 3; c++)
            EXPECT_EQ(samplesOf(*buffers.getAudioData(c)), ramp(Float32(100 * c + 4), 4)) << c;
        EXPECT_EQ(buffers.getAudioData(2)->getUsedByteCount(), 16u);
        EXPECT_EQ(buffers.getSampleCount(), 4);
        // The caller's buffers keep their own blocks in either mode.
        EXPECT_EQ(buffers.getAudioData(1)->getBytes(), callerBlock);
        EXPECT_EQ(buffers.getAudioData(1)->getCapacity(), 64u);
    }
}

// An end on one input is held back until the remaining inputs have been read; any other error
// returns at once and leaves the later inputs unread.
TEST(ChannelJoiner, AnyInputEndingEndsTheSliceAndErrorsStopAtOnce)
{
    CAudioChannelJoinerAudioMPU joiner(3, false);
    auto* longer = new CFloatSourceMPU({ramp(0, 8)}, 4, false);
    auto* shorter = new CFloatSourceMPU({ramp(100, 4)}, 4, false);
    auto* last = new CFloatSourceMPU({ramp(200, 8)}, 4, false);
    joiner.setAudioTrackInSource(0, longer, 0);
    joiner.setAudioTrackInSource(1, shorter, 0);
    joiner.setAudioTrackInSource(2, last, 0);

    CAudioDataArray buffers(3, kMPUAudioDataArrayByteCount);
    STimeInfoAndCount amount;
    ASSERT_EQ(joiner.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kNoError);
    // The second input has ended while the first still had data: every input is still read.
    EXPECT_EQ(joiner.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kEndOfDataError);
    EXPECT_EQ(last->mReads, 2u);

    shorter->mEndResult = makeResultCode('Test', 7);
    // The first input has used up its 8 samples, so it ends on this read, yet the error of the
    // second wins over that end. The third input is not reached and its count stays at 2.
    EXPECT_EQ(joiner.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), makeResultCode('Test', 7));
    EXPECT_EQ(last->mReads, 2u);
}

TEST(ChannelSplitter, PendingSlicesStayUntilEveryOutputTookItsChannel)
{
    auto* splitter = new CAudioChannelSplitterAudioMPU(2);
    auto* source = new CFloatSourceMPU({ramp(0, 12), ramp(100, 12)}, 4, false);
    source->mStampsTime = true;
    splitter->setAudioTrackInSource(0, source, 0);

    CAudioDataArray buffer(1, kMPUAudioDataArrayByteCount);
    STimeInfoAndCount amount;
    ASSERT_EQ(splitter->readAudioData(0, &buffer, &amount, kMPUContinueReadRequest), kNoError);
    EXPECT_EQ(samplesOf(*buffer.getAudioData(0)), ramp(0, 4));
    ASSERT_EQ(splitter->readAudioData(0, &buffer, &amount, kMPUContinueReadRequest), kNoError);
    EXPECT_EQ(samplesOf(*buffer.getAudioData(0)), ramp(4, 4));
    EXPECT_EQ(splitter->getPendingBufferCount(), 2u);
    EXPECT_EQ(source->mReads, 2u);

    // Output 1 gets the same slices, oldest first, without the input being read again.
    ASSERT_EQ(splitter->readAudioData(1, &buffer, &amount, kMPUContinueReadRequest), kNoError);
    EXPECT_EQ(samplesOf(*buffer.getAudioData(0)), ramp(100, 4));
    // The position is that of the slice handed out, not of the source, which has already delivered
    // samples 0 to 7.
    EXPECT_EQ(buffer.getSampleCount(), 0);
    EXPECT_EQ(amount.mTimeInfo.getSampleCount(), 4);
    EXPECT_EQ(splitter->getPendingBufferCount(), 1u);
    ASSERT_EQ(splitter->readAudioData(1, &buffer, &amount, kMPUContinueReadRequest), kNoError);
    EXPECT_EQ(samplesOf(*buffer.getAudioData(0)), ramp(104, 4));
    EXPECT_EQ(buffer.getSampleCount(), 4);
    EXPECT_EQ(splitter->getPendingBufferCount(), 0u);
    EXPECT_EQ(source->mReads, 2u);

    // Output 1 now runs ahead; output 0 then takes the slice it left.
    ASSERT_EQ(splitter->readAudioData(1, &buffer, &amount, kMPUContinueReadRequest), kNoError);
    EXPECT_EQ(samplesOf(*buffer.getAudioData(0)), ramp(108, 4));
    EXPECT_EQ(splitter->getPendingBufferCount(), 1u);
    // A read that meets the end adds no slice, so the one still pending is the third, kept for
    // output 0.
    EXPECT_EQ(splitter->readAudioData(1, &buffer, &amount, kMPUContinueReadRequest), kEndOfDataError);
    EXPECT_EQ(splitter->getPendingBufferCount(), 1u);
    ASSERT_EQ(splitter->readAudioData(0, &buffer, &amount, kMPUContinueReadRequest), kNoError);
    EXPECT_EQ(samplesOf(*buffer.getAudioData(0)), ramp(8, 4));
    EXPECT_EQ(splitter->getPendingBufferCount(), 0u);

    // Two consumers: the splitter goes with the second release (ASan reports what it would leak).
    splitter->release();
    splitter->release();
}

TEST(ChannelSplitter, AReadErrorLeavesNothingPendingAndResetDropsTheRest)
{
    CAudioChannelSplitterAudioMPU splitter(3);
    auto* source = new CFloatSourceMPU({ramp(0, 4), ramp(100, 4), ramp(200, 4)}, 4, false);
    source->mEndResult = makeResultCode('Test', 3);
    splitter.setAudioTrackInSource(0, source, 0);

    CAudioDataArray buffer(1, kMPUAudioDataArrayByteCount);
    STimeInfoAndCount amount;
    // Output 2 takes the single slice, which stays pending for outputs 0 and 1. The failed read
    // after it neither adds a second slice nor drops this one, hence the count of 1.
    ASSERT_EQ(splitter.readAudioData(2, &buffer, &amount, kMPUContinueReadRequest), kNoError);
    EXPECT_EQ(samplesOf(*buffer.getAudioData(0)), ramp(200, 4));
    EXPECT_EQ(splitter.readAudioData(2, &buffer, &amount, kMPUContinueReadRequest),
              makeResultCode('Test', 3));
    EXPECT_EQ(splitter.getPendingBufferCount(), 1u);
    splitter.resetSelf();
    EXPECT_EQ(splitter.getPendingBufferCount(), 0u);
    // Output 0 no longer holds the dropped slice: it reads anew.
    EXPECT_EQ(splitter.readAudioData(0, &buffer, &amount, kMPUContinueReadRequest),
              makeResultCode('Test', 3));

    CAudioDataArray twoBuffers(2, kMPUAudioDataArrayByteCount);
    // An output delivers a single channel, so an array of two buffers breaks the precondition.
    // EXPECT_DEATH runs the call in a child process and looks for ASRT in its error output.
    EXPECT_DEATH((void)splitter.readAudioData(0, &twoBuffers, &amount, kMPUContinueReadRequest), "ASRT");
}

TEST(ChannelJoinerAndSplitter, LogTheirChannelCounts)
{
    CAudioChannelJoinerAudioMPU joiner(4, false);
    CAudioTrackMediaInfo format(nullptr);
    format.setChannelMap(4);
    joiner.setAudioTrackOutFormat(0, format);
    CAudioChannelSplitterAudioMPU splitter(3);

    CLogCapture capture;
    joiner.logInstance('CAMI', 0, 2);
    splitter.logInstance('CAMI', 1, 2);
    std::string logged = capture.take();
    // Searching from the colon on leaves whatever the log puts before it out of the comparison.
    EXPECT_NE(logged.find(": \t\tAudio Channel Joiner (4 channels)\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find(": \t\tAudio Channel Splitter (3 channels)\n"), std::string::npos) << logged;
}
