/*
 * Checks the contract between media units joined into a chain: a sink pulls, its source is asked
 * for the next slice, and result codes, counts and seek requests travel along unchanged. The tests
 * connect the upstream end first and allocate upstream units with new, because losing the last
 * connected consumer is expected to delete them. Other tests cover default formats, index checks
 * that end the process, buffer sizes, reset and the pipeline log. What happened to a unit is read
 * from counters inside it or, once it may be gone, from a flag the test owns.
 */
#include "MPUTestSupport.h"

#include <gtest/gtest.h>

using namespace mputest;

namespace {

// A unit with an audio and a video output that two consumers share, like a reader of a movie file.
class CTwoOutputSourceMPU : public CMPU
{
public:
    // No inputs, one audio output and one video output; the two outputs let two consumers hold the
    // unit at the same time.
    explicit CTwoOutputSourceMPU(SLifeSignal life) : CMPU(0, 1, 0, 1), mLife(life) {}
    ~CTwoOutputSourceMPU() override { mLife.signal(); }

private:
    SLifeSignal mLife;
};

// Holds the audio connection in the lifetime tests, which delete it without pulling, so its slice
// can simply answer end of data.
class CAudioConsumerMPU : public CAudioOutputUnitMPU
{
public:
    CAudioConsumerMPU() : CAudioOutputUnitMPU(1) {}
    ResultCode processAudioSlice(STimeInfoAndCount* /*amount*/) override { return kEndOfDataError; }
};

// The video side of the lifetime tests; it also runs unconnected in the log test, where its line
// shows the arguments it was called with.
class CVideoConsumerMPU : public COutputUnitMPU
{
public:
    CVideoConsumerMPU() : COutputUnitMPU(0, 1) {}
    ResultCode processSlice(STimeInfoAndCount*, STimeInfoAndCount*) override { return kEndOfDataError; }
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override
    {
        // The kind goes into the text so that a log call with another kind reads "other " and
        // fails the comparison.
        logIndentedLine(indent, CString("Video Consumer ") +
                                    CString(trackKind == 'CVMI' ? "CVMI " : "other ") + CString(track));
    }
};

} // namespace

TEST(MPUReadProtocol, ResultsOfTheSourceReachTheSinkUnchanged)
{
    struct SCase
    {
        const char* mName;
        ResultCode mEndResult;
    };
    // One normal end and two errors from different domains, so a unit that turned failures into
    // end of data, or replaced the code, would be noticed.
    const SCase cases[] = {
        {"end of data", kEndOfDataError},
        {"a file error", makeResultCode('Posx', 5)},
        {"a codec error", makeResultCode('MFil', 4)},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        // Each case needs a new source, because it counts the slices it has handed out: two good
        // slices of 3 and 5 frames, then the end result.
        auto* source = new CCountingSourceMPU({3, 5}, testCase.mEndResult);
        auto* middle = new CPassThroughMPU();
        middle->setAudioTrackInSource(0, source, 0);
        // The sink is on the stack and the units above it are not deleted here; its destruction at
        // the end of each round releases them.
        CPullingSinkMPU sink;
        sink.setAudioTrackInSource(0, middle, 0);

        STimeInfoAndCount audio, video;
        // An arbitrary marker. The source fills in the time information and leaves the count
        // alone, so 77 must still be there after both pulls.
        audio.mCount = 77;
        EXPECT_EQ(sink.processSlice(&audio, &video), 0);
        EXPECT_EQ(audio.mTimeInfo.getSampleCount(), 3);
        EXPECT_EQ(sink.processSlice(&audio, &video), 0);
        EXPECT_EQ(audio.mTimeInfo.getSampleCount(), 5);
        EXPECT_EQ(audio.mCount, 77) << "the count travels through unchanged";
        // The third pull finds both slices used up, so the source answers its end result, which
        // has to pass through the middle unit and the sink as it is.
        EXPECT_EQ(sink.processSlice(&audio, &video), testCase.mEndResult);
    }
}

TEST(MPUReadProtocol, SinksAndAudioUnitsRefuseWhatTheyHaveNoOutputFor)
{
    // A sink has inputs but no outputs, so a read from it must be refused with a result code
    // instead of ending the process as a bad index does.
    CPullingSinkMPU sink;
    CAudioDataArray buffers(1, 64);
    STimeInfoAndCount amount;
    SMPUVideoData video;
    EXPECT_EQ(sink.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kUnimplementedError);
    EXPECT_EQ(sink.readVideoData(0, &video, &amount, kMPUContinueReadRequest), kUnimplementedError);

    // This unit overrides the audio read alone, so the video read falls to the inherited refusal.
    CPassThroughMPU audioOnly;
    EXPECT_EQ(audioOnly.readVideoData(0, &video, &amount, kMPUContinueReadRequest), kUnimplementedError);
}

TEST(MPUReadProtocol, ASeekRequestReachesTheSourceAsItWasGiven)
{
    auto* source = new CCountingSourceMPU({4});
    // The middle unit is read directly and has no consumer to delete it, hence the stack; the
    // source above it still has to come from new.
    CPassThroughMPU middle;
    middle.setAudioTrackInSource(0, source, 0);
    SAudioReadPosition request{SAudioReadPosition::kModeSeek, CTimeInfo(2.5f)};
    CAudioDataArray buffers(1, 64);
    STimeInfoAndCount amount;
    // Four frames of 4 bytes need 16 bytes, well within the 64 of the buffer. The assertions stop
    // the test before a missing request is indexed.
    ASSERT_EQ(middle.readAudioData(0, &buffers, &amount, request), 0);
    ASSERT_EQ(source->mRequests.size(), 1u);
    EXPECT_EQ(source->mRequests[0].mMode, UInt32(SAudioReadPosition::kModeSeek));
    // 2.5 has an exact binary form, so plain equality is enough here.
    EXPECT_EQ(source->mRequests[0].mTime.getSecondCount(), 2.5f);
}

TEST(MPUFormats, DefaultsOfTheBase)
{
    CPassThroughMPU unit;
    // A negative answer cannot be mistaken for a real rate, so callers can tell that the unit
    // states none.
    EXPECT_EQ(unit.getPreferredSampleRate(0), -10.0f);
    EXPECT_EQ(unit.getAudioTrackInSampleRate(0), -10.0f);
    EXPECT_EQ(unit.getAudioTrackInFormats(0).getCount(), 0u);
    EXPECT_EQ(unit.getAudioTrackOutFormats(0).getCount(), 0u);
    EXPECT_EQ(unit.getVideoTrackInFormats(0).getCount(), 0u);
    EXPECT_EQ(unit.getAudioTrackInSource(0).mSourceUnit, nullptr);

    CAudioTrackMediaInfo format(nullptr);
    format.setSampleRate(96000);
    format.setBits(24);
    format.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    unit.setAudioTrackInFormat(0, format);
    // Changes the local format after it was handed over; if the unit kept a reference, the next
    // check would read 8000.
    format.setSampleRate(8000);
    EXPECT_EQ(unit.getAudioTrackInFormat(0)->getSampleRate(), 96000.0f) << "the unit keeps its own copy";
    EXPECT_EQ(unit.getAudioTrackInFormat(0)->getBits(), 24);
    // Setting the input format to integer PCM must not touch the output format, which stays at its
    // float default.
    EXPECT_EQ(unit.getAudioTrackOutFormat(0)->getCodecTypeID(),
              UInt32(CAudioTrackMediaInfo::kCodecTypeFloatPCM));
}

TEST(MPUFormatsDeathTest, IndexOperationsNameThemselvesWhenTheIndexIsOutOfRange)
{
    // This style runs the test program again for each death check instead of continuing in a
    // forked copy, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CAudioTrackMediaInfo audio(nullptr);
    CVideoTrackMediaInfo video(nullptr);
    CPassThroughMPU unit;
    CAudioDataArray buffers(1, 64);
    STimeInfoAndCount amount;
    SMPUVideoData frame;
    // The unit has one audio input and one audio output, so index 1 is the first bad one; it has
    // no video tracks, so there index 0 is already out of range.
    EXPECT_DEATH(unit.setAudioTrackInSource(1, nullptr, 0), "setAudioTrackInSource");
    EXPECT_DEATH(unit.setAudioTrackInFormat(1, audio), "setAudioTrackInFormat");
    EXPECT_DEATH(unit.setAudioTrackOutFormat(1, audio), "setAudioTrackOutFormat");
    EXPECT_DEATH(unit.getAudioTrackInFormat(1), "getAudioTrackInFormat");
    EXPECT_DEATH(unit.getAudioTrackOutFormat(1), "getAudioTrackOutFormat");
    EXPECT_DEATH(unit.setVideoTrackInSource(0, nullptr, 0), "setVideoTrackInSource");
    EXPECT_DEATH(unit.setVideoTrackInFormat(0, video), "setVideoTrackInFormat");
    EXPECT_DEATH(unit.setVideoTrackOutFormat(0, video), "setVideoTrackOutFormat");
    EXPECT_DEATH(unit.getVideoTrackInFormat(0), "getVideoTrackInFormat");
    EXPECT_DEATH(unit.getVideoTrackOutFormat(0), "getVideoTrackOutFormat");
    EXPECT_DEATH((void)unit.readAudioDataFromSource(1, &buffers, &amount, kMPUContinueReadRequest),
                 "readAudioDataFromSource");
    // Index 0 is valid here, but nothing is connected to it, so this death comes from the missing
    // source and not from the index.
    EXPECT_DEATH((void)unit.readAudioDataFromSource(0, &buffers, &amount, kMPUContinueReadRequest),
                 "nil!.*readAudioDataFromSource|readAudioDataFromSource");
    EXPECT_DEATH((void)unit.readVideoDataFromSource(0, &frame, &amount, kMPUContinueReadRequest),
                 "readVideoDataFromSource");
}

TEST(MPUBuffers, OwnArraysShare16384BytesAndGrowOnDemand)
{
    struct SCase
    {
        UInt16 mChannelMap;
        bool mInterleaved;
        UInt32 mBuffers;
    };
    // Separate channels get a buffer each and interleaved ones share one; the maps 0xFFFF and 0
    // give no usable count and fall back to a single buffer.
    const SCase cases[] = {
        {1, false, 1}, {2, true, 1}, {2, false, 2}, {6, false, 6}, {0xFFFF, false, 1}, {0, false, 1},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testing::Message()
                     << "map " << testCase.mChannelMap << " interleaved " << testCase.mInterleaved);
        CAudioTrackMediaInfo format(nullptr);
        format.setChannelMap(testCase.mChannelMap);
        format.setDataIsInterleaved(testCase.mInterleaved);
        auto buffers = newMPUAudioDataArray(format);
        ASSERT_EQ(buffers->getCount(), testCase.mBuffers);
        UInt32 total = 0;
        for (UInt32 i = 0; i < buffers->getCount(); i++)
            total += buffers->getAudioData(i)->getCapacity();
        // The division drops the remainder: six buffers get 2730 bytes each, 16380 in total, so
        // the expected sum is not always 16384.
        EXPECT_EQ(total, 16384u / testCase.mBuffers * testCase.mBuffers);
        EXPECT_EQ(buffers->getAudioData(0)->getCapacity(), 16384u / testCase.mBuffers);
    }

    auto buffers = newMPUAudioDataArray(1);
    CAudioData& buffer = *buffers->getAudioData(0);
    ensureMPUAudioDataCapacity(buffer, 100);
    EXPECT_EQ(buffer.getCapacity(), 16384u) << "room enough: untouched";
    ensureMPUAudioDataCapacity(buffer, 40000);
    // At least the size asked for; the check leaves room for an implementation that grows in
    // larger steps.
    EXPECT_GE(buffer.getCapacity(), 40000u);
}

TEST(MPULifecycle, AReaderWithTwoConsumersGoesOnlyWithTheSecond)
{
    // Both orders are tried, so that neither consumer is treated as the owner of the source.
    for (bool audioFirst : {true, false}) {
        SCOPED_TRACE(audioFirst ? "audio consumer deleted first" : "video consumer deleted first");
        // Declared before the consumers so that it outlives them: the source writes to it from its
        // destructor.
        bool sourceGone = false;
        auto* source = new CTwoOutputSourceMPU(SLifeSignal{&sourceGone});
        auto audio = std::make_unique<CAudioConsumerMPU>();
        auto video = std::make_unique<CVideoConsumerMPU>();
        audio->setAudioTrackInSource(0, source, 0);
        video->setVideoTrackInSource(0, source, 0);

        if (audioFirst)
            audio.reset();
        else
            video.reset();
        EXPECT_FALSE(sourceGone);
        // The pointer may be used here because the source still exists; after the second consumer
        // goes it dangles, and the flag is asked instead.
        EXPECT_FALSE(source->isReleasedByAllConsumers());
        // One of these two is already empty and its reset does nothing; the other drops the last
        // connection.
        audio.reset();
        video.reset();
        EXPECT_TRUE(sourceGone);
    }
}

TEST(MPULifecycle, AReaderGoesWithItsOnlyConsumerWhenItsOtherOutputWasNeverConnected)
{
    // One track of a two-track file analysed: the reader must not wait for a consumer that never comes.
    bool sourceGone = false;
    auto* source = new CTwoOutputSourceMPU(SLifeSignal{&sourceGone});
    auto audio = std::make_unique<CAudioConsumerMPU>();
    audio->setAudioTrackInSource(0, source, 0);
    audio.reset();
    EXPECT_TRUE(sourceGone);
}

TEST(MPULifecycle, DeletingTheSinkReleasesTheWholeChain)
{
    bool sourceGone = false, middleGone = false;
    auto* source = new CCountingSourceMPU({1}, kEndOfDataError, SLifeSignal{&sourceGone});
    auto* middle = new CPassThroughMPU(SLifeSignal{&middleGone});
    middle->setAudioTrackInSource(0, source, 0);
    auto sink = std::make_unique<CPullingSinkMPU>();
    sink->setAudioTrackInSource(0, middle, 0);
    // Releases step by step: the sink lets go of the middle unit, whose own destruction lets go of
    // the source.
    sink.reset();
    EXPECT_TRUE(middleGone);
    EXPECT_TRUE(sourceGone);
}

TEST(MPULifecycle, TheBaseDisposeDeletesAtOnce)
{
    bool gone = false;
    auto* unit = new CTwoOutputSourceMPU(SLifeSignal{&gone});
    // With no consumer involved, disposal deletes the unit, so the pointer must not be used
    // afterwards.
    unit->dispose();
    EXPECT_TRUE(gone);
}

TEST(MPULifecycle, ResetReachesEveryUnitUpstream)
{
    auto* source = new CCountingSourceMPU({1});
    CPullingSinkMPU sink;
    auto* middle = new CPassThroughMPU();
    middle->setAudioTrackInSource(0, source, 0);
    sink.setAudioTrackInSource(0, middle, 0);
    // This is the unit's own reset, not that of a smart pointer. The count of exactly 1 also
    // catches a source reset twice through the chain.
    sink.reset();
    EXPECT_EQ(source->mResets, 1u);
}

TEST(MPUPipelineLog, OneLinePerUnitFromTheReaderDownToTheSink)
{
    auto* source = new CCountingSourceMPU({1});
    auto* middle = new CPassThroughMPU();
    middle->setAudioTrackInSource(0, source, 0);
    CPullingSinkMPU sink;
    sink.setAudioTrackInSource(0, middle, 0);

    // The capture has to start before the pipeline is logged, and taking its text yields what was
    // written since.
    CLogCapture capture;
    sink.logPipeline();
    EXPECT_EQ(sMessageTexts(capture.take()),
              (std::vector<std::string>{"\tAudio Pipeline 1:", "\t\tCounting Source, consumer input 0",
                                        "\t\tPass Through", "\t\tPulling Sink"}));
}

TEST(MPUPipelineLog, UnconnectedInputsAndVideoPipelines)
{
    CPullingSinkMPU audioSink;
    CVideoConsumerMPU videoSink;
    CLogCapture capture;
    audioSink.logPipeline();
    videoSink.logPipeline();
    // An empty input takes the place of its source with a line of its own, and numbering starts at
    // 1 for each sink and kind.
    EXPECT_EQ(
        sMessageTexts(capture.take()),
        (std::vector<std::string>{"\tAudio Pipeline 1:", "\t\tUnconnected", "\t\tPulling Sink",
                                  "\tVideo Pipeline 1:", "\t\tUnconnected", "\t\tVideo Consumer CVMI 0"}));
}
