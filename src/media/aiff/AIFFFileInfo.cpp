#include "media/aiff/AIFFFileInfo.h"

#include "media/CAudioData.h"
#include "toolbox/CDataSource.h"

#include <algorithm>

namespace {

UInt64 sGetDataLength(void* context)
{
    return static_cast<SAIFFFileInfo*>(context)->mDataSize;
}

CData sGetMagicCookie(void* context)
{
    return static_cast<SAIFFFileInfo*>(context)->mDecompressionData;
}

ResultCode sSetPosition(void* context, SInt32 whence, SInt64 offset)
{
    auto* info = static_cast<SAIFFFileInfo*>(context);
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
    auto* info = static_cast<SAIFFFileInfo*>(context);
    UInt64 position = info->mSource->getPos();
    return (position > info->mDataOffset) ? position - info->mDataOffset : 0;
}

ResultCode sReadData(void* context, CAudioData* data)
{
    auto* info = static_cast<SAIFFFileInfo*>(context);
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

SAudioCodecReadCallbacks makeAIFFReadCallbacks(SAIFFFileInfo& info)
{
    SAudioCodecReadCallbacks callbacks;
    callbacks.mGetDataLength = sGetDataLength;
    callbacks.mGetMagicCookie = sGetMagicCookie;
    callbacks.mSetPosition = sSetPosition;
    callbacks.mGetPosition = sGetPosition;
    callbacks.mReadData = sReadData;
    callbacks.mContext = &info;
    return callbacks;
}
