// The clock and the user's calendar: absolute time (seconds since 2001-01-01 00:00:00 UTC) read from the
// system clock, broken into calendar fields of the local time zone (the C library's, so TZ and tzset()
// apply) and composed back, and date text read with ICU's formatter for the current locale.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Unix time of 2001-01-01 00:00:00 UTC.
constexpr double kAbsoluteTimeUnixEpochOffset = 978307200.0;

// The system clock as absolute time, with sub-second precision.
double getAbsoluteTime();

struct SCalendarFields
{
    std::int64_t mYear;
    int mMonth;     // 1-12
    int mDay;       // 1-31
    int mHour;      // 0-23
    int mMinute;    // 0-59
    int mSecond;    // 0-60, whole seconds
    int mDayOfWeek; // 1-7, 1 = Sunday
};

// The local calendar fields of the whole second at or before the time.
SCalendarFields decomposeAbsoluteTime(double absoluteTime);

// The absolute time of local calendar fields. Fields outside their ranges carry into their neighbours
// (minute 75 is an hour and 15 minutes, day 0 the last day of the month before).
double composeAbsoluteTime(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                           std::int64_t minute, std::int64_t second);

// Reads UTF-8 date text with the current locale's formatter of the given styles (1 short, 2 medium,
// 3 long, 4 full, anything else none). Parts of a date the text leaves out come from ioAbsoluteTime.
// Returns false and leaves ioAbsoluteTime alone when the text can't be read.
bool parseDateText(const std::string& text, std::uint32_t dateStyle, std::uint32_t timeStyle,
                   double& ioAbsoluteTime);

} // namespace platform
