// A pipeline of plug-ins put in front of a chain's head: in the list's order, placeholders skipped, and
// the destination itself as the head when nothing is usable.
#include "processing/chain/CProcessingServices.h"
#include "processing/plugins/CHYGainAudioPlugin.h"
#include "processing/plugins/CNotFoundAudioPlugin.h"

#include "../units/MPUTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A gain plug-in with a name of its own, so the pipeline log tells the plug-ins apart.
class CNamedGain : public CHYGainAudioPlugin
{
public:
    // The base is built before mName, so its settings have to come from a static function and not
    // from a member of the half-built object.
    CNamedGain(const char* name, Float32 gain) : CHYGainAudioPlugin(sSettings(gain)), mName(name) {}
    CString getName() const override { return mName; }

private:
    static CHYGainAudioPluginSettings sSettings(Float32 gain)
    {
        CHYGainAudioPluginSettings settings;
        settings.mMasterGain = gain;
        return settings;
    }
    CString mName;
};

// A sink taking mono float at any rate.
class CFloatSink : public mputest::CPullingSinkMPU
{
public:
    CFloatSink()
    {
        mFormat.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
        mFormat.setBits(32);
        mFormat.setSampleRate(-10.0f);
        mFormat.setChannelMap(1);
    }
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32) override
    {
        // The list holds the address of the sink's own member, so it must not be used after the
        // sink is gone.
        return TPtrArray<CAudioTrackMediaInfo*>{&mFormat};
    }

private:
    CAudioTrackMediaInfo mFormat{nullptr};
};

// The counting source offering its mono float format.
class COfferingSource : public mputest::CCountingSourceMPU
{
public:
    using CCountingSourceMPU::CCountingSourceMPU;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32) override
    {
        // Offering just the format the source already has leaves the negotiation no other choice
        // on this side.
        return TPtrArray<CAudioTrackMediaInfo*>{getAudioTrackOutFormat(0)};
    }
};

} // namespace

TEST(InsertAudioPluginMPUs, PutsUsablePluginsInTheListsOrderAndSkipsPlaceholders)
{
    CNamedGain first("First", 0.5f);
    // The placeholder stands between the two usable plug-ins, so stopping at it would lose
    // "Second" and fail the test.
    CNotFoundAudioPlugin missing('AuFX', CString("Missing"));
    CNamedGain second("Second", 4.0f);
    TPtrArray<CAudioPlugin*> plugins{&first, &missing, &second};

    // Declared after the plug-ins, the sink is destroyed before them.
    CFloatSink sink;
    CMPU* head = nullptr;
    // The call should write 0, so 9 shows whether headTrack was written at all.
    UInt32 headTrack = 9;
    ASSERT_EQ(CProcessingServices::insertAudioPluginMPUs(plugins, &sink, 0, 32, 44100.0f, 0.0f, 0.0f, 1,
                                                         &head, &headTrack),
              kNoError);
    ASSERT_NE(head, &sink);
    EXPECT_EQ(headTrack, 0u);
    auto* source = new COfferingSource(std::vector<UInt32>{4});
    // Bits, channel map and rates repeat those given to insertAudioPluginMPUs, so the source meets
    // the head on the terms the inserted units were set up with.
    ASSERT_EQ(CProcessingServices::connectAudioMPUs(source, 0, head, headTrack, 32, 1, 44100.0f, 0.0f, 0.0f),
              kNoError);

    // Capturing starts only now, which keeps lines logged while connecting out of the exact
    // comparison below.
    CLogCapture capture;
    sink.logPipeline();
    EXPECT_EQ(mputest::sMessageTexts(capture.take()),
              (std::vector<std::string>{"\tAudio Pipeline 1:", "\t\tCounting Source, consumer input 0",
                                        "\t\tAudio Plugin: First", "\t\tAudio Plugin: Second",
                                        "\t\tPulling Sink"}));

    // Both gains apply: 0.5 × 4.
    STimeInfoAndCount amount;
    ASSERT_EQ(sink.processSlice(&amount, nullptr), kNoError);
    auto* samples = static_cast<Float32*>(sink.mBuffers->getAudioData(0)->getBytes());
    // The source counts 0, 1, 2, 3, so the sink gets 0, 2, 4, 6. The product is the same in either
    // order; only the log above proves the order. Powers of two scale floats exactly, hence no
    // tolerance.
    for (UInt32 i = 0; i < 4; i++)
        EXPECT_EQ(samples[i], 2.0f * Float32(i));
    EXPECT_EQ(sink.processSlice(&amount, nullptr), kEndOfDataError);
}

TEST(InsertAudioPluginMPUs, WithoutUsablePluginsTheDestinationIsTheHead)
{
    CNotFoundAudioPlugin missing('AuFX', CString("Missing"));
    // An empty list and a list of nothing but a placeholder must behave alike.
    for (const TPtrArray<CAudioPlugin*>& plugins :
         {TPtrArray<CAudioPlugin*>(), TPtrArray<CAudioPlugin*>{&missing}}) {
        CFloatSink sink;
        CMPU* head = nullptr;
        UInt32 headTrack = 9;
        ASSERT_EQ(CProcessingServices::insertAudioPluginMPUs(plugins, &sink, 0, 32, 44100.0f, 0.0f, 0.0f, 1,
                                                             &head, &headTrack),
                  kNoError);
        EXPECT_EQ(head, &sink);
        EXPECT_EQ(headTrack, 0u);
        // The sink's input is still free, so the caller can connect its source there directly.
        EXPECT_EQ(sink.getAudioTrackInSource(0).mSourceUnit, nullptr);
    }
}
