#include "media/files/ProToolsRegionChunk.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/CMetadataValueStorage.h"
#include "tags/protools/ProToolsMetadata.h"

#include <algorithm>
#include <cmath>

namespace {

// The 64-bit numbers of a record: start, end, sync point, user and original time stamps.
constexpr UInt32 kFirstNumberOffset = 16;
constexpr UInt32 kNumberCount = 5;

// Seconds as samples at the rate, worked out in 64 bits: a time stamp of hours holds more samples than a
// 32-bit float counts exactly.
CTimeInfo sSamplesOfSeconds(Float64 seconds, Float32 sampleRate)
{
    Float64 samples = std::round(seconds * Float64(sampleRate));
    if (!(samples > 0))
        samples = 0;
    return CTimeInfo(CTimeInfo::kFormatSamples, SInt64(std::min(samples, 9.0e18)), sampleRate);
}

} // namespace

CRegion makeProToolsWholeFileRegion(const CMetadataValueProvider& metadata, const CAudioTrackMediaInfo& track)
{
    CRegion region;
    Float32 sampleRate = track.getSampleRate();
    region.mName = CString(" ");
    region.mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 0, sampleRate);
    region.mDuration = CTimeInfo(CTimeInfo::kFormatSamples, track.getDuration().getSampleCount(), sampleRate);
    region.mUserTimeStamp = sSamplesOfSeconds(metadata.getFloat32('PTUT'), sampleRate);
    region.mOrigTimeStamp = sSamplesOfSeconds(metadata.getFloat64('PTOT'), sampleRate);
    return region;
}

CData buildProToolsRegionChunk(const CRegion& wholeFile, const TOwningPtrArray<CRegion>& regions,
                               const CAudioTrackMediaInfo& track, EChunkByteOrder order)
{
    CChunkBytes body(order);
    body.appendUInt32(regions.getCount() + 1);
    auto appendRecord = [&](const CRegion& region) {
        ProToolsRegionRecord record = buildProToolsRecord(region, track);
        // The records are built little-endian.
        if (order == EChunkByteOrder::kBigEndian)
            for (UInt32 number = 0; number < kNumberCount; number++)
                std::reverse(record.begin() + kFirstNumberOffset + 8 * number,
                             record.begin() + kFirstNumberOffset + 8 * (number + 1));
        body.appendBytes(record.data(), record.size());
    };
    appendRecord(wholeFile);
    for (UInt32 index = 0; index < regions.getCount(); index++)
        appendRecord(*regions[index]);
    return body.getData();
}
