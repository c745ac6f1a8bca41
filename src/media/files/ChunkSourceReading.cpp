/*
 * Reads or passes over chunk bodies at a data source's current position, and hands tag bodies to
 * the parser for their ID, which fills the media info. The tag reader builds on the two body
 * helpers, so a call that succeeds leaves the source just past the size bytes it was given.
 */
#include "media/files/ChunkSourceReading.h"

#include "library/CFileMediaInfo.h"
#include "tags/id3/ID3TagReader.h"
#include "tags/soundminer/SoundminerMetadata.h"
#include "toolbox/CDataSource.h"

bool readChunkBody(CDataSource& source, UInt32 size, CData& body)
{
    body = CData(size);
    return (size == 0) || (source.readData(body.getMutableBytePtr(), size) == kNoError);
}

bool skipChunkBody(CDataSource& source, UInt64 count)
{
    return (count == 0) || (source.setPos(1, SInt64(count)) == kNoError);
}

bool readTagChunk(CDataSource& source, UInt32 chunkID, UInt32 size, CFileMediaInfo& info,
                  CString::Encoding textFallback, STagChunksRead& read)
{
    bool id3Tag = (chunkID == 'ID3 ') || (chunkID == 'id3 ');
    // The body must still be passed over, or the walk would take its bytes for the next chunk
    // header.
    if (id3Tag && read.mID3Tag)
        return skipChunkBody(source, size);
    // Taken before the read, which moves the source past the body.
    UInt64 offset = source.getPos();
    CData body;
    if (!readChunkBody(source, size, body))
        return false;
    switch (chunkID) {
    case 'ID3 ':
    case 'id3 ':
        // Pictures stay in the file: the tag gives their place relative to the file.
        parseID3v2Tag(body, info, offset);
        read.mID3Tag = true;
        break;
    case 'SNDM':
        parseSoundminerData(body, info);
        break;
    case 'ANNO':
    case 'anno':
        if (CString text = CString::withUTF8OrFallback(body.getBytePtr(), body.getLength(), textFallback);
            !text.isEmpty())
            info.setString('FlPT', text);
        break;
    default:
        break;
    }
    return true;
}
