// Splits one N-channel, non-interleaved input into N mono outputs that can be pulled in any order and at
// different paces. The input is read only when the output that asks has nothing left; each slice read
// stays pending until every output has taken its channel. It offers no formats; a chain that uses it sets
// its formats directly.
#pragma once

#include "processing/units/CMPU.h"

#include <deque>
#include <list>
#include <memory>
#include <vector>

// One slice read from the input and the outputs that have not taken their channel of it yet.
struct CAudioChannelSplitterAudioMPUBuffer
{
    std::unique_ptr<CAudioDataArray> mBuffers;
    STimeInfoAndCount mAmount;
    UInt32 mOutputsLeft = 0;
};

// The slices an output has still to take, oldest first (not owned).
struct CAudioChannelSplitterAudioMPUTrack
{
    std::deque<CAudioChannelSplitterAudioMPUBuffer*> mPending;
};

class CAudioChannelSplitterAudioMPU : public CAudioMPU
{
public:
    explicit CAudioChannelSplitterAudioMPU(UInt32 channelCount);
    ~CAudioChannelSplitterAudioMPU() override;

    // Hands output track the oldest slice it has not taken, reading a new one from the input when there
    // is none; the caller's array must hold exactly one buffer. The buffer gets the channel's bytes,
    // counts and time, the amount that of the slice. Read results, end of data included, come back
    // unchanged.
    [[nodiscard]] ResultCode readAudioData(UInt32 track, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;

    // Drops every pending slice.
    void resetSelf() override;

    // "Audio Channel Splitter (<number of outputs> channels)".
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;

    // Slices read but not yet taken by every output.
    UInt32 getPendingBufferCount() const { return UInt32(mPendingBuffers.size()); }

private:
    std::list<std::unique_ptr<CAudioChannelSplitterAudioMPUBuffer>> mPendingBuffers;
    std::vector<CAudioChannelSplitterAudioMPUTrack> mTracks;
};
