// Dates. Time is universal time: seconds (Float64) since 2001-01-01 00:00:00 UTC, plus a process-wide
// offset that shifts the whole program's "now" (tests set it to make time stamps predictable).
// SGregorianDate is a time broken into the fields of the user's calendar and time zone; formatDateTime
// turns one into fixed English text.
#pragma once

#include "toolbox/Types.h"

class CString;

// Styles of formatDateTime and of reading date text.
enum EDateTimeStyle : UInt32 {
    kDateTimeStyleNone = 0,
    kDateTimeStyleShort = 1,  // 3/5/2024        2:07pm
    kDateTimeStyleMedium = 2, // Mar 5, 2024     2:07pm
    kDateTimeStyleLong = 3,   // March 5, 2024   2:07:09pm
    kDateTimeStyleFull = 4,   // Tuesday, March 5, 2024   2:07:09pm GMT
};

// The clock plus the offset.
Float64 getCurrentUniversalTime();
// Shifts "now" so that it reads the time at this moment.
void setCurrentUniversalTime(Float64 time);

// The system's UTC date-time record: seconds since 1904-01-01 00:00:00 UTC (48 bits: high 16, low 32) and
// a fraction of a second in units of 1/65536.
struct SUTCDateTime
{
    UInt16 mHighSeconds;
    UInt32 mLowSeconds;
    UInt16 mFraction;
};
// Converts the record to universal time. Returns the status (0: every record converts).
SInt32 getUniversalTimeForUTCDateTime(const SUTCDateTime& dateTime, Float64& outUniversalTime);

struct SGregorianDate
{
    SGregorianDate(UInt32 year, UInt8 month, UInt8 day, UInt8 hour = 0, UInt8 minute = 0,
                   Float32 second = 0.0f, UInt8 dayOfWeek = 0);
    // The time in the current calendar; the second keeps the time's fraction.
    explicit SGregorianDate(Float64 universalTime);
    // Date text read with the current locale's formatter of those styles; what the text leaves out (all of
    // it when the text can't be read) is the current time's.
    SGregorianDate(const CString& text, UInt32 dateStyle, UInt32 timeStyle);

    // Composes the fields in the current calendar; fields out of range carry into their neighbours.
    Float64 getUniversalTime() const;

    bool operator==(const SGregorianDate& other) const = default;

    UInt32 mYear;
    UInt8 mMonth;     // 1-12
    UInt8 mDay;       // 1-31
    UInt8 mHour;      // 0-23
    UInt8 mMinute;    // 0-59
    Float32 mSecond;  // whole seconds plus the fraction
    UInt8 mDayOfWeek; // 1-7, 1 = Sunday
};

// An amount to add to a date; any field may be negative or beyond its unit's range.
struct SGregorianDateUnits
{
    SInt32 mYears;
    SInt32 mMonths;
    SInt32 mDays;
    SInt32 mHours;
    SInt32 mMinutes;
    Float32 mSeconds;
};

// The date moved by the units, normalised through the current calendar (2024-01-31 plus one month is
// 2024-03-02).
SGregorianDate addDateUnits(const SGregorianDate& date, const SGregorianDateUnits& units);

// Fixed English text of a date (EDateTimeStyle): the date part, then the time part behind one blank.
CString formatDateTime(const SGregorianDate& date, UInt32 dateStyle, UInt32 timeStyle);
