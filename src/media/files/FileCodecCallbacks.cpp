// The codec callbacks of formats whose codec stream is the whole file.
#include "media/files/FileCodecCallbacks.h"
#include "media/files/CMediaFile.h"

namespace {

UInt64 sGetDataLength(void* context)
{
    return static_cast<CFileX*>(context)->getSize();
}

ResultCode sSetPosition(void* context, SInt32 whence, SInt64 offset)
{
    return static_cast<CFileX*>(context)->setPos(UInt32(whence), offset);
}

UInt64 sGetPosition(void* context)
{
    return static_cast<CFileX*>(context)->getPos();
}

ResultCode sReadData(void* context, CAudioData* data)
{
    UInt64 bytesRead = 0;
    ResultCode result =
        static_cast<CFileX*>(context)->readAvailableData(data->getBytes(), data->getCapacity(), bytesRead);
    data->setUsedByteCount((result == kNoError) ? UInt32(bytesRead) : 0);
    return result;
}

// Of the file open, not of whatever its path names now: a file saved over it by a rename while it is read
// has another inode, and one written over another size or time, so what is learnt of the file being read is
// never taken for another.
bool sGetIdentity(void* context, SAudioStreamIdentity* identity)
{
    SFileIdentity file;
    if (!static_cast<const CFileX*>(context)->getOpenIdentity(file))
        return false;
    identity->mDevice = file.mDevice;
    identity->mInode = file.mInode;
    identity->mSize = file.mSize;
    identity->mModifiedSeconds = file.mModifiedSeconds;
    identity->mModifiedNanoseconds = file.mModifiedNanoseconds;
    identity->mChangedSeconds = file.mChangedSeconds;
    identity->mChangedNanoseconds = file.mChangedNanoseconds;
    identity->mStreamStart = 0;
    identity->mStreamLength = file.mSize;
    return true;
}

} // namespace

SAudioCodecReadCallbacks makeFileCodecReadCallbacks(CFileX* file)
{
    SAudioCodecReadCallbacks callbacks;
    callbacks.mGetDataLength = sGetDataLength;
    callbacks.mSetPosition = sSetPosition;
    callbacks.mGetPosition = sGetPosition;
    callbacks.mReadData = sReadData;
    callbacks.mGetIdentity = sGetIdentity;
    callbacks.mContext = file;
    return callbacks;
}

SAudioCodecWriteCallbacks CMediaFile::getWholeFileWriteCallbacks()
{
    SAudioCodecWriteCallbacks callbacks;
    callbacks.mSetPosition = sSetPosition;
    callbacks.mGetPosition = sGetPosition;
    callbacks.mReadData = sReadData;
    callbacks.mWriteData = [](void* context, CAudioData* data) {
        return static_cast<CFileX*>(context)->write(data->getBytes(), data->getUsedByteCount());
    };
    callbacks.mGetMetadataText = [](void* context, UInt32 itemID) {
        const auto& file = static_cast<const CMediaFile&>(*static_cast<CFileX*>(context));
        if (((file.mWriteMetadataOptions & kMediaFileWriteTagMetadata) == 0) || !file.mWriteMetadata)
            return CString();
        return file.mWriteMetadata->getString(itemID);
    };
    callbacks.mContext = static_cast<CFileX*>(this);
    return callbacks;
}
