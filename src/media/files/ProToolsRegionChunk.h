// The Pro Tools region chunk ('regn') that WAVE and AIFF files carry: a UInt32 record count, then one
// 88-byte region record per entry (tags/protools), the record that stands for the whole file first. WAVE
// keeps the count and the records' numbers little-endian, AIFF big-endian.
#pragma once

#include "library/CMediaFileMetadata.h"
#include "media/files/ChunkBytes.h"

class CAudioTrackMediaInfo;
class CMetadataValueProvider;

// The region the whole-file record is made from: named " " (one blank), from 0 for the track's duration,
// with the metadata's user ('PTUT') and original ('PTOT') time stamps in seconds, as samples at the track's
// rate.
CRegion makeProToolsWholeFileRegion(const CMetadataValueProvider& metadata,
                                    const CAudioTrackMediaInfo& track);

// The chunk's body: count = regions + 1, the whole-file record, then the regions' records in order.
CData buildProToolsRegionChunk(const CRegion& wholeFile, const TOwningPtrArray<CRegion>& regions,
                               const CAudioTrackMediaInfo& track, EChunkByteOrder order);
