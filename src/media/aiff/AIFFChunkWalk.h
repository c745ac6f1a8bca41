// Identification of AIFF and AIFF-C files: one walk over the chunks of the FORM fills the file media info
// with the track's format and the tag values (ID3 chunk, Broadcast WAVE extension, Pro Tools and
// Soundminer chunks, annotation) and the media-file metadata with the regions, markers and loops.
#pragma once

#include "toolbox/CData.h"

class CAudioTrackMediaInfo;
class CDataSource;
class CFileMediaInfo;
class CFileX;
class CMediaFileMetadata;

// What the walk kept for the steps after it, when the track's rate and duration are known.
struct SAIFFChunkWalk
{
    bool mHasCommonChunk = false;
    UInt64 mDataOffset = 0;
    UInt64 mDataSize = 0;
    CData mDecompressionData;
    // The channel map of a 'CHAN' chunk, 0 when none or none that applies.
    UInt16 mLayoutChannelMap = 0;
    // The speakers of a layout that names none (channelMapFromAIFFChannelLayout).
    UInt32 mLayoutChannelMask = 0;
    CData mMarkers;
    CData mInstrument;
    CData mProToolsRegions;
};

// The identification procedure of the media file registry: opens the file and reads it as below. A file
// without sound data is reported in the warning channel with its name.
bool isAIFFFile(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata* metadata);

// Reads an AIFF or AIFF-C file from the source and, when it is one the program can decode (a common
// chunk it reads, sound data and a decoder for the codec), fills the info and metadata and answers true.
// A false answer leaves the info and metadata in any state: callers discard them. noAudio is set when the
// answer is false because the file holds no sound data.
bool identifyAIFFData(CDataSource& source, CFileMediaInfo& info, CMediaFileMetadata& metadata, bool& noAudio);

// The steps after the walk: the Pro Tools regions, the markers of 'MARK' and the loops of 'INST'.
void addAIFFChunkWalkMetadata(const SAIFFChunkWalk& walk, const CAudioTrackMediaInfo& track,
                              CFileMediaInfo& info, CMediaFileMetadata& metadata);
