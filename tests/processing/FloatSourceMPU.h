// A source unit for tests of the units that move samples: it hands out given float channels in slices of
// a fixed size, non-interleaved (one buffer per channel) or interleaved (one buffer), then end of data or
// a chosen error. It can stamp each slice with its position at the rate, as the format converter does.
#pragma once

#include "processing/units/CMPU.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace floatsource {

class CFloatSourceMPU : public CAudioMPU
{
public:
    CFloatSourceMPU(std::vector<std::vector<Float32>> channels, UInt32 sliceFrames, bool interleaved,
                    Float32 sampleRate = 48000)
        : CAudioMPU(0, 1), mChannels(std::move(channels)), mSliceFrames(sliceFrames),
          mInterleaved(interleaved)
    {
        CAudioTrackMediaInfo format(nullptr);
        format.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
        format.setBits(32);
        format.setSampleRate(sampleRate);
        format.setChannelMap(UInt16(mChannels.size()));
        format.setDataIsInterleaved(interleaved);
        setAudioTrackOutFormat(0, format);
    }

    ResultCode readAudioData(UInt32 /*track*/, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                             const SAudioReadPosition& /*request*/) override
    {
        mReads++;
        if (mOnRead)
            mOnRead();
        UInt32 length = mChannels.empty() ? 0 : UInt32(mChannels.front().size());
        if (mNext >= length)
            return mEndResult;
        UInt32 frames = std::min(mSliceFrames, length - mNext);
        UInt32 channelCount = UInt32(mChannels.size());
        if (mInterleaved) {
            CAudioData& buffer = *buffers->getAudioData(0);
            ensureMPUAudioDataCapacity(buffer, frames * channelCount * 4);
            auto* samples = static_cast<Float32*>(buffer.getBytes());
            for (UInt32 i = 0; i < frames; i++)
                for (UInt32 c = 0; c < channelCount; c++)
                    samples[i * channelCount + c] = mChannels[c][mNext + i];
            setCounts(buffer, frames, frames * channelCount * 4);
        } else {
            for (UInt32 c = 0; c < channelCount; c++) {
                CAudioData& buffer = *buffers->getAudioData(c);
                ensureMPUAudioDataCapacity(buffer, frames * 4);
                std::copy_n(mChannels[c].begin() + mNext, frames, static_cast<Float32*>(buffer.getBytes()));
                setCounts(buffer, frames, frames * 4);
            }
        }
        Float32 rate = getAudioTrackOutFormat(0)->getSampleRate();
        if (mStampsTime)
            static_cast<CTimeInfo&>(*buffers) =
                CTimeInfo(CTimeInfo::kFormatSamples, mStampOffset + mNext, rate);
        amount->mTimeInfo = CTimeInfo(CTimeInfo::kFormatSamples, frames, rate);
        mNext += frames;
        return kNoError;
    }
    void resetSelf() override { mNext = 0; }

    // Stamp each slice's array with its position, as the format converter does.
    bool mStampsTime = false;
    // Added to the stamped positions, as after a seek.
    SInt64 mStampOffset = 0;
    // What the read after the last slice answers.
    ResultCode mEndResult = kEndOfDataError;
    // Called at the start of every read.
    std::function<void()> mOnRead;
    UInt32 mReads = 0;

private:
    static void setCounts(CAudioData& buffer, UInt32 frames, UInt32 bytes)
    {
        buffer.setUsedByteCount(bytes);
        buffer.setPacketCount(frames);
        buffer.setFrameCount(frames);
    }

    std::vector<std::vector<Float32>> mChannels;
    UInt32 mSliceFrames;
    bool mInterleaved;
    UInt32 mNext = 0;
};

// The samples of a non-interleaved buffer.
inline std::vector<Float32> samplesOf(const CAudioData& buffer)
{
    const auto* samples = static_cast<const Float32*>(buffer.getBytes());
    return std::vector<Float32>(samples, samples + buffer.getFrameCount());
}

} // namespace floatsource
