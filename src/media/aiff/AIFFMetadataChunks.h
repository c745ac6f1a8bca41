// The bodies of the chunks the AIFF writer appends after the sound data when the metadata write options
// ask for the format's own metadata. Every number is big-endian; the records shared with WAVE (Broadcast
// WAVE extension, Pro Tools identifier and regions) are built by their tag families in WAVE byte order and
// turned around here.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CAudioTrackMediaInfo;
class CAudioWaveformOverview;
class CMediaFileMetadata;
class CMetadataValueProvider;

// The 602-byte 'bext' body with its time reference (bytes 338–345) and version (346–347) big-endian.
CData buildAIFFBroadcastExtensionBody(const CMetadataValueProvider& metadata, const CString& comment,
                                      Float32 sourceSampleRate, Float32 trackSampleRate);
// The 24-byte 'umid' body with its 64-bit field (bytes 16–23) big-endian.
CData buildAIFFUniqueIDBody(const CMetadataValueProvider& metadata);
// The 16-byte 'minf' body: the universal time (seconds since 2001) in 100-nanosecond units since
// 1601-01-01, then eight zero bytes.
CData buildAIFFMediaInfoBody(Float64 universalTime);
// The 'ovwf' body of the overview (its partial block closed first); empty when it holds no block.
CData buildAIFFOverviewBody(CAudioWaveformOverview& overview);
// The 'regn' body of the regions, at the track's rate; empty without regions. AIFF has no whole-file
// record.
CData buildAIFFRegionsBody(const CMediaFileMetadata& metadata, const CAudioTrackMediaInfo& track);

// The 'INST' and 'MARK' bodies (each empty when not written). Markers are the source's, in order; each of
// the first two loops (sustain, release) refers to the first marker at its start and at its end, or to a
// marker appended for it, named after the loop with " Begin" or " End". Marker identifiers are their
// 1-based positions; names are Mac Roman Pascal strings of at most 255 bytes (a longer name keeps its
// first 252 characters and gets "...").
struct SAIFFMarkerChunks
{
    CData mInstrument;
    CData mMarkers;
};
SAIFFMarkerChunks buildAIFFMarkerChunks(const CMediaFileMetadata& metadata,
                                        const CAudioTrackMediaInfo& track);

// The comment the 'ANNO' chunk carries: the metadata's 'FlPT' text, else 'BEDe', else 'anno'.
CString getAIFFAnnotation(const CMetadataValueProvider& metadata);
