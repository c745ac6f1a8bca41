// Finds the ID3v1 block and the ID3v2 tag of a file and turns their fields and frames into metadata values
// of the ID3 family. Every frame is stored under its ID3v2.3 identifier as the item ID (ID3v2.2 frames
// are translated first): text frames as strings, a fixed set of numeric frames as integers, the other
// known frames as their raw frame bodies, and a picture as a reference to where its body lies in the file
// ('APIs'), read again from the file when it is needed. A picture whose bytes in the file are not its body
// (unsynchronised) is kept whole instead, as 'APIC' (or 'API2' from an ID3v2.2 tag).
//
// Nothing here reports an error: a tag that can't be found comes back as empty data, and what can't be
// parsed is skipped. A frame of an identifier the reader doesn't know is logged, once per frame.
//
// A caller that has both tags of one file parses the ID3v2 tag first and the ID3v1 block second into the
// same storage: the block only fills in what the tag left out, so ID3v2 values win over the block's.
#pragma once

#include "tags/id3/ID3TagByteSources.h"

class CMetadataValueStorage;

// The 128-byte ID3v1 block at the end of the source, or empty data.
CData readID3v1TagData(ID3TagSourceGetSizeProc getSize, ID3TagSourceSeekProc seek, ID3TagSourceReadProc read,
                       void* context);
// The whole ID3v2 tag at the start of the source, header included, or empty data.
CData readID3v2TagData(ID3TagSourceGetSizeProc getSize, ID3TagSourceSeekProc seek, ID3TagSourceReadProc read,
                       void* context);

// The same over a ready-made source (CID3TagDataSourceRange, CID3TagMemorySource).
template <typename TSource> CData readID3v1TagData(TSource& source)
{
    return readID3v1TagData(TSource::sGetSize, TSource::sSeek, TSource::sRead, &source);
}
template <typename TSource> CData readID3v2TagData(TSource& source)
{
    return readID3v2TagData(TSource::sGetSize, TSource::sSeek, TSource::sRead, &source);
}

// Stores the block's title, artist, album, year, comment, track and genre where the storage holds none
// yet (the comment also over an iTunes machine comment, "iTun…"). The comment becomes {"eng", no
// description, text}. A block shorter than 128 bytes is ignored.
void parseID3v1Tag(const CData& block, CMetadataValueStorage& storage);

// Stores the tag's frames. The tag offset is the position in the file of the tag's first header byte (0
// for a tag at the start of an MP3 file, the chunk body's position for a WAVE or AIFF ID3 chunk); it only
// serves to locate picture frames.
void parseID3v2Tag(const CData& tag, CMetadataValueStorage& storage, UInt64 tagOffset);
