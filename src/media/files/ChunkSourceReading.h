// Reading the chunks of chunked audio files (AIFF and WAVE) from a data source during the walk over them:
// bodies read or passed over, and the tag chunks both formats may carry, which their walks read alike.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CDataSource;
class CFileMediaInfo;

// Reads size bytes at the source's position into body; false for a read error.
[[nodiscard]] bool readChunkBody(CDataSource& source, UInt32 size, CData& body);
// Moves the source's position count bytes on; false for a seek error.
[[nodiscard]] bool skipChunkBody(CDataSource& source, UInt64 count);

// What the tag chunks of one walk have read so far.
struct STagChunksRead
{
    bool mID3Tag = false;
};

// The tag chunks: 'ID3 ' and 'id3 ' (an ID3v2 tag), 'SNDM' (Soundminer data) and 'ANNO' and 'anno' (an
// annotation, the 'FlPT' text when not empty). Reads the chunk of that ID whose body of size bytes starts
// at the source's position into the info; false for a read error. Only for those IDs. An annotation that is
// not UTF-8 is read in textFallback, the code page the format's own programs wrote. A file holding two
// ID3 tags is read by its first, as mutagen reads it: a later one is passed over.
[[nodiscard]] bool readTagChunk(CDataSource& source, UInt32 chunkID, UInt32 size, CFileMediaInfo& info,
                                CString::Encoding textFallback, STagChunksRead& read);
