// The stream of a codec fuzz target: the input's bytes in memory behind a codec's read callbacks, with
// reads cut short when asked, so that a codec's handling of short reads is tried too.
#pragma once

#include "media/CAudioData.h"
#include "media/codecs/AudioCodecCallbacks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz {

// Borrows the input bytes, which must outlive it. mPosition starts at 0 and both callbacks that
// move it keep it at or below mSize, so the subtraction in mReadData can't wrap.
struct SCodecStream
{
    const uint8_t* mBytes;
    size_t mSize;
    size_t mPosition = 0;
    bool mShortReads = false;

    static SCodecStream& self(void* context) { return *static_cast<SCodecStream*>(context); }

    SAudioCodecReadCallbacks callbacks()
    {
        SAudioCodecReadCallbacks callbacks;
        callbacks.mGetDataLength = [](void* context) { return UInt64(self(context).mSize); };
        callbacks.mSetPosition = [](void* context, SInt32 whence, SInt64 offset) -> ResultCode {
            SCodecStream& stream = self(context);
            SInt64 base = (whence == 0) ? 0 : (whence == 1) ? SInt64(stream.mPosition) : SInt64(stream.mSize);
            // A move may land anywhere from 0 to mSize inclusive. With 10 bytes and whence 2,
            // offset -10 gives position 0, while offset 1 is refused and the position stays.
            if ((offset < -base) || (base + offset > SInt64(stream.mSize)))
                return kParamError;
            stream.mPosition = size_t(base + offset);
            return kNoError;
        };
        callbacks.mGetPosition = [](void* context) { return UInt64(self(context).mPosition); };
        callbacks.mReadData = [](void* context, CAudioData* data) -> ResultCode {
            SCodecStream& stream = self(context);
            size_t count = std::min<size_t>(stream.mSize - stream.mPosition, data->getCapacity());
            // With 20 bytes and a buffer of 16, the reads give 7, 7 and 6 bytes, then the end.
            if (stream.mShortReads)
                count = std::min<size_t>(count, 7);
            // A read cut short still succeeds; the end is reported only when not one byte could be
            // copied.
            if (count == 0) {
                data->setUsedByteCount(0);
                return kEndOfDataError;
            }
            std::memcpy(data->getBytes(), stream.mBytes + stream.mPosition, count);
            stream.mPosition += count;
            data->setUsedByteCount(UInt32(count));
            return kNoError;
        };
        // The callbacks point back at this object, so it must stay alive and at the same address
        // while a codec holds them.
        callbacks.mContext = this;
        return callbacks;
    }
};

} // namespace fuzz
