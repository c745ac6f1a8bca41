// The WAVE chunks of a file's tags and Pro Tools data other than regions, built from the metadata being
// embedded (all numbers little-endian).
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CAudioWaveformOverview;
class CMetadataValueProvider;

// The 'minf' body: the time as 100-nanosecond units since 1601-01-01 (UInt64), then UInt64 0. The time is
// universal time (seconds since 2001-01-01 UTC).
CData buildWAVEMinfChunk(Float64 universalTime);
// The 'ovwf' body: UInt32 1, data length + 24, 1, samples per block, bits per block, channels per block,
// block count, then the overview's bytes. Empty (no chunk) when the overview has no block. Closes the
// block in progress.
CData buildWAVEOverviewChunk(CAudioWaveformOverview& overview);
// The body of the 'LIST' chunk of INFO texts: "INFO", then per non-empty item of the 'INFO' family, in
// the order the shared metadata registry lists them, the identifier, the UTF-8 byte count + 1, the bytes, a
// NUL and a pad byte when that count + 1 is odd. Just "INFO" when none has a value.
CData buildWAVEInfoList(const CMetadataValueProvider& metadata);
// The comment of the 'anno' chunk: 'FlPT', else 'BEDe', else 'anno'.
CString getWAVEAnnotation(const CMetadataValueProvider& metadata);
