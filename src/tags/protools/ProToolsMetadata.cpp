/*
 * Converts regions to and from fixed-size binary records whose positions are sample counts at the
 * track's rate, and makes the unique IDs that the records carry. Building and parsing share the
 * same byte offsets and time conversion, so a change to the layout must suit both. A region that
 * covers the whole track can instead be turned into file-level time stamps, each kept both as
 * seconds and as an exact sample count. The IDs come from one counter shared by the whole process,
 * which registration seeds, so registration belongs before the first ID is made.
 */
#include "tags/protools/ProToolsMetadata.h"

#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMetadataRegistry.h"
#include "library/CNumericMetadataItems.h"
#include "library/MediaInfoItemNames.h"
#include "toolbox/Date.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Atomic so that threads can make IDs at the same time. Relaxed order is enough because no other
// data is published through the counter.
std::atomic<UInt32> sUniqueIDCounter{0};

// Byte offsets in a region record. The unique ID comes first, five 64-bit little-endian numbers
// fill bytes 16 to 55, and a length byte and the name's text follow.
constexpr UInt32 kStartOffset = 16;
constexpr UInt32 kEndOffset = 24;
constexpr UInt32 kSyncPointOffset = 32;
constexpr UInt32 kUserTimeStampOffset = 40;
constexpr UInt32 kOriginalTimeStampOffset = 48;
constexpr UInt32 kNameLengthOffset = 56;
constexpr UInt32 kNameOffset = 57;

// Shifting instead of copying memory gives the same bytes on any processor: 0x0102 becomes 02 01
// and six zero bytes.
void sPutLittleEndian(UInt8* bytes, UInt64 value)
{
    for (UInt32 i = 0; i < 8; i++)
        bytes[i] = UInt8(value >> (8 * i));
}

UInt64 sGetLittleEndian(const UInt8* bytes)
{
    UInt64 value = 0;
    for (UInt32 i = 8; i > 0; i--)
        value = (value << 8) | bytes[i - 1];
    return value;
}

// Building and parsing both take the rate from here, so a record is read at the rate it was
// written with.
Float64 sTrackSampleRate(const CAudioTrackMediaInfo& track)
{
    return track.getSampleRate(true);
}

// A time as a sample count at the rate. A sample count at another rate is rescaled from its count (and
// kept as it is at the same rate) rather than through single-precision seconds, which lose whole samples
// an hour into a recording; the result is rounded to the nearest sample.
SInt64 sSampleCountAtRate(const CTimeInfo& time, Float64 sampleRate)
{
    long double samples;
    switch (time.getUnit()) {
    case CTimeInfo::kUnitSamples:
        // A time without a usable rate can't be rescaled, so its count is taken as it is.
        if ((time.getSampleRate() <= 0) || (Float64(time.getSampleRate()) == sampleRate))
            return time.getSampleCount();
        // For example, 1000 samples at 44100 Hz become 1088.4 at 48000 Hz, which rounds to 1088.
        samples = (long double)time.getSampleCount() * sampleRate / time.getSampleRate();
        break;
    case CTimeInfo::kUnitFrames:
        if (time.getFrameRate() <= 0)
            return 0;
        // Frames go through seconds: 50 frames at 25 per second are 2 seconds, or 96000 samples at
        // 48000 Hz.
        samples = (long double)time.getFrameCount() / time.getFrameRate() * sampleRate;
        break;
    default:
        samples = (long double)time.getSecondCount() * sampleRate;
        break;
    }
    // Halves round upwards for negative values too: 2.5 becomes 3 and -2.5 becomes -2.
    long double rounded = std::floor(samples + 0.5L);
    // Converting a value outside the 64-bit range to an integer is undefined, so such values are
    // limited first. The negated comparison also catches NaN, for which every ordered comparison
    // is false.
    if (!(rounded > -9223372036854775808.0L))
        return INT64_MIN;
    if (rounded >= 9223372036854775808.0L)
        return INT64_MAX;
    return SInt64(rounded);
}

CTimeInfo sSampleTime(SInt64 samples, Float64 sampleRate)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, samples, Float32(sampleRate));
}

} // namespace

// Takes a block of counter values as long as the ID and spreads it over the bytes, each group of
// four holding successive shifts. A counter of 0x01020304 gives 04 03 02 01, then 08 03 02 01, and
// so on.
std::array<UInt8, kProToolsUniqueIDSize> makeProToolsUniqueID()
{
    // Reading and advancing are one atomic step, so two threads can't take the same block.
    UInt32 counter = sUniqueIDCounter.fetch_add(kProToolsUniqueIDSize, std::memory_order_relaxed);
    std::array<UInt8, kProToolsUniqueIDSize> uniqueID;
    for (UInt32 i = 0; i < kProToolsUniqueIDSize; i++)
        uniqueID[i] = UInt8((counter + i) >> (8 * (i % 4)));
    return uniqueID;
}

// Gives the ID stored under 'umid', or a new one when that value is absent or too short. A new ID
// isn't stored in the provider, so a second call then gives a different one; a caller that needs
// it twice must keep the record.
ProToolsUniqueIDRecord getProToolsUniqueID(const CMetadataValueProvider& provider)
{
    ProToolsUniqueIDRecord record{};
    CData value = provider.getData('umid');
    if (value.getLength() >= kProToolsUniqueIDRecordSize) {
        const UInt8* bytes = static_cast<const UInt8*>(value.getBytePtr());
        std::memcpy(record.data(), bytes, kProToolsUniqueIDSize);
        // Big-endian in the metadata, little-endian in the record.
        for (UInt32 i = 0; i < 8; i++)
            record[kProToolsUniqueIDSize + i] = bytes[kProToolsUniqueIDRecordSize - 1 - i];
    } else {
        // The eight bytes after a new ID stay zero from the record's initialisation.
        std::array<UInt8, kProToolsUniqueIDSize> uniqueID = makeProToolsUniqueID();
        std::memcpy(record.data(), uniqueID.data(), kProToolsUniqueIDSize);
    }
    return record;
}

// Each call takes a new unique ID, so two records built from the same region differ in their first
// bytes.
ProToolsRegionRecord buildProToolsRecord(const CRegion& region, const CAudioTrackMediaInfo& track)
{
    // Zeroed first, so the bytes after a short name are defined.
    ProToolsRegionRecord record{};
    std::array<UInt8, kProToolsUniqueIDSize> uniqueID = makeProToolsUniqueID();
    std::memcpy(record.data(), uniqueID.data(), kProToolsUniqueIDSize);

    Float64 sampleRate = sTrackSampleRate(track);
    SInt64 start = sSampleCountAtRate(region.mStartTime, sampleRate);
    SInt64 duration = sSampleCountAtRate(region.mDuration, sampleRate);
    // Wraps like the two's-complement sum the record holds, without the undefined signed overflow.
    sPutLittleEndian(record.data() + kStartOffset, UInt64(start));
    // The record holds the end position, not the duration: a start of 1000 and a duration of 500
    // store 1500. parseProToolsRecord subtracts the start again.
    sPutLittleEndian(record.data() + kEndOffset, UInt64(start) + UInt64(duration));
    sPutLittleEndian(record.data() + kSyncPointOffset,
                     UInt64(sSampleCountAtRate(region.mSynchPoint, sampleRate)));
    sPutLittleEndian(record.data() + kUserTimeStampOffset,
                     UInt64(sSampleCountAtRate(region.mUserTimeStamp, sampleRate)));
    sPutLittleEndian(record.data() + kOriginalTimeStampOffset,
                     UInt64(sSampleCountAtRate(region.mOrigTimeStamp, sampleRate)));

    // Mac Roman has one byte per character, so the cut never splits one.
    CData name = region.mName.isEmpty() ? CData() : region.mName.getData(CString::kEncodingMacRoman, '?');
    UInt32 nameLength = std::min(name.getLength(), kProToolsRegionNameMaxLength);
    record[kNameLengthOffset] = UInt8(nameLength);
    // memcpy needs a valid pointer even for zero bytes, so an empty name skips it.
    if (nameLength > 0)
        std::memcpy(record.data() + kNameOffset, name.getBytePtr(), nameLength);
    return record;
}

// A record that is too short gives false before the region is touched. Otherwise the region is
// filled with its start and duration limited to the track, while the sync point and time stamps
// are taken as stored.
bool parseProToolsRecord(const CData& record, CRegion& region, const CAudioTrackMediaInfo& track)
{
    if (record.getLength() < kProToolsRegionRecordSize)
        return false;
    const UInt8* bytes = static_cast<const UInt8*>(record.getBytePtr());

    // The length byte can claim up to 255 characters, so it is limited to keep the read within the
    // name's field.
    UInt32 nameLength = std::min<UInt32>(bytes[kNameLengthOffset], kProToolsRegionNameMaxLength);
    region.mName = (nameLength > 0) ? CString(reinterpret_cast<const char*>(bytes + kNameOffset), nameLength,
                                              CString::kEncodingMacRoman)
                                    : CString();

    Float64 sampleRate = sTrackSampleRate(track);
    // A negative length would put the upper bound of the clamp below its lower one, which
    // std::clamp doesn't allow.
    SInt64 trackSamples = std::max<SInt64>(sSampleCountAtRate(track.getDuration(), sampleRate), 0);
    SInt64 start = std::clamp(SInt64(sGetLittleEndian(bytes + kStartOffset)), SInt64(0), trackSamples);
    SInt64 end = SInt64(sGetLittleEndian(bytes + kEndOffset));
    // With a track of 1000 samples, a start of 800 and an end of 1200 give a duration of 200. An
    // end before the start gives an empty region.
    SInt64 duration = (end < start) ? 0 : std::min(end, trackSamples) - start;
    region.mStartTime = sSampleTime(start, sampleRate);
    region.mDuration = sSampleTime(duration, sampleRate);
    region.mSynchPoint = sSampleTime(SInt64(sGetLittleEndian(bytes + kSyncPointOffset)), sampleRate);
    region.mUserTimeStamp = sSampleTime(SInt64(sGetLittleEndian(bytes + kUserTimeStampOffset)), sampleRate);
    region.mOrigTimeStamp =
        sSampleTime(SInt64(sGetLittleEndian(bytes + kOriginalTimeStampOffset)), sampleRate);
    return true;
}

// A region over the whole track says nothing beyond its time stamps, so these go to the file and
// the result is true. On false the file's values are unchanged.
bool takeProToolsWholeFileRecord(const CRegion& region, CFileMediaInfo& fileMediaInfo,
                                 const CAudioTrackMediaInfo& track)
{
    Float64 sampleRate = sTrackSampleRate(track);
    SInt64 trackSamples = sSampleCountAtRate(track.getDuration(), sampleRate);
    // The match is exact to the sample. A parsed record that runs past the track's end still
    // matches if it starts at 0, because parsing has cut its duration to the track.
    if ((sSampleCountAtRate(region.mStartTime, sampleRate) != 0) ||
        (sSampleCountAtRate(region.mDuration, sampleRate) != trackSamples))
        return false;
    setProToolsOriginalTimeStamp(fileMediaInfo, UInt64(sSampleCountAtRate(region.mOrigTimeStamp, sampleRate)),
                                 track);
    setProToolsUserTimeStamp(fileMediaInfo, UInt64(sSampleCountAtRate(region.mUserTimeStamp, sampleRate)),
                             track);
    return true;
}

// Both values describe one position and must be set together: 96000 samples at 48000 Hz are stored
// as 2.0 seconds and 96000.
void setProToolsOriginalTimeStamp(CFileMediaInfo& fileMediaInfo, UInt64 samples,
                                  const CAudioTrackMediaInfo& track)
{
    fileMediaInfo.setFloat64('PTOT', Float64(samples) / sTrackSampleRate(track));
    fileMediaInfo.setUInt64('PTOt', samples);
}

void setProToolsUserTimeStamp(CFileMediaInfo& fileMediaInfo, UInt64 samples,
                              const CAudioTrackMediaInfo& track)
{
    // Single precision is coarse here: an hour in, its steps are about 0.00024 seconds, or 12
    // samples at 48000 Hz. The exact position is the count under 'PTUt'.
    fileMediaInfo.setFloat32('PTUT', Float32(Float64(samples) / sTrackSampleRate(track)));
    fileMediaInfo.setUInt64('PTUt', samples);
}

UInt32 getProToolsUniqueIDCounter()
{
    return sUniqueIDCounter.load(std::memory_order_relaxed);
}

// Going back to an earlier value makes makeProToolsUniqueID repeat the IDs it gave from there.
void setProToolsUniqueIDCounter(UInt32 counter)
{
    sUniqueIDCounter.store(counter, std::memory_order_relaxed);
}

void registerProToolsFamily()
{
    constexpr UInt32 kFlags = CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable;
    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    registry.registerMetadataFamily(kProToolsFamilyID, sGetProToolsInfoFamilyName(), 1);
    registry.registerMetadataItem(kProToolsFamilyID,
                                  CStringMetadataItem('FlPT', sGetProToolsInfoItemName('FlPT', false),
                                                      sGetProToolsInfoItemName('FlPT', true), kFlags));
    // One item covers both stored values, seconds under the first ID and samples under the second,
    // as setProToolsOriginalTimeStamp writes them.
    registry.registerMetadataItem(
        kProToolsFamilyID,
        CHYUniversalTimeIntervalMetadataItem('PTOT', 'PTOt', sGetProToolsInfoItemName('PTOT', false),
                                             sGetProToolsInfoItemName('PTOT', true), kFlags));
    registry.registerMetadataItem(
        kProToolsFamilyID,
        CHYUniversalTimeIntervalMetadataItem('PTUT', 'PTUt', sGetProToolsInfoItemName('PTUT', false),
                                             sGetProToolsInfoItemName('PTUT', true), kFlags));

    // Whole seconds since 2001: counters of processes started at different times begin apart.
    Float64 now = getCurrentUniversalTime();
    // A clock set before 2001 gives a negative time, which can't be converted to unsigned, so the
    // counter starts at 0. Going through 64 bits keeps the low 32 bits of a time too large for the
    // counter.
    setProToolsUniqueIDCounter((now > 0) ? UInt32(UInt64(now)) : 0);
}
