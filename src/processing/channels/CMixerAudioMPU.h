// Folds a stereo track into mono: each output sample is the mean of the left and the right sample, so a
// full-scale signal on both sides stays full scale and opposite signals cancel. 32-bit float,
// non-interleaved (one buffer per channel) on both sides.
#pragma once

#include "processing/units/CMPU.h"

#include <memory>

class CMixerAudioMPU : public CAudioMPU
{
public:
    CMixerAudioMPU();
    ~CMixerAudioMPU() override;

    // The source has two channels and the destination one (the low bytes of the maps).
    static bool sNeedsMixer(UInt16 sourceChannelMap, UInt16 destinationChannelMap);

    // Float stereo in and float mono out, any rate, non-interleaved: the unit's own formats, which a
    // format set replaces.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 track) override;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 track) override;

    // Reads a stereo slice and writes its mix into the caller's first buffer, which takes the counts of
    // the left buffer and the slice's time. Read results, end of data included, come back unchanged.
    [[nodiscard]] ResultCode readAudioData(UInt32 track, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;

    // "Mixer Audio MPU (<in channels> to <out channels> channels)".
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;

private:
    std::unique_ptr<CAudioDataArray> mBuffers;
};
