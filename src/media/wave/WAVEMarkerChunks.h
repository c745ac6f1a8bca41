// The WAVE chunks that carry a file's loops, markers and regions, built from its media-file metadata at
// the written track's sample rate (all numbers little-endian):
//   'smpl': the sampler header (all zero but the loop count) and one 24-byte loop record per loop;
//   'cue ' and the "adtl" list: one cue point and one 'labl' text per marker, both naming the marker by
//          the identifier n = index + 1 stored as bytes 00 00 00 n (the reader compares them as stored);
//   'w64m': the region list (count, then per region index, start, length and UTF-8 name).
#pragma once

#include "library/CMediaFileMetadata.h"
#include "toolbox/CData.h"

// Loop types 3 (alternating) → 1, 2 (backward) → 2, any other → 0 (forward); end = start + duration.
CData buildWAVESamplerChunk(const TOwningPtrArray<CLoop>& loops, Float32 sampleRate);
// The 'cue ' body: count, then per marker {identifier, position 0, 'data', 0, 0, time in samples}.
CData buildWAVECueChunk(const TOwningPtrArray<CMarker>& markers, Float32 sampleRate);
// The body of the 'LIST' chunk: "adtl", then per marker 'labl', size (name bytes + 5), identifier, the
// name's UTF-8 bytes, a NUL and a pad byte when the size is odd.
CData buildWAVELabelList(const TOwningPtrArray<CMarker>& markers);
// The 'w64m' body: count, then per region UInt32 index, UInt32 0, UInt64 start, UInt64 length (samples),
// UInt32 name byte count, UInt32 0 and the UTF-8 name without terminator.
CData buildWAVERegionListChunk(const TOwningPtrArray<CRegion>& regions, Float32 sampleRate);

// A time as a sample count at the rate, held to 0 … 2^32 − 1 (the chunks' 32-bit fields).
UInt32 getWAVESampleOffset(const CTimeInfo& time, Float32 sampleRate);
