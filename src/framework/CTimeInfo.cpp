#include "framework/CTimeInfo.h"

#include "framework/CDictionaryX.h"
#include "toolbox/CDictionary.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"
#include "toolbox/Numeric.h"

#include <cmath>
#include <cstdio>
#include <string>

// Archive keys, made on first use so that other units' static initialisers may already read time values.
struct STimeInfoKeys
{
    CString mUsingType{"usingType"};
    CString mSampleRate{"sampleRate"};
    CString mFrameRate{"frameRate"};
    CString mSampleCount{"sampleCount"};
    CString mFrameCount{"frameCount"};
    CString mSecondCount{"secondCount"};
};

static const STimeInfoKeys& sKeys()
{
    static const STimeInfoKeys keys;
    return keys;
}

// Drop-frame timecode counts 30000/1001 frames per second and labels them 30 to the second, skipping
// the labels ;00 and ;01 at the start of every minute except each tenth.
static constexpr Float64 kDropFrameRate = 30000.0 / 1001.0;
static constexpr SInt64 kDropFrameFramesPerTenMinutes = 17982;
static constexpr SInt64 kDropFrameFramesPerMinute = 1798;

//----------------------------------------------------------------------------------------------------------------------
// Construction and the archived form

CTimeInfo::CTimeInfo(UInt32 formatWord, SInt64 count, Float32 rate)
{
    if ((formatWord & kFormatSamples) != 0) {
        mUnit = kUnitSamples;
        mSampleCount = count;
        mSampleRate = rate;
    } else if ((formatWord & kFormatFrames) != 0) {
        mUnit = kUnitFrames;
        mFrameCount = count;
        mFrameRate = rate;
    }
}

// A damaged archive can hold rates and seconds that are no numbers or infinite; they read as 0, as a missing
// key does, rather than spreading through every conversion and comparison.
static Float32 sFiniteOrZero(Float32 value)
{
    return std::isfinite(value) ? value : 0;
}

CTimeInfo::CTimeInfo(const CDictionaryX& dictionary)
{
    const STimeInfoKeys& keys = sKeys();
    mUnit = dictionary.getUInt8(keys.mUsingType, kUnitSeconds);
    mSampleRate = sFiniteOrZero(dictionary.getFloat32(keys.mSampleRate, 0));
    mFrameRate = sFiniteOrZero(dictionary.getFloat32(keys.mFrameRate, 0));
    switch (mUnit) {
    case kUnitSamples:
        mSampleCount = dictionary.getSInt64(keys.mSampleCount, 0);
        break;
    case kUnitFrames:
        mFrameCount = dictionary.getSInt64(keys.mFrameCount, 0);
        break;
    case kUnitSeconds:
        mSeconds = sFiniteOrZero(dictionary.getFloat32(keys.mSecondCount, 0));
        break;
    default:
        break;
    }
}

CTimeInfo::CTimeInfo(const CDictionary& dictionary)
{
    const STimeInfoKeys& keys = sKeys();
    mUnit = dictionary.getUInt8(keys.mUsingType, kUnitSeconds);
    mSampleRate = sFiniteOrZero(dictionary.getFloat32(keys.mSampleRate, 0));
    mFrameRate = sFiniteOrZero(dictionary.getFloat32(keys.mFrameRate, 0));
    switch (mUnit) {
    case kUnitSamples:
        mSampleCount = dictionary.getSInt64(keys.mSampleCount, 0);
        break;
    case kUnitFrames:
        mFrameCount = dictionary.getSInt64(keys.mFrameCount, 0);
        break;
    case kUnitSeconds:
        mSeconds = sFiniteOrZero(dictionary.getFloat32(keys.mSecondCount, 0));
        break;
    default:
        break;
    }
}

CDictionaryX CTimeInfo::getDictionaryX() const
{
    const STimeInfoKeys& keys = sKeys();
    CDictionaryX dictionary;
    dictionary.setUInt8(keys.mUsingType, mUnit);
    dictionary.setFloat32(keys.mSampleRate, mSampleRate);
    dictionary.setFloat32(keys.mFrameRate, mFrameRate);
    switch (mUnit) {
    case kUnitSamples:
        dictionary.setSInt64(keys.mSampleCount, mSampleCount);
        break;
    case kUnitFrames:
        dictionary.setSInt64(keys.mFrameCount, mFrameCount);
        break;
    case kUnitSeconds:
        dictionary.setFloat32(keys.mSecondCount, mSeconds);
        break;
    default:
        break;
    }
    return dictionary;
}

CDictionary CTimeInfo::getDictionary() const
{
    const STimeInfoKeys& keys = sKeys();
    CDictionary dictionary;
    dictionary.set(keys.mUsingType, mUnit);
    dictionary.set(keys.mSampleRate, mSampleRate);
    dictionary.set(keys.mFrameRate, mFrameRate);
    switch (mUnit) {
    case kUnitSamples:
        dictionary.set(keys.mSampleCount, mSampleCount);
        break;
    case kUnitFrames:
        dictionary.set(keys.mFrameCount, mFrameCount);
        break;
    case kUnitSeconds:
        dictionary.set(keys.mSecondCount, mSeconds);
        break;
    default:
        break;
    }
    return dictionary;
}

//----------------------------------------------------------------------------------------------------------------------
// Units and conversion

Float32 CTimeInfo::getSecondCount() const
{
    switch (mUnit) {
    case kUnitSeconds:
        return mSeconds;
    case kUnitFrames:
        if (mFrameCount == 0)
            return 0;
        if (mFrameRate == 0) {
            LogErrorCode(kAssertFailedError, CString("converting frames with a frame rate of 0"));
            return 0;
        }
        return Float32(mFrameCount) / mFrameRate;
    case kUnitSamples:
        if (mSampleCount == 0)
            return 0;
        if (mSampleRate == 0) {
            LogErrorCode(kAssertFailedError, CString("converting samples with a sample rate of 0"));
            return 0;
        }
        return Float32(mSampleCount) / mSampleRate;
    default:
        return 0;
    }
}

SInt64 CTimeInfo::getSampleCount() const
{
    switch (mUnit) {
    case kUnitSamples:
        return mSampleCount;
    case kUnitSeconds:
        if (mSeconds == 0)
            return 0;
        return saturatingSInt64(mSampleRate * mSeconds);
    case kUnitFrames:
        if (mFrameCount == 0)
            return 0;
        if (mFrameRate == 0) {
            LogErrorCode(kAssertFailedError, CString("converting frames with a frame rate of 0"));
            return 0;
        }
        return saturatingSInt64(mSampleRate * (Float32(mFrameCount) / mFrameRate));
    default:
        return 0;
    }
}

SInt64 CTimeInfo::getFrameCount() const
{
    switch (mUnit) {
    case kUnitFrames:
        return mFrameCount;
    case kUnitSeconds:
        if (mSeconds == 0)
            return 0;
        return saturatingSInt64(mFrameRate * mSeconds);
    case kUnitSamples:
        if (mSampleCount == 0)
            return 0;
        if (mSampleRate == 0) {
            LogErrorCode(kAssertFailedError, CString("converting samples with a sample rate of 0"));
            return 0;
        }
        return saturatingSInt64(mFrameRate * (Float32(mSampleCount) / mSampleRate));
    default:
        return 0;
    }
}

void CTimeInfo::setSecondCount(Float32 seconds)
{
    mSeconds = seconds;
    mUnit = kUnitSeconds;
}

void CTimeInfo::setSampleCount(SInt64 sampleCount)
{
    mSampleCount = sampleCount;
    mUnit = kUnitSamples;
}

void CTimeInfo::setFrameCount(SInt64 frameCount)
{
    mFrameCount = frameCount;
    mUnit = kUnitFrames;
}

void CTimeInfo::setSampleRate(Float32 sampleRate)
{
    if (mUnit > kUnitSeconds)
        return;
    if ((mUnit == kUnitSamples) && (mSampleRate != 0) && (mSampleRate != sampleRate))
        mSampleCount = saturatingSInt64(Float32(mSampleCount) * sampleRate / mSampleRate);
    mSampleRate = sampleRate;
}

void CTimeInfo::addSeconds(Float32 seconds)
{
    if (mUnit != kUnitSeconds)
        setSecondCount(getSecondCount());
    mSeconds += seconds;
}

void CTimeInfo::addSamples(SInt64 sampleCount)
{
    if (mUnit != kUnitSamples)
        setSampleCount(getSampleCount());
    mSampleCount = saturatingAdd(mSampleCount, sampleCount);
}

void CTimeInfo::addFrames(SInt64 frameCount)
{
    if (mUnit != kUnitFrames)
        setFrameCount(getFrameCount());
    mFrameCount = saturatingAdd(mFrameCount, frameCount);
}

//----------------------------------------------------------------------------------------------------------------------
// Arithmetic

// The other's time counted at this rate. Converted the way every conversion here is (in single precision,
// truncated), so that a sum shows the same text as the count it stands for.
static SInt64 sCountAtRate(const CTimeInfo& other, CTimeInfo::Unit unit, Float32 rate)
{
    if (other.getUnit() == unit) {
        bool samples = unit == CTimeInfo::kUnitSamples;
        SInt64 count = samples ? other.getSampleCount() : other.getFrameCount();
        Float32 otherRate = samples ? other.getSampleRate() : other.getFrameRate();
        if (count == 0)
            return 0;
        if (otherRate != 0)
            return saturatingSInt64(Float32(count) * rate / otherRate);
        // A count without a rate: getSecondCount reports the broken invariant and gives 0.
    }
    return saturatingSInt64(rate * other.getSecondCount());
}

void CTimeInfo::addTime(const CTimeInfo& other, bool subtract)
{
    switch (mUnit) {
    case kUnitSamples:
    case kUnitFrames: {
        bool samples = mUnit == kUnitSamples;
        Float32 rate = samples ? mSampleRate : mFrameRate;
        SInt64& count = samples ? mSampleCount : mFrameCount;
        // Counts of one unit at one rate add exactly, however large they are.
        bool sameScale = (other.mUnit == mUnit) && ((samples ? other.mSampleRate : other.mFrameRate) == rate);
        SInt64 amount = 0;
        if (sameScale) {
            amount = samples ? other.mSampleCount : other.mFrameCount;
        } else if (rate == 0) {
            // Nothing to count the other's time in: the result is a time in seconds.
            Float32 otherSeconds = other.getSecondCount();
            if (otherSeconds != 0)
                setSecondCount(subtract ? (getSecondCount() - otherSeconds)
                                        : (getSecondCount() + otherSeconds));
            return;
        } else {
            amount = sCountAtRate(other, Unit(mUnit), rate);
        }
        count = subtract ? saturatingSubtract(count, amount) : saturatingAdd(count, amount);
        break;
    }
    case kUnitSeconds:
        if (subtract)
            mSeconds -= other.getSecondCount();
        else
            mSeconds += other.getSecondCount();
        break;
    default:
        break;
    }
}

CTimeInfo& CTimeInfo::operator+=(const CTimeInfo& other)
{
    addTime(other, false);
    return *this;
}

CTimeInfo& CTimeInfo::operator-=(const CTimeInfo& other)
{
    addTime(other, true);
    return *this;
}

bool CTimeInfo::rangesOverlap(const CTimeInfo& start1, const CTimeInfo& length1, const CTimeInfo& start2,
                              const CTimeInfo& length2)
{
    CTimeInfo end1 = start1 + length1;
    CTimeInfo end2 = start2 + length2;
    return (end2 > start1) && (end1 > start2);
}

//----------------------------------------------------------------------------------------------------------------------
// Text

// Takes the whole units of the remaining seconds off them. Seconds beyond the 64-bit range count as its end.
static SInt64 sTakeWhole(Float32& seconds, SInt64 unit)
{
    SInt64 count = saturatingSInt64(seconds) / unit;
    seconds -= Float32(count * unit);
    return count;
}

static void sAppendNumber(std::string& text, SInt64 value, bool twoDigits)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), twoDigits ? "%02lld" : "%lld", (long long)value);
    text += buffer;
}

// The seconds field: two decimals in a zero-padded field of 5, or with rounding no decimals in a field of 2.
static std::string sSecondsText(Float32 seconds, bool round)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), round ? "%02.0f" : "%05.2f", Float64(seconds));
    return buffer;
}

// The fields of a time shown down to seconds. A seconds field that its formatting rounds up to 60 carries
// into the minutes, and on into the hours and days, as far as those fields are shown, so that no clock
// reads 0:02:60.
struct STimeFields
{
    SInt64 mDays = 0, mHours = 0, mMinutes = 0;
    std::string mSeconds;

    void carrySeconds(bool round, bool showMinutes, bool showHours, bool showDays)
    {
        if (!showMinutes || (std::strtod(mSeconds.c_str(), nullptr) < 60))
            return;
        mSeconds = sSecondsText(0, round);
        mMinutes++;
        if (!showHours || (mMinutes < 60))
            return;
        mMinutes = 0;
        mHours++;
        if (showDays && (mHours == 24)) {
            mHours = 0;
            mDays++;
        }
    }
};

static std::string sClockText(Float32 seconds, UInt32 format, bool round, bool letters)
{
    struct SClockFormat
    {
        bool mDays, mHours, mMinutes, mSeconds;
        Float32 mHalfUnit;
        char mLetter;
    };
    static const SClockFormat kFormats[10] = {
        {true, false, false, false, 43200, 'd'}, {true, true, false, false, 1800, 'h'},
        {true, true, true, false, 30, 'm'},      {true, true, true, true, 0, 's'},
        {false, true, false, false, 1800, 'h'},  {false, true, true, false, 30, 'm'},
        {false, true, true, true, 0, 's'},       {false, false, true, false, 30, 'm'},
        {false, false, true, true, 0, 's'},      {false, false, false, true, 0, 's'},
    };
    const SClockFormat& clock = kFormats[format];
    if (round && (format <= CTimeInfo::kFormatMinutes))
        seconds += clock.mHalfUnit;

    STimeFields fields;
    if (clock.mDays)
        fields.mDays = sTakeWhole(seconds, 86400);
    if (clock.mHours)
        fields.mHours = sTakeWhole(seconds, 3600);
    if (clock.mMinutes)
        fields.mMinutes = sTakeWhole(seconds, 60);
    if (clock.mSeconds) {
        fields.mSeconds = sSecondsText(seconds, round);
        fields.carrySeconds(round, clock.mMinutes, clock.mHours, clock.mDays);
    }

    std::string text;
    bool larger = false;
    if (clock.mDays) {
        sAppendNumber(text, fields.mDays, false);
        larger = true;
    }
    if (clock.mHours) {
        if (larger)
            text += ':';
        sAppendNumber(text, fields.mHours, larger);
        larger = true;
    }
    if (clock.mMinutes) {
        if (larger)
            text += ':';
        sAppendNumber(text, fields.mMinutes, larger);
        larger = true;
    }
    if (clock.mSeconds) {
        if (larger)
            text += ':';
        text += fields.mSeconds;
    }
    if (letters)
        text += clock.mLetter;
    return text;
}

static std::string sCompactText(Float32 seconds, UInt32 format, bool round)
{
    SInt64 whole = saturatingSInt64(seconds);
    bool showDays = whole >= 86400;
    bool showHours = showDays || (whole >= 3600) || (format == CTimeInfo::kFormatCompactHours);
    bool showMinutes = showHours || (whole >= 60) || (format == CTimeInfo::kFormatCompactMinutes);

    STimeFields fields;
    if (showDays)
        fields.mDays = sTakeWhole(seconds, 86400);
    if (showHours)
        fields.mHours = sTakeWhole(seconds, 3600);
    if (showMinutes)
        fields.mMinutes = sTakeWhole(seconds, 60);
    fields.mSeconds = sSecondsText(seconds, round);
    fields.carrySeconds(round, showMinutes, showHours, showDays);

    std::string text;
    if (showDays) {
        sAppendNumber(text, fields.mDays, false);
        text += 'd';
    }
    if (showHours) {
        sAppendNumber(text, fields.mHours, showDays);
        text += 'h';
    }
    if (showMinutes) {
        sAppendNumber(text, fields.mMinutes, showHours);
        text += 'm';
    }
    text += fields.mSeconds;
    text += 's';
    return text;
}

static std::string sTimecodeText(Float32 seconds, Float64 frameRate)
{
    SInt64 hours = sTakeWhole(seconds, 3600);
    SInt64 minutes = sTakeWhole(seconds, 60);
    SInt64 wholeSeconds = saturatingSInt64(seconds);
    SInt64 frames = saturatingSInt64((Float64(seconds) - Float64(wholeSeconds)) * frameRate);
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "%02lld:%02lld:%02lld:%02lld", (long long)hours, (long long)minutes,
                  (long long)wholeSeconds, (long long)frames);
    return buffer;
}

// Frames counted from a time, held within ±2^62 so that adding the skipped labels (about a thousandth more)
// cannot overflow.
static constexpr SInt64 kDropFrameLimit = SInt64(1) << 62;

static std::string sDropFrameText(Float32 seconds)
{
    SInt64 frame = saturatingSInt64(std::floor(Float64(seconds) * kDropFrameRate));
    frame =
        (frame > kDropFrameLimit) ? kDropFrameLimit : ((frame < -kDropFrameLimit) ? -kDropFrameLimit : frame);
    // The frame's label counts 30 to the second: add the skipped labels before it.
    SInt64 tens = frame / kDropFrameFramesPerTenMinutes;
    SInt64 rest = frame % kDropFrameFramesPerTenMinutes;
    SInt64 label = frame + 18 * tens + ((rest > 1) ? 2 * ((rest - 2) / kDropFrameFramesPerMinute) : 0);
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "%02lld:%02lld:%02lld;%02lld", (long long)(label / 108000),
                  (long long)((label / 1800) % 60), (long long)((label / 30) % 60), (long long)(label % 30));
    return buffer;
}

CString CTimeInfo::getString(UInt32 formatWord) const
{
    UInt32 format = formatWord & kFormatMask;
    bool round = (formatWord & kFormatRound) != 0;
    bool letters = (formatWord & kFormatUnitLetters) != 0;
    switch (format) {
    case kFormatDays:
    case kFormatDaysHours:
    case kFormatDaysHoursMinutes:
    case kFormatDaysHoursMinutesSeconds:
    case kFormatHours:
    case kFormatHoursMinutes:
    case kFormatHoursMinutesSeconds:
    case kFormatMinutes:
    case kFormatMinutesSeconds:
    case kFormatSeconds:
        return CString(sClockText(getSecondCount(), format, round, letters));
    case kFormatCompactHours:
    case kFormatCompactMinutes:
    case kFormatCompact:
        return CString(sCompactText(getSecondCount(), format, round));
    case kFormatSamples:
        return letters ? CString(getSampleCount()) + CString(" samples") : CString(getSampleCount());
    case kFormatFrames:
        return letters ? CString(getFrameCount()) + CString(" frames") : CString(getFrameCount());
    case kFormatTimecode24:
        return CString(sTimecodeText(getSecondCount(), 24));
    case kFormatTimecode25:
        return CString(sTimecodeText(getSecondCount(), 25));
    case kFormatTimecode30:
        return CString(sTimecodeText(getSecondCount(), 30));
    case kFormatTimecodeDropFrame:
        return CString(sDropFrameText(getSecondCount()));
    default:
        return CString();
    }
}

// The start of the frame with the drop-frame label h:m:s;f, as the Float32 closest to it that still lies
// inside the frame, so that the text of the result is the label again. False for a label whose frame
// number lies beyond the 64-bit range.
static bool sDropFrameSeconds(SInt64 hours, SInt64 minutes, SInt64 seconds, SInt64 frames, Float32& result)
{
    // 108000 h + 1800 m + 30 s + f - 2 (minutes - minutes / 10), with 108000 h + 1800 m = 1800 × minutes.
    SInt64 totalMinutes = 0, frame = 0, secondFrames = 0, skipped = 0;
    if (__builtin_mul_overflow(hours, SInt64(60), &totalMinutes) ||
        __builtin_add_overflow(totalMinutes, minutes, &totalMinutes) ||
        __builtin_mul_overflow(totalMinutes, SInt64(1800), &frame) ||
        __builtin_mul_overflow(seconds, SInt64(30), &secondFrames) ||
        __builtin_add_overflow(frame, secondFrames, &frame) ||
        __builtin_add_overflow(frame, frames, &frame) ||
        __builtin_mul_overflow(totalMinutes - totalMinutes / 10, SInt64(2), &skipped) ||
        __builtin_sub_overflow(frame, skipped, &frame))
        return false;
    result = Float32(Float64(frame) / kDropFrameRate);
    for (int step = 0; (step < 4) && (std::floor(Float64(result) * kDropFrameRate) < Float64(frame)); step++)
        result = std::nextafter(result, INFINITY);
    return true;
}

void CTimeInfo::setTimeFromString(const CString& text, UInt32 formatWord)
{
    UInt32 format = formatWord & kFormatMask;
    switch (format) {
    case kFormatSamples:
        setSampleCount(text.getSInt64(10));
        return;
    case kFormatFrames:
        setFrameCount(text.getSInt64(10));
        return;
    case kFormatDaysHoursMinutesSeconds:
    case kFormatHoursMinutesSeconds:
    case kFormatMinutesSeconds:
    case kFormatSeconds:
    case kFormatCompactHours:
    case kFormatCompactMinutes:
    case kFormatCompact:
    case kFormatTimecode24:
    case kFormatTimecode25:
    case kFormatTimecodeDropFrame:
    case kFormatTimecode30:
        break;
    default:
        return;
    }

    static const CString kColon(":");
    CString fieldText = text;
    if (format == kFormatTimecodeDropFrame)
        // Both the usual HH:MM:SS;FF and the all-semicolon form are read.
        fieldText = fieldText.replacingSubStrings(CString(";"), kColon);
    else if (format < kFormatTimecode24)
        // The compact forms' letters separate fields; "s" ends the seconds and is left to the number.
        fieldText = fieldText.replacingSubStrings(CString("d"), kColon)
                        .replacingSubStrings(CString("h"), kColon)
                        .replacingSubStrings(CString("m"), kColon);
    TArray<CString> fields = fieldText.components(kColon, true);
    UInt32 count = fields.getCount();
    // A text of more than four fields, or one whose time lies beyond what a time value holds, reads as 0.
    bool valid = count <= 4;
    Float32 result = 0;
    if (valid && (format == kFormatTimecodeDropFrame)) {
        // Numbers beyond the 64-bit range read as its ends and then fail the frame arithmetic.
        SInt64 values[4] = {0, 0, 0, 0}; // hours, minutes, seconds, frames
        for (UInt32 i = 0; i < count; i++)
            values[4 - count + i] = fields[i].getSInt64(10);
        valid = sDropFrameSeconds(values[0], values[1], values[2], values[3], result);
    } else if (valid) {
        Float32 values[4] = {0, 0, 0, 0};
        for (UInt32 i = 0; valid && (i < count); i++) {
            values[4 - count + i] = fields[i].getFloat32();
            valid = std::isfinite(values[4 - count + i]);
        }
        if (format >= kFormatTimecode24) {
            // hours, minutes, seconds, frames
            Float32 frameRate = (format == kFormatTimecode24)   ? 24.0f
                                : (format == kFormatTimecode25) ? 25.0f
                                                                : 30.0f;
            result = values[3] / frameRate + values[2] + 60 * values[1] + 3600 * values[0];
        } else
            // days, hours, minutes, seconds
            result = values[3] + 60 * values[2] + 3600 * values[1] + 86400 * values[0];
        // Fields in range can still add up beyond it.
        valid = valid && std::isfinite(result);
    }
    if (!valid) {
        LogErrorCode(kParamError, CString("converting to seconds"));
        result = 0;
    }
    setSecondCount(result);
}
