/*
 * Checks the date record and its helpers: formatting, splitting a universal time into local fields
 * and composing it again, adding calendar units, converting UTC records and reading text. Many
 * cases are table rows whose result is turned into text by sFields or sFormat and compared with a
 * literal. The results depend on two pieces of process-wide state, the TZ variable and the
 * adjustable clock, so the fixture starts in UTC and puts both back. A test that needs another
 * zone must call useZone before it makes or converts a date.
 */
#include "platform/Calendar.h"
#include "toolbox/CString.h"
#include "toolbox/Date.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Universal time of Tuesday, March 5, 2024 14:07:09 UTC (Unix time 1709647629).
constexpr Float64 kMarch5 = 731340429.0;

// Each test sets the time zones it needs; the one before and the real "now" come back afterwards.
class Date : public testing::Test
{
protected:
    void SetUp() override
    {
        // The value is copied into a string before useZone runs, because setenv may invalidate the
        // pointer that getenv returned.
        const char* zone = std::getenv("TZ");
        // An unset TZ and an empty one are different settings, so the flag is kept beside the
        // text.
        mHadZone = (zone != nullptr);
        mPreviousZone = mHadZone ? zone : "";
        useZone("UTC");
    }
    void TearDown() override
    {
        if (mHadZone)
            setenv("TZ", mPreviousZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        setCurrentUniversalTime(platform::getAbsoluteTime());
    }

    static void useZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        // The C library may keep the old zone rules until tzset reads the changed variable.
        tzset();
    }

private:
    bool mHadZone = false;
    std::string mPreviousZone;
};

std::string sFormat(const SGregorianDate& date, UInt32 dateStyle, UInt32 timeStyle)
{
    return formatDateTime(date, dateStyle, timeStyle).getUTF8String();
}

// The fields as comparable text: "2024-03-05 14:07:09.600 wd3".
std::string sFields(const SGregorianDate& date)
{
    char text[80];
    // The seconds are padded to two digits before the point, so 9.6 prints as 09.600; three
    // decimals hide single-precision rounding.
    std::snprintf(text, sizeof(text), "%u-%02u-%02u %02u:%02u:%06.3f wd%u", date.mYear, date.mMonth,
                  date.mDay, date.mHour, date.mMinute, double(date.mSecond), date.mDayOfWeek);
    return text;
}

// Style 0 leaves its part out, and style 5 gives empty text. The weekday name comes from the
// stored number, not from the date: December 31, 2024 was a Tuesday but shows as Saturday because
// the record holds 7. Months 0 and 13 and weekdays 0 and 8 give empty names, and 59.99 seconds is
// cut to 59, not rounded.
TEST_F(Date, FormatsEveryStyle)
{
    SGregorianDate march5(2024, 3, 5, 14, 7, 9.6f, 3);
    struct SCase
    {
        SGregorianDate date;
        UInt32 dateStyle;
        UInt32 timeStyle;
        const char* text;
    } cases[] = {
        {march5, 1, 3, "3/5/2024 2:07:09pm"},
        {march5, 4, 4, "Tuesday, March 5, 2024 2:07:09pm GMT"},
        {march5, 2, 1, "Mar 5, 2024 2:07pm"},
        {march5, 3, 2, "March 5, 2024 2:07pm"},
        {march5, 0, 1, "2:07pm"},
        {march5, 2, 0, "Mar 5, 2024"},
        {march5, 5, 5, ""},
        {march5, 0, 0, ""},
        {SGregorianDate(2024, 12, 31, 9, 5, 59.99f, 7), 4, 3, "Saturday, December 31, 2024 9:05:59am"},
        {SGregorianDate(2024, 13, 5, 1, 2, 3.0f, 0), 4, 0, ",  5, 2024"},
        {SGregorianDate(2024, 0, 5, 1, 2, 3.0f, 8), 2, 0, " 5, 2024"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(sFormat(c.date, c.dateStyle, c.timeStyle), c.text) << c.dateStyle << "/" << c.timeStyle;
}

TEST_F(Date, ShowsHoursOnTheTwelveHourClock)
{
    struct SCase
    {
        UInt8 hour;
        const char* text;
    } cases[] = {{0, "12:05am"},  {1, "1:05am"},  {11, "11:05am"},
                 {12, "12:05pm"}, {13, "1:05pm"}, {23, "11:05pm"}};
    for (const SCase& c : cases)
        EXPECT_EQ(sFormat(SGregorianDate(2024, 3, 5, c.hour, 5), 0, 1), c.text);
    EXPECT_EQ(sFormat(SGregorianDate(2024, 3, 5, 0, 0, 7.0f), 0, 3), "12:00:07am");
}

// A negative time is rounded down, not towards zero: -0.25 falls in the last second of the day
// before, with 0.75 of it gone. Kolkata is five and a half hours ahead, so 14:07 becomes 19:37 and
// an offset in whole hours would fail.
TEST_F(Date, BreaksTimesIntoLocalFieldsAndBack)
{
    struct SCase
    {
        const char* zone;
        Float64 time;
        const char* fields;
    } cases[] = {
        {"UTC", 0.0, "2001-01-01 00:00:00.000 wd2"},
        {"UTC", kMarch5 + 0.6, "2024-03-05 14:07:09.600 wd3"},
        {"UTC", -0.25, "2000-12-31 23:59:59.750 wd1"},
        {"America/New_York", 0.0, "2000-12-31 19:00:00.000 wd1"},
        {"America/New_York", kMarch5, "2024-03-05 09:07:09.000 wd3"},
        {"Asia/Kolkata", kMarch5, "2024-03-05 19:37:09.000 wd3"},
    };
    for (const SCase& c : cases) {
        // The zone must stay the same for the whole round trip, since splitting and composing both
        // depend on it.
        useZone(c.zone);
        SGregorianDate date(c.time);
        EXPECT_EQ(sFields(date), c.fields) << c.zone;
        EXPECT_NEAR(date.getUniversalTime(), c.time, 1.0e-5) << c.zone;
    }
}

// February 30 at hour 25 counts as March 1 plus 25 hours, so March 2 at 01:00. Day 0 of March is
// the last day of February.
TEST_F(Date, CompositionCarriesFieldsOutOfRange)
{
    EXPECT_EQ(SGregorianDate(2024, 2, 30, 25, 0).getUniversalTime(),
              SGregorianDate(2024, 3, 2, 1, 0).getUniversalTime());
    EXPECT_EQ(SGregorianDate(2024, 3, 0, 0, 0).getUniversalTime(),
              SGregorianDate(2024, 2, 29, 0, 0).getUniversalTime());
    EXPECT_EQ(sFields(SGregorianDate(SGregorianDate(2023, 12, 31, 23, 59, 60.5f).getUniversalTime())),
              "2024-01-01 00:00:00.500 wd2");
}

// An overlong day spills into the next month instead of being cut to the month's end: January 31
// plus one month is February 31, hence March 2 in a leap year. 256 hours are 10 days and 16 hours.
TEST_F(Date, AddsWholeAmountsOfEachUnit)
{
    SGregorianDate march5(2024, 3, 5, 14, 7, 9.0f);
    struct SCase
    {
        SGregorianDate date;
        SGregorianDateUnits units;
        const char* fields;
    } cases[] = {
        {march5, {0, 0, 0, 0, 300, 0.0f}, "2024-03-05 19:07:09.000 wd3"}, // more than a byte of minutes
        {march5, {0, 0, 0, 256, 0, 0.0f}, "2024-03-16 06:07:09.000 wd7"},
        {march5, {0, 0, 1000, 0, 0, 0.0f}, "2026-11-30 14:07:09.000 wd2"},
        {march5, {0, 0, 0, -25, 0, 0.0f}, "2024-03-04 13:07:09.000 wd2"},
        {march5, {0, 0, 0, 0, 0, 90.5f}, "2024-03-05 14:08:39.500 wd3"},
        {march5, {1, -14, 0, 0, 0, 0.0f}, "2024-01-05 14:07:09.000 wd6"},
        {SGregorianDate(2024, 3, 1), {0, 0, -1, 0, 0, 0.0f}, "2024-02-29 00:00:00.000 wd5"},
        {SGregorianDate(2024, 1, 31), {0, 1, 0, 0, 0, 0.0f}, "2024-03-02 00:00:00.000 wd7"},
        {SGregorianDate(2024, 2, 10), {0, -3, 0, 0, 0, 0.0f}, "2023-11-10 00:00:00.000 wd6"},
        {SGregorianDate(2024, 2, 29), {1, 0, 0, 0, 0, 0.0f}, "2025-03-01 00:00:00.000 wd7"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(sFields(addDateUnits(c.date, c.units)), c.fields) << sFields(c.date);
}

// New York's clocks went forward that Sunday, so noon to noon spans 23 hours. Adding 86400 seconds
// instead would land on 13:00.
TEST_F(Date, AddsDaysByTheCalendarAcrossDaylightSavingTime)
{
    useZone("America/New_York");
    SGregorianDate saturday(2024, 3, 9, 12, 0);
    SGregorianDate sunday = addDateUnits(saturday, {0, 0, 1, 0, 0, 0.0f});
    EXPECT_EQ(sFields(sunday), "2024-03-10 12:00:00.000 wd1");
    EXPECT_EQ(sunday.getUniversalTime() - saturday.getUniversalTime(), 23.0 * 3600.0);
}

// The first field counts units of 2^32 seconds, the second counts seconds and the third counts
// 65536ths, so 0x8000 is 0.5. The record's zero lies 3061152000 seconds before universal time
// zero.
TEST_F(Date, ConvertsUTCDateTimeRecords)
{
    struct SCase
    {
        SUTCDateTime record;
        Float64 time;
    } cases[] = {
        {{0, 3061152000u, 0x8000}, 0.5},
        {{0, 0, 0}, -3061152000.0},
        {{1, 0, 0x4000}, 4294967296.0 - 3061152000.0 + 0.25},
    };
    for (const SCase& c : cases) {
        // Starts at a value that no case expects, so an output left unwritten fails.
        Float64 time = -1.0;
        EXPECT_EQ(getUniversalTimeForUTCDateTime(c.record, time), 0);
        EXPECT_EQ(time, c.time);
    }
}

TEST_F(Date, CurrentTimeCanBeShifted)
{
    setCurrentUniversalTime(kMarch5);
    // The clock runs on after it is set, hence the second of slack.
    EXPECT_NEAR(getCurrentUniversalTime(), kMarch5, 1.0);
    EXPECT_EQ(sFormat(SGregorianDate(getCurrentUniversalTime()), 2, 1), "Mar 5, 2024 2:07pm");

    setCurrentUniversalTime(kMarch5 + 3600.0);
    EXPECT_NEAR(getCurrentUniversalTime(), kMarch5 + 3600.0, 1.0);
    EXPECT_EQ(sFormat(SGregorianDate(getCurrentUniversalTime()), 2, 1), "Mar 5, 2024 3:07pm");
}

TEST_F(Date, ReadsTextInTheLocalZoneAndFillsGapsFromNow)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale previousLocale = icu::Locale::getDefault();
    // The month names and field order in the texts are English, so the default locale is pinned
    // for the parsing.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    setCurrentUniversalTime(kMarch5);

    struct SCase
    {
        const char* zone;
        const char* text;
        UInt32 dateStyle;
        UInt32 timeStyle;
        const char* minutes; // the fields up to the minute
    } cases[] = {
        {"UTC", "Dec 24, 1999, 2:07:09 PM", 2, 2, "1999-12-24 14:07"},
        {"America/New_York", "Dec 24, 1999, 2:07:09 PM", 2, 2, "1999-12-24 14:07"},
        {"UTC", "12/24/99", 1, 0, "1999-12-24 14:07"},
        {"UTC", "Friday, December 24, 1999", 4, 0, "1999-12-24 14:07"},
        {"UTC", "not a date", 2, 2, "2024-03-05 14:07"},
        {"America/New_York", "not a date", 2, 2, "2024-03-05 09:07"},
    };
    for (const SCase& c : cases) {
        useZone(c.zone);
        EXPECT_EQ(sFields(SGregorianDate(CString(c.text), c.dateStyle, c.timeStyle)).substr(0, 16), c.minutes)
            << c.text << " in " << c.zone;
    }

    icu::Locale::setDefault(previousLocale, status);
}

} // namespace
