/*
 * Feeds the stereo-to-mono mixer with float slices and checks the averaged samples, the counts and
 * position it reports, the formats it offers and the layouts it is meant for. For a read the mixer
 * pulls a left and a right buffer from its source and writes one mono buffer whose counts follow
 * the left side. The last test gives it sides of unequal length.
 */
#include "../../LogCapture.h"
#include "../FloatSourceMPU.h"

#include "processing/channels/CMixerAudioMPU.h"

#include <gtest/gtest.h>

#include <memory>

using floatsource::CFloatSourceMPU;
using floatsource::samplesOf;

TEST(Mixer, EachMonoSampleIsTheMeanOfLeftAndRight)
{
    CMixerAudioMPU mixer;
    // Five frames in slices of three: the first read gives (1 - 1) / 2 = 0, (0.5 + 0.5) / 2 = 0.5
    // and (0.25 + 0.75) / 2 = 0.5, the second the remaining two, -1 and 0.5. These are exact in
    // binary, so == holds.
    auto* source =
        new CFloatSourceMPU({{1.0f, 0.5f, 0.25f, -1.0f, 0.0f}, {-1.0f, 0.5f, 0.75f, -1.0f, 1.0f}}, 3, false);
    source->mStampsTime = true;
    mixer.setAudioTrackInSource(0, source, 0);

    // Eight bytes hold two floats while a slice of three needs 12, which forces the buffer to
    // grow.
    CAudioDataArray buffers(1, 8);
    STimeInfoAndCount amount;
    ASSERT_EQ(mixer.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kNoError);
    // The output takes the counts of the left input, growing to hold them.
    const CAudioData& out = *buffers.getAudioData(0);
    EXPECT_EQ(out.getUsedByteCount(), 12u);
    EXPECT_EQ(out.getFrameCount(), 3u);
    EXPECT_EQ(out.getPacketCount(), 3u);
    EXPECT_GE(out.getCapacity(), 12u);
    EXPECT_EQ(samplesOf(out), (std::vector<Float32>{0.0f, 0.5f, 0.5f}));
    EXPECT_EQ(amount.mTimeInfo.getSampleCount(), 3);

    ASSERT_EQ(mixer.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kNoError);
    EXPECT_EQ(samplesOf(*buffers.getAudioData(0)), (std::vector<Float32>{-1.0f, 0.5f}));
    // The slice keeps its position for the fades after the mixer.
    EXPECT_EQ(buffers.getSampleCount(), 3);
    EXPECT_EQ(buffers.getSampleRate(), 48000.0f);

    EXPECT_EQ(mixer.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kEndOfDataError);
}

TEST(Mixer, OffersOnlyFloatStereoInAndMonoOut)
{
    CMixerAudioMPU mixer;
    ASSERT_EQ(mixer.getAudioTrackInFormats(0).getCount(), 1u);
    ASSERT_EQ(mixer.getAudioTrackOutFormats(0).getCount(), 1u);
    const CAudioTrackMediaInfo& in = *mixer.getAudioTrackInFormats(0).getAt(0);
    const CAudioTrackMediaInfo& out = *mixer.getAudioTrackOutFormats(0).getAt(0);
    EXPECT_EQ(in.getCodecTypeID(), UInt32(CAudioTrackMediaInfo::kCodecTypeFloatPCM));
    EXPECT_EQ(in.getBits(), 32);
    EXPECT_EQ(in.getChannelMap(), 2);
    EXPECT_FALSE(in.isDataInterleaved());
    EXPECT_EQ(in.getSampleRate(), CAudioTrackMediaInfo::kSampleRateAny);
    EXPECT_EQ(out.getCodecTypeID(), UInt32(CAudioTrackMediaInfo::kCodecTypeFloatPCM));
    EXPECT_EQ(out.getChannelMap(), 1);

    EXPECT_TRUE(CMixerAudioMPU::sNeedsMixer(0x0002, 0x0001));
    // The low byte of a map is its channel count: 0x0102 has two channels like 0x0002 and needs
    // the mixer for mono, while 0x0106 has six and does not.
    EXPECT_TRUE(CMixerAudioMPU::sNeedsMixer(0x0102, 0x0001));
    EXPECT_FALSE(CMixerAudioMPU::sNeedsMixer(0x0002, 0x0002));
    EXPECT_FALSE(CMixerAudioMPU::sNeedsMixer(0x0001, 0x0001));
    EXPECT_FALSE(CMixerAudioMPU::sNeedsMixer(0x0106, 0x0001));

    CLogCapture capture;
    mixer.logInstance('CAMI', 0, 2);
    std::string logged = capture.take();
    EXPECT_NE(logged.find(": \t\tMixer Audio MPU (2 to 1 channels)\n"), std::string::npos) << logged;
}

TEST(Mixer, NeverReadsPastWhatTheRightSideHolds)
{
    // The right buffer of a faulty source is shorter than the left's frame count.
    class CShortRightSource : public CAudioMPU
    {
    public:
        CShortRightSource() : CAudioMPU(0, 1) {}
        ResultCode readAudioData(UInt32, CAudioDataArray* buffers, STimeInfoAndCount*,
                                 const SAudioReadPosition&) override
        {
            for (UInt32 c = 0; c < 2; c++) {
                CAudioData& buffer = *buffers->getAudioData(c);
                // Both sides get room for four floats and all four are set to 1, so only the
                // counts set below tell the mixer that the right side holds two.
                ensureMPUAudioDataCapacity(buffer, 16);
                std::fill_n(static_cast<Float32*>(buffer.getBytes()), 4, 1.0f);
                buffer.setUsedByteCount(c == 0 ? 16 : 8);
                buffer.setFrameCount(c == 0 ? 4 : 2);
            }
            return kNoError;
        }
    };
    CMixerAudioMPU mixer;
    mixer.setAudioTrackInSource(0, new CShortRightSource, 0);
    CAudioDataArray buffers(1, 16);
    // A mean of ones can't be -7, so the -7 still found in the third place shows that mixing
    // stopped after the two frames both sides have.
    std::fill_n(static_cast<Float32*>(buffers.getAudioData(0)->getBytes()), 4, -7.0f);
    STimeInfoAndCount amount;
    ASSERT_EQ(mixer.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), kNoError);
    const auto* out = static_cast<const Float32*>(buffers.getAudioData(0)->getBytes());
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], -7.0f);
}
