// A source unit that hands out prepared PCM bytes in slices, and a loop that reads a unit's output to the
// end, for the converter and chain builder tests.
#pragma once

#include "../units/MPUTestSupport.h"

#include "library/CAudioTrackMediaInfo.h"
#include "processing/units/CMPU.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace convertertest {

// A track format without an owner.
inline void sSetFormat(CAudioTrackMediaInfo& format, UInt32 codec, UInt8 bits, Float32 rate, UInt16 channels,
                       bool interleaved = true, bool offsetBinary = false)
{
    format.setCodecTypeID(codec);
    format.setBits(bits);
    format.setSampleRate(rate);
    format.setChannelMap(channels);
    format.setDataIsInterleaved(interleaved);
    format.setDataIsBigEndian(false);
    format.setDataIsOffsetBinary(offsetBinary);
}

template <typename T> std::vector<UInt8> sBytesOf(const std::vector<T>& values)
{
    std::vector<UInt8> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

template <typename T> std::vector<T> sValuesOf(const std::vector<UInt8>& bytes)
{
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

// Serves interleaved bytes of its out format, slice by slice (the slice sizes repeat), then end of data
// or the given result. Each read reports its amount at the out rate; reset rewinds it.
class CBytesSourceMPU : public CAudioMPU
{
public:
    CBytesSourceMPU(const CAudioTrackMediaInfo& format, std::vector<UInt8> bytes, std::vector<UInt32> slices,
                    ResultCode endResult = kEndOfDataError)
        : CAudioMPU(0, 1), mOffered(nullptr), mBytes(std::move(bytes)), mSlices(std::move(slices)),
          mEndResult(endResult)
    {
        mOffered = format;
        setAudioTrackOutFormat(0, format);
        mBytesPerFrame = UInt32(format.getChannels()) * (format.getBits() / 8);
    }

    ResultCode readAudioData(UInt32 /*track*/, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                             const SAudioReadPosition& request) override
    {
        mRequests.push_back(request);
        size_t total = mBytes.size() / mBytesPerFrame;
        if (mNextFrame >= total)
            return mEndResult;
        UInt32 frames = UInt32(std::min<size_t>(mSlices[mSliceIndex++ % mSlices.size()], total - mNextFrame));
        CAudioData* buffer = buffers->getAudioData(0);
        ensureMPUAudioDataCapacity(*buffer, frames * mBytesPerFrame);
        std::memcpy(buffer->getBytes(), mBytes.data() + mNextFrame * mBytesPerFrame, frames * mBytesPerFrame);
        mNextFrame += frames;
        buffer->setUsedByteCount(frames * mBytesPerFrame);
        buffer->setPacketCount(frames);
        buffer->setFrameCount(frames);
        amount->mTimeInfo = CTimeInfo();
        amount->mTimeInfo.setSampleRate(getAudioTrackOutFormat(0)->getSampleRate());
        amount->mTimeInfo.setSampleCount(frames);
        amount->mCount = SInt64(mNextFrame);
        return 0;
    }
    // Only the format it was made with, as a file reader offers its file's.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 /*track*/) override
    {
        return {&mOffered};
    }
    void resetSelf() override
    {
        mNextFrame = 0;
        mSliceIndex = 0;
    }
    void logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent) override
    {
        logIndentedLine(indent, CString("Bytes Source"));
    }

    std::vector<SAudioReadPosition> mRequests;

private:
    CAudioTrackMediaInfo mOffered;
    std::vector<UInt8> mBytes;
    std::vector<UInt32> mSlices;
    ResultCode mEndResult;
    UInt32 mBytesPerFrame;
    size_t mNextFrame = 0;
    size_t mSliceIndex = 0;
};

// What reading a unit's output track to the end gave: the bytes of each buffer, the frames, and the
// result that ended it.
struct SReadOut
{
    std::vector<std::vector<UInt8>> mBuffers;
    UInt64 mFrames = 0;
    UInt32 mReads = 0;
    ResultCode mEnd = kNoError;
};

// Reads into an array of bufferCount buffers of capacity bytes each until the unit answers anything but
// 0.
inline SReadOut sReadToEnd(CMPU& unit, UInt32 bufferCount, UInt32 capacity)
{
    SReadOut out;
    out.mBuffers.resize(bufferCount);
    CAudioDataArray buffers(bufferCount, capacity * bufferCount);
    for (;;) {
        STimeInfoAndCount amount;
        ResultCode result = unit.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest);
        if (result != kNoError) {
            out.mEnd = result;
            return out;
        }
        out.mReads++;
        UInt32 frames = buffers.getAudioData(0)->getFrameCount();
        out.mFrames += frames;
        for (UInt32 b = 0; b < bufferCount; b++) {
            CAudioData* buffer = buffers.getAudioData(b);
            EXPECT_EQ(buffer->getFrameCount(), frames);
            auto* bytes = static_cast<const UInt8*>(buffer->getBytes());
            out.mBuffers[b].insert(out.mBuffers[b].end(), bytes, bytes + buffer->getUsedByteCount());
        }
    }
}

} // namespace convertertest
