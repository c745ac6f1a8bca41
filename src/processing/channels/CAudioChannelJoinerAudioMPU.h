// Joins N mono inputs into one N-channel, non-interleaved output: input i fills the caller's buffer i.
// It offers no formats; a chain that uses it sets its formats directly.
#pragma once

#include "processing/units/CMPU.h"

#include <memory>

class CAudioChannelJoinerAudioMPU : public CAudioMPU
{
public:
    // With copyBuffers each input is read into a buffer of the unit's own, exactly as large as the
    // caller's, and copied from there; without, it is read straight into the caller's buffer.
    CAudioChannelJoinerAudioMPU(UInt32 channelCount, bool copyBuffers);
    ~CAudioChannelJoinerAudioMPU() override;

    // Reads every input into its channel's buffer (the caller's array holds one per input). An error
    // other than end of data ends the read at once and is returned; otherwise the result is end of data
    // when any input ended in this slice. The array's time is that of input 0.
    [[nodiscard]] ResultCode readAudioData(UInt32 track, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;

    // "Audio Channel Joiner (<out channel count> channels)".
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;

private:
    // The copy buffer with the copy option; with none, the one-buffer array through which a caller's
    // buffer is lent to an input.
    std::unique_ptr<CAudioDataArray> mInputBuffers;
    bool mCopyBuffers;
};
