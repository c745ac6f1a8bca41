/*
 * Builds the bodies of four WAVE chunks from loops, markers and regions, appending field after
 * field to a little-endian CChunkBytes. The chunk's own identifier and size are not part of the
 * returned data. Times pass through one helper that converts them to samples at the given rate.
 * The cue and label bodies must come from the same marker array in the same order, because the
 * number made from the index is what ties a label to its cue point.
 */
#include "media/wave/WAVEMarkerChunks.h"

#include "media/files/ChunkBytes.h"

#include <algorithm>

namespace {

// Together with the loop count and the sampler data field this makes the 36 bytes ahead of the
// loop records: 7 × 4 + 4 + 4.
constexpr UInt32 kSMPTEAndSamplerFields = 7;

// Changes the rate on a copy, so the caller's time keeps its own. A time before zero gives 0,
// which lets the callers cast the result to an unsigned type.
SInt64 sSamples(const CTimeInfo& time, Float32 sampleRate)
{
    CTimeInfo atRate = time;
    atRate.setSampleRate(sampleRate);
    return std::max<SInt64>(atRate.getSampleCount(), 0);
}

// The identifier n as the bytes 00 00 00 n: the number stored big-endian.
void sAppendCueID(CChunkBytes& bytes, UInt32 index)
{
    // The body is little-endian, so appendUInt32 would store the first marker as 01 00 00 00;
    // appendFourCC puts the high byte first.
    bytes.appendFourCC(index + 1);
}

} // namespace

UInt32 getWAVESampleOffset(const CTimeInfo& time, Float32 sampleRate)
{
    // The limit comes before the cast, since a count of 2^32 would otherwise wrap to 0.
    return UInt32(std::min<SInt64>(sSamples(time, sampleRate), 0xFFFFFFFF));
}

CData buildWAVESamplerChunk(const TOwningPtrArray<CLoop>& loops, Float32 sampleRate)
{
    CChunkBytes body(EChunkByteOrder::kLittleEndian);
    // Manufacturer, product, sample period, MIDI unity note and pitch fraction, SMPTE format and offset.
    for (UInt32 field = 0; field < kSMPTEAndSamplerFields; field++)
        body.appendUInt32(0);
    body.appendUInt32(loops.getCount());
    body.appendUInt32(0); // sampler data
    for (UInt32 index = 0; index < loops.getCount(); index++) {
        const CLoop& loop = *loops[index];
        UInt32 type = 0;
        if (loop.mType == CLoop::kTypeForwardBackward)
            type = 1;
        else if (loop.mType == CLoop::kTypeBackward)
            type = 2;
        SInt64 start = sSamples(loop.mStartTime, sampleRate);
        // Summed in 64 bits and held to 32 only when written, so a loop reaching past the field's
        // range ends at 0xFFFFFFFF instead of wrapping.
        SInt64 end = start + sSamples(loop.mDuration, sampleRate);
        body.appendUInt32(index + 1);
        body.appendUInt32(type);
        body.appendUInt32(UInt32(std::min<SInt64>(start, 0xFFFFFFFF)));
        body.appendUInt32(UInt32(std::min<SInt64>(end, 0xFFFFFFFF)));
        body.appendUInt32(0); // fraction
        body.appendUInt32(loop.mPlayCount);
    }
    return body.getData();
}

CData buildWAVECueChunk(const TOwningPtrArray<CMarker>& markers, Float32 sampleRate)
{
    CChunkBytes body(EChunkByteOrder::kLittleEndian);
    body.appendUInt32(markers.getCount());
    for (UInt32 index = 0; index < markers.getCount(); index++) {
        sAppendCueID(body, index);
        body.appendUInt32(0); // position
        body.appendFourCC('data');
        body.appendUInt32(0); // chunk start
        body.appendUInt32(0); // block start
        body.appendUInt32(getWAVESampleOffset(markers[index]->mTime, sampleRate));
    }
    return body.getData();
}

CData buildWAVELabelList(const TOwningPtrArray<CMarker>& markers)
{
    CChunkBytes body(EChunkByteOrder::kLittleEndian);
    body.appendFourCC('adtl');
    for (UInt32 index = 0; index < markers.getCount(); index++) {
        CData name = getChunkTextUTF8(markers[index]->mName);
        body.appendFourCC('labl');
        // The 5 is the four identifier bytes and the NUL; the pad byte isn't counted. A four-byte
        // name gives size 9 and then one pad byte.
        body.appendUInt32(name.getLength() + 5);
        sAppendCueID(body, index);
        body.appendData(name);
        body.appendUInt8(0);
        body.padToEven();
    }
    return body.getData();
}

CData buildWAVERegionListChunk(const TOwningPtrArray<CRegion>& regions, Float32 sampleRate)
{
    CChunkBytes body(EChunkByteOrder::kLittleEndian);
    body.appendUInt32(regions.getCount());
    for (UInt32 index = 0; index < regions.getCount(); index++) {
        const CRegion& region = *regions[index];
        CData name = getChunkTextUTF8(region.mName);
        // Regions count from 0 here, unlike the cue identifiers, which start at 1.
        body.appendUInt32(index);
        body.appendUInt32(0);
        // These fields are 64 bits wide, so the 32-bit limit of the other chunks doesn't apply.
        body.appendUInt64(UInt64(sSamples(region.mStartTime, sampleRate)));
        body.appendUInt64(UInt64(sSamples(region.mDuration, sampleRate)));
        body.appendUInt32(name.getLength());
        body.appendUInt32(0);
        // No padding follows, so after a name of odd length the next record starts at an odd
        // offset.
        body.appendData(name);
    }
    return body.getData();
}
