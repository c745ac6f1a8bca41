/*
 * Builds each chunk body in memory and hands it back as CData; writing the chunk header and the
 * pad byte is the caller's work. Bodies made here grow in a byte vector through the big-endian put
 * helpers, while the records shared with WAVE arrive finished and only have their number fields
 * reversed in place. The marker builder works on its own copy of the marker list and must settle
 * the loops before it writes that list out, because a loop end without a marker appends one.
 */
#include "media/aiff/AIFFMetadataChunks.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMetadataValueStorage.h"
#include "tags/bwf/BroadcastExtension.h"
#include "tags/protools/ProToolsMetadata.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Seconds from 1601-01-01 to 2001-01-01: 400 Gregorian years of 146097 days.
constexpr Float64 kSecondsFrom1601To2001 = 146097.0 * 86400.0;
// The count in front of the name is a single byte, so 255 is the most it can state.
constexpr UInt32 kMarkerNameMaxLength = 255;
// 252 kept characters and the three dots come to exactly 255.
constexpr UInt32 kMarkerNameCutLength = 252;

void sPutUInt16BE(std::vector<UInt8>& bytes, UInt16 value)
{
    bytes.push_back(UInt8(value >> 8));
    bytes.push_back(UInt8(value));
}

void sPutUInt32BE(std::vector<UInt8>& bytes, UInt32 value)
{
    sPutUInt16BE(bytes, UInt16(value >> 16));
    sPutUInt16BE(bytes, UInt16(value));
}

void sPutUInt64BE(std::vector<UInt8>& bytes, UInt64 value)
{
    sPutUInt32BE(bytes, UInt32(value >> 32));
    sPutUInt32BE(bytes, UInt32(value));
}

CData sData(const std::vector<UInt8>& bytes)
{
    return CData(bytes.data(), UInt32(bytes.size()));
}

// Nothing is checked here: the caller must know that offset + count lies within the buffer.
// Reversing the same field twice restores it.
void sReverse(UInt8* bytes, UInt32 offset, UInt32 count)
{
    std::reverse(bytes + offset, bytes + offset + count);
}

// The time in sample frames at the track's rate, held to what the 32-bit fields hold.
UInt32 sFrames(CTimeInfo time, const CAudioTrackMediaInfo& track)
{
    // The time was passed by value, so changing its rate leaves the caller's marker as it was.
    time.setSampleRate(track.getSampleRate());
    SInt64 frames = time.getSampleCount();
    return UInt32(std::clamp<SInt64>(frames, 0, 0xFFFFFFFF));
}

// The 1-based position of the first marker at the time, or of a new one named so appended there.
UInt16 sMarkerAt(std::vector<CMarker>& markers, const CTimeInfo& time, const CString& name)
{
    // The first match wins, so a loop that begins where another one ends shares its marker. With
    // three markers and none at the time, the new one is appended and 4 is returned.
    for (size_t index = 0; index < markers.size(); index++)
        if (markers[index].mTime == time)
            return UInt16(index + 1);
    CMarker marker;
    marker.mName = name;
    marker.mTime = time;
    markers.push_back(marker);
    return UInt16(markers.size());
}

// The play mode codes of the 'INST' chunk: 0 no looping, 1 forward, 2 forward and backward. A loop
// type without a code of its own is written as 0.
UInt16 sPlayMode(const CLoop& loop)
{
    switch (loop.mType) {
    case CLoop::kTypeForward:
        return 1;
    case CLoop::kTypeForwardBackward:
        return 2;
    default:
        return 0;
    }
}

// The name as the count byte and the Mac Roman bytes; the count byte always equals the bytes that follow.
void sPutMarkerName(std::vector<UInt8>& bytes, const CString& name)
{
    // Names of up to 251 characters pass unchanged; a name of 300 keeps 252 and ends up 255 long
    // with the dots.
    CString shown = (name.getLength() > kMarkerNameCutLength - 1)
                        ? name.getSubString(0, kMarkerNameCutLength) + CString("...")
                        : name;
    CData text = shown.getData(CString::kEncodingMacRoman, '_');
    // Measured on the encoded bytes, not on the characters, since the count has to match what is
    // inserted below.
    UInt32 count = std::min(text.getLength(), kMarkerNameMaxLength);
    bytes.push_back(UInt8(count));
    const UInt8* textBytes = static_cast<const UInt8*>(text.getBytePtr());
    bytes.insert(bytes.end(), textBytes, textBytes + count);
    // The count byte and the text together must take an even number of bytes: 4 characters make 5
    // bytes and get a pad byte, 5 characters make 6 and need none. The pad isn't counted.
    if ((count & 1) == 0)
        bytes.push_back(0);
}

} // namespace

CData buildAIFFBroadcastExtensionBody(const CMetadataValueProvider& metadata, const CString& comment,
                                      Float32 sourceSampleRate, Float32 trackSampleRate)
{
    CData body = buildBroadcastExtensionChunk(metadata, comment, sourceSampleRate, trackSampleRate);
    // The offsets below hold only in a full-sized body; a shorter one is returned untouched rather
    // than reversed past its end.
    if (body.getLength() >= kBroadcastExtensionBodySize) {
        auto* bytes = static_cast<UInt8*>(body.getMutableBytePtr());
        sReverse(bytes, kBroadcastExtensionTimeReferenceOffset, 8);
        sReverse(bytes, kBroadcastExtensionVersionOffset, 2);
    }
    return body;
}

CData buildAIFFUniqueIDBody(const CMetadataValueProvider& metadata)
{
    ProToolsUniqueIDRecord record = getProToolsUniqueID(metadata);
    sReverse(record.data(), kProToolsUniqueIDSize, 8);
    return CData(record.data(), UInt32(record.size()));
}

CData buildAIFFMediaInfoBody(Float64 universalTime)
{
    // Universal time 0 gives 12,622,780,800 seconds, that is 126,227,808,000,000,000 units.
    Float64 units = std::floor((universalTime + kSecondsFrom1601To2001) * 10000000.0);
    std::vector<UInt8> bytes;
    // A time before 1601 is written as 0, because converting a negative floating-point value to an
    // unsigned integer is undefined.
    sPutUInt64BE(bytes, (units > 0) ? UInt64(units) : 0);
    sPutUInt64BE(bytes, 0);
    return sData(bytes);
}

CData buildAIFFOverviewBody(CAudioWaveformOverview& overview)
{
    UInt32 samplesPerBlock = 0;
    UInt32 bitsPerBlock = 0;
    UInt32 channelsPerBlock = 0;
    UInt32 blocks = 0;
    overview.getInfo(samplesPerBlock, bitsPerBlock, channelsPerBlock, blocks);
    if (blocks == 0)
        return CData();
    const CData& data = overview.flush();
    std::vector<UInt8> bytes;
    sPutUInt32BE(bytes, 1);
    // The stated size leaves out only the first number: seven numbers take 28 bytes, less 4 is 24.
    // With 100 bytes of data it says 124 in a body of 128.
    sPutUInt32BE(bytes, data.getLength() + 24);
    sPutUInt32BE(bytes, 1);
    sPutUInt32BE(bytes, samplesPerBlock);
    sPutUInt32BE(bytes, bitsPerBlock);
    sPutUInt32BE(bytes, channelsPerBlock);
    sPutUInt32BE(bytes, blocks);
    const UInt8* dataBytes = static_cast<const UInt8*>(data.getBytePtr());
    bytes.insert(bytes.end(), dataBytes, dataBytes + data.getLength());
    return sData(bytes);
}

CData buildAIFFRegionsBody(const CMediaFileMetadata& metadata, const CAudioTrackMediaInfo& track)
{
    UInt32 count = metadata.mRegions.getCount();
    if (count == 0)
        return CData();
    std::vector<UInt8> bytes;
    sPutUInt32BE(bytes, count);
    for (UInt32 index = 0; index < count; index++) {
        // The clone belongs to this pass of the loop and is freed at its end.
        std::unique_ptr<CRegion> region(metadata.mRegions[index]->cloneRange());
        // Five 64-bit fields are reversed, at bytes 16, 24, 32, 40 and 48; the other bytes of the
        // record go out as they were built.
        ProToolsRegionRecord record = buildProToolsRecord(*region, track);
        // Start, end, sync point and the two time stamps.
        for (UInt32 field = 16; field < 56; field += 8)
            sReverse(record.data(), field, 8);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return sData(bytes);
}

SAIFFMarkerChunks buildAIFFMarkerChunks(const CMediaFileMetadata& metadata, const CAudioTrackMediaInfo& track)
{
    SAIFFMarkerChunks chunks;
    std::vector<CMarker> markers;
    for (UInt32 index = 0; index < metadata.mMarkers.getCount(); index++)
        markers.push_back(*metadata.mMarkers[index]);

    UInt32 loopCount = metadata.mLoops.getCount();
    if (loopCount > 0) {
        // The eight bytes of note, velocity and gain settings stay zero. Two loops of six bytes
        // follow, so the body has 20 bytes.
        std::vector<UInt8> instrument(8, 0);
        for (UInt32 index = 0; index < 2; index++) {
            if (index >= loopCount) {
                // A missing second loop still takes its six bytes: play mode 0 and no markers.
                instrument.resize(instrument.size() + 6, 0);
                continue;
            }
            const CLoop& loop = *metadata.mLoops[index];
            CTimeInfo start = loop.mStartTime;
            start.setSampleRate(track.getSampleRate());
            CTimeInfo duration = loop.mDuration;
            duration.setSampleRate(track.getSampleRate());
            // Both values are at the track's rate by now: a start at frame 1000 and a duration of
            // 500 give an end marker at 1500.
            CTimeInfo end = start + duration;
            sPutUInt16BE(instrument, sPlayMode(loop));
            sPutUInt16BE(instrument, sMarkerAt(markers, start, loop.mName + CString(" Begin")));
            sPutUInt16BE(instrument, sMarkerAt(markers, end, loop.mName + CString(" End")));
        }
        chunks.mInstrument = sData(instrument);
    }

    // Tested after the loops, so a source without markers of its own still gets the chunk when a
    // loop added some.
    if (!markers.empty()) {
        std::vector<UInt8> bytes;
        // The count field has 16 bits; markers beyond 65535 are left out.
        UInt16 count = UInt16(std::min<size_t>(markers.size(), 0xFFFF));
        sPutUInt16BE(bytes, count);
        for (UInt16 index = 0; index < count; index++) {
            // Has to be the same 1-based position that sMarkerAt returned, as the instrument's
            // loops refer to markers by it.
            sPutUInt16BE(bytes, UInt16(index + 1));
            sPutUInt32BE(bytes, sFrames(markers[index].mTime, track));
            sPutMarkerName(bytes, markers[index].mName);
        }
        chunks.mMarkers = sData(bytes);
    }
    return chunks;
}

CString getAIFFAnnotation(const CMetadataValueProvider& metadata)
{
    for (UInt32 itemID : {UInt32('FlPT'), UInt32('BEDe'), UInt32('anno')})
        if (CString text = metadata.getString(itemID); !text.isEmpty())
            return text;
    return CString();
}
