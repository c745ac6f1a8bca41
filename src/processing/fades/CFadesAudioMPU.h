// Applies fade-ins and fade-outs to the channels each fade names, in place as slices pass. 32-bit float,
// non-interleaved (one buffer per channel).
//
// A fade is placed by the slice's position: the time of the buffer array when the format converter has set
// it, else the unit's own count of the frames it has passed (a float source needs no converter, and no
// other unit stamps the slices); a read in seek mode moves that count to the time asked for.
#pragma once

#include "library/CMediaFileMetadata.h"
#include "processing/units/CMPU.h"

#include <vector>

class CFadesAudioMPU : public CAudioMPU
{
public:
    // Keeps its own copies of the fades.
    explicit CFadesAudioMPU(const TPtrArray<CFade*>& fades);
    ~CFadesAudioMPU() override;

    // Float PCM, any rate and channel count, non-interleaved: in and out alike.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 track) override;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 track) override;
    // Stores the format as in and out format and measures the fades' times in its sample rate.
    void setAudioTrackOutFormat(UInt32 track, const CAudioTrackMediaInfo& format) override;

    // Reads the slice into the caller's buffers and fades the channels in each fade's mask. Read results,
    // end of data included, come back unchanged.
    [[nodiscard]] ResultCode readAudioData(UInt32 track, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;

    // Reading starts over: the own position goes back to the start.
    void resetSelf() override;

    // "Fades Audio MPU".
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;

    const std::vector<CFade>& getFades() const { return mFades; }

private:
    std::vector<CFade> mFades;
    // The frame after the last slice read, at the out format's rate.
    SInt64 mNextPosition = 0;
};
