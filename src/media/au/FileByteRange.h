// The stream of a codec as one byte range of a file: the sound data of an AU file, the data fork of a Sound
// Designer II file. The range's end is where reading stops, also when the file is longer; a file that is
// shorter ends the reading at its own end.
#pragma once

#include "framework/CFileX.h"
#include "media/codecs/AudioCodecCallbacks.h"

struct SFileByteRange
{
    CFileX* mFile = nullptr;
    UInt64 mStart = 0;
    UInt64 mByteCount = 0;

    // Callbacks over this range (the record is their context: it must outlive the codec's use of them).
    SAudioCodecReadCallbacks getReadCallbacks();
};

// The write side: each buffer's used bytes at the file's current position, added to the count.
struct SFileByteSink
{
    CFileX* mFile = nullptr;
    UInt64 mByteCount = 0;

    SAudioCodecWriteCallbacks getWriteCallbacks();
};
