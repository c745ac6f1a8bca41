// The read callbacks of a chunked file's sound data (the 'SSND' body of an AIFF file, the 'data' body of a
// WAVE file), read through a data source. The callbacks take the file's info record as context and read
// its fields at every call, since a writer grows the data size as it goes.
#pragma once

#include "media/codecs/AudioCodecCallbacks.h"

class CDataSource;

// Positioning relative to the sound data's start (whence 0), the current position (1) or its end (2); any
// other whence is ignored.
[[nodiscard]] ResultCode setChunkDataPosition(CDataSource& source, UInt64 dataOffset, UInt64 dataSize,
                                              SInt32 whence, SInt64 offset);
// The position within the sound data; 0 before its start.
UInt64 getChunkDataPosition(CDataSource& source, UInt64 dataOffset);
// Up to the buffer's capacity, never past the sound data's end nor the source's; 'OSSt' -39 when nothing is
// left there. A file that ends first gives every byte it still holds.
[[nodiscard]] ResultCode readChunkData(CDataSource& source, UInt64 dataOffset, UInt64 dataSize,
                                       CAudioData* data);

// Callbacks with the info as context for its data length, positioning and reads. TInfo holds the fields
// mSource (CDataSource*), mDataOffset (file offset of the first sound byte) and mDataSize (its byte count).
template <class TInfo> SAudioCodecReadCallbacks makeChunkDataReadCallbacks(TInfo& info)
{
    SAudioCodecReadCallbacks callbacks;
    callbacks.mGetDataLength = [](void* context) -> UInt64 {
        return static_cast<TInfo*>(context)->mDataSize;
    };
    callbacks.mSetPosition = [](void* context, SInt32 whence, SInt64 offset) -> ResultCode {
        auto* info = static_cast<TInfo*>(context);
        return setChunkDataPosition(*info->mSource, info->mDataOffset, info->mDataSize, whence, offset);
    };
    callbacks.mGetPosition = [](void* context) -> UInt64 {
        auto* info = static_cast<TInfo*>(context);
        return getChunkDataPosition(*info->mSource, info->mDataOffset);
    };
    callbacks.mReadData = [](void* context, CAudioData* data) -> ResultCode {
        auto* info = static_cast<TInfo*>(context);
        return readChunkData(*info->mSource, info->mDataOffset, info->mDataSize, data);
    };
    callbacks.mContext = &info;
    return callbacks;
}
