/*
 * Feeds a channel remapper from a source whose sample values name their channel, and checks which
 * input channel arrives in each output buffer. The helper struct connects source and remapper; a
 * test then sets the output format, names the in and out layouts, and reads one slice. The low
 * byte of a layout is its channel count and the high byte tells apart the orders for that count,
 * so 0x0106 and 0x0306 are both six channels. The remaining tests cover silence, format
 * negotiation, time stamps, end results and the log line.
 */
#include "../../LogCapture.h"
#include "../FloatSourceMPU.h"

#include "processing/channels/CChannelRemapperAudioMPU.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

using floatsource::CFloatSourceMPU;

namespace {

// Channel c of the source holds 100·c, 100·c + 1, …, so every sample names its channel.
std::vector<std::vector<Float32>> namedChannels(UInt32 channels, UInt32 frames)
{
    // The hundreds give the channel back, so frames must stay at 100 or fewer: channel 2 holds 200
    // to 207 for eight frames.
    std::vector<std::vector<Float32>> data(channels);
    for (UInt32 c = 0; c < channels; c++)
        for (UInt32 i = 0; i < frames; i++)
            data[c].push_back(Float32(100 * c + i));
    return data;
}

std::unique_ptr<CAudioTrackMediaInfo> remapperFloatFormat(UInt16 channelMap)
{
    auto format = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    format->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
    format->setBits(32);
    format->setSampleRate(48000);
    format->setChannelMap(channelMap);
    // Without interleaving every channel has a buffer of its own, which is what lets read() name
    // one channel per buffer.
    format->setDataIsInterleaved(false);
    return format;
}

// A remapper with its source connected, but without an output format or layouts. Each test sets
// these itself, since their order is part of what is tested.
struct SRemapper
{
    SRemapper(UInt32 channels, UInt32 frames = 8)
    {
        // The remapper member is already built when this body runs. The raw pointer is kept so
        // that a test can change the source's behaviour later.
        source = new CFloatSourceMPU(namedChannels(channels, frames), frames, false);
        remapper->setAudioTrackInSource(0, source, 0);
    }

    // The input channel that reached each of the caller's buffers; -1 for a silent one.
    std::vector<int> read(UInt32 bufferCount)
    {
        CAudioDataArray buffers(bufferCount, kMPUAudioDataArrayByteCount);
        STimeInfoAndCount amount;
        EXPECT_EQ(remapper->readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kNoError);
        std::vector<int> channels;
        for (UInt32 k = 0; k < bufferCount; k++) {
            const CAudioData& buffer = *buffers.getAudioData(k);
            // The counts are fixed at 8, so this helper fits only a source made with the default
            // number of frames. Silent buffers must be as full as the others.
            EXPECT_EQ(buffer.getFrameCount(), 8u);
            EXPECT_EQ(buffer.getUsedByteCount(), 8u * 4);
            const auto* samples = static_cast<const Float32*>(buffer.getBytes());
            // All samples have to be zero, because channel 0 starts with a zero of its own;
            // looking only at the first sample would report it as silent.
            bool silent = std::all_of(samples, samples + 8, [](Float32 sample) { return sample == 0.0f; });
            channels.push_back(silent ? -1 : int(samples[0]) / 100);
        }
        return channels;
    }

    std::unique_ptr<CChannelRemapperAudioMPU> remapper = std::make_unique<CChannelRemapperAudioMPU>();
    CFloatSourceMPU* source;
};

} // namespace

TEST(ChannelRemapper, EverySpeakerKeepsItsSignalBetweenLayouts)
{
    struct SCase
    {
        UInt16 mIn;
        UInt16 mOut;
        // Position k holds the input channel expected in output k. From L R C LFE Ls Rs to L C R
        // Ls Rs LFE, output 1 is the centre, which is input 2, so the list starts 0, 2, 1. Where
        // either layout is a bare count such as 0x0006, the order stays as it is.
        std::vector<int> mExpected;
    };
    const SCase cases[] = {
        {0x0106, 0x0306, {0, 2, 1, 4, 5, 3}}, {0x0406, 0x0206, {1, 2, 3, 4, 0, 5}},
        {0x0206, 0x0106, {0, 1, 4, 5, 2, 3}}, {0x0106, 0x0000, {0, 1, 2, 3, 4, 5}},
        {0x0006, 0x0206, {0, 1, 2, 3, 4, 5}}, {0x0306, 0x0006, {0, 1, 2, 3, 4, 5}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mIn << " to " << c.mOut);
        SRemapper unit(6);
        unit.remapper->setAudioTrackOutFormat(0, *remapperFloatFormat(c.mOut));
        // Naming the layouts is what turns reordering on; until then the remapper takes in the
        // same map it gives out.
        unit.remapper->setChannelLayouts(c.mIn, c.mOut);
        EXPECT_EQ(unit.read(6), c.mExpected);
    }
}

// A speaker the in layout lacks is silent, never filled with the channel at its position.
TEST(ChannelRemapper, ANarrowerLayoutGetsTheChannelsOfItsSpeakers)
{
    struct SCase
    {
        UInt16 mIn;
        UInt16 mOut;
        // Its length is also the number of output buffers. From 0x0106 a mono gets input 2, the
        // centre, whereas from 0x0306 it gets input 1, because the centre sits elsewhere.
        std::vector<int> mExpected;
    };
    const SCase cases[] = {
        {0x0106, 0x0001, {2}},
        {0x0106, 0x0002, {0, 1}},
        {0x0106, 0x0202, {4, 5}},
        {0x0306, 0x0001, {1}},
        {0x0406, 0x0002, {1, 2}},
        {0x0106, 0x0505, {0, 1, 2, 4, 5}},
        // "3.1 - L R LFE Cs" and "6 - L R Ls Rs C Cs (Hexagonal)" of a 5.1.
        {0x0106, 0x0104, {0, 1, 3, -1}},
        {0x0106, 0x0506, {0, 1, 4, 5, 2, -1}},
        // "7.1 - L R C LFE Ls Rs Lc Rc" of a 7.1 with side and rear pairs.
        {0x0308, 0x0108, {0, 1, 2, 3, 4, 5, -1, -1}},
        // A mono is the centre of "Stereo - C LFE", whose centre is a mono's.
        {0x0001, 0x0102, {0, -1}},
        {0x0102, 0x0001, {0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mIn << " to " << c.mOut);
        // The low byte is the channel count, so 0x0308 makes a source of eight channels.
        SRemapper unit(c.mIn & 0xFFu);
        unit.remapper->setAudioTrackOutFormat(0, *remapperFloatFormat(c.mOut));
        unit.remapper->setChannelLayouts(c.mIn, c.mOut);
        EXPECT_TRUE(CChannelRemapperAudioMPU::sNeedsRemapping(c.mIn, c.mOut));
        EXPECT_EQ(unit.read(UInt32(c.mExpected.size())), c.mExpected);
    }
}

// Silence is what each sample form calls it: 8-bit offset-binary samples are silent at 0x80, not 0.
TEST(ChannelRemapper, ASilentSpeakerIsSilentInItsSampleForm)
{
    struct SCase
    {
        UInt32 mCodec;
        UInt8 mBits;
        bool mOffsetBinary;
        // One byte is enough to describe silence for these forms: a zero 16-bit or float sample
        // consists of zero bytes only.
        UInt8 mSilentByte;
    };
    const SCase cases[] = {
        {CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 8, true, 0x80},
        {CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 8, false, 0x00},
        {CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 16, false, 0x00},
        {CAudioTrackMediaInfo::kCodecTypeFloatPCM, 32, false, 0x00},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mBits) << " bits, offset binary " << c.mOffsetBinary);
        SRemapper unit(6);
        // Of the three speakers in 0x0403, the last has no counterpart in 0x0106, which leaves
        // buffer 2 silent.
        std::unique_ptr<CAudioTrackMediaInfo> format = remapperFloatFormat(0x0403);
        format->setCodecTypeID(c.mCodec);
        format->setBits(c.mBits);
        format->setDataIsOffsetBinary(c.mOffsetBinary);
        unit.remapper->setAudioTrackOutFormat(0, *format);
        unit.remapper->setChannelLayouts(0x0106, 0x0403);

        CAudioDataArray buffers(3, kMPUAudioDataArrayByteCount);
        STimeInfoAndCount amount;
        ASSERT_EQ(unit.remapper->readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kNoError);
        const CAudioData& silent = *buffers.getAudioData(2);
        EXPECT_EQ(silent.getFrameCount(), buffers.getAudioData(0)->getFrameCount());
        // Silence has to fill as many bytes as a channel with signal. This also keeps the check
        // below from passing on an empty buffer.
        ASSERT_EQ(silent.getUsedByteCount(), buffers.getAudioData(0)->getUsedByteCount());
        const auto* bytes = static_cast<const UInt8*>(silent.getBytes());
        EXPECT_TRUE(std::all_of(bytes, bytes + silent.getUsedByteCount(),
                                [&](UInt8 byte) { return byte == c.mSilentByte; }));
    }
}

TEST(ChannelRemapper, ATrackWithoutSixChannelsPassesThroughInOrder)
{
    for (UInt32 channels : {1u, 2u, 4u, 8u}) {
        SCOPED_TRACE(channels);
        SRemapper unit(channels);
        unit.remapper->setAudioTrackOutFormat(0, *remapperFloatFormat(UInt16(channels)));
        // The in layout is a bare count and names no speaker order, so there is nothing to reorder
        // by: 0x0004 to 0x0404 must give 0, 1, 2, 3.
        unit.remapper->setChannelLayouts(UInt16(channels), UInt16(0x0400 | channels));
        std::vector<int> expected;
        for (UInt32 c = 0; c < channels; c++)
            expected.push_back(int(c));
        EXPECT_EQ(unit.read(channels), expected);
    }
}

TEST(ChannelRemapper, TakesInWhatItGivesOutUntilTheLayoutsAreNamed)
{
    SRemapper unit(6);
    unit.remapper->setAudioTrackOutFormat(0, *remapperFloatFormat(0x0306));
    EXPECT_EQ(unit.remapper->getAudioTrackInFormat(0)->getChannelMap(), 0x0306);
    EXPECT_EQ(unit.remapper->getAudioTrackInFormats(0).getCount(), 1u);
    // Compares pointers: the one format offered is the current input format itself and not a copy.
    EXPECT_EQ(unit.remapper->getAudioTrackInFormats(0).getAt(0), unit.remapper->getAudioTrackInFormat(0));

    // A format set after the layouts were named keeps the in layout, else nothing would be reordered.
    unit.remapper->setChannelLayouts(0x0106, 0x0306);
    std::unique_ptr<CAudioTrackMediaInfo> format = remapperFloatFormat(0x0306);
    format->setSampleRate(44100);
    // The new rate must reach the input side as well, while the channel map there stays the named
    // 0x0106.
    unit.remapper->setAudioTrackOutFormat(0, *format);
    EXPECT_EQ(unit.remapper->getAudioTrackInFormat(0)->getChannelMap(), 0x0106);
    EXPECT_EQ(unit.remapper->getAudioTrackInFormat(0)->getSampleRate(), 44100.0f);
    // So does the format the unit below is connected with, though it names only the channel count, as a
    // reader of split mono files does.
    unit.remapper->setAudioTrackInFormat(0, *remapperFloatFormat(0x0006));
    EXPECT_EQ(unit.remapper->getAudioTrackInFormat(0)->getChannelMap(), 0x0106);
    // Reading proves that the reordering survived both format changes, not only that the getters
    // report the right map.
    EXPECT_EQ(unit.read(6), (std::vector<int>{0, 2, 1, 4, 5, 3}));
}

TEST(ChannelRemapper, OffersNonInterleavedIntegerAndFloatOfAnyShape)
{
    CChannelRemapperAudioMPU remapper;
    TPtrArray<CAudioTrackMediaInfo*> formats = remapper.getAudioTrackOutFormats(0);
    // The formats are fetched by index below, so a different count has to end the test here.
    ASSERT_EQ(formats.getCount(), 2u);
    EXPECT_EQ(formats.getAt(0)->getCodecTypeID(), UInt32(CAudioTrackMediaInfo::kCodecTypeIntegerPCM));
    EXPECT_EQ(formats.getAt(0)->getBits(), CAudioTrackMediaInfo::kBitsAny);
    EXPECT_EQ(formats.getAt(1)->getCodecTypeID(), UInt32(CAudioTrackMediaInfo::kCodecTypeFloatPCM));
    EXPECT_EQ(formats.getAt(1)->getBits(), 32);
    for (CAudioTrackMediaInfo* format : {formats.getAt(0), formats.getAt(1)}) {
        EXPECT_EQ(format->getSampleRate(), CAudioTrackMediaInfo::kSampleRateAny);
        EXPECT_EQ(format->getChannelMap(), CAudioTrackMediaInfo::kChannelMapAny);
        EXPECT_FALSE(format->isDataInterleaved());
    }
    // Shared by every remapper.
    EXPECT_EQ(CChannelRemapperAudioMPU().getAudioTrackOutFormats(0).getAt(1), formats.getAt(1));
}

TEST(ChannelRemapper, ForwardsTheSlicePositionAndTheEndOfData)
{
    SRemapper unit(6, 8);
    // Has the source stamp times on what it delivers, so there is a position for the remapper to
    // forward.
    unit.source->mStampsTime = true;
    unit.remapper->setAudioTrackOutFormat(0, *remapperFloatFormat(0x0106));
    unit.remapper->setChannelLayouts(0x0106, 0x0206);

    CAudioDataArray buffers(6, kMPUAudioDataArrayByteCount);
    STimeInfoAndCount amount;
    ASSERT_EQ(unit.remapper->readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kNoError);
    // The slice's time info says 8 while the buffers say 0. The values differ, so mixing up the
    // two would show.
    EXPECT_EQ(amount.mTimeInfo.getSampleCount(), 8);
    EXPECT_EQ(buffers.getSampleRate(), 48000.0f);
    EXPECT_EQ(buffers.getSampleCount(), 0);
    EXPECT_EQ(unit.remapper->readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kEndOfDataError);

    // The remapper must hand on whatever result the source ends with, and not turn it into the
    // usual end of data.
    unit.source->mEndResult = makeResultCode('Test', 1);
    EXPECT_EQ(unit.remapper->readAudioData(0, &buffers, &amount, kMPUContinueReadRequest),
              makeResultCode('Test', 1));
    EXPECT_EQ(unit.remapper->readVideoData(0, nullptr, &amount, kMPUContinueReadRequest),
              kUnimplementedError);
}

TEST(ChannelRemapper, NeedsRemappingOnlyForADifferentOrderedLayout)
{
    EXPECT_FALSE(CChannelRemapperAudioMPU::sNeedsRemapping(0x0106, 0x0106));
    // True although the first test shows these six channels arriving in unchanged order: the check
    // compares the layouts, not the resulting order.
    EXPECT_TRUE(CChannelRemapperAudioMPU::sNeedsRemapping(0x0006, 0x0206));
    // The out value 2 is a bare count without an order, which alone doesn't call for remapping,
    // even though the counts differ.
    EXPECT_FALSE(CChannelRemapperAudioMPU::sNeedsRemapping(0x0006, 2));
}

TEST(ChannelRemapper, LogsBothLayoutNames)
{
    CChannelRemapperAudioMPU remapper;
    remapper.setChannelLayouts(0x0106, 0x0306);
    CLogCapture capture;
    remapper.logInstance('CAMI', 0, 2);
    std::string logged = capture.take();
    // The text is searched for, so whatever the log puts before the colon is not checked. Both
    // names must appear in the order in, then out.
    EXPECT_NE(
        logged.find(": \t\tChannelRemapper Audio MPU (5.1 - L R C LFE Ls Rs to 5.1 - L C R Ls Rs LFE)\n"),
        std::string::npos)
        << logged;
}
