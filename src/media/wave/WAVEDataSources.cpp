/*
 * Lets the chunk walker and the decoders read WAVE bytes the same way from an open file or from
 * memory. The file source forwards to a file it only refers to, so that file must outlive it. The
 * memory source holds its own CData and position, and the callbacks reach the audio through the
 * SWAVEFileInfo given as their context.
 */
#include "media/wave/WAVEDataSources.h"

#include "framework/CFileX.h"
#include "media/files/ChunkDataCallbacks.h"

#include <algorithm>
#include <cstring>

UInt64 CWAVEFileDataSource::getSize()
{
    // What the reads can reach: the open file, even when it is cut while it is read.
    return mFile.getOpenSize();
}

ResultCode CWAVEFileDataSource::readData(void* buffer, UInt64 length)
{
    return mFile.readData(buffer, length);
}

UInt64 CWAVEFileDataSource::getPos()
{
    return mFile.getPos();
}

ResultCode CWAVEFileDataSource::setPos(UInt32 mode, SInt64 offset)
{
    return mFile.setPos(mode, offset);
}

void CWAVEFileDataSource::close()
{
    // Only read: closing loses nothing.
    (void)mFile.close();
}

UInt64 CWAVEMemoryDataSource::getSize()
{
    return mData.getLength();
}

ResultCode CWAVEMemoryDataSource::readData(void* buffer, UInt64 length)
{
    UInt64 size = mData.getLength();
    // The position is compared first because the unsigned difference would wrap. With 10 bytes and
    // position 8, a read of 4 copies 2 and ends at 10.
    UInt64 count = (mPosition < size) ? std::min(length, size - mPosition) : 0;
    if (count > 0)
        std::memcpy(buffer, static_cast<const UInt8*>(mData.getBytePtr()) + mPosition, size_t(count));
    mPosition += count;
    return (count == length) ? kNoError : kEndOfDataError;
}

UInt64 CWAVEMemoryDataSource::getPos()
{
    return mPosition;
}

ResultCode CWAVEMemoryDataSource::setPos(UInt32 mode, SInt64 offset)
{
    SInt64 position;
    ResultCode result =
        resolveDataSourcePosition(mode, offset, SInt64(mPosition), SInt64(mData.getLength()), position);
    // A refused move leaves the old position in force.
    if (result == kNoError)
        mPosition = UInt64(position);
    return result;
}

SAudioCodecReadCallbacks makeWAVEReadCallbacks(SWAVEFileInfo& info)
{
    SAudioCodecReadCallbacks callbacks = makeChunkDataReadCallbacks(info);
    callbacks.mGetMagicCookie = [](void* context) {
        return static_cast<SWAVEFileInfo*>(context)->mFormatBody;
    };
    return callbacks;
}
