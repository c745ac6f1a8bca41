/*
 * Pulls audio into the caller's buffers through the pull procedure it is handed, then multiplies
 * the samples in place by the gain the settings give for each buffer's index. The output format on
 * offer is one shared wildcard. The format then chosen is copied into mFormat, the same object
 * that is offered as input format, so the output has to be settled before the input is negotiated.
 */
#include "processing/plugins/CHYGainAudioPlugin.h"

#include "toolbox/Assertion.h"

#include <algorithm>

namespace {

// Planar 32-bit float of any rate (-10) and any layout (0xFFFF).
CAudioTrackMediaInfo* sOutFormat()
{
    // Built on the first call and shared by every instance, so whoever receives the pointer must
    // neither change nor delete it.
    static CAudioTrackMediaInfo* sFormat = []() {
        auto* format = new CAudioTrackMediaInfo(nullptr);
        format->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
        format->setBits(32);
        format->setSampleRate(-10.0f);
        format->setChannelMap(0xFFFF);
        format->setDataIsInterleaved(false);
        return format;
    }();
    return sFormat;
}

} // namespace

CHYGainAudioPlugin::CHYGainAudioPlugin(const CDictionaryX& settings)
    : CAudioPlugin(CDictionaryX()), mFormat(std::make_unique<CAudioTrackMediaInfo>(nullptr)), mSettings(settings)
{
}

CHYGainAudioPlugin::CHYGainAudioPlugin(const CHYGainAudioPluginSettings& settings)
    : CAudioPlugin(CDictionaryX()), mFormat(std::make_unique<CAudioTrackMediaInfo>(nullptr)), mSettings(settings)
{
}

CHYGainAudioPlugin::~CHYGainAudioPlugin() = default;

ResultCode CHYGainAudioPlugin::installSettings(const CDictionaryX& settings)
{
    // Replaces the whole record: a key missing from the dictionary falls back to its default
    // instead of keeping its previous value.
    mSettings = CHYGainAudioPluginSettings(settings);
    return kNoError;
}

void CHYGainAudioPlugin::getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>& formats)
{
    // The pointer stays the plug-in's own: it ends with the plug-in, and a later
    // setAudioTrackOutFormat changes what it points to.
    formats.add(mFormat.get());
}

void CHYGainAudioPlugin::getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>& formats)
{
    formats.add(sOutFormat());
}

void CHYGainAudioPlugin::setAudioTrackOutFormat(const CAudioTrackMediaInfo& format)
{
    *mFormat = format;
}

ResultCode CHYGainAudioPlugin::readAndProcessAudioData(const CAudioTrackMediaInfo& inFormat,
                                                       const CAudioTrackMediaInfo& outFormat,
                                                       CAudioDataArray* buffers, const SAudioReadPosition& request,
                                                       STimeInfoAndCount* result, PullProc pullProc,
                                                       void* pullArgument)
{
    if (AssertFailIfNil(pullProc))
        return kParamError;
    if (AssertFailIf(inFormat.getChannels() != outFormat.getChannels()))
        return kParamError;

    // The source has to fill the buffers before the loop can scale them; a failed pull is returned
    // with no sample scaled.
    ResultCode pulled = pullProc(pullArgument, buffers, request, result);
    if (pulled != kNoError)
        return pulled;

    // One channel per buffer.
    for (UInt32 i = 0; i < buffers->getCount(); i++) {
        CAudioData* buffer = buffers->getAudioData(i);
        Float32 gain = mSettings.getGainForChannel(i);
        // Unity gain would change nothing, so the samples stay as they were pulled.
        if (gain == 1.0f)
            continue;
        auto* samples = static_cast<Float32*>(buffer->getBytes());
        // Never past the block, whatever count a source left.
        UInt32 count = std::min(buffer->getFrameCount(), buffer->getCapacity() / UInt32(sizeof(Float32)));
        // With a capacity of 4096 bytes at most 1024 samples are scaled, even if the frame count
        // says 2000.
        for (UInt32 frame = 0; frame < count; frame++)
            samples[frame] *= gain;
    }
    return kNoError;
}
