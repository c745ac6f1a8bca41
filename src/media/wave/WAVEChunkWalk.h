// Identification of WAVE files: one walk over every chunk of a RIFF "WAVE" file fills the file media info
// with the track's format, the tag values (INFO list, ID3 chunk, Broadcast WAVE extension, Pro Tools and
// Soundminer chunks) and the media-file metadata with the regions, markers and loops. RF64 and Wave64
// containers are not read.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CString.h"

#include <vector>

class CAudioTrackMediaInfo;
class CDataSource;
class CFileMediaInfo;
class CFileX;
class CMediaFileMetadata;

// What the walk collected for the steps after it. Cue identifiers are compared as they are stored, in
// every chunk alike, so that the records of 'cue ', 'labl' and 'ltxt' find each other.
struct SWAVEChunkWalk
{
    struct SCuePoint
    {
        UInt32 mID;
        UInt32 mSampleOffset;
    };
    struct SLabel
    {
        UInt32 mCueID;
        CString mText;
    };
    struct SText
    {
        UInt32 mCueID;
        UInt32 mSampleLength;
        // The four characters as a big-endian code ('rgn ' for a region).
        UInt32 mPurpose;
        CString mText;
    };
    struct SSampleLoop
    {
        UInt32 mCueID;
        UInt32 mType;
        UInt32 mStart;
        UInt32 mEnd;
        UInt32 mPlayCount;
    };

    // The bits of the format seen, 0 before one was.
    UInt32 mFormatBits = 0;
    // The body of the format seen: the codec reads its block layout there.
    CData mFormatBody;
    UInt64 mDataOffset = 0;
    UInt64 mDataSize = 0;
    // The sample frames the first 'fact' chunk counts, when there was one.
    bool mHasFact = false;
    UInt32 mFactFrames = 0;
    std::vector<SCuePoint> mCuePoints;
    std::vector<SLabel> mLabels;
    std::vector<SText> mTexts;
    std::vector<SSampleLoop> mLoops;
    CData mBroadcastExtension;
    CData mProToolsRegions;
    bool mHasWave64Markers = false;
    CData mWave64Markers;
};

// The identification procedure of the media file registry: opens the file and reads it as below.
bool isWAVEFile(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata* metadata);

// Reads a WAVE file from the source and, when it is one the program can decode (a supported format, a
// 'data' chunk with bytes and a decoder for the codec), fills the info and metadata and answers true.
// A false answer leaves the info and metadata in any state: callers discard them.
bool identifyWAVEData(CDataSource& source, CFileMediaInfo& info, CMediaFileMetadata& metadata);

// The steps after the walk that turn what it collected into metadata: the loops, markers and regions of
// the cue points or the 'w64m' list, and the Pro Tools regions. The track has its duration.
void addWAVEChunkWalkMetadata(const SWAVEChunkWalk& walk, const CAudioTrackMediaInfo& track,
                              CFileMediaInfo& info, CMediaFileMetadata& metadata);

// The Pro Tools region records of a 'regn' body (WAVE and AIFF alike): a record spanning the whole track
// gives the file's time stamps, every other one a region. Files from big-endian writers hold the count and
// the records' numbers big-endian; a count that fits neither order leaves the chunk unread.
void addProToolsRegionChunk(const CData& body, const CAudioTrackMediaInfo& track, CFileMediaInfo& info,
                            CMediaFileMetadata& metadata);
