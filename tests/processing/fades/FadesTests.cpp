/*
 * Checks a fades unit against the fade's own gain code: a float source is pulled through the unit
 * slice by slice, and the joined output must equal what applyGain makes of the whole signal in one
 * call. The comparisons are exact, with no tolerance, so a sample's gain may depend on its
 * position but not on how the reads were cut. That position comes from the source's time stamps,
 * from a seek, or from the unit's own frame count, and the tests take these in turn. The rest
 * cover the channel mask, rate conversion of the fade times, reset, the offered formats and the
 * log line.
 */
#include "../../LogCapture.h"
#include "../FloatSourceMPU.h"

#include "processing/fades/CFadesAudioMPU.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using floatsource::CFloatSourceMPU;
using floatsource::samplesOf;

namespace {

// One frame lasts a millisecond at this rate, so 0.5 s is frame 500.
constexpr Float32 kFadeRate = 1000;

// Bit n of the mask selects channel n: 0x1 is the first channel, 0x2 the second.
CFade makeFade(UInt32 type, Float32 startSeconds, Float32 durationSeconds, UInt64 channelMask)
{
    CFade fade;
    fade.mType = type;
    fade.mStartTime = CTimeInfo(startSeconds);
    fade.mDuration = CTimeInfo(durationSeconds);
    fade.mChannelBitmap = channelMask;
    return fade;
}

std::unique_ptr<CAudioTrackMediaInfo> fadeFloatFormat(UInt16 channels, Float32 rate)
{
    auto format = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    format->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
    format->setBits(32);
    format->setSampleRate(rate);
    format->setChannelMap(channels);
    // Not interleaved, so a reader needs one buffer per channel, as fadeThroughUnit allocates.
    format->setDataIsInterleaved(false);
    return format;
}

// Pulls every slice of a mono or stereo source through a fades unit; answers the channels as read.
std::vector<std::vector<Float32>> fadeThroughUnit(std::vector<CFade> fades, CFloatSourceMPU* source,
                                                  UInt16 channels)
{
    // The list points into the by-value parameter, which must not grow or go away while the unit
    // is being built from it.
    TPtrArray<CFade*> list;
    for (CFade& fade : fades)
        list.add(&fade);
    CFadesAudioMPU unit(list);
    unit.setAudioTrackInSource(0, source, 0);
    // The format is freed at the end of this statement, so the unit has to take what it needs
    // during the call.
    unit.setAudioTrackOutFormat(0, *fadeFloatFormat(channels, kFadeRate));

    std::vector<std::vector<Float32>> result(channels);
    CAudioDataArray buffers(channels, kMPUAudioDataArrayByteCount);
    STimeInfoAndCount amount;
    ResultCode code;
    while ((code = unit.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest)) == kNoError) {
        for (UInt16 c = 0; c < channels; c++) {
            std::vector<Float32> samples = samplesOf(*buffers.getAudioData(c));
            result[c].insert(result[c].end(), samples.begin(), samples.end());
        }
    }
    // Any other code would mean the loop stopped on an error and the result is cut short.
    EXPECT_EQ(code, kEndOfDataError);
    return result;
}

// What the fade makes of the whole signal at once, starting at the frame.
std::vector<Float32> fadeAtOnce(CFade fade, std::vector<Float32> samples, SInt64 firstFrame = 0)
{
    // The fade is a copy, so setting its rates here leaves the caller's times alone. Start,
    // duration and firstFrame then all count frames at the same rate.
    fade.mStartTime.setSampleRate(kFadeRate);
    fade.mDuration.setSampleRate(kFadeRate);
    fade.applyGain(samples.data(), samples.size(), firstFrame, 1);
    return samples;
}

} // namespace

TEST(Fades, OnlyTheChannelsInTheMaskAreFaded)
{
    const std::vector<Float32> ones(1500, 1.0f);
    CFade fade = makeFade(CFade::kTypeLinear, 0, 1, 0x2);
    auto* source = new CFloatSourceMPU({ones, ones}, 256, false, kFadeRate);
    std::vector<std::vector<Float32>> result = fadeThroughUnit({fade}, source, 2);
    EXPECT_EQ(result[0], ones);
    EXPECT_EQ(result[1], fadeAtOnce(fade, ones));
    // Frame 10 is only 1% into the 1000-frame fade. This catches a fade that does nothing, which
    // would pass the comparison above.
    EXPECT_LT(result[1][10], 0.5f);
}

TEST(Fades, ASliceIsFadedByItsPositionWhateverTheSliceSize)
{
    std::vector<Float32> signal(2600);
    for (size_t i = 0; i < signal.size(); i++)
        signal[i] = (i % 2 == 0) ? 0.75f : -0.5f;
    // The fades cover frames 0 to 999 and 2000 to 2499, leaving untouched stretches between and
    // after them. They don't overlap, so each sample is changed by one fade at most.
    const std::vector<CFade> fades = {makeFade(CFade::kTypeLogarithmic1, 0, 1, 0x1),
                                      makeFade(CFade::kTypeOutLinear, 2, 0.5f, 0x1)};
    std::vector<Float32> expected = fadeAtOnce(fades[1], fadeAtOnce(fades[0], signal));
    ASSERT_NE(expected, signal);

    for (bool stamped : {false, true}) {
        // The sizes put slice edges at awkward places: with 999 the second slice starts on the
        // last frame of the first fade, and the third starts at 1998, just before the second fade.
        // 4096 is longer than the signal.
        for (UInt32 slice : {1u, 7u, 100u, 999u, 4096u}) {
            // Unstamped: a float source straight into the fades unit, with no converter to set the
            // position; the unit counts the frames itself.
            SCOPED_TRACE(testing::Message() << "slices of " << slice << (stamped ? ", stamped" : ""));
            auto* source = new CFloatSourceMPU({signal}, slice, false, kFadeRate);
            source->mStampsTime = stamped;
            EXPECT_EQ(fadeThroughUnit(fades, source, 1)[0], expected);
        }
    }
}

TEST(Fades, AStampedPositionWinsOverTheUnitsOwnCount)
{
    // The converter says the first slice starts at frame 500 (a read that began in mid-file).
    const std::vector<Float32> ones(1000, 1.0f);
    CFade fade = makeFade(CFade::kTypeLinear, 0, 1, 0x1);
    auto* source = new CFloatSourceMPU({ones}, 300, false, kFadeRate);
    source->mStampsTime = true;
    // Sample 0 then counts as frame 500, halfway through the fade, and sample 500 as frame 1000,
    // its end. A unit going by its own count would start the fade from frame 0.
    source->mStampOffset = 500;
    EXPECT_EQ(fadeThroughUnit({fade}, source, 1)[0], fadeAtOnce(fade, ones, 500));
}

TEST(Fades, AReadThatSeeksMovesTheOwnCountToItsStart)
{
    // An item that starts at 0.5 s of an unstamped float source: the fade-in placed there on the
    // source's time line begins with the first slice.
    const std::vector<Float32> ones(1000, 1.0f);
    CFade fade = makeFade(CFade::kTypeLinear, 0.5f, 0.2f, 0x1);
    TPtrArray<CFade*> list{&fade};
    CFadesAudioMPU unit(list);
    unit.setAudioTrackInSource(0, new CFloatSourceMPU({ones}, 1000, false, kFadeRate), 0);
    unit.setAudioTrackOutFormat(0, *fadeFloatFormat(1, kFadeRate));
    CAudioDataArray buffers(1, kMPUAudioDataArrayByteCount);
    STimeInfoAndCount amount;
    // 0.5 s is frame 500 at the out rate, exactly where the fade starts.
    SAudioReadPosition seek{SAudioReadPosition::kModeSeek, CTimeInfo(0.5f)};
    ASSERT_EQ(unit.readAudioData(0, &buffers, &amount, seek), kNoError);
    EXPECT_EQ(samplesOf(*buffers.getAudioData(0)), fadeAtOnce(fade, ones, 500));
}

TEST(Fades, TimesAreCountedAtTheOutRateAndTheGivenFadesStayAsTheyWere)
{
    CFade fade = makeFade(CFade::kTypeLinear, 0, 0, 0x1);
    fade.mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 44100, 44100);
    fade.mDuration = CTimeInfo(CTimeInfo::kFormatSamples, 22050, 44100);
    TPtrArray<CFade*> list;
    list.add(&fade);
    CFadesAudioMPU unit(list);
    unit.setAudioTrackOutFormat(0, *fadeFloatFormat(1, 48000));

    ASSERT_EQ(unit.getFades().size(), 1u);
    // One second is 44100 samples at 44100 Hz and 48000 at the out rate; the half-second duration
    // goes from 22050 to 24000.
    EXPECT_EQ(unit.getFades()[0].mStartTime.getSampleCount(), 48000);
    EXPECT_EQ(unit.getFades()[0].mDuration.getSampleCount(), 24000);
    EXPECT_EQ(fade.mStartTime.getSampleRate(), 44100.0f);
    // Only the out format was set; the in format has to follow, rate included.
    EXPECT_EQ(unit.getAudioTrackInFormat(0)->getSampleRate(), 48000.0f);
}

TEST(Fades, ResetStartsTheOwnCountOver)
{
    const std::vector<Float32> ones(200, 1.0f);
    CFade fade = makeFade(CFade::kTypeLinear, 0, 0.1f, 0x1);
    TPtrArray<CFade*> list;
    list.add(&fade);
    CFadesAudioMPU unit(list);
    unit.setAudioTrackInSource(0, new CFloatSourceMPU({ones}, 200, false), 0);
    unit.setAudioTrackOutFormat(0, *fadeFloatFormat(1, kFadeRate));

    CAudioDataArray buffers(1, kMPUAudioDataArrayByteCount);
    STimeInfoAndCount amount;
    ASSERT_EQ(unit.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kNoError);
    std::vector<Float32> first = samplesOf(*buffers.getAudioData(0));
    // The fade ends at frame 100 and the first read takes all 200 frames. Without a restarted
    // count the second read would begin at frame 200, past the fade, and the source must rewind as
    // well to have data again.
    unit.reset();
    ASSERT_EQ(unit.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kNoError);
    EXPECT_EQ(samplesOf(*buffers.getAudioData(0)), first);
    // Guards against two reads that agree but are both wrong.
    EXPECT_EQ(first, fadeAtOnce(fade, ones));
}

TEST(Fades, OffersFloatOfAnyShapeAndLogsItsLine)
{
    CFadesAudioMPU unit(TPtrArray<CFade*>{});
    for (const TPtrArray<CAudioTrackMediaInfo*>& formats :
         {unit.getAudioTrackInFormats(0), unit.getAudioTrackOutFormats(0)}) {
        ASSERT_EQ(formats.getCount(), 1u);
        EXPECT_EQ(formats.getAt(0)->getCodecTypeID(), UInt32(CAudioTrackMediaInfo::kCodecTypeFloatPCM));
        EXPECT_EQ(formats.getAt(0)->getBits(), 32);
        EXPECT_EQ(formats.getAt(0)->getChannelMap(), CAudioTrackMediaInfo::kChannelMapAny);
        EXPECT_FALSE(formats.getAt(0)->isDataInterleaved());
    }
    CLogCapture capture;
    unit.logInstance('CAMI', 0, 2);
    std::string logged = capture.take();
    // The indent of 2 shows up as two tabs; only the end of the line is matched, whatever the log
    // puts before it.
    EXPECT_NE(logged.find(": \t\tFades Audio MPU\n"), std::string::npos) << logged;
}
