/*
 * Drives the audio analyser from an in-memory float source and checks the peak and RMS levels,
 * waveform overview, error results and input formats it gives. Most tests build an SAnalyzer,
 * which connects the source to the analyser; runToEnd then pulls slices until a result other than
 * kNoError comes back, and only after that are levels or overview read. Changes to the source,
 * such as its end result or read callback, must be made before runToEnd. The alert suppression
 * flag outlives a single analyser, so the test that changes it sets it back.
 */
#include "../../LogCapture.h"
#include "../FloatSourceMPU.h"

#include "processing/analysis/CAudioAnalyzerOutputUnit.h"
#include "toolbox/CLogFile.h"

#include <gtest/gtest.h>

#include <utility>

#include <cmath>
#include <memory>
#include <vector>

using floatsource::CFloatSourceMPU;

namespace {

// Has the same codec, depth, rate and interleaving as the format an interleaved CFloatSourceMPU
// declares for its own output, so both ends of the connection agree.
std::unique_ptr<CAudioTrackMediaInfo> interleavedFloat(UInt16 channels)
{
    auto format = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    format->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
    format->setBits(32);
    format->setSampleRate(48000);
    format->setChannelMap(channels);
    format->setDataIsInterleaved(true);
    return format;
}

// An analyser fed by a float source of the channels; the source stays the analyser's.
struct SAnalyzer
{
    SAnalyzer(std::vector<std::vector<Float32>> channels, UInt32 sliceFrames)
    {
        // Counted before the move on the next line, which may leave the vector empty.
        UInt16 count = UInt16(channels.size());
        source = new CFloatSourceMPU(std::move(channels), sliceFrames, true);
        analyzer.setAudioTrackInFormat(0, *interleavedFloat(count));
        analyzer.setAudioTrackInSource(0, source, 0);
    }

    ResultCode runToEnd()
    {
        STimeInfoAndCount amount;
        ResultCode result;
        // The read that ends the loop isn't counted in slices, and its result is what the caller
        // gets, be it end of data or an error.
        while ((result = analyzer.processAudioSlice(&amount)) == kNoError)
            slices++;
        return result;
    }

    std::pair<Float32, Float32> levels(UInt16 channel) const
    {
        // No peak or RMS can be negative, so a value the analyser failed to write would show as -1
        // and not pass for silence.
        Float32 peak = -1;
        Float32 rms = -1;
        analyzer.getPeakRMSValues(channel, &peak, &rms);
        return {peak, rms};
    }

    CAudioAnalyzerOutputUnit analyzer;
    CFloatSourceMPU* source;
    UInt32 slices = 0;
};

} // namespace

TEST(AudioAnalyzer, PeakIsTheHighestOfItsChannelOrOfAll)
{
    SAnalyzer unit({{0.1f, -0.5f, 0.25f, 0.0f, 0.3f}, {0.0f, 0.2f, -0.1f, 0.8f, -0.7f}}, 2);
    ASSERT_EQ(unit.runToEnd(), kEndOfDataError);
    // Five frames in slices of two arrive as 2, 2 and 1, so the last, partial slice is covered
    // too.
    EXPECT_EQ(unit.slices, 3u);
    EXPECT_FLOAT_EQ(unit.levels(CAudioAnalyzerOutputUnit::kAllChannels).first, 0.8f);
    EXPECT_FLOAT_EQ(unit.levels(0).first, 0.5f);
    EXPECT_FLOAT_EQ(unit.levels(1).first, 0.8f);
    // The left channel's squares add up to 0.4125; over 5 frames that is a mean of 0.0825 and an
    // RMS of about 0.287.
    EXPECT_FLOAT_EQ(unit.levels(0).second, std::sqrt((0.01f + 0.25f + 0.0625f + 0.09f) / 5));
    // Overall, the squares of both channels are divided by all 10 samples, not by the 5 frames:
    // 1.5925 / 10, an RMS of about 0.399.
    EXPECT_FLOAT_EQ(unit.levels(CAudioAnalyzerOutputUnit::kAllChannels).second,
                    std::sqrt((0.01f + 0.25f + 0.0625f + 0.09f + 0.04f + 0.01f + 0.64f + 0.49f) / 10));

    // Either value alone.
    Float32 peak = 0;
    unit.analyzer.getPeakRMSValues(1, &peak, nullptr);
    EXPECT_FLOAT_EQ(peak, 0.8f);
    Float32 rms = 0;
    unit.analyzer.getPeakRMSValues(CAudioAnalyzerOutputUnit::kAllChannels, nullptr, &rms);
    EXPECT_GT(rms, 0.0f);

    // With two channels read, the valid indexes are 0 and 1, so 2 is the first one out of range.
    EXPECT_DEATH(unit.analyzer.getPeakRMSValues(2, &peak, &rms), "getPeakRMSValues");
}

TEST(AudioAnalyzer, AConstantSignalHasThatRMSInEveryChannelAndOverall)
{
    const std::vector<Float32> constant(10000, 0.5f);
    SAnalyzer unit({constant, constant, constant}, 1000);
    ASSERT_EQ(unit.runToEnd(), kEndOfDataError);
    for (UInt16 channel : {UInt16(0), UInt16(1), UInt16(2), CAudioAnalyzerOutputUnit::kAllChannels}) {
        EXPECT_FLOAT_EQ(unit.levels(channel).first, 0.5f) << channel;
        EXPECT_FLOAT_EQ(unit.levels(channel).second, 0.5f) << channel;
    }
}

TEST(AudioAnalyzer, NothingReadLeavesNoLevels)
{
    for (ResultCode end : {kEndOfDataError, makeResultCode('Test', 5)}) {
        // Two channels without frames make the source answer its end result on the very first
        // read. Asking for channels 0 and 1 must still work then, though the analyser holds no
        // channel info.
        SAnalyzer unit({{}, {}}, 16);
        unit.source->mEndResult = end;
        EXPECT_EQ(unit.runToEnd(), end);
        EXPECT_EQ(unit.analyzer.getChannelInfoCount(), 0u);
        for (UInt16 channel : {UInt16(0), UInt16(1), CAudioAnalyzerOutputUnit::kAllChannels})
            EXPECT_EQ(unit.levels(channel), std::make_pair(0.0f, 0.0f)) << channel;
        EXPECT_EQ(unit.analyzer.getAudioWaveformOverview().getNumBlocks(), 0u);
    }
}

TEST(AudioAnalyzer, ErrorAlertsAreHeldBackOnlyDuringTheRead)
{
    for (bool suppressedBefore : {false, true}) {
        for (ResultCode end : {kEndOfDataError, makeResultCode('Test', 9)}) {
            SCOPED_TRACE(testing::Message() << suppressedBefore << " " << std::hex << end);
            SAnalyzer unit({{0.25f, 0.5f}}, 1);
            unit.source->mEndResult = end;
            std::vector<bool> duringReads;
            unit.source->mOnRead = [&duringReads] { duringReads.push_back(getSuppressErrorAlerts()); };
            setSuppressErrorAlerts(suppressedBefore);
            EXPECT_EQ(unit.runToEnd(), end);
            EXPECT_EQ(getSuppressErrorAlerts(), suppressedBefore);
            // Two frames in slices of one take two reads, and a third meets the end. Alerts are
            // suppressed in all three, whatever the flag was before.
            EXPECT_EQ(duringReads, std::vector<bool>(3, true));
        }
    }
    setSuppressErrorAlerts(false);
}

TEST(AudioAnalyzer, TheOverviewFoldsEverySlice)
{
    std::vector<Float32> left(1300);
    std::vector<Float32> right(1300);
    for (size_t i = 0; i < left.size(); i++) {
        // Left climbs from 0 to 255/256 within each block of 256 frames, while right holds one
        // level per block, from 0 down to -0.625, so a shifted block border or swapped channels
        // would change the result.
        left[i] = Float32(i % 256) / 256.0f;
        right[i] = -Float32(i / 256) / 8.0f;
    }
    // Slices of 100 frames don't divide a block of 256, so blocks have to be carried on from one
    // slice to the next.
    SAnalyzer unit({left, right}, 100);
    ASSERT_EQ(unit.runToEnd(), kEndOfDataError);

    std::vector<Float32> interleaved;
    for (size_t i = 0; i < left.size(); i++) {
        interleaved.push_back(left[i]);
        interleaved.push_back(right[i]);
    }
    CAudioWaveformOverview expected(CDictionaryX(), 256);
    expected.addFloatSamples(interleaved.data(), UInt32(left.size()), 2);

    CAudioWaveformOverview& overview = unit.analyzer.getAudioWaveformOverview();
    // 1300 frames fill five blocks (1280 frames) and leave 20 over. These count as a block only
    // after the flush, hence 5 here and 6 below; the order of these checks matters.
    EXPECT_EQ(overview.getNumBlocks(), 5u);
    EXPECT_EQ(overview.flush(), expected.flush());
    UInt32 samplesPerBlock = 0, bits = 0, channels = 0, blocks = 0;
    overview.getInfo(samplesPerBlock, bits, channels, blocks);
    EXPECT_EQ(samplesPerBlock, 256u);
    EXPECT_EQ(blocks, 6u);
}

TEST(AudioAnalyzer, IsASinkOfInterleavedFloatOrIntegersAndLogsItsLine)
{
    CAudioAnalyzerOutputUnit analyzer;
    TPtrArray<CAudioTrackMediaInfo*> formats = analyzer.getAudioTrackInFormats(0);
    // Float first (what a converter in front is made for), then the little-endian integers taken as they
    // come.
    const std::pair<UInt32, UInt8> offered[] = {{CAudioTrackMediaInfo::kCodecTypeFloatPCM, 32},
                                                {CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 16},
                                                {CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 24},
                                                {CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 32}};
    ASSERT_EQ(formats.getCount(), 4u);
    for (UInt32 i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(formats.getAt(i)->getCodecTypeID(), offered[i].first);
        EXPECT_EQ(formats.getAt(i)->getBits(), offered[i].second);
        EXPECT_EQ(formats.getAt(i)->getSampleRate(), CAudioTrackMediaInfo::kSampleRateAny);
        EXPECT_EQ(formats.getAt(i)->getChannelMap(), CAudioTrackMediaInfo::kChannelMapAny);
        EXPECT_TRUE(formats.getAt(i)->isDataInterleaved());
        EXPECT_FALSE(formats.getAt(i)->isDataBigEndian());
    }
    // Compares pointers: a second analyser hands out the very same format object, so the formats
    // are shared and not made per analyser.
    EXPECT_EQ(CAudioAnalyzerOutputUnit().getAudioTrackInFormats(0).getAt(0), formats.getAt(0));

    STimeInfoAndCount amount;
    CAudioDataArray buffers(1, 64);
    // The analyser is the end of a chain, so reading from it is refused.
    EXPECT_EQ(analyzer.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kUnimplementedError);

    analyzer.setAudioTrackInSource(0, new CFloatSourceMPU({{0.0f}}, 1, true), 0);
    CLogCapture capture;
    analyzer.logPipeline();
    std::string logged = capture.take();
    EXPECT_NE(logged.find(": \t\tAudio Analyzer Output Unit\n"), std::string::npos) << logged;
}
