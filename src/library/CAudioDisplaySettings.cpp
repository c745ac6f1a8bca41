/*
 * Loads and saves the state of one waveform display as a dictionary and holds the program-wide
 * preferred units. The dictionary constructor and getDictionary share one set of keys, so what one
 * writes the other reads back, with each time value nested as a dictionary of its own. A new
 * object, or a dictionary without unit keys, takes its units from two shared atomics, which are
 * filled from the preferences on first use and changed by the setters. Turning a units code into
 * format flags depends on none of that state.
 */
#include "library/CAudioDisplaySettings.h"

#include "toolbox/CPreferences.h"

#include <atomic>

// Only the units the program offers: any other code would format times in a way nobody chose.
static constexpr SUInt32Pref kTimeReferenceUnitsPref = {{"timeReferenceUnits"},
                                                        CAudioDisplaySettings::kTimeUnitsClock,
                                                        CAudioDisplaySettings::kTimeUnitsClock,
                                                        CAudioDisplaySettings::kTimeUnitsTimecode30};
// The waveform's level units: 0 decibels, 1 percent, 2 a fraction of full scale; any other code would
// leave the level ruler without labels.
static constexpr SUInt32Pref kAudioVerticalUnitsPref = {{"audioVerticalUnits"}, 0, 0, 2};

// The preferred units, read once on first use. Times are formatted on other threads too (the search
// workers show time-valued items), so the values are atomic and their first read is a thread-safe static.
struct SPreferredUnits
{
    SPreferredUnits()
        : mHUnits(UInt32(CPreferences::getSInt32(kTimeReferenceUnitsPref))),
          mVUnits(UInt32(CPreferences::getSInt32(kAudioVerticalUnitsPref)))
    {
    }

    std::atomic<UInt32> mHUnits;
    std::atomic<UInt32> mVUnits;
};

static SPreferredUnits& sPreferredUnits()
{
    // Built at the first call rather than at program load, so the preferences are not read before
    // some code asks for a unit.
    static SPreferredUnits units;
    return units;
}

// Dictionary keys, made on first use.
struct SDisplaySettingsKeys
{
    // These texts link a written dictionary to its reader: change one, and dictionaries written
    // earlier fall back to the default for that value.
    CString mDisplayFades{"displayFades"};
    CString mDisplayLoops{"displayLoops"};
    CString mDisplayMarkers{"displayMarkers"};
    CString mDisplayRegions{"displayRegions"};
    CString mSelectionStartTime{"selectionStartTime"};
    CString mSelectionDuration{"selectionDuration"};
    CString mSelectionChannelCount{"selectionChannelCount"};
    CString mSelectionChannelBitmap{"selectionChannelBitmap"};
    CString mViewWindowStartTime{"viewWindowStartTime"};
    CString mViewWindowDuration{"viewWindowDuration"};
    CString mPlayHeadCurrentTime{"playHeadCurrentTime"};
    CString mMuteChannelBitmap{"muteChannelBitmap"};
    CString mSoloChannelBitmap{"soloChannelBitmap"};
    CString mHUnits{"hUnits"};
    CString mVUnits{"vUnits"};
    CString mSnapToGrid{"snapToGrid"};
    CString mSnapToZeroCrossing{"snapToZeroCrossing"};
};

static const SDisplaySettingsKeys& sKeys()
{
    static const SDisplaySettingsKeys keys;
    return keys;
}

// The units have no initialiser in the class because their starting values are known only at run
// time.
CAudioDisplaySettings::CAudioDisplaySettings() : mHUnits(getDefaultHUnits()), mVUnits(getDefaultVUnits()) {}

// The units stay indeterminate until they are assigned near the end, so an early return added here
// would leave them unset.
CAudioDisplaySettings::CAudioDisplaySettings(const CDictionaryX& dictionary)
{
    const SDisplaySettingsKeys& keys = sKeys();
    // The fallbacks repeat the initialisers in the class; change both together, or an empty
    // dictionary and a new object will differ.
    mDisplayFades = dictionary.getBool(keys.mDisplayFades, true);
    mDisplayLoops = dictionary.getBool(keys.mDisplayLoops, true);
    mDisplayMarkers = dictionary.getBool(keys.mDisplayMarkers, true);
    mDisplayRegions = dictionary.getBool(keys.mDisplayRegions, true);
    mSelectionStartTime = CTimeInfo(dictionary.getDictionary(keys.mSelectionStartTime));
    mSelectionDuration = CTimeInfo(dictionary.getDictionary(keys.mSelectionDuration));
    mSelectionChannelCount = dictionary.getUInt16(keys.mSelectionChannelCount, 0);
    mSelectionChannelBitmap = dictionary.getUInt64(keys.mSelectionChannelBitmap, 0);
    mViewWindowStartTime = CTimeInfo(dictionary.getDictionary(keys.mViewWindowStartTime));
    mViewWindowDuration = CTimeInfo(dictionary.getDictionary(keys.mViewWindowDuration));
    mPlayHeadCurrentTime = CTimeInfo(dictionary.getDictionary(keys.mPlayHeadCurrentTime));
    mMuteChannelBitmap = dictionary.getUInt64(keys.mMuteChannelBitmap, 0);
    mSoloChannelBitmap = dictionary.getUInt64(keys.mSoloChannelBitmap, 0);
    // The fallback is the preference at the time of reading, so the same dictionary without this
    // key can give other units after setDefaultHUnits.
    mHUnits = dictionary.getUInt16(keys.mHUnits, UInt16(getDefaultHUnits()));
    mVUnits = dictionary.getUInt16(keys.mVUnits, UInt16(getDefaultVUnits()));
    mSnapToGrid = dictionary.getBool(keys.mSnapToGrid, true);
    mSnapToZeroCrossing = dictionary.getBool(keys.mSnapToZeroCrossing, true);
}

// Writes every field, even those at their defaults, so a later change of the preferred units does
// not alter what is read back.
CDictionaryX CAudioDisplaySettings::getDictionary() const
{
    const SDisplaySettingsKeys& keys = sKeys();
    CDictionaryX dictionary;
    dictionary.setBool(keys.mDisplayFades, mDisplayFades);
    dictionary.setBool(keys.mDisplayLoops, mDisplayLoops);
    dictionary.setBool(keys.mDisplayMarkers, mDisplayMarkers);
    dictionary.setBool(keys.mDisplayRegions, mDisplayRegions);
    dictionary.setDictionary(keys.mSelectionStartTime, mSelectionStartTime.getDictionaryX());
    dictionary.setDictionary(keys.mSelectionDuration, mSelectionDuration.getDictionaryX());
    dictionary.setUInt16(keys.mSelectionChannelCount, mSelectionChannelCount);
    dictionary.setUInt64(keys.mSelectionChannelBitmap, mSelectionChannelBitmap);
    dictionary.setDictionary(keys.mViewWindowStartTime, mViewWindowStartTime.getDictionaryX());
    dictionary.setDictionary(keys.mViewWindowDuration, mViewWindowDuration.getDictionaryX());
    dictionary.setDictionary(keys.mPlayHeadCurrentTime, mPlayHeadCurrentTime.getDictionaryX());
    dictionary.setUInt64(keys.mMuteChannelBitmap, mMuteChannelBitmap);
    dictionary.setUInt64(keys.mSoloChannelBitmap, mSoloChannelBitmap);
    // Units are 32 bits in memory but 16 in the dictionary. The time codes 0 to 8 fit; a code
    // above 65535 would keep only its low half, 65537 becoming 1.
    dictionary.setUInt16(keys.mHUnits, UInt16(mHUnits));
    dictionary.setUInt16(keys.mVUnits, UInt16(mVUnits));
    dictionary.setBool(keys.mSnapToGrid, mSnapToGrid);
    dictionary.setBool(keys.mSnapToZeroCrossing, mSnapToZeroCrossing);
    return dictionary;
}

UInt32 CAudioDisplaySettings::getTimeInfoFlagsForUnits(UInt32 unitsCode, bool letters)
{
    // Zero leaves a format word unchanged, so the clock cases can combine it without a test.
    UInt32 lettersBit = letters ? UInt32(CTimeInfo::kFormatUnitLetters) : 0;
    switch (unitsCode) {
    case kTimeUnitsClock:
        // The rounding flag is all that separates codes 0 and 1 from their hundredths forms, 2 and
        // 3.
        return CTimeInfo::kFormatRound | CTimeInfo::kFormatHoursMinutesSeconds | lettersBit;
    case kTimeUnitsCompact:
        return CTimeInfo::kFormatRound | CTimeInfo::kFormatCompactHours;
    case kTimeUnitsClockHundredths:
        return CTimeInfo::kFormatHoursMinutesSeconds | lettersBit;
    case kTimeUnitsCompactHundredths:
        return CTimeInfo::kFormatCompactHours;
    case kTimeUnitsSamples:
        return CTimeInfo::kFormatSamples;
    case kTimeUnitsTimecode24:
        return CTimeInfo::kFormatTimecode24;
    case kTimeUnitsTimecode25:
        return CTimeInfo::kFormatTimecode25;
    case kTimeUnitsTimecodeDropFrame:
        return CTimeInfo::kFormatTimecodeDropFrame;
    case kTimeUnitsTimecode30:
        return CTimeInfo::kFormatTimecode30;
    default:
        // A dictionary may supply any 16-bit code, so an unknown one still gets a format: that of
        // code 2, without letters even when they are asked for.
        return CTimeInfo::kFormatHoursMinutesSeconds;
    }
}

UInt32 CAudioDisplaySettings::getDefaultHUnits()
{
    // Relaxed order is enough: the code is a lone number that publishes no other data, so a reader
    // needs just an untorn old or new value.
    return sPreferredUnits().mHUnits.load(std::memory_order_relaxed);
}

UInt32 CAudioDisplaySettings::getDefaultVUnits()
{
    return sPreferredUnits().mVUnits.load(std::memory_order_relaxed);
}

void CAudioDisplaySettings::setDefaultHUnits(UInt32 units)
{
    // Goes first because the call may build the static, which reads the old preference before it
    // is overwritten. Existing display objects keep their own units; those built later take the
    // new ones.
    sPreferredUnits().mHUnits.store(units, std::memory_order_relaxed);
    CPreferences::set(kTimeReferenceUnitsPref, units);
}

void CAudioDisplaySettings::setDefaultVUnits(UInt32 units)
{
    // Same order as for the time units, for the same reason.
    sPreferredUnits().mVUnits.store(units, std::memory_order_relaxed);
    CPreferences::set(kAudioVerticalUnitsPref, units);
}
