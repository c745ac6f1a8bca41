// A stream in memory behind a codec's read and write callbacks, so that a codec benchmark measures the
// codec and not the file system. The bytes are kept between runs, their pages already touched, so that a
// run does not measure the first touch of fresh memory either.
#pragma once

#include "media/CAudioData.h"
#include "media/codecs/AudioCodecCallbacks.h"

#include <algorithm>
#include <cstring>
#include <vector>

struct SMemory
{
    std::vector<UInt8> mBytes;
    // The stream's length; mBytes is only ever grown.
    UInt64 mSize = 0;
    UInt64 mPosition = 0;

    static SMemory& self(void* context) { return *static_cast<SMemory*>(context); }

    static ResultCode sSetPosition(void* context, SInt32 whence, SInt64 offset)
    {
        SMemory& memory = self(context);
        SInt64 base = (whence == 0) ? 0 : (whence == 1) ? SInt64(memory.mPosition) : SInt64(memory.mSize);
        memory.mPosition = UInt64(base + offset);
        return kNoError;
    }

    static ResultCode sReadData(void* context, CAudioData* data)
    {
        SMemory& memory = self(context);
        UInt64 left = (memory.mPosition < memory.mSize) ? memory.mSize - memory.mPosition : 0;
        if (left == 0) {
            data->setUsedByteCount(0);
            return kEndOfDataError;
        }
        UInt32 count = UInt32(std::min<UInt64>(left, data->getCapacity()));
        std::memcpy(data->getBytes(), memory.mBytes.data() + memory.mPosition, count);
        memory.mPosition += count;
        data->setUsedByteCount(count);
        return kNoError;
    }

    SAudioCodecReadCallbacks readCallbacks()
    {
        SAudioCodecReadCallbacks callbacks;
        callbacks.mGetDataLength = [](void* context) { return self(context).mSize; };
        callbacks.mSetPosition = sSetPosition;
        callbacks.mGetPosition = [](void* context) { return self(context).mPosition; };
        callbacks.mReadData = sReadData;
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
            SMemory& memory = self(context);
            UInt64 end = memory.mPosition + data->getUsedByteCount();
            if (memory.mBytes.size() < end)
                memory.mBytes.resize(end * 2);
            std::memcpy(memory.mBytes.data() + memory.mPosition, data->getBytes(), data->getUsedByteCount());
            memory.mPosition = end;
            memory.mSize = std::max(memory.mSize, end);
            return kNoError;
        };
        callbacks.mGetMetadataText = [](void*, UInt32) { return CString(); };
        callbacks.mContext = this;
        return callbacks;
    }
};
