// The bit depth, sample rate and channel count a chain processes at.
#include "processing/chain/CProcessingServices.h"
#include "processing/chain/ProcessingPreferences.h"

#include "library/CFileMediaInfo.h"
#include "library/CMultiFileMediaInfo.h"
#include "toolbox/Assertion.h"
#include "toolbox/CPreferences.h"

#include <algorithm>

namespace {

// The bit depth of a source that can't tell its own.
constexpr UInt8 kBitsUnknown = 253;

// The output file's track, or none (after the assertion) when it has no such track.
const CAudioTrackMediaInfo* sOutputTrack(const CFileMediaInfo& output, UInt32 track, const char* function)
{
    // The index is checked before the lookup, so a track past the end gives null; every caller has
    // to cope with that null.
    const CAudioTrackMediaInfo* format =
        (track < output.getNumAudioTrackMediaInfos()) ? output.getAudioTrackMediaInfoAtIndex(track) : nullptr;
    AssertFailIfNilNamed(format, function);
    return format;
}

} // namespace

UInt8 CProcessingServices::calculateProcessingBits(const CMultiFileMediaInfo& asset, SInt32 assetTrack,
                                                   const CFileMediaInfo& output, UInt32 outputTrack)
{
    const CAudioTrackMediaInfo* format = sOutputTrack(output, outputTrack, "calculateProcessingBits");
    if (format == nullptr)
        return asset.getAudioBits(assetTrack);
    UInt8 bits = asset.getAudioBits(assetTrack);
    // The unknown value needs its own test, as 253 would otherwise win as the larger depth. Of two
    // known depths the greater is used: 16 bits into a 24-bit output gives 24, and 24 into 16
    // stays 24.
    if ((bits == kBitsUnknown) || (bits < format->getBits()))
        return format->getBits();
    return bits;
}

Float32 CProcessingServices::calculateProcessingSampleRate(const CMultiFileMediaInfo& asset,
                                                           SInt32 assetTrack, const CFileMediaInfo& output,
                                                           UInt32 outputTrack, Float32 forcedRate)
{
    const CAudioTrackMediaInfo* format = sOutputTrack(output, outputTrack, "calculateProcessingSampleRate");
    Float32 preferred = CPreferences::getFloat(kConverterInternalProcessingSampleRatePref);
    // A stored rate wins over everything below, even when it is lower than the source's: 44100
    // stored for a 96000 source gives 44100.
    if (preferred != kProcessingSampleRateUnset)
        return preferred;
    Float32 assetRate = asset.getAudioSampleRate(assetTrack);
    // 0 means no rate is forced. A forced rate takes the output's place in the comparison but
    // can't go below the source's: 48000 forced on a 96000 source gives 96000.
    if (forcedRate != 0)
        return std::max(forcedRate, assetRate);
    if (format == nullptr)
        return assetRate;
    return std::max(assetRate, format->getSampleRate());
}

UInt16 CProcessingServices::calculateProcessingChannels(const CMultiFileMediaInfo& asset, SInt32 assetTrack,
                                                        const CFileMediaInfo& output, UInt32 outputTrack)
{
    const CAudioTrackMediaInfo* format = sOutputTrack(output, outputTrack, "calculateProcessingChannels");
    UInt16 channels = asset.getAudioChannels(assetTrack);
    if (format == nullptr)
        return channels;
    UInt16 outputChannels = format->getChannels();
    // The output decides when the source has no audio track, or when the output's count is set and
    // differs: 6 into 2 gives 2. An output count of 0 otherwise leaves the source's count
    // standing.
    if ((channels == CAudioTrackMediaInfo::kChannelMapNoAudioTrack) ||
        ((outputChannels != 0) && (outputChannels != channels)))
        return outputChannels;
    return channels;
}
