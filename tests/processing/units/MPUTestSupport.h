// Small units for driving the pull protocol in tests: a source that counts out slices, a pass-through,
// a sink that pulls until end of data, and a log capture that answers the message texts without their
// time stamps.
#pragma once

#include "../../LogCapture.h"

#include "processing/units/CMPU.h"
#include "toolbox/CString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mputest {

// The texts of the captured log lines (standard output gives "<stamp>: <text>").
inline std::vector<std::string> sMessageTexts(const std::string& captured)
{
    std::vector<std::string> texts;
    size_t start = 0;
    while (start < captured.size()) {
        size_t end = captured.find('\n', start);
        if (end == std::string::npos)
            end = captured.size();
        std::string line = captured.substr(start, end - start);
        size_t separator = line.find(": ");
        texts.push_back(separator == std::string::npos ? line : line.substr(separator + 2));
        start = end + 1;
    }
    return texts;
}

// Counts destructions into a flag the test owns.
struct SLifeSignal
{
    bool* mDestroyed = nullptr;
    void signal() const
    {
        if (mDestroyed != nullptr)
            *mDestroyed = true;
    }
};

// A source of float mono slices of a given length; after the slices it answers the end result (end of
// data unless told otherwise). Each frame holds its frame index.
class CCountingSourceMPU : public CAudioMPU
{
public:
    CCountingSourceMPU(std::vector<UInt32> sliceFrames, ResultCode endResult = kEndOfDataError,
                       SLifeSignal life = {})
        : CAudioMPU(0, 1), mSliceFrames(std::move(sliceFrames)), mEndResult(endResult), mLife(life)
    {
        CAudioTrackMediaInfo format(nullptr);
        format.setChannelMap(1);
        setAudioTrackOutFormat(0, format);
    }
    ~CCountingSourceMPU() override { mLife.signal(); }

    ResultCode readAudioData(UInt32 /*track*/, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                             const SAudioReadPosition& request) override
    {
        mRequests.push_back(request);
        if (mNext >= mSliceFrames.size())
            return mEndResult;
        UInt32 frames = mSliceFrames[mNext++];
        CAudioData* buffer = buffers->getAudioData(0);
        ensureMPUAudioDataCapacity(*buffer, frames * 4);
        auto* samples = static_cast<Float32*>(buffer->getBytes());
        for (UInt32 i = 0; i < frames; i++)
            samples[i] = Float32(mFramesDelivered + i);
        mFramesDelivered += frames;
        buffer->setUsedByteCount(frames * 4);
        buffer->setPacketCount(frames);
        buffer->setFrameCount(frames);
        amount->mTimeInfo = CTimeInfo();
        amount->mTimeInfo.setSampleRate(getAudioTrackOutFormat(0)->getSampleRate());
        amount->mTimeInfo.setSampleCount(frames);
        return 0;
    }
    void resetSelf() override { mResets++; }
    void logInstance(UInt32 /*trackKind*/, UInt32 track, UInt32 indent) override
    {
        logIndentedLine(indent, CString("Counting Source, consumer input ") + CString(track));
    }

    std::vector<SAudioReadPosition> mRequests;
    UInt32 mResets = 0;

private:
    std::vector<UInt32> mSliceFrames;
    size_t mNext = 0;
    UInt32 mFramesDelivered = 0;
    ResultCode mEndResult;
    SLifeSignal mLife;
};

// Forwards every read of its one output to its one input.
class CPassThroughMPU : public CAudioMPU
{
public:
    explicit CPassThroughMPU(SLifeSignal life = {}) : CAudioMPU(1, 1), mLife(life) {}
    ~CPassThroughMPU() override { mLife.signal(); }

    ResultCode readAudioData(UInt32 /*track*/, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                             const SAudioReadPosition& request) override
    {
        return readAudioDataFromSource(0, buffers, amount, request);
    }
    void logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent) override
    {
        logIndentedLine(indent, CString("Pass Through"));
    }

private:
    SLifeSignal mLife;
};

// Pulls one slice per call into its own buffers (held to a read range when one is set); end of data
// from the source is its own end.
class CPullingSinkMPU : public CAudioOutputUnitMPU
{
public:
    CPullingSinkMPU() : CAudioOutputUnitMPU(1) {}

    ResultCode processAudioSlice(STimeInfoAndCount* amount) override
    {
        if (!mBuffers)
            mBuffers = newMPUAudioDataArray(*getAudioTrackInFormat(0));
        return readAudioSliceFromSource(0, mBuffers.get(), amount);
    }
    void logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent) override
    {
        logIndentedLine(indent, CString("Pulling Sink"));
    }

    std::unique_ptr<CAudioDataArray> mBuffers;
};

} // namespace mputest
