/*
 * Converts between absolute seconds, local calendar fields and date text. Fields go through the C
 * library's struct tm and text through an ICU calendar, with Unix time between them and the epoch
 * offset taken off or added at the edges. Nothing is stored here, but results depend on the
 * process's time zone and, for text, on the default locale.
 */
#include "platform/Calendar.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

namespace platform {

namespace {

// Keeps times within what the C library's broken-down time can hold (about ±30 million years).
constexpr double kLargestAbsoluteTime = 1.0e15;

// Clamps because a plain conversion would drop the high bits and yield an unrelated number.
int sToInt(std::int64_t value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(value);
}

icu::DateFormat::EStyle sICUStyle(std::uint32_t style)
{
    switch (style) {
    case 1:
        return icu::DateFormat::kShort;
    case 2:
        return icu::DateFormat::kMedium;
    case 3:
        return icu::DateFormat::kLong;
    case 4:
        return icu::DateFormat::kFull;
    default:
        return icu::DateFormat::kNone;
    }
}

} // namespace

double getAbsoluteTime()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // The offset comes off the whole seconds first, so the fraction is added to a smaller number
    // and loses less precision.
    return (double(now.tv_sec) - kAbsoluteTimeUnixEpochOffset) + double(now.tv_nsec) / 1.0e9;
}

SCalendarFields decomposeAbsoluteTime(double absoluteTime)
{
    // Converting NaN to time_t would be undefined, so it counts as time 0.
    if (std::isnan(absoluteTime))
        absoluteTime = 0.0;
    absoluteTime = std::fmax(-kLargestAbsoluteTime, std::fmin(kLargestAbsoluteTime, absoluteTime));

    // Rounds down, also before 2001: -0.5 becomes -1, the last second of 2000 in UTC, where
    // truncation would give 0.
    time_t unixTime = time_t(std::floor(absoluteTime)) + time_t(kAbsoluteTimeUnixEpochOffset);
    struct tm fields = {};
    if (localtime_r(&unixTime, &fields) == nullptr)
        return SCalendarFields{2001, 1, 1, 0, 0, 0, 2};

    // struct tm counts years from 1900, and months and weekdays from 0.
    return SCalendarFields{std::int64_t(fields.tm_year) + 1900,
                           fields.tm_mon + 1,
                           fields.tm_mday,
                           fields.tm_hour,
                           fields.tm_min,
                           fields.tm_sec,
                           fields.tm_wday + 1};
}

double composeAbsoluteTime(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                           std::int64_t minute, std::int64_t second)
{
    // Whole years of months are carried here so that the month field stays small.
    std::int64_t monthIndex = month - 1;
    // Divides rounding down. Month 14 has index 13, which carries 1 year and leaves 1 (February);
    // month 0 has index -1, which carries -1 and leaves 11 (December of the year before).
    std::int64_t yearCarry = (monthIndex >= 0) ? monthIndex / 12 : -((11 - monthIndex) / 12);
    year += yearCarry;
    monthIndex -= yearCarry * 12;

    struct tm fields = {};
    fields.tm_year = sToInt(year - 1900);
    fields.tm_mon = int(monthIndex);
    fields.tm_mday = sToInt(day);
    fields.tm_hour = sToInt(hour);
    fields.tm_min = sToInt(minute);
    fields.tm_sec = sToInt(second);
    // Lets mktime() work out whether daylight saving time applies; it also carries the other
    // fields.
    fields.tm_isdst = -1;
    time_t unixTime = mktime(&fields);

    return double(unixTime) - kAbsoluteTimeUnixEpochOffset;
}

bool parseDateText(const std::string& text, std::uint32_t dateStyle, std::uint32_t timeStyle,
                   double& ioAbsoluteTime)
{
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createDateTimeInstance(
        sICUStyle(dateStyle), sICUStyle(timeStyle), icu::Locale::getDefault()));
    if (!formatter)
        return false;
    // The same zone as the C library's, which decomposes the result.
    formatter->adoptTimeZone(icu::TimeZone::detectHostTimeZone());

    // Cloned after the zone is set, so that the copy has it too.
    std::unique_ptr<icu::Calendar> calendar(formatter->getCalendar()->clone());
    if (!calendar)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts milliseconds. Starting from the caller's time is what supplies the parts that the
    // text leaves out.
    calendar->setTime((ioAbsoluteTime + kAbsoluteTimeUnixEpochOffset) * 1000.0, status);
    if (U_FAILURE(status))
        return false;

    icu::ParsePosition position(0);
    formatter->parse(icu::UnicodeString::fromUTF8(text), *calendar, position);
    // The error index stays at -1 unless parsing failed.
    if ((position.getIndex() == 0) || (position.getErrorIndex() >= 0))
        return false;

    UDate parsed = calendar->getTime(status);
    if (U_FAILURE(status))
        return false;
    ioAbsoluteTime = parsed / 1000.0 - kAbsoluteTimeUnixEpochOffset;
    return true;
}

} // namespace platform
