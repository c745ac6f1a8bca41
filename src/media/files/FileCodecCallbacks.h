// The read callbacks of a codec whose stream is a whole file (FLAC, Ogg): the bytes there are, up to a
// buffer's capacity, so a file whose size is no multiple of the codec's reads ends with a short read. And the
// identity of the bytes of an open file a codec reads, whole or a part of it (MP3's audio between its tags).
#pragma once

#include "framework/CFileX.h"
#include "media/codecs/AudioCodecCallbacks.h"

SAudioCodecReadCallbacks makeFileCodecReadCallbacks(CFileX* file);

// The identity of the stream that is those bytes of the file: of the file open, not of whatever its path
// names now. A file saved over it by a rename while it is read has another inode, and one written over
// another size or time, so what is learnt of the file being read is never taken for another. False when the
// open file can't say.
bool getOpenFileStreamIdentity(const CFileX& file, UInt64 streamStart, UInt64 streamLength,
                               SAudioStreamIdentity* identity);
