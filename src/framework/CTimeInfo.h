// The program's time value: a position or length held as a sample count at a sample rate, a frame count at
// a frame rate, or seconds, and converted between them. It is a plain value (no heap), copied freely and
// used for every processing slice.
//
// All conversions are done in single precision and truncate toward zero when they produce a count; the
// texts shown to the user depend on that, so the arithmetic stays in Float32.
//
// Format words (getString, setTimeFromString): the low byte selects the format, 0x100 asks for rounding
// and 0x1000 for unit letters.
//   0–9    clock formats: 0 d, 1 d:hh, 2 d:hh:mm, 3 d:hh:mm:ss.ss, 4 h, 5 h:mm, 6 h:mm:ss.ss, 7 m,
//          8 m:ss.ss, 9 s.ss
//   10–12  compact formats with letters: 10 0h00m05.25s, 11 0m05.25s, 12 05.25s
//   16     the sample count (" samples" with letters), 32 the frame count (" frames" with letters)
//   48, 49, 51  timecode HH:MM:SS:FF at 24, 25 and 30 frames per second
//   50     drop-frame timecode HH:MM:SS;FF at 30000/1001 frames per second (SMPTE 12M labels)
#pragma once

#include "toolbox/Types.h"

class CDictionary;
class CDictionaryX;
class CString;

class CTimeInfo
{
public:
    enum Unit : UInt8 {
        kUnitSamples = 0,
        kUnitFrames = 1,
        kUnitSeconds = 2,
    };

    enum FormatWord : UInt32 {
        kFormatMask = 0xFF,
        kFormatDays = 0,
        kFormatDaysHours = 1,
        kFormatDaysHoursMinutes = 2,
        kFormatDaysHoursMinutesSeconds = 3,
        kFormatHours = 4,
        kFormatHoursMinutes = 5,
        kFormatHoursMinutesSeconds = 6,
        kFormatMinutes = 7,
        kFormatMinutesSeconds = 8,
        kFormatSeconds = 9,
        kFormatCompactHours = 10,
        kFormatCompactMinutes = 11,
        kFormatCompact = 12,
        kFormatSamples = 0x10,
        kFormatFrames = 0x20,
        kFormatTimecode24 = 48,
        kFormatTimecode25 = 49,
        kFormatTimecodeDropFrame = 50,
        kFormatTimecode30 = 51,
        kFormatRound = 0x100,
        kFormatUnitLetters = 0x1000,
    };

    // 0 seconds, both rates 0.
    constexpr CTimeInfo() = default;
    constexpr explicit CTimeInfo(Float32 seconds) : mSeconds(seconds) {}
    // With bit 0x10 of the word a sample count at the rate, else with bit 0x20 a frame count at the rate,
    // otherwise 0 seconds.
    CTimeInfo(UInt32 formatWord, SInt64 count, Float32 rate);
    // The archived form: "usingType" (default seconds), "sampleRate", "frameRate", and the count key of
    // the unit only ("sampleCount", "frameCount" or "secondCount"). Rates and seconds that are NaN or
    // infinite read as 0.
    explicit CTimeInfo(const CDictionaryX& dictionary);
    explicit CTimeInfo(const CDictionary& dictionary);

    CDictionaryX getDictionaryX() const;
    CDictionary getDictionary() const;

    Unit getUnit() const { return Unit(mUnit); }

    // A non-zero count held with a rate of 0 converts to 0 and reports the broken invariant without
    // stopping. Counts beyond the 64-bit range, from conversions, sums and differences, are held to its
    // ends.
    Float32 getSecondCount() const;
    SInt64 getSampleCount() const;
    SInt64 getFrameCount() const;
    void setSecondCount(Float32 seconds);
    void setSampleCount(SInt64 sampleCount);
    void setFrameCount(SInt64 frameCount);

    Float32 getSampleRate() const { return mSampleRate; }
    Float32 getFrameRate() const { return mFrameRate; }
    // A sample count is rescaled to the new rate so that it keeps its time; other units keep their count.
    void setSampleRate(Float32 sampleRate);
    void setFrameRate(Float32 frameRate) { mFrameRate = frameRate; }

    // Each converts the value to the named unit first.
    void addSeconds(Float32 seconds);
    void addSamples(SInt64 sampleCount);
    void addFrames(SInt64 frameCount);

    // Sums and differences of times, held in this value's unit at its rates: the other's time is counted
    // at this value's rate (its count is taken as it is when it has the same unit and rate). A count
    // without a rate cannot take another rate's time: such a result is held in seconds.
    CTimeInfo& operator+=(const CTimeInfo& other);
    CTimeInfo& operator-=(const CTimeInfo& other);
    CTimeInfo operator+(const CTimeInfo& other) const { return CTimeInfo(*this) += other; }
    CTimeInfo operator-(const CTimeInfo& other) const { return CTimeInfo(*this) -= other; }

    // By seconds.
    bool operator==(const CTimeInfo& other) const { return getSecondCount() == other.getSecondCount(); }
    bool operator!=(const CTimeInfo& other) const { return getSecondCount() != other.getSecondCount(); }
    bool operator<(const CTimeInfo& other) const { return getSecondCount() < other.getSecondCount(); }
    bool operator<=(const CTimeInfo& other) const { return getSecondCount() <= other.getSecondCount(); }
    bool operator>(const CTimeInfo& other) const { return getSecondCount() > other.getSecondCount(); }
    bool operator>=(const CTimeInfo& other) const { return getSecondCount() >= other.getSecondCount(); }

    // Whether [start1, start1 + length1) and [start2, start2 + length2) share any time.
    static bool rangesOverlap(const CTimeInfo& start1, const CTimeInfo& length1, const CTimeInfo& start2,
                              const CTimeInfo& length2);

    // Empty text for an unknown format.
    CString getString(UInt32 formatWord) const;
    // Text of a clock, compact or timecode format sets seconds, of format 16 samples, of format 32 frames;
    // other formats leave the value as it is. More than four fields, or a time beyond the range of a
    // Float32 second count (a drop-frame label beyond the 64-bit frame count): 'Core' 'Parm' and 0 seconds.
    // Count texts beyond the 64-bit range read as its ends.
    void setTimeFromString(const CString& text, UInt32 formatWord);

private:
    void addTime(const CTimeInfo& other, bool subtract);

    SInt64 mSampleCount = 0;
    SInt64 mFrameCount = 0;
    Float32 mSampleRate = 0;
    Float32 mFrameRate = 0;
    Float32 mSeconds = 0;
    UInt8 mUnit = kUnitSeconds;
};

// 0 seconds: the program's "no time".
inline constexpr CTimeInfo gZeroTime;
