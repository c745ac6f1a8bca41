// A codec's stream held in memory: the read and write callbacks a format would install, over one byte
// vector, noting every seek so that tests see when a codec moves the stream.
#pragma once

#include "media/CAudioData.h"
#include "media/codecs/AudioCodecCallbacks.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

class CMemoryStream
{
public:
    CMemoryStream() = default;
    explicit CMemoryStream(std::vector<UInt8> bytes) : mBytes(std::move(bytes)) {}

    std::vector<UInt8> mBytes;
    UInt64 mPosition = 0;
    // The offsets of every seek, in order.
    std::vector<SInt64> mSeeks;
    // The capacity of every read request, in order, and the bytes the reads delivered in all.
    std::vector<UInt32> mReadSizes;
    UInt64 mBytesRead = 0;
    // Answered by the next seek instead of moving.
    ResultCode mSeekFailure = kNoError;
    // What the container would store with the stream.
    CData mCookie;
    // The file the stream stands for; none: no file.
    std::optional<SAudioStreamIdentity> mIdentity;

    SAudioCodecReadCallbacks readCallbacks()
    {
        SAudioCodecReadCallbacks callbacks;
        callbacks.mGetDataLength = [](void* context) { return UInt64(self(context).mBytes.size()); };
        callbacks.mSetPosition = sSetPosition;
        callbacks.mGetPosition = [](void* context) { return self(context).mPosition; };
        callbacks.mReadData = sReadData;
        callbacks.mGetMagicCookie = [](void* context) { return self(context).mCookie; };
        callbacks.mGetIdentity = [](void* context, SAudioStreamIdentity* identity) {
            if (!self(context).mIdentity)
                return false;
            *identity = *self(context).mIdentity;
            return true;
        };
        callbacks.mContext = this;
        return callbacks;
    }

    SAudioCodecWriteCallbacks writeCallbacks()
    {
        SAudioCodecWriteCallbacks callbacks;
        callbacks.mSetPosition = sSetPosition;
        callbacks.mGetPosition = [](void* context) { return self(context).mPosition; };
        callbacks.mReadData = sReadData;
        callbacks.mWriteData = [](void* context, CAudioData* data) -> ResultCode {
            CMemoryStream& stream = self(context);
            const UInt8* bytes = static_cast<const UInt8*>(data->getBytes());
            UInt64 end = stream.mPosition + data->getUsedByteCount();
            if (stream.mBytes.size() < end)
                stream.mBytes.resize(end);
            std::copy(bytes, bytes + data->getUsedByteCount(), stream.mBytes.begin() + stream.mPosition);
            stream.mPosition = end;
            return kNoError;
        };
        callbacks.mContext = this;
        return callbacks;
    }

private:
    static CMemoryStream& self(void* context) { return *static_cast<CMemoryStream*>(context); }

    static ResultCode sSetPosition(void* context, SInt32 whence, SInt64 offset)
    {
        CMemoryStream& stream = self(context);
        if (stream.mSeekFailure != kNoError)
            return stream.mSeekFailure;
        SInt64 base = (whence == 0)   ? 0
                      : (whence == 1) ? SInt64(stream.mPosition)
                                      : SInt64(stream.mBytes.size());
        if (base + offset < 0)
            return makePOSIXResultCode(22);
        stream.mSeeks.push_back(offset);
        stream.mPosition = UInt64(base + offset);
        return kNoError;
    }

    // Up to the capacity; the end of the data as 'OSSt' -39 when nothing is left.
    static ResultCode sReadData(void* context, CAudioData* data)
    {
        CMemoryStream& stream = self(context);
        stream.mReadSizes.push_back(data->getCapacity());
        UInt64 left = (stream.mPosition < stream.mBytes.size()) ? stream.mBytes.size() - stream.mPosition : 0;
        if (left == 0) {
            data->setUsedByteCount(0);
            return kEndOfDataError;
        }
        UInt32 count = UInt32(std::min<UInt64>(left, data->getCapacity()));
        std::memcpy(data->getBytes(), stream.mBytes.data() + stream.mPosition, count);
        data->setUsedByteCount(count);
        stream.mPosition += count;
        stream.mBytesRead += count;
        return kNoError;
    }
};
