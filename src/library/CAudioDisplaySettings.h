// The state of one waveform display: which annotations are drawn, the selection, the visible time window,
// the play head, muted and soloed channels, the units of the time and level rulers, and snapping. The
// same unit keeps the user's preferred time and level units and turns a time-units code into a time-value
// text format, through which the time-valued metadata items, the playback controls, the settings panels
// and the jobs' progress texts show times.
#pragma once

#include "framework/CDictionaryX.h"
#include "framework/CTimeInfo.h"

class CAudioDisplaySettings
{
public:
    // Time-units codes.
    enum TimeUnits : UInt32 {
        kTimeUnitsClock = 0,             // h:mm:ss, whole seconds
        kTimeUnitsCompact = 1,           // 1h02m05s, whole seconds
        kTimeUnitsClockHundredths = 2,   // h:mm:ss.ss
        kTimeUnitsCompactHundredths = 3, // 1h02m05.25s
        kTimeUnitsSamples = 4,
        kTimeUnitsTimecode24 = 5,
        kTimeUnitsTimecode25 = 6,
        kTimeUnitsTimecodeDropFrame = 7,
        kTimeUnitsTimecode30 = 8,
    };

    // Shows everything, selects nothing, in the preferred units, snapping on.
    CAudioDisplaySettings();
    // Missing keys read as the new values.
    explicit CAudioDisplaySettings(const CDictionaryX& dictionary);
    CAudioDisplaySettings(const CAudioDisplaySettings& other) = default;
    CAudioDisplaySettings& operator=(const CAudioDisplaySettings& other) = default;
    ~CAudioDisplaySettings() = default;

    // A plain dictionary, never bound to an archive.
    CDictionaryX getDictionary() const;

    // The time-value format word of a time-units code; letters add the unit letters to the clock forms.
    static UInt32 getTimeInfoFlagsForUnits(UInt32 unitsCode, bool letters);

    // The preferred units: read from the preferences "timeReferenceUnits" and "audioVerticalUnits" once,
    // on first use, then kept in memory. The setters change memory and the preferences together.
    static UInt32 getDefaultHUnits();
    static UInt32 getDefaultVUnits();
    static void setDefaultHUnits(UInt32 units);
    static void setDefaultVUnits(UInt32 units);

    bool mDisplayFades = true;
    bool mDisplayLoops = true;
    bool mDisplayMarkers = true;
    bool mDisplayRegions = true;
    CTimeInfo mSelectionStartTime;
    CTimeInfo mSelectionDuration;
    UInt16 mSelectionChannelCount = 0;
    // Bit n stands for channel n, here and in the mute and solo bitmaps.
    UInt64 mSelectionChannelBitmap = 0;
    CTimeInfo mViewWindowStartTime;
    CTimeInfo mViewWindowDuration;
    CTimeInfo mPlayHeadCurrentTime;
    UInt64 mMuteChannelBitmap = 0;
    UInt64 mSoloChannelBitmap = 0;
    // A time-units code, and a level-units code that the waveform view interprets.
    UInt32 mHUnits;
    UInt32 mVUnits;
    bool mSnapToGrid = true;
    bool mSnapToZeroCrossing = true;
};
