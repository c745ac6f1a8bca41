// The codec callbacks of formats whose codec stream is the whole file.
#include "media/files/FileCodecCallbacks.h"
#include "media/files/CMediaFile.h"

#include <ctime>

namespace {

UInt64 sGetDataLength(void* context)
{
    return static_cast<CFileX*>(context)->getSize();
}

// The whence value goes to the file unchanged, and offset stays signed so that a move can go
// backwards.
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
    // A short read is a success and tells its length only here: with 4096 bytes of capacity and
    // 1000 left in the file, the used count becomes 1000. After an error the count is 0, so a
    // partly filled buffer is not taken for data.
    data->setUsedByteCount((result == kNoError) ? UInt32(bytesRead) : 0);
    return result;
}

bool sGetIdentity(void* context, SAudioStreamIdentity* identity)
{
    // The stream is all of the file, as large as the open file is.
    if (!getOpenFileStreamIdentity(*static_cast<const CFileX*>(context), 0, 0, identity))
        return false;
    // The length passed above was 0 because the size is known only once the identity is filled in;
    // it is set from that same identity, so the two agree.
    identity->mStreamLength = identity->mSize;
    return true;
}

} // namespace

bool getOpenFileStreamIdentity(const CFileX& file, UInt64 streamStart, UInt64 streamLength,
                               SAudioStreamIdentity* identity)
{
    // The clock first: a write between the two then stamps the file at or after the moment taken.
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    SFileIdentity open;
    // On failure the caller's identity has not been written to at all, since the fields are filled
    // only below.
    if (!file.getOpenIdentity(open))
        return false;
    identity->mTakenSeconds = SInt64(now.tv_sec);
    identity->mTakenNanoseconds = SInt64(now.tv_nsec);
    identity->mDevice = open.mDevice;
    identity->mInode = open.mInode;
    identity->mSize = open.mSize;
    identity->mModifiedSeconds = open.mModifiedSeconds;
    identity->mModifiedNanoseconds = open.mModifiedNanoseconds;
    identity->mChangedSeconds = open.mChangedSeconds;
    identity->mChangedNanoseconds = open.mChangedNanoseconds;
    identity->mStreamStart = streamStart;
    identity->mStreamLength = streamLength;
    return true;
}

// Only the raw pointer is kept as context, so the file must outlive the callbacks.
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
    // Writes the used bytes, not the capacity, at the file's current position, which the reads and
    // seeks here share.
    callbacks.mWriteData = [](void* context, CAudioData* data) {
        return static_cast<CFileX*>(context)->write(data->getBytes(), data->getUsedByteCount());
    };
    // The options and metadata are looked up at each call, so changes made after the callbacks
    // were handed out count. Without the tag option or without metadata the text is empty.
    callbacks.mGetMetadataText = [](void* context, UInt32 itemID) {
        // The downcast holds because the context set below is a CMediaFile.
        const auto& file = static_cast<const CMediaFile&>(*static_cast<CFileX*>(context));
        if (((file.mWriteMetadataOptions & kMediaFileWriteTagMetadata) == 0) || !file.mWriteMetadata)
            return CString();
        return file.mWriteMetadata->getString(itemID);
    };
    // Converted to CFileX* before it becomes void*, since each callback casts it back to exactly
    // that type; a CMediaFile pointer stored directly could give a wrong address if the base is
    // not at its start.
    callbacks.mContext = static_cast<CFileX*>(this);
    return callbacks;
}
