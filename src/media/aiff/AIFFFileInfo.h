// One per AIFF media file: where its sound data lies, the decompression data of its 'wave' chunk, and,
// while writing, the places of the chunks completion patches. The read callbacks hand a decoder the bytes
// of the sound data.
#pragma once

#include "media/codecs/AudioCodecCallbacks.h"
#include "toolbox/CData.h"

class CDataSource;

struct SAIFFFileInfo
{
    // The body of a 'wave' chunk; empty when none.
    CData mDecompressionData;
    // What the callbacks read; not owned.
    CDataSource* mSource = nullptr;
    // File offset of the first sound byte.
    UInt64 mDataOffset = 0;
    // Bytes of sound data (cut to the file); while writing, the sound bytes written so far.
    UInt64 mDataSize = 0;
    // While writing: file offsets of the 'COMM' and 'SSND' chunks written.
    UInt64 mCommonChunkOffset = 0;
    UInt64 mSoundChunkOffset = 0;
};

// Callbacks with the info as context: the data size, a copy of the decompression data, positioning
// relative to the sound data's start (whence 0), the current position (1) or its end (2), and reads that
// never pass its end ('OSSt' -39 there).
SAudioCodecReadCallbacks makeAIFFReadCallbacks(SAIFFFileInfo& info);
