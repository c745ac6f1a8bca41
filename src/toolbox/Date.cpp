/*
 * Converts between universal time, calendar fields and text. Everything here that needs the
 * present asks getCurrentUniversalTime, so one shared offset moves it all. Splitting a time into
 * fields and joining them again is the platform calendar's work; the fraction of a second is taken
 * off before the join and added back after it. Date arithmetic joins the fields with the amounts
 * added, then splits the result afresh, which also renews the weekday.
 */
#include "toolbox/Date.h"

#include "platform/Calendar.h"
#include "toolbox/CString.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Set once, by tests or at start-up, and read by every time stamp.
std::atomic<Float64> sUniversalTimeOffset{0.0};

// Seconds from 1904-01-01 to 2001-01-01, both at 00:00:00 UTC.
constexpr Float64 kUTCDateTimeEpochOffset = 3061152000.0;

constexpr const char* kShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kWeekdayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};

const char* sMonthName(const char* const (&names)[12], UInt8 month)
{
    return ((month >= 1) && (month <= 12)) ? names[month - 1] : "";
}

// Day 0, which a date built from fields has by default, gets an empty name instead of an index
// before the table.
const char* sWeekdayName(UInt8 dayOfWeek)
{
    return ((dayOfWeek >= 1) && (dayOfWeek <= 7)) ? kWeekdayNames[dayOfWeek - 1] : "";
}

// The fields (wider than the date's own, so that amounts need not fit a byte) as universal time.
Float64 sCompose(SInt64 year, SInt64 month, SInt64 day, SInt64 hour, SInt64 minute, Float64 second)
{
    // Rounding down keeps the remainder in [0, 1) for negative seconds too: -0.25 becomes -1 and
    // 0.75.
    Float64 wholeSecond = std::floor(second);
    // Converting such a value to SInt64 could be undefined, so it bypasses the calendar: the whole
    // part becomes 0 and the sum below adds second in full. A NaN therefore yields a NaN time.
    if (!std::isfinite(wholeSecond) || (std::fabs(wholeSecond) > 1.0e15))
        wholeSecond = 0.0;
    return platform::composeAbsoluteTime(year, month, day, hour, minute, SInt64(wholeSecond)) +
           (second - wholeSecond);
}

} // namespace

Float64 getCurrentUniversalTime()
{
    // Relaxed order is enough because the offset stands alone and publishes no other data.
    return platform::getAbsoluteTime() + sUniversalTimeOffset.load(std::memory_order_relaxed);
}

void setCurrentUniversalTime(Float64 time)
{
    // Keeping the difference rather than the time lets the clock run on: 1000 set when the
    // platform reads 400 stores 600, and ten seconds later "now" is 1010.
    sUniversalTimeOffset.store(time - platform::getAbsoluteTime(), std::memory_order_relaxed);
}

SInt32 getUniversalTimeForUTCDateTime(const SUTCDateTime& dateTime, Float64& outUniversalTime)
{
    // Widened before the shift, since a UInt16 promotes to int, which is too narrow to shift by
    // 32.
    UInt64 seconds = (UInt64(dateTime.mHighSeconds) << 32) | UInt64(dateTime.mLowSeconds);
    // 48 bits fit a Float64 exactly. A count of 3061152001 with fraction 32768 gives 1.5.
    outUniversalTime = Float64(seconds) - kUTCDateTimeEpochOffset + Float64(dateTime.mFraction) / 65536.0;
    return 0;
}

SGregorianDate::SGregorianDate(UInt32 year, UInt8 month, UInt8 day, UInt8 hour, UInt8 minute, Float32 second,
                               UInt8 dayOfWeek)
    : mYear(year), mMonth(month), mDay(day), mHour(hour), mMinute(minute), mSecond(second),
      mDayOfWeek(dayOfWeek)
{
}

SGregorianDate::SGregorianDate(Float64 universalTime)
{
    platform::SCalendarFields fields = platform::decomposeAbsoluteTime(universalTime);
    mYear = UInt32(fields.mYear);
    mMonth = UInt8(fields.mMonth);
    mDay = UInt8(fields.mDay);
    mHour = UInt8(fields.mHour);
    mMinute = UInt8(fields.mMinute);
    // Measured from the floor, so a time before 2001 still has a positive fraction: -0.25 gives
    // 0.75.
    Float64 fraction = std::isfinite(universalTime) ? universalTime - std::floor(universalTime) : 0.0;
    mSecond = Float32(Float64(fields.mSecond) + fraction);
    mDayOfWeek = UInt8(fields.mDayOfWeek);
}

SGregorianDate::SGregorianDate(const CString& text, UInt32 dateStyle, UInt32 timeStyle)
{
    Float64 time = getCurrentUniversalTime();
    platform::parseDateText(text.getUTF8String(), dateStyle, timeStyle, time);
    *this = SGregorianDate(time);
}

Float64 SGregorianDate::getUniversalTime() const
{
    // The weekday takes no part, so dates differing only in mDayOfWeek give the same time yet
    // compare unequal.
    return sCompose(mYear, mMonth, mDay, mHour, mMinute, mSecond);
}

// The fields are widened to SInt64 before adding; in 32 bits, a negative amount added to the
// unsigned year would be converted to unsigned.
SGregorianDate addDateUnits(const SGregorianDate& date, const SGregorianDateUnits& units)
{
    // Whole amounts are added and the calendar carries what overflows a field: 300 minutes are five hours.
    return SGregorianDate(sCompose(SInt64(date.mYear) + units.mYears, SInt64(date.mMonth) + units.mMonths,
                                   SInt64(date.mDay) + units.mDays, SInt64(date.mHour) + units.mHours,
                                   SInt64(date.mMinute) + units.mMinutes,
                                   Float32(date.mSecond + units.mSeconds)));
}

CString formatDateTime(const SGregorianDate& date, UInt32 dateStyle, UInt32 timeStyle)
{
    std::string text;
    std::string day = std::to_string(date.mDay);
    std::string year = std::to_string(date.mYear);
    // An unlisted style leaves the text empty, like kDateTimeStyleNone, so the time part then
    // stands without a leading blank.
    switch (dateStyle) {
    case kDateTimeStyleShort:
        text = std::to_string(date.mMonth) + "/" + day + "/" + year;
        break;
    case kDateTimeStyleMedium:
        text = std::string(sMonthName(kShortMonthNames, date.mMonth)) + " " + day + ", " + year;
        break;
    case kDateTimeStyleLong:
        text = std::string(sMonthName(kMonthNames, date.mMonth)) + " " + day + ", " + year;
        break;
    case kDateTimeStyleFull:
        text = std::string(sWeekdayName(date.mDayOfWeek)) + ", " + sMonthName(kMonthNames, date.mMonth) +
               " " + day + ", " + year;
        break;
    default:
        break;
    }

    if ((timeStyle >= kDateTimeStyleShort) && (timeStyle <= kDateTimeStyleFull)) {
        if (!text.empty())
            text += " ";
        // Hour 13 gives 12 % 12 + 1 = 1 and hour 12 stays 12. Midnight needs its own case because
        // (0 - 1) % 12 + 1 is 0.
        unsigned hour = (date.mHour == 0) ? 12 : ((date.mHour - 1) % 12) + 1;
        const char* halfDay = (date.mHour < 12) ? "am" : "pm";
        char buffer[32];
        if (timeStyle <= kDateTimeStyleMedium)
            std::snprintf(buffer, sizeof(buffer), "%u:%02u%s", hour, unsigned(date.mMinute), halfDay);
        else {
            // The conversion drops the fraction, so 59.9 shows as 59. The bounds keep negative,
            // huge and NaN seconds out of it, and hold the number to nine digits, which fits the
            // buffer.
            unsigned second =
                ((date.mSecond >= 0.0f) && (date.mSecond < 1.0e9f)) ? unsigned(date.mSecond) : 0;
            std::snprintf(buffer, sizeof(buffer), "%u:%02u:%02u%s%s", hour, unsigned(date.mMinute), second,
                          halfDay, (timeStyle == kDateTimeStyleFull) ? " GMT" : "");
        }
        text += buffer;
    }

    return CString(text);
}
