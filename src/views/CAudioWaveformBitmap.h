// The picture of one channel of audio over one range of samples, redrawn synchronously whenever its range,
// vertical scale or source data change, so that a view only has to copy it. From a track the picture is
// one bar per pixel column from the track's waveform overview (all channels folded together); from an
// edit file it is bars while at least getMinResolution() samples fall on a column, and otherwise a line
// through the samples themselves (with dots once a sample spans five or more pixels).
//
// The sources are not owned and must outlive the bitmap. Main thread only.
#pragma once

#include "toolbox/CBitmap.h"
#include "toolbox/CColor.h"

class CAudioTrackMediaInfo;
class CEditMediaFile;

class CAudioWaveformBitmap : public CBitmap
{
public:
    // The edit file's value for "the mean of all channels".
    static constexpr UInt16 kAllChannels = 0xFFFF;

    CAudioWaveformBitmap(SInt32 width, SInt32 height, const CColor& backgroundColor,
                         const CColor& waveformColor, CAudioTrackMediaInfo& track);
    // The channel is below the file's channel count, or kAllChannels.
    CAudioWaveformBitmap(SInt32 width, SInt32 height, const CColor& backgroundColor,
                         const CColor& waveformColor, CEditMediaFile& editFile, UInt16 channel);
    ~CAudioWaveformBitmap() override;
    CAudioWaveformBitmap(const CAudioWaveformBitmap&) = delete;
    CAudioWaveformBitmap& operator=(const CAudioWaveformBitmap&) = delete;

    // A range ending past the source's length is a programming error: asserted, and the old range stays.
    void setDisplaySamples(UInt64 firstSample, UInt64 sampleCount);
    // The changed ranges are not used: the whole picture is redrawn for the new range.
    void samplesAdded(UInt64 start, UInt64 count, UInt64 firstSample, UInt64 sampleCount);
    void samplesRemoved(UInt64 start, UInt64 count, UInt64 firstSample, UInt64 sampleCount);
    void samplesChanged(UInt64 start, UInt64 count);
    void setVerticalScale(Float32 scale);

    UInt64 getFirstDisplaySample() const;
    UInt64 getDisplaySampleCount() const;
    UInt16 getChannel() const;
    Float32 getVerticalScale() const;

    // Clamped to the displayed range (F when the bitmap has no width).
    UInt64 getSampleAtPixel(SInt32 x) const;
    // W for a sample at or past the end of the range; negative for one before it.
    SInt32 getPixelOfSample(UInt64 sample, bool centreOfSample) const;

    // The source's length in samples.
    UInt64 getSourceSampleCount() const;

private:
    struct SState;

    bool setRange(UInt64 firstSample, UInt64 sampleCount, const char* function);
    void draw();
    void drawEmpty();
    void drawLine();
    void drawBars();

    SState* mState;
};
