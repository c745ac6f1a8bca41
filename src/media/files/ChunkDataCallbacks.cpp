#include "media/files/ChunkDataCallbacks.h"

#include "media/CAudioData.h"
#include "toolbox/CDataSource.h"

#include <algorithm>

ResultCode setChunkDataPosition(CDataSource& source, UInt64 dataOffset, UInt64 dataSize, SInt32 whence,
                                SInt64 offset)
{
    switch (whence) {
    case kAudioStreamFromStart:
        return source.setPos(0, SInt64(dataOffset) + offset);
    case kAudioStreamFromCurrent:
        return source.setPos(1, offset);
    case kAudioStreamFromEnd:
        return source.setPos(0, SInt64(dataOffset + dataSize) - offset);
    default:
        return kNoError;
    }
}

UInt64 getChunkDataPosition(CDataSource& source, UInt64 dataOffset)
{
    UInt64 position = source.getPos();
    return (position > dataOffset) ? position - dataOffset : 0;
}

ResultCode readChunkData(CDataSource& source, UInt64 dataOffset, UInt64 dataSize, CAudioData* data)
{
    UInt64 position = source.getPos();
    // A file cut while it is read holds less than its headers state: the reads go as far as it does now,
    // not through bytes a buffer still holds from before the cut.
    UInt64 end = std::min(dataOffset + dataSize, source.getSize());
    UInt64 left = (position < end) ? end - position : 0;
    UInt64 count = std::min(UInt64(data->getCapacity()), left);
    if (count == 0)
        return kEndOfDataError;
    ResultCode result = source.readData(data->getBytes(), count);
    if (result == kEndOfDataError) {
        // Cut during the read itself: the bytes the read did copy are the last of its audio all the same.
        UInt64 after = source.getPos();
        count = (after > position) ? std::min(after - position, count) : 0;
        if (count == 0)
            return kEndOfDataError;
    } else if (result != kNoError)
        return result;
    data->setUsedByteCount(UInt32(count));
    return kNoError;
}
