// The loops, markers and regions of a WAVE file, made after the chunk walk, when the track's rate and
// duration are known.
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "media/files/ChunkBytes.h"
#include "media/wave/WAVEChunkWalk.h"
#include "tags/bwf/BroadcastExtension.h"
#include "tags/protools/ProToolsMetadata.h"

#include <algorithm>

namespace {

constexpr UInt32 kWave64MarkerHeaderSize = 32;
constexpr EChunkByteOrder kOrder = EChunkByteOrder::kLittleEndian;

UInt64 sUInt64LE(const UInt8* bytes)
{
    return UInt64(getChunkUInt32(bytes, kOrder)) | (UInt64(getChunkUInt32(bytes + 4, kOrder)) << 32);
}

UInt32 sSwap32(UInt32 value)
{
    return __builtin_bswap32(value);
}

CTimeInfo sSamples(UInt64 count, const CAudioTrackMediaInfo& track)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, SInt64(std::min<UInt64>(count, INT64_MAX)),
                     track.getSampleRate());
}

void sAddLoops(const SWAVEChunkWalk& walk, const CAudioTrackMediaInfo& track, CMediaFileMetadata& metadata)
{
    for (const SWAVEChunkWalk::SSampleLoop& record : walk.mLoops) {
        auto* loop = new CLoop;
        switch (record.mType) {
        case 0:
            loop->mType = CLoop::kTypeForward;
            break;
        case 1:
            loop->mType = CLoop::kTypeForwardBackward;
            break;
        case 2:
            loop->mType = CLoop::kTypeBackward;
            break;
        default:
            break;
        }
        loop->mName = CString("Loop ID ") + CString(record.mCueID);
        loop->mStartTime = sSamples(record.mStart, track);
        // A loop that ends before it starts has no length.
        loop->mDuration = sSamples((record.mEnd > record.mStart) ? record.mEnd - record.mStart : 0, track);
        loop->mPlayCount = record.mPlayCount;
        metadata.mLoops.add(loop);
    }
}

void sAddMarker(CMediaFileMetadata& metadata, const CString& name, UInt64 time,
                const CAudioTrackMediaInfo& track)
{
    auto* marker = new CMarker;
    marker->mName = name;
    marker->mTime = sSamples(time, track);
    metadata.mMarkers.add(marker);
}

void sAddRegion(CMediaFileMetadata& metadata, const CString& name, UInt64 start, UInt64 duration,
                const CAudioTrackMediaInfo& track)
{
    auto* region = new CRegion;
    region->mName = name;
    region->mStartTime = sSamples(start, track);
    region->mDuration = sSamples(duration, track);
    metadata.mRegions.add(region);
}

// Each cue point becomes what its first text entry describes (a region for the purpose "rgn ", else a
// marker), or without one a marker named by its label. A region that covers the whole file stands for
// the file: it is passed over. Most programs write a region's name in the cue point's label and leave
// the text entry's text empty, so an entry without text takes the label's.
void sAddCuePoints(const SWAVEChunkWalk& walk, const CAudioTrackMediaInfo& track,
                   CMediaFileMetadata& metadata)
{
    UInt64 trackSamples = UInt64(std::max<SInt64>(track.getDuration().getSampleCount(), 0));
    for (const SWAVEChunkWalk::SCuePoint& cue : walk.mCuePoints) {
        auto label =
            std::find_if(walk.mLabels.begin(), walk.mLabels.end(),
                         [&](const SWAVEChunkWalk::SLabel& entry) { return entry.mCueID == cue.mID; });
        CString labelText = (label != walk.mLabels.end()) ? label->mText : CString();
        bool matched = false;
        for (const SWAVEChunkWalk::SText& text : walk.mTexts) {
            if (text.mCueID != cue.mID)
                continue;
            const CString& name = text.mText.isEmpty() ? labelText : text.mText;
            if (text.mPurpose == 'rgn ') {
                if ((cue.mSampleOffset == 0) && (text.mSampleLength >= trackSamples))
                    continue;
                sAddRegion(metadata, name, cue.mSampleOffset, text.mSampleLength, track);
            } else
                sAddMarker(metadata, name, cue.mSampleOffset, track);
            matched = true;
            break;
        }
        if (!matched && (label != walk.mLabels.end()))
            sAddMarker(metadata, labelText, cue.mSampleOffset, track);
    }
}

void sAddWave64Markers(const CData& body, const CAudioTrackMediaInfo& track, CMediaFileMetadata& metadata)
{
    const UInt8* bytes = static_cast<const UInt8*>(body.getBytePtr());
    UInt32 size = body.getLength();
    UInt32 offset = 4;
    while ((size >= offset) && (size - offset >= kWave64MarkerHeaderSize)) {
        const UInt8* record = bytes + offset;
        UInt64 start = sUInt64LE(record + 8);
        UInt64 length = sUInt64LE(record + 16);
        UInt32 nameLength = getChunkUInt32(record + 24, kOrder);
        offset += kWave64MarkerHeaderSize;
        if (nameLength > size - offset)
            break;
        CString name = (nameLength == 0) ? CString()
                                         : CString::withUTF8OrFallback(bytes + offset, nameLength,
                                                                       CString::kEncodingWindowsLatin1);
        offset += nameLength;
        if (length == 0)
            sAddMarker(metadata, name, start, track);
        else
            sAddRegion(metadata, name, start, length, track);
    }
}

bool sHasRegionAt(const CMediaFileMetadata& metadata, const CRegion& region)
{
    for (UInt32 i = 0; i < metadata.mRegions.getCount(); i++) {
        const CRegion& other = *metadata.mRegions[i];
        if ((other.mStartTime.getSampleCount() == region.mStartTime.getSampleCount()) &&
            (other.mDuration.getSampleCount() == region.mDuration.getSampleCount()))
            return true;
    }
    return false;
}

} // namespace

// The Pro Tools region records. Files from big-endian writers hold the count and the records' numbers
// big-endian; a count that fits neither order leaves the chunk unread.
void addProToolsRegionChunk(const CData& body, const CAudioTrackMediaInfo& track, CFileMediaInfo& info,
                            CMediaFileMetadata& metadata)
{
    UInt32 size = body.getLength();
    if (size < 4)
        return;
    const UInt8* bytes = static_cast<const UInt8*>(body.getBytePtr());
    UInt32 present = (size - 4) / kProToolsRegionRecordSize;
    UInt32 count = getChunkUInt32(bytes, kOrder);
    bool swapped = false;
    if (count != present) {
        swapped = (sSwap32(count) == present);
        count = swapped ? present : 0;
    }
    UInt64 trackSamples = UInt64(std::max<SInt64>(track.getDuration().getSampleCount(), 0));
    for (UInt32 i = 0; i < std::min(count, present); i++) {
        CData record(bytes + 4 + i * kProToolsRegionRecordSize, kProToolsRegionRecordSize);
        if (swapped) {
            UInt8* fields = static_cast<UInt8*>(record.getMutableBytePtr());
            for (UInt32 field = 16; field < 56; field += 8)
                std::reverse(fields + field, fields + field + 8);
        }
        auto region = std::make_unique<CRegion>();
        if (!parseProToolsRecord(record, *region, track))
            continue;
        bool wholeFile = (region->mStartTime.getSampleCount() == 0) &&
                         (UInt64(std::max<SInt64>(region->mDuration.getSampleCount(), 0)) == trackSamples);
        if (!wholeFile) {
            // Writers that keep a region list ('w64m') or region cue points beside these records repeat
            // the regions there, with their full names: one region is read once.
            if (!sHasRegionAt(metadata, *region))
                metadata.mRegions.add(region.release());
            continue;
        }
        if (!info.hasValue('BETS'))
            setBroadcastExtensionTimeReference(
                info, UInt64(std::max<SInt64>(region->mUserTimeStamp.getSampleCount(), 0)), track);
        (void)takeProToolsWholeFileRecord(*region, info, track);
    }
}

void addWAVEChunkWalkMetadata(const SWAVEChunkWalk& walk, const CAudioTrackMediaInfo& track,
                              CFileMediaInfo& info, CMediaFileMetadata& metadata)
{
    sAddLoops(walk, track, metadata);
    if (walk.mHasWave64Markers)
        sAddWave64Markers(walk.mWave64Markers, track, metadata);
    else
        sAddCuePoints(walk, track, metadata);
    addProToolsRegionChunk(walk.mProToolsRegions, track, info, metadata);
}
