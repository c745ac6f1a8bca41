#include "media/wave/WAVEDataSources.h"

#include "framework/CFileX.h"
#include "media/CAudioData.h"

#include <algorithm>
#include <cstring>

UInt64 CWAVEFileDataSource::getSize()
{
    return mFile.getSize();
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
    if (result == kNoError)
        mPosition = UInt64(position);
    return result;
}

namespace {

UInt64 sGetDataLength(void* context)
{
    return static_cast<SWAVEFileInfo*>(context)->mDataSize;
}

ResultCode sSetPosition(void* context, SInt32 whence, SInt64 offset)
{
    auto* info = static_cast<SWAVEFileInfo*>(context);
    switch (whence) {
    case kAudioStreamFromStart:
        return info->mSource->setPos(0, SInt64(info->mDataOffset) + offset);
    case kAudioStreamFromCurrent:
        return info->mSource->setPos(1, offset);
    case kAudioStreamFromEnd:
        return info->mSource->setPos(0, SInt64(info->mDataOffset + info->mDataSize) - offset);
    default:
        return kNoError;
    }
}

UInt64 sGetPosition(void* context)
{
    auto* info = static_cast<SWAVEFileInfo*>(context);
    UInt64 position = info->mSource->getPos();
    return (position > info->mDataOffset) ? position - info->mDataOffset : 0;
}

ResultCode sReadData(void* context, CAudioData* data)
{
    auto* info = static_cast<SWAVEFileInfo*>(context);
    UInt64 position = info->mSource->getPos();
    UInt64 end = info->mDataOffset + info->mDataSize;
    UInt64 left = (position < end) ? end - position : 0;
    UInt64 count = std::min(UInt64(data->getCapacity()), left);
    if (count == 0)
        return kEndOfDataError;
    ResultCode result = info->mSource->readData(data->getBytes(), count);
    if (result != kNoError)
        return result;
    data->setUsedByteCount(UInt32(count));
    return kNoError;
}

} // namespace

SAudioCodecReadCallbacks makeWAVEReadCallbacks(SWAVEFileInfo& info)
{
    SAudioCodecReadCallbacks callbacks;
    callbacks.mGetDataLength = sGetDataLength;
    callbacks.mSetPosition = sSetPosition;
    callbacks.mGetPosition = sGetPosition;
    callbacks.mReadData = sReadData;
    callbacks.mContext = &info;
    return callbacks;
}
