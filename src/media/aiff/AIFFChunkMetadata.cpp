// The regions, markers and loops of an AIFF file, made after the chunk walk, when the track's rate and
// duration are known.
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "media/aiff/AIFFChunkWalk.h"
#include "media/files/ChunkBytes.h"
#include "media/wave/WAVEChunkWalk.h"

#include <algorithm>
#include <vector>

namespace {

constexpr UInt32 kMarkerHeaderSize = 6;
constexpr UInt32 kInstrumentSize = 20;
constexpr UInt32 kSustainLoopOffset = 8;
constexpr UInt32 kReleaseLoopOffset = 14;
constexpr EChunkByteOrder kOrder = EChunkByteOrder::kBigEndian;

SInt16 sSInt16BE(const UInt8* bytes)
{
    return SInt16(getChunkUInt16(bytes, kOrder));
}

CTimeInfo sSamples(UInt64 count, const CAudioTrackMediaInfo& track)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, SInt64(count), track.getSampleRate());
}

struct SMarkerPosition
{
    SInt16 mID;
    UInt32 mPosition;
};

// Appends the markers of a 'MARK' body and answers their identifiers and positions for the loops.
std::vector<SMarkerPosition> sAddMarkers(const CData& body, const CAudioTrackMediaInfo& track,
                                         CMediaFileMetadata& metadata)
{
    std::vector<SMarkerPosition> positions;
    UInt32 size = body.getLength();
    if (size < 2)
        return positions;
    const UInt8* bytes = static_cast<const UInt8*>(body.getBytePtr());
    UInt32 count = getChunkUInt16(bytes, kOrder);
    UInt32 offset = 2;
    for (UInt32 index = 0; index < count; index++) {
        // The identifier, the position and the name's count byte must all be there.
        if (size - offset <= kMarkerHeaderSize)
            break;
        SInt16 markerID = sSInt16BE(bytes + offset);
        UInt32 position = getChunkUInt32(bytes + offset + 2, kOrder);
        offset += kMarkerHeaderSize;
        UInt32 length = bytes[offset];
        if (length > size - offset - 1)
            break;
        auto* marker = new CMarker;
        if (length > 0)
            marker->mName = CString(reinterpret_cast<const char*>(bytes + offset + 1), length,
                                    CString::kEncodingMacRoman);
        marker->mTime = sSamples(position, track);
        metadata.mMarkers.add(marker);
        positions.push_back({markerID, position});
        // The count byte and the text take an even number of bytes; a last pad byte may be missing.
        offset = std::min(size, offset + 1 + length + ((length & 1) == 0 ? 1 : 0));
    }
    return positions;
}

// A loop of the instrument chunk. Play mode 0 means the sampler doesn't loop: there is no loop to add.
void sAddLoop(const UInt8* record, const char* name, const std::vector<SMarkerPosition>& markers,
              const CAudioTrackMediaInfo& track, CMediaFileMetadata& metadata)
{
    SInt16 playMode = sSInt16BE(record);
    if (playMode == 0)
        return;
    SInt16 beginID = sSInt16BE(record + 2);
    SInt16 endID = sSInt16BE(record + 4);
    auto find = [&](SInt16 markerID) {
        return std::find_if(markers.begin(), markers.end(),
                            [&](const SMarkerPosition& marker) { return marker.mID == markerID; });
    };
    auto begin = find(beginID);
    auto end = find(endID);
    UInt64 start = (begin != markers.end()) ? begin->mPosition : 0;
    UInt64 length = ((end != markers.end()) && (end->mPosition > start)) ? end->mPosition - start : 0;

    auto* loop = new CLoop;
    if (playMode == 1)
        loop->mType = CLoop::kTypeForward;
    else if (playMode == 2)
        loop->mType = CLoop::kTypeForwardBackward;
    loop->mName = CString(name);
    loop->mStartTime = sSamples(start, track);
    loop->mDuration = sSamples(length, track);
    loop->mPlayCount = 0;
    metadata.mLoops.add(loop);
}

} // namespace

void addAIFFChunkWalkMetadata(const SAIFFChunkWalk& walk, const CAudioTrackMediaInfo& track,
                              CFileMediaInfo& info, CMediaFileMetadata& metadata)
{
    addProToolsRegionChunk(walk.mProToolsRegions, track, info, metadata);
    std::vector<SMarkerPosition> markers = sAddMarkers(walk.mMarkers, track, metadata);
    if (walk.mInstrument.getLength() < kInstrumentSize)
        return;
    const UInt8* bytes = static_cast<const UInt8*>(walk.mInstrument.getBytePtr());
    sAddLoop(bytes + kSustainLoopOffset, "Sustain Loop", markers, track, metadata);
    sAddLoop(bytes + kReleaseLoopOffset, "Release Loop", markers, track, metadata);
}
