// The codec callbacks of formats whose codec stream is the whole file.
#include "media/files/FileCodecCallbacks.h"
#include "media/files/CMediaFile.h"

#include <sys/stat.h>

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

// By the path the file was opened at: a file replaced there since has another inode, and one written over
// another size or time, so what was learnt of the old one is never taken for it.
bool sGetIdentity(void* context, SAudioStreamIdentity* identity)
{
    const auto* file = static_cast<CFileX*>(context);
    const std::string path = file->getURL().getFilesystemPath().getUTF8String();
    struct stat status;
    if (path.empty() || (::stat(path.c_str(), &status) != 0) || !S_ISREG(status.st_mode))
        return false;
    identity->mDevice = UInt64(status.st_dev);
    identity->mInode = UInt64(status.st_ino);
    identity->mSize = UInt64(status.st_size);
    identity->mModifiedSeconds = SInt64(status.st_mtim.tv_sec);
    identity->mModifiedNanoseconds = SInt64(status.st_mtim.tv_nsec);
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
