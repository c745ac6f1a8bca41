// The gain plug-in scales planar float audio per channel or by one master gain; the plug-in unit puts a
// plug-in into a pull chain and passes audio through untouched while it is bypassed.
#include "processing/plugins/CHYGainAudioPlugin.h"
#include "processing/plugins/CPluginAudioMPU.h"

#include "../../LogCapture.h"
#include "../units/MPUTestSupport.h"

#include "framework/CArrayX.h"
#include "framework/CNumber.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A source of planar float audio: one channel per buffer, one slice of every frame, then end of data.
class CTestSource : public CAudioMPU
{
public:
    // Takes one vector per channel. They need equal lengths, as the first one's size is used for
    // all, and there must be at least as many as the reader has buffers.
    explicit CTestSource(std::vector<std::vector<Float32>> channels) : CAudioMPU(0, 1), mChannels(std::move(channels))
    {
    }

    ResultCode readAudioData(UInt32, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                             const SAudioReadPosition&) override
    {
        // There is one slice only: every read after the first reports the end of data until
        // resetSelf arms the source again.
        if (mDelivered)
            return kEndOfDataError;
        mDelivered = true;
        UInt32 frames = UInt32(mChannels[0].size());
        for (UInt32 channel = 0; channel < buffers->getCount(); channel++) {
            CAudioData* buffer = buffers->getAudioData(channel);
            // Room is made before the copy, at 4 bytes a sample: four frames need 16 bytes in each
            // channel's buffer.
            ensureMPUAudioDataCapacity(*buffer, frames * 4);
            std::copy(mChannels[channel].begin(), mChannels[channel].end(), static_cast<Float32*>(buffer->getBytes()));
            buffer->setUsedByteCount(frames * 4);
            buffer->setFrameCount(frames);
            buffer->setPacketCount(frames);
        }
        amount->mTimeInfo = CTimeInfo(0x10, SInt64(frames), 44100.0f);
        return kNoError;
    }
    void resetSelf() override { mDelivered = false; }

private:
    std::vector<std::vector<Float32>> mChannels;
    bool mDelivered = false;
};

// Describes 32-bit float audio with a buffer for each channel. The channel map is given a plain
// channel count here, and getChannels answers with it: 3 gives three channels. The sample rate is
// left alone, so a test that depends on it sets it itself.
std::unique_ptr<CAudioTrackMediaInfo> sPlanarFloat(UInt16 channels)
{
    auto format = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    format->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
    format->setBits(32);
    format->setChannelMap(channels);
    format->setDataIsInterleaved(false);
    return format;
}

// Reads one slice of the source through the gain plug-in directly.
struct SPullFixture
{
    // Borrowed: whoever makes the fixture releases the source after the last pull.
    CTestSource* mSource;

    // The plug-in pulls through a plain function and an untyped argument, so the fixture travels
    // as that argument. The request and the result change places on the way to readAudioData.
    static ResultCode sPull(void* argument, CAudioDataArray* buffers, const SAudioReadPosition& request,
                            STimeInfoAndCount* result)
    {
        return static_cast<SPullFixture*>(argument)->mSource->readAudioData(0, buffers, result, request);
    }
};

// Runs a single pull and returns the samples by channel. As many samples are read back as went in,
// whatever the result code says, so this suits input that arrives as one whole slice.
std::vector<std::vector<Float32>> sProcess(CHYGainAudioPlugin& plugin, std::vector<std::vector<Float32>> input,
                                           ResultCode* result = nullptr)
{
    UInt16 channels = UInt16(input.size());
    // Units go by release, never from the stack.
    auto* source = new CTestSource(input);
    SPullFixture fixture{source};
    auto format = sPlanarFloat(channels);
    auto buffers = newMPUAudioDataArray(*format);
    STimeInfoAndCount amount;
    ResultCode code = plugin.readAndProcessAudioData(*format, *format, buffers.get(), SAudioReadPosition(), &amount,
                                                     SPullFixture::sPull, &fixture);
    if (result != nullptr)
        *result = code;
    std::vector<std::vector<Float32>> output;
    for (UInt32 channel = 0; channel < channels; channel++) {
        auto* samples = static_cast<Float32*>(buffers->getAudioData(channel)->getBytes());
        output.emplace_back(samples, samples + input[channel].size());
    }
    source->release();
    return output;
}

} // namespace

TEST(GainPlugin, IdentityAndFormats)
{
    // The braces matter: with parentheses around CDictionaryX() the line would declare a function
    // instead of a plug-in.
    CHYGainAudioPlugin plugin{CDictionaryX()};
    EXPECT_EQ(plugin.getFamilyType(), OSType('HaCy'));
    EXPECT_EQ(plugin.getName(), CString("Gain"));
    EXPECT_EQ(plugin.getMaximumSampleRate(), 192000.0f);
    EXPECT_EQ(plugin.getTailTime().getSecondCount(), 0.0f);
    EXPECT_TRUE(plugin.isUsable());

    TPtrArray<CAudioTrackMediaInfo*> outs;
    plugin.getAudioTrackOutFormats(outs);
    ASSERT_EQ(outs.getCount(), 1u);
    EXPECT_EQ(outs[0]->getCodecTypeID(), UInt32(CAudioTrackMediaInfo::kCodecTypeFloatPCM));
    EXPECT_EQ(outs[0]->getBits(), 32);
    EXPECT_EQ(outs[0]->getSampleRate(), -10.0f);
    EXPECT_EQ(outs[0]->getChannelMap(), 0xFFFF);
    EXPECT_FALSE(outs[0]->isDataInterleaved());

    // The input must be what the output was last set to.
    auto format = sPlanarFloat(3);
    // Three channels at 48000 differ from what the plug-in offered above, so finding them in the
    // input format shows that they were taken from this call.
    format->setSampleRate(48000.0f);
    plugin.setAudioTrackOutFormat(*format);
    TPtrArray<CAudioTrackMediaInfo*> ins;
    plugin.getAudioTrackInFormats(ins);
    ASSERT_EQ(ins.getCount(), 1u);
    EXPECT_EQ(ins[0]->getChannels(), 3);
    EXPECT_EQ(ins[0]->getSampleRate(), 48000.0f);
}

TEST(GainPlugin, SettingsDictionaryForm)
{
    // Absent keys read as the defaults, and no "channelArray" gives no channel gains.
    CHYGainAudioPluginSettings fromEmpty{CDictionaryX()};
    EXPECT_TRUE(fromEmpty.mUseMaster);
    EXPECT_EQ(fromEmpty.mMasterGain, 1.0f);
    EXPECT_TRUE(fromEmpty.mChannelGains.empty());
    EXPECT_FALSE(fromEmpty.getDictionary().containsKey(CString("channelArray")));

    // The record's own defaults carry two channel gains of 1.0.
    CDictionaryX written = CHYGainAudioPluginSettings().getDictionary();
    EXPECT_TRUE(written.getBool(CString("useMaster")));
    EXPECT_EQ(written.getFloat32(CString("masterGain")), 1.0f);
    ASSERT_EQ(written.getArray(CString("channelArray")).getCount(), 2u);

    CDictionaryX stored;
    stored.setBool(CString("useMaster"), false);
    stored.setFloat32(CString("masterGain"), 0.25f);
    CArrayX channels;
    channels += CNumber(Float32(0.5f));
    channels += CNumber(Float32(2.0f));
    stored.setArray(CString("channelArray"), channels);
    // The settings record is the plug-in's truth: its dictionary form is what the live instance answers.
    CHYGainAudioPlugin plugin(stored);
    CDictionaryX back = plugin.retrieveSettings();
    // The default is the opposite of the stored value, so a dictionary that lost the key would
    // fail here.
    EXPECT_FALSE(back.getBool(CString("useMaster"), true));
    EXPECT_EQ(back.getFloat32(CString("masterGain")), 0.25f);
    CArrayX backChannels = back.getArray(CString("channelArray"));
    ASSERT_EQ(backChannels.getCount(), 2u);
    // The two gains differ, so this also shows that their order was kept.
    EXPECT_EQ(backChannels.getNumberAtIndex(1).getFloat32(), 2.0f);

    // A clone carries the record.
    std::unique_ptr<CPlugin> clone(plugin.clone());
    EXPECT_EQ(clone->retrieveSettings().getFloat32(CString("masterGain")), 0.25f);
}

TEST(GainPlugin, AppliesMasterOrChannelGains)
{
    struct SCase {
        const char* mName;
        CHYGainAudioPluginSettings mSettings;
        std::vector<Float32> mExpectedFirstSamples;
    };
    CHYGainAudioPluginSettings channelOnly;
    channelOnly.mUseMaster = false;
    // One gain for three channels: the first becomes 0.5 * 0.5 = 0.25, and the others, having no
    // gain of their own, keep 0.5 and -0.75.
    channelOnly.mChannelGains = {{0.5f}};
    CHYGainAudioPluginSettings master;
    // The master gain scales every channel: 0.5 becomes 1.0 and -0.75 becomes -1.5. If the channel
    // gain below were used, the first channel would be 0.
    master.mMasterGain = 2.0f;
    master.mChannelGains = {{0.0f}}; // ignored with the master gain on
    CHYGainAudioPluginSettings silence;
    silence.mMasterGain = 0.0f;
    const SCase cases[] = {
        {"channel gains {0.5} on three channels", channelOnly, {0.25f, 0.5f, -0.75f}},
        {"master gain", master, {1.0f, 1.0f, -1.5f}},
        {"gain 0", silence, {0.0f, 0.0f, 0.0f}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CHYGainAudioPlugin plugin(c.mSettings);
        auto output = sProcess(plugin, {{0.5f, 0.25f}, {0.5f, 0.25f}, {-0.75f, 1.0f}});
        // Only the first frame of each channel is compared with the table.
        for (size_t channel = 0; channel < 3; channel++)
            EXPECT_EQ(output[channel][0], c.mExpectedFirstSamples[channel]) << channel;
    }
    CHYGainAudioPlugin plugin(silence);
    auto output = sProcess(plugin, {{0.5f, -0.25f}});
    // Digital silence: positive zeros and negative zeros both compare equal to 0, and nothing else does.
    for (Float32 sample : output[0])
        EXPECT_EQ(sample, 0.0f);
}

// The plug-in must hand on the code its pull returned, so that a chain above it can tell the end
// of the data from a failure.
TEST(GainPlugin, EndOfDataPassesOnUnchanged)
{
    CHYGainAudioPlugin plugin{CDictionaryX()};
    auto* source = new CTestSource(std::vector<std::vector<Float32>>{{0.5f}});
    SPullFixture fixture{source};
    auto format = sPlanarFloat(1);
    auto buffers = newMPUAudioDataArray(*format);
    STimeInfoAndCount amount;
    // This read uses up the only slice. It has to succeed, or the end of data below would prove
    // nothing.
    ASSERT_EQ(plugin.readAndProcessAudioData(*format, *format, buffers.get(), SAudioReadPosition(), &amount,
                                             SPullFixture::sPull, &fixture),
              kNoError);
    EXPECT_EQ(plugin.readAndProcessAudioData(*format, *format, buffers.get(), SAudioReadPosition(), &amount,
                                             SPullFixture::sPull, &fixture),
              kEndOfDataError);
    source->release();
}

TEST(GainPluginDeathTest, MismatchedChannelCountsOrNoPullAreProgrammingErrors)
{
    CHYGainAudioPlugin plugin{CDictionaryX()};
    auto stereo = sPlanarFloat(2);
    auto mono = sPlanarFloat(1);
    auto buffers = newMPUAudioDataArray(*stereo);
    STimeInfoAndCount amount;
    // The argument for the pull is null, and sPull would dereference it, so the channel counts
    // have to be checked before anything is pulled.
    EXPECT_DEATH((void)plugin.readAndProcessAudioData(*stereo, *mono, buffers.get(), SAudioReadPosition(), &amount,
                                                      SPullFixture::sPull, nullptr),
                 "ASRT");
    // The formats agree here, which leaves the missing pull procedure as the only error.
    EXPECT_DEATH((void)plugin.readAndProcessAudioData(*stereo, *stereo, buffers.get(), SAudioReadPosition(), &amount,
                                                      nullptr, nullptr),
                 "readAndProcessAudioData");
}

namespace {

// A gain plug-in that counts resets.
class CCountingGain : public CHYGainAudioPlugin
{
public:
    using CHYGainAudioPlugin::CHYGainAudioPlugin;
    // Only counts; the reset of the gain plug-in is not called.
    void reset() override { mResets++; }
    int mResets = 0;
};

} // namespace

TEST(PluginAudioMPU, BypassedPluginPassesAudioBitExactly)
{
    CHYGainAudioPluginSettings half;
    half.mMasterGain = 0.5f;
    // The run without bypass is the control: it shows that the gain of 0.5 really acts on these
    // samples, so that equality in the bypassed run means something.
    for (UInt8 bypass : {UInt8(0), UInt8(1)}) {
        SCOPED_TRACE(int(bypass));
        CHYGainAudioPlugin plugin(half);
        plugin.setBypass(bypass);
        // Values a gain of 0.5 would change, including the smallest subnormal.
        std::vector<Float32> samples = {0.1f, -1.0f, 1.0e-45f, 0.7f};
        auto* source = new CTestSource({samples, samples});
        // The plug-in is declared before the unit and so is destroyed after it. The unit still
        // resets its plug-in when it goes, so this order has to stay.
        auto unit = std::make_unique<CPluginAudioMPU>(&plugin);
        auto format = sPlanarFloat(2);
        unit->setAudioTrackOutFormat(0, *format);
        unit->setAudioTrackInFormat(0, *format);
        unit->setAudioTrackInSource(0, source, 0);

        auto buffers = newMPUAudioDataArray(*format);
        STimeInfoAndCount amount;
        ASSERT_EQ(unit->readAudioData(0, buffers.get(), &amount, SAudioReadPosition()), kNoError);
        EXPECT_EQ(amount.mTimeInfo.getSampleCount(), 4);
        for (UInt32 channel = 0; channel < 2; channel++) {
            auto* out = static_cast<Float32*>(buffers->getAudioData(channel)->getBytes());
            // 1.0e-45f is the smallest subnormal, and half of it rounds to 0. A bypass that scaled
            // down and up again would lose it, while an untouched copy keeps it.
            for (size_t i = 0; i < samples.size(); i++)
                EXPECT_EQ(out[i], (bypass == 1) ? samples[i] : samples[i] * 0.5f) << channel << " " << i;
        }
        // The end of the source's data comes through the unit with and without bypass.
        EXPECT_EQ(unit->readAudioData(0, buffers.get(), &amount, SAudioReadPosition()), kEndOfDataError);
    }
}

TEST(PluginAudioMPU, ResetReachesThePluginAndTheLogLineNamesIt)
{
    // Declared outside the block so that its count can be read once the unit is gone. The final 3
    // is made up of at least one reset at construction, one from resetSelf and one at destruction.
    CCountingGain plugin{CDictionaryX()};
    {
        CPluginAudioMPU unit(&plugin);
        // The count is noted instead of assumed, since construction may reset the plug-in more
        // than once; resetSelf must then add exactly one.
        int afterConstruction = plugin.mResets;
        EXPECT_GE(afterConstruction, 1);
        unit.resetSelf();
        EXPECT_EQ(plugin.mResets, afterConstruction + 1);

        CLogCapture capture;
        unit.logInstance('CAMI', 0, 2);
        // The indent of 2 passed above becomes the two leading tabs.
        EXPECT_EQ(mputest::sMessageTexts(capture.take()), std::vector<std::string>{"\t\tAudio Plugin: Gain"});

        // The unit offers what the plug-in offers.
        EXPECT_EQ(unit.getAudioTrackOutFormats(0).getCount(), 1u);
        EXPECT_EQ(unit.getMaximumSampleRate(), 192000.0f);
    }
    // The plug-in outlives the unit, reset once more.
    EXPECT_GE(plugin.mResets, 3);
}
