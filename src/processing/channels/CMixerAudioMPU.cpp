/*
 * Mixes two float channels into one by pulling a stereo slice into the unit's own pair of buffers
 * and averaging it sample by sample into the caller's buffer. The constructor sets the formats
 * that match this: the loop treats the bytes as Float32 and expects left and right in separate
 * buffers. The pair is kept between reads and refilled by each one.
 */
#include "processing/channels/CMixerAudioMPU.h"

#include "processing/OfferedFormats.h"
#include "toolbox/Assertion.h"
#include "toolbox/CString.h"

#include <algorithm>

CMixerAudioMPU::CMixerAudioMPU() : CAudioMPU(1, 1), mBuffers(newMPUAudioDataArray(2))
{
    setOfferedFormat(*getAudioTrackInFormat(0), CAudioTrackMediaInfo::kCodecTypeFloatPCM, 32,
                     CAudioTrackMediaInfo::kChannelMapStereo, false);
    setOfferedFormat(*getAudioTrackOutFormat(0), CAudioTrackMediaInfo::kCodecTypeFloatPCM, 32,
                     CAudioTrackMediaInfo::kChannelMapMono, false);
}

CMixerAudioMPU::~CMixerAudioMPU() = default;

bool CMixerAudioMPU::sNeedsMixer(UInt16 sourceChannelMap, UInt16 destinationChannelMap)
{
    // Only the two counts matter, so six channels to one, or two to two, need no mixer.
    return (CAudioTrackMediaInfo::sGetChannelsFromChannelMap(sourceChannelMap) == 2) &&
           (CAudioTrackMediaInfo::sGetChannelsFromChannelMap(destinationChannelMap) == 1);
}

TPtrArray<CAudioTrackMediaInfo*> CMixerAudioMPU::getAudioTrackInFormats(UInt32 track)
{
    return {getAudioTrackInFormat(track)};
}

TPtrArray<CAudioTrackMediaInfo*> CMixerAudioMPU::getAudioTrackOutFormats(UInt32 track)
{
    // The entry is the unit's own format object rather than a copy, so the list depends on the
    // unit staying alive.
    return {getAudioTrackOutFormat(track)};
}

ResultCode CMixerAudioMPU::readAudioData(UInt32 /*track*/, CAudioDataArray* buffers,
                                         STimeInfoAndCount* amount, const SAudioReadPosition& request)
{
    if (AssertFailIfNil(buffers) || AssertFailIf(buffers->getCount() == 0))
        return kParamError;
    ResultCode result = readAudioDataFromSource(0, mBuffers.get(), amount, request);
    // Leaving here means the caller's buffer and the array's time stay untouched on end of data or
    // an error.
    if (result != kNoError)
        return result;

    const CAudioData& left = *mBuffers->getAudioData(0);
    const CAudioData& right = *mBuffers->getAudioData(1);
    CAudioData& out = *buffers->getAudioData(0);
    // Room is made before the sample pointer is fetched below, so that the pointer belongs to the
    // block that is written.
    ensureMPUAudioDataCapacity(out, left.getUsedByteCount());
    out.setUsedByteCount(left.getUsedByteCount());
    out.setFrameCount(left.getFrameCount());
    out.setPacketCount(left.getPacketCount());
    static_cast<CTimeInfo&>(*buffers) = static_cast<const CTimeInfo&>(*mBuffers);

    // A source that filled the right side short (or counted more frames than bytes) must not make the
    // mix read past what it wrote.
    UInt32 frames = std::min({left.getFrameCount(), UInt32(left.getUsedByteCount() / sizeof(Float32)),
                              UInt32(right.getUsedByteCount() / sizeof(Float32))});
    // The smallest of the three limits counts: 1024 left frames with 4096 left bytes but only 2048
    // right bytes give min(1024, 1024, 512), so 512 samples are mixed.
    const auto* leftSamples = static_cast<const Float32*>(left.getBytes());
    const auto* rightSamples = static_cast<const Float32*>(right.getBytes());
    auto* outSamples = static_cast<Float32*>(out.getBytes());
    // Halving the sum keeps the result within the range of its inputs: 0.5 and 0.25 give 0.375,
    // and 1.0 on both sides gives 1.0 rather than 2.0.
    for (UInt32 i = 0; i < frames; i++)
        outSamples[i] = (leftSamples[i] + rightSamples[i]) * 0.5f;
    return kNoError;
}

void CMixerAudioMPU::logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent)
{
    logIndentedLine(indent, CString("Mixer Audio MPU (") + CString(getAudioTrackInFormat(0)->getChannels()) +
                                CString(" to ") + CString(getAudioTrackOutFormat(0)->getChannels()) +
                                CString(" channels)"));
}
