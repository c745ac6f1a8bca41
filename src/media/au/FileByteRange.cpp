/*
 * Lets a codec use part of a CFileX as if it were a whole stream. Each callback gets back, as its
 * context, the record that made it, and works on that record's file. No position is kept here: the
 * file's own is used, so moving the file elsewhere also moves the codec's stream.
 */
#include "media/au/FileByteRange.h"

#include "media/CAudioData.h"

#include <algorithm>

namespace {

UInt64 sGetLength(void* context)
{
    return static_cast<SFileByteRange*>(context)->mByteCount;
}

ResultCode sSetPosition(void* context, SInt32 whence, SInt64 offset)
{
    SFileByteRange& range = *static_cast<SFileByteRange*>(context);
    switch (whence) {
    case kAudioStreamFromStart:
        // Stream offset 0 is the range's start. Seeks aren't held to the range; sReadData does the
        // limiting.
        return range.mFile->setPos(0, SInt64(range.mStart) + offset);
    case kAudioStreamFromCurrent:
        return range.mFile->setPos(1, offset);
    case kAudioStreamFromEnd:
        return range.mFile->setPos(0, SInt64(range.mStart + range.mByteCount) - offset);
    default:
        return kParamError;
    }
}

UInt64 sGetPosition(void* context)
{
    SFileByteRange& range = *static_cast<SFileByteRange*>(context);
    UInt64 position = range.mFile->getPos();
    // A file standing before the range reports 0 rather than a wrapped, huge number.
    return (position > range.mStart) ? position - range.mStart : 0;
}

ResultCode sReadData(void* context, CAudioData* data)
{
    SFileByteRange& range = *static_cast<SFileByteRange*>(context);
    UInt64 end = range.mStart + range.mByteCount;
    UInt64 position = range.mFile->getPos();
    UInt64 left = (position < end) ? end - position : 0;
    // With a range of 1000 bytes from 28 and the file at 928, 100 are left, so a buffer of 4096
    // gets 100.
    UInt32 count = UInt32(std::min<UInt64>(data->getCapacity(), left));
    // Cleared first, so that the end-of-data return doesn't leave an earlier read's count in the
    // buffer.
    data->setUsedByteCount(0);
    if (count == 0)
        return kEndOfDataError;
    UInt64 read = 0;
    ResultCode result = range.mFile->readAvailableData(data->getBytes(), count, read);
    data->setUsedByteCount(UInt32(read));
    return result;
}

ResultCode sWriteData(void* context, CAudioData* data)
{
    SFileByteSink& sink = *static_cast<SFileByteSink*>(context);
    ResultCode result = sink.mFile->write(data->getBytes(), data->getUsedByteCount());
    if (result == 0)
        sink.mByteCount += data->getUsedByteCount();
    return result;
}

ResultCode sSinkSetPosition(void* context, SInt32 whence, SInt64 offset)
{
    // Unlike the read side, positions here are those of the whole file, header included.
    return static_cast<SFileByteSink*>(context)->mFile->setPos(UInt32(whence), offset);
}

UInt64 sSinkGetPosition(void* context)
{
    return static_cast<SFileByteSink*>(context)->mFile->getPos();
}

} // namespace

SAudioCodecReadCallbacks SFileByteRange::getReadCallbacks()
{
    // The cookie, packet, trim and identity entries stay none.
    SAudioCodecReadCallbacks callbacks;
    callbacks.mGetDataLength = sGetLength;
    callbacks.mSetPosition = sSetPosition;
    callbacks.mGetPosition = sGetPosition;
    callbacks.mReadData = sReadData;
    callbacks.mContext = this;
    return callbacks;
}

SAudioCodecWriteCallbacks SFileByteSink::getWriteCallbacks()
{
    SAudioCodecWriteCallbacks callbacks;
    callbacks.mSetPosition = sSinkSetPosition;
    callbacks.mGetPosition = sSinkGetPosition;
    callbacks.mWriteData = sWriteData;
    callbacks.mContext = this;
    return callbacks;
}
