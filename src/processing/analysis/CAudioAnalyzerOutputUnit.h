// The sink that measures a track instead of writing it: the peak and RMS level of every channel and a
// waveform overview of the whole. The analyser job fills the database's level columns and overviews
// from it, the processor measures an asset with it before normalising, the player what it plays.
// Reads interleaved 32-bit float, or little-endian interleaved integers of 16, 24 or 32 bits.
#pragma once

#include "library/CAudioWaveformOverview.h"
#include "processing/analysis/ChannelLevels.h"
#include "processing/units/CMPU.h"

#include <memory>
#include <vector>

class CAudioAnalyzerOutputUnit : public CAudioOutputUnitMPU
{
public:
    // All channels at once in getPeakRMSValues.
    static constexpr UInt16 kAllChannels = 0xFFFF;

    // Reads slices of at most sliceByteCount bytes: those of other units by default, for a sink that sits
    // after a chain of them; more where it reads a file alone and each slice's own cost counts.
    explicit CAudioAnalyzerOutputUnit(UInt32 sliceByteCount = kMPUAudioDataArrayByteCount);
    ~CAudioAnalyzerOutputUnit() override;

    // Float PCM, any rate and channel count, interleaved; then little-endian interleaved integers of 16, 24
    // and 32 bits, read as the floats a converter would make of them. Shared by every analyser.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 track) override;

    // Reads one slice and folds it into the levels and the overview. Errors while analysing are only
    // logged: alerts are held back during the read. 0, end of data, or the read's error.
    [[nodiscard]] ResultCode processAudioSlice(STimeInfoAndCount* amount) override;

    // For kAllChannels the highest peak of all channels and the RMS over all of them; else the channel's
    // own (an index beyond the channels is a programming error). Both 0 before any data; either pointer
    // may be absent.
    void getPeakRMSValues(UInt16 channel, Float32* peak, Float32* rms) const;

    // The overview so far (the unit's own: callers copy it).
    CAudioWaveformOverview& getAudioWaveformOverview() { return mOverview; }

    // Nothing measured so far, before the first slice with data.
    UInt32 getChannelInfoCount() const { return UInt32(mChannelInfos.size()); }

    // "Audio Analyzer Output Unit".
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;

private:
    std::unique_ptr<CAudioDataArray> mBuffers;
    CAudioWaveformOverview mOverview;
    std::vector<SChannelInfo> mChannelInfos;
    // The slice's integer samples as floats.
    std::vector<Float32> mFloats;
};
