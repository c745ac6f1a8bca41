/*
 * Pins down how CTimeInfo holds a time as one count in samples, frames or seconds, and how that
 * count is converted, added, compared, archived, shown and parsed. sTimeText and sParsed wrap the
 * two text directions, and the drop-frame test chains them to prove that labels survive a round
 * trip. CLogCapture tells whether a call reported a problem, so it is created just before the
 * calls it watches. The later tests push counts, rates and texts to the ends of their ranges,
 * where results must be clamped, zero or infinite instead of undefined.
 */
#include "framework/CDictionaryX.h"
#include "framework/CTimeInfo.h"
#include "toolbox/CDictionary.h"
#include "toolbox/CString.h"

#include "../LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string sTimeText(const CTimeInfo& time, UInt32 formatWord)
{
    return time.getString(formatWord).getUTF8String();
}

// Starts from a default time, so a format that is not read returns that default and not an error.
CTimeInfo sParsed(const char* text, UInt32 formatWord)
{
    CTimeInfo time;
    time.setTimeFromString(CString(text), formatWord);
    return time;
}

TEST(TimeInfo, UnitsConvertInSinglePrecision)
{
    CTimeInfo samples(CTimeInfo::kFormatSamples, 44100, 44100);
    EXPECT_EQ(samples.getUnit(), CTimeInfo::kUnitSamples);
    EXPECT_EQ(samples.getSecondCount(), 1.0f);

    // A count of samples is rescaled when its rate changes, so that the time stays the same: 44100
    // at 44100 becomes 48000 at 48000, still 1 second.
    samples.setSampleRate(48000);
    EXPECT_EQ(samples.getSampleCount(), 48000);
    EXPECT_EQ(samples.getSecondCount(), 1.0f);

    // Frames and seconds keep their count when the sample rate changes.
    CTimeInfo frames(CTimeInfo::kFormatFrames, 30, 30);
    frames.setSampleRate(48000);
    EXPECT_EQ(frames.getFrameCount(), 30);
    // 30 frames at 30 per second are 1 second, which is 48000 samples at the new rate.
    EXPECT_EQ(frames.getSampleCount(), 48000);

    // Products are Float32 before they are truncated: 0.7f × 10 rounds to 7 (in double precision it
    // would be 6.99999988 and give 6 frames). Truncation is toward zero.
    CTimeInfo seconds(0.7f);
    seconds.setFrameRate(10);
    EXPECT_EQ(seconds.getFrameCount(), 7);
    CTimeInfo negative(-1.5f);
    negative.setSampleRate(2);
    EXPECT_EQ(negative.getSampleCount(), -3);

    // A constructor word of neither unit gives 0 seconds.
    CTimeInfo neither(CTimeInfo::kFormatSeconds, 100, 44100);
    EXPECT_EQ(neither.getUnit(), CTimeInfo::kUnitSeconds);
    EXPECT_EQ(neither.getSecondCount(), 0.0f);

    EXPECT_EQ(gZeroTime.getSecondCount(), 0.0f);
    EXPECT_EQ(gZeroTime.getUnit(), CTimeInfo::kUnitSeconds);
}

// Follows one value through three units. addSeconds gives 1 + 0.5 = 1.5 seconds; at 30 frames per
// second that is 45 frames, and 15 more make 60; those are 2 seconds or 88200 samples, and 22050
// more make 110250.
TEST(TimeInfo, AddingConvertsToTheNamedUnit)
{
    CTimeInfo time(CTimeInfo::kFormatSamples, 44100, 44100);
    time.addSeconds(0.5f);
    EXPECT_EQ(time.getUnit(), CTimeInfo::kUnitSeconds);
    EXPECT_EQ(time.getSecondCount(), 1.5f);
    time.setFrameRate(30);
    time.addFrames(15);
    EXPECT_EQ(time.getUnit(), CTimeInfo::kUnitFrames);
    EXPECT_EQ(time.getFrameCount(), 60);
    time.addSamples(22050);
    EXPECT_EQ(time.getUnit(), CTimeInfo::kUnitSamples);
    EXPECT_EQ(time.getSampleCount(), 110250);

    // The other value's time is added in this value's unit and at this value's rate.
    CTimeInfo start(CTimeInfo::kFormatSamples, 44100, 44100);
    CTimeInfo half(0.5f);
    // Gives the right operand a different rate, to show that it plays no part: 0.5 seconds count
    // as 22050 samples at the left side's 44100, not as 24000.
    half.setSampleRate(48000);
    CTimeInfo sum = start + half;
    EXPECT_EQ(sum.getUnit(), CTimeInfo::kUnitSamples);
    EXPECT_EQ(sum.getSampleRate(), 44100.0f);
    EXPECT_EQ(sum.getSampleCount(), 44100 + 22050);
    EXPECT_EQ((sum - half).getSampleCount(), 44100);
    // The operators return a new value; the left operand keeps its count.
    EXPECT_EQ(start.getSampleCount(), 44100);
    CTimeInfo seconds(2.0f);
    seconds -= start;
    EXPECT_EQ(seconds.getSecondCount(), 1.0f);
}

CTimeInfo sSamples(SInt64 count, Float32 rate)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, rate);
}

CTimeInfo sFrames(SInt64 count, Float32 rate)
{
    return CTimeInfo(CTimeInfo::kFormatFrames, count, rate);
}

// Sums and differences of values held in different units or at different rates are sums of their times:
// a playback head in samples plus a slice in seconds, an output length at 48 kHz less a part read at
// 44.1 kHz. Values of one unit at one rate add their counts exactly.
TEST(TimeInfo, MixedSumsAndDifferencesAddTimes)
{
    // In each row the right operand's time is converted to the left one's unit and rate, then cut
    // to a whole count. For 50 frames at 25 plus 15 frames at 30, the second is 0.5 seconds or
    // 12.5 frames at 25; the sum of 62.5 is cut to 62, which is 2.48 seconds.
    struct SCase
    {
        const char* mName;
        CTimeInfo mLeft;
        CTimeInfo mRight;
        bool mSubtract;
        // The unit of the left operand, except in the last row, where a left side of 0 samples
        // without a rate gives way to seconds.
        CTimeInfo::Unit mUnit;
        SInt64 mCount; // of the unit, for samples and frames
        // 0 marks a row without a time to compare, as for counts that have no rate.
        Float32 mSeconds;
    } cases[] = {
        {"samples + seconds without rates", sSamples(44100, 44100), CTimeInfo(0.5f), false,
         CTimeInfo::kUnitSamples, 66150, 1.5f},
        {"samples - seconds without rates", sSamples(44100, 44100), CTimeInfo(0.25f), true,
         CTimeInfo::kUnitSamples, 33075, 0.75f},
        {"samples + samples at another rate", sSamples(48000, 48000), sSamples(22050, 44100), false,
         CTimeInfo::kUnitSamples, 72000, 1.5f},
        {"samples - samples at another rate", sSamples(96000, 48000), sSamples(44100, 44100), true,
         CTimeInfo::kUnitSamples, 48000, 1.0f},
        {"samples + frames without a sample rate", sSamples(48000, 48000), sFrames(25, 25), false,
         CTimeInfo::kUnitSamples, 96000, 2.0f},
        {"frames + frames at another rate", sFrames(50, 25), sFrames(15, 30), false, CTimeInfo::kUnitFrames,
         62, 2.48f},
        {"frames + samples without a frame rate", sFrames(50, 25), sSamples(24000, 48000), false,
         CTimeInfo::kUnitFrames, 62, 2.48f},
        {"seconds - samples", CTimeInfo(2.0f), sSamples(44100, 44100), true, CTimeInfo::kUnitSeconds, 0,
         1.0f},
        {"seconds + frames", CTimeInfo(1.0f), sFrames(25, 25), false, CTimeInfo::kUnitSeconds, 0, 2.0f},
        // Beyond what a Float32 holds exactly: the same unit at the same rate never goes through seconds.
        {"samples + samples at the same rate", sSamples(100000001, 48000), sSamples(3, 48000), false,
         CTimeInfo::kUnitSamples, 100000004, 100000004.0f / 48000.0f},
        {"frames - frames at the same rate", sFrames(100000001, 25), sFrames(3, 25), true,
         CTimeInfo::kUnitFrames, 99999998, 99999998.0f / 25.0f},
        {"counts without rates", sSamples(100, 0), sSamples(5, 0), false, CTimeInfo::kUnitSamples, 105, 0.0f},
        // No rate to count the other's time in: the sum is held in seconds.
        {"no samples without a rate + seconds", sSamples(0, 0), CTimeInfo(0.5f), false,
         CTimeInfo::kUnitSeconds, 0, 0.5f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CLogCapture log;
        CTimeInfo result = c.mSubtract ? (c.mLeft - c.mRight) : (c.mLeft + c.mRight);
        // The compound operators are run on a copy of the left operand and must agree with the
        // binary ones.
        CTimeInfo assigned = c.mLeft;
        if (c.mSubtract)
            assigned -= c.mRight;
        else
            assigned += c.mRight;
        // Every value here is sound: nothing is reported.
        EXPECT_EQ(log.take(), "");

        EXPECT_EQ(result.getUnit(), c.mUnit);
        if (c.mUnit == CTimeInfo::kUnitSamples) {
            EXPECT_EQ(result.getSampleCount(), c.mCount);
            // The left operand's rate is kept even when the right one has a rate of its own.
            EXPECT_EQ(result.getSampleRate(), c.mLeft.getSampleRate());
        } else if (c.mUnit == CTimeInfo::kUnitFrames) {
            EXPECT_EQ(result.getFrameCount(), c.mCount);
            EXPECT_EQ(result.getFrameRate(), c.mLeft.getFrameRate());
        }
        EXPECT_EQ(assigned.getUnit(), result.getUnit());
        // Counts without rates have no time in seconds.
        if (c.mSeconds != 0.0f) {
            // The expected value may differ by a few last digits, but the two ways of computing
            // the result must agree exactly.
            EXPECT_FLOAT_EQ(result.getSecondCount(), c.mSeconds);
            EXPECT_EQ(assigned.getSecondCount(), result.getSecondCount());
        }
    }
}

TEST(TimeInfo, ComparesAndOverlapsBySeconds)
{
    CTimeInfo samples(CTimeInfo::kFormatSamples, 44100, 44100);
    CTimeInfo frames(CTimeInfo::kFormatFrames, 30, 30);
    // Values in different units are equal when their times are: 44100 samples at 44100 and 30
    // frames at 30 are both 1 second.
    EXPECT_TRUE(samples == frames);
    EXPECT_FALSE(samples < frames);
    EXPECT_TRUE(samples <= frames && samples >= frames);
    EXPECT_TRUE(CTimeInfo(0.5f) < frames);

    struct SCase
    {
        // Each range is a start and a length, not a start and an end: 0+1.5 and 1+1 cover 0 to 1.5
        // and 1 to 2, and share half a second.
        Float32 mStart1, mLength1, mStart2, mLength2;
        bool mOverlap;
    } cases[] = {
        {0, 1, 1, 1, false},   // touching ranges share no time
        {1, 1, 0, 1, false},   //
        {0, 1.5f, 1, 1, true}, //
        {1, 1, 0, 1.5f, true}, //
        {0, 4, 1, 1, true},    // one inside the other
        {0, 0, 0, 1, false},   // an empty range overlaps nothing at its own start
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CTimeInfo::rangesOverlap(CTimeInfo(c.mStart1), CTimeInfo(c.mLength1), CTimeInfo(c.mStart2),
                                           CTimeInfo(c.mLength2)),
                  c.mOverlap)
            << c.mStart1 << "+" << c.mLength1 << " " << c.mStart2 << "+" << c.mLength2;
}

TEST(TimeInfo, ZeroRateConvertsToZeroAndReports)
{
    // Builds a time of 100 samples with no rate stored, so the rate reads as 0 and there is
    // nothing to divide the count by.
    CDictionaryX dictionary;
    dictionary.setUInt8(CString("usingType"), 0);
    dictionary.setSInt64(CString("sampleCount"), 100);
    CTimeInfo time(dictionary);

    // Created after the time was built, so what is captured comes from the conversions below.
    CLogCapture log;
    EXPECT_EQ(time.getSecondCount(), 0.0f);
    EXPECT_EQ(time.getFrameCount(), 0);
    // The text is searched for the parts that locate the problem and not compared whole, so other
    // details of the line may change.
    std::string lines = log.take();
    EXPECT_NE(lines.find("'Core'"), std::string::npos) << lines;
    EXPECT_NE(lines.find("'ASRT'"), std::string::npos) << lines;
    EXPECT_NE(lines.find("CTimeInfo.cpp"), std::string::npos) << lines;
    EXPECT_NE(lines.find("getSecondCount()"), std::string::npos) << lines;

    // A zero count with a zero rate is simply 0.
    CLogCapture quiet;
    EXPECT_EQ(CTimeInfo(CTimeInfo::kFormatFrames, 0, 0).getSecondCount(), 0.0f);
    EXPECT_EQ(quiet.take(), "");
}

TEST(TimeInfo, ArchivesOnlyTheCountOfItsUnit)
{
    struct SCase
    {
        CTimeInfo mTime;
        const char* mCountKey;
    } cases[] = {
        {CTimeInfo(CTimeInfo::kFormatSamples, 1234, 48000), "sampleCount"},
        {CTimeInfo(CTimeInfo::kFormatFrames, 75, 25), "frameCount"},
        {CTimeInfo(2.5f), "secondCount"},
    };
    const char* countKeys[] = {"sampleCount", "frameCount", "secondCount"};
    for (SCase& c : cases) {
        // These are the rates the sample and frame rows were built with, so their counts are not
        // rescaled here. They give every row both rates to archive.
        c.mTime.setFrameRate(25);
        c.mTime.setSampleRate(48000);

        CDictionaryX dictionaryX = c.mTime.getDictionaryX();
        CDictionary dictionary = c.mTime.getDictionary();
        // The four entries are the unit, the two rates and the single count that belongs to the
        // unit.
        EXPECT_EQ(dictionaryX.getCount(), 4u);
        EXPECT_EQ(dictionary.getCount(), 4u);
        for (const char* key : countKeys) {
            EXPECT_EQ(dictionaryX.containsKey(CString(key)), key == c.mCountKey) << key;
            EXPECT_EQ(dictionary.contains(CString(key)), key == c.mCountKey) << key;
        }
        // The 9 is not one of the units used here, so it can't pass for a stored one.
        EXPECT_EQ(dictionaryX.getUInt8(CString("usingType"), 9), c.mTime.getUnit());
        EXPECT_EQ(dictionaryX.getFloat32(CString("sampleRate")), 48000.0f);
        EXPECT_EQ(dictionaryX.getFloat32(CString("frameRate")), 25.0f);

        // Both archive forms are read back. Comparing the count in all three units also proves
        // that both rates came through, since the conversions need them.
        for (const CTimeInfo& read : {CTimeInfo(dictionaryX), CTimeInfo(dictionary)}) {
            EXPECT_EQ(read.getUnit(), c.mTime.getUnit()) << c.mCountKey;
            EXPECT_EQ(read.getSampleCount(), c.mTime.getSampleCount()) << c.mCountKey;
            EXPECT_EQ(read.getFrameCount(), c.mTime.getFrameCount()) << c.mCountKey;
            EXPECT_EQ(read.getSecondCount(), c.mTime.getSecondCount()) << c.mCountKey;
        }
    }

    // An empty dictionary reads 0 seconds; only the count of the unit read is looked at.
    CTimeInfo empty((CDictionaryX()));
    EXPECT_EQ(empty.getUnit(), CTimeInfo::kUnitSeconds);
    EXPECT_EQ(empty.getSecondCount(), 0.0f);
    // Unit 1 is frames, so the 20 frames at 10 per second count and the 7 seconds are ignored,
    // giving 2 seconds.
    CDictionary mixed;
    mixed.set(CString("usingType"), UInt8(1));
    mixed.set(CString("frameRate"), Float32(10));
    mixed.set(CString("secondCount"), Float32(7));
    mixed.set(CString("frameCount"), SInt64(20));
    EXPECT_EQ(CTimeInfo(mixed).getSecondCount(), 2.0f);
}

// Shows one time in many clock forms. 90061.5 seconds are 1 day, 1 hour, 1 minute and 1.5 seconds;
// a form without days folds them into its first field, giving 25 hours or 1501 minutes.
TEST(TimeInfo, ClockTexts)
{
    struct SCase
    {
        Float32 mSeconds;
        // The low byte picks the form. 0x100 asks for rounding to the last unit shown, and 0x1000
        // adds a letter for that unit, as in "25:01m".
        UInt32 mFormatWord;
        // Rounding to minutes adds 30 seconds: 95 becomes 125 and shows 2, where cutting gives 1.
        // Rounded seconds may reach 60 and must carry: 179.7 is 2 minutes and 59.7 seconds, shown
        // as "0:03:00". The form with seconds alone has no field to carry into, so 59.7 shows
        // "60".
        const char* mText;
    } cases[] = {
        {90061.5f, 0, "1"},
        {90061.5f, 1, "1:01"},
        {90061.5f, 2, "1:01:01"},
        {90061.5f, 3, "1:01:01:01.50"},
        {90061.5f, 4, "25"},
        {90061.5f, 5, "25:01"},
        {90061.5f, 6, "25:01:01.50"},
        {90061.5f, 7, "1501"},
        {90061.5f, 8, "1501:01.50"},
        {75.5f, 9, "75.50"},
        {90061.5f, 0x1003, "1:01:01:01.50s"},
        {90061.5f, 0x1000, "1d"},
        {90061.5f, 0x1005, "25:01m"},
        {5.25f, 0x1008, "0:05.25s"},
        // Rounding adds half of the last unit shown; seconds are rounded by their formatting.
        {95, 7, "1"},
        {95, 0x107, "2"},
        {43200, 0x100, "1"},
        {5400, 0x104, "2"},
        {3725.5f, 0x106, "1:02:06"},
        {3725.25f, 0x106, "1:02:05"},
        {5.25f, 0x1106, "0:00:05s"},
        // A seconds field rounded up to 60 carries into the fields shown before it.
        {179.7f, 0x106, "0:03:00"},
        {3599.7f, 0x106, "1:00:00"},
        {59.999f, 8, "1:00.00"},
        {86399.7f, 0x103, "1:00:00:00"},
        {59.7f, 0x109, "60"},
        // Compact forms always carry letters.
        {5.25f, 10, "0h00m05.25s"},
        {5.25f, 11, "0m05.25s"},
        {5.25f, 12, "05.25s"},
        {3725.5f, 10, "1h02m05.50s"},
        {3725.5f, 11, "1h02m05.50s"},
        {3725.5f, 12, "1h02m05.50s"},
        {90061.5f, 12, "1d01h01m01.50s"},
        {75.5f, 12, "1m15.50s"},
        {5.25f, 0x10A, "0h00m05s"},
        {119.6f, 0x10C, "2m00s"},
        // Unknown formats give empty text.
        {5, 13, ""},
        {5, 0x40, ""},
    };
    // The message is in hexadecimal so that the flags in the format word can be read off.
    for (const SCase& c : cases)
        EXPECT_EQ(sTimeText(CTimeInfo(c.mSeconds), c.mFormatWord), c.mText)
            << c.mSeconds << " in 0x" << std::hex << c.mFormatWord;
}

TEST(TimeInfo, CountAndTimecodeTexts)
{
    // 88200 samples at 44100 are 2 seconds, hence 50 frames once the frame rate is 25. Showing
    // frames needs that rate; showing samples uses the count as it is.
    CTimeInfo samples(CTimeInfo::kFormatSamples, 88200, 44100);
    EXPECT_EQ(sTimeText(samples, 0x10), "88200");
    EXPECT_EQ(sTimeText(samples, 0x1010), "88200 samples");
    samples.setFrameRate(25);
    EXPECT_EQ(sTimeText(samples, 0x1020), "50 frames");
    EXPECT_EQ(sTimeText(samples, 0x20), "50");

    struct SCase
    {
        Float32 mSeconds;
        // The forms differ in their frames per second, which shows at 10.5 seconds: the half
        // second is 12 frames at 24, 12.5 cut to 12 at 25, and 15 at 30.
        UInt32 mFormat;
        // For drop-frame, 60 seconds at 30000/1001 frames per second are 1798.2 frames. Frame 1798
        // is still two short of the nominal 1800, so the label is 00:00:59;28.
        const char* mText;
    } cases[] = {
        {10.5f, 48, "00:00:10:12"},
        {10.5f, 49, "00:00:10:12"},
        {10.5f, 51, "00:00:10:15"},
        {3723.5f, 48, "01:02:03:12"},
        {0, 51, "00:00:00:00"},
        // Drop-frame: the frame number at 30000/1001 frames per second, labelled after SMPTE 12M.
        {0, 50, "00:00:00;00"},
        {10.5f, 50, "00:00:10;14"},
        {60, 50, "00:00:59;28"},
        {600, 50, "00:10:00;00"},
        {3600, 50, "01:00:00;00"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(sTimeText(CTimeInfo(c.mSeconds), c.mFormat), c.mText) << c.mSeconds << " in " << c.mFormat;
}

TEST(TimeInfo, DropFrameLabelsSkipTwoAtEachMinuteButTheTenth)
{
    // Every frame of the first eleven minutes: labels rise one by one, ;00 and ;01 are skipped at the
    // start of each minute except every tenth, and parsing a label gives back a time with that label.
    std::string previous;
    for (SInt64 frame = 0; frame < 11 * 1800; frame++) {
        // Aims at the middle of the frame. A time right on the boundary could fall into the frame
        // before when it is rounded to Float32.
        CTimeInfo time(Float32((Float64(frame) + 0.5) * 1001.0 / 30000.0));
        std::string label = sTimeText(time, 50);
        // The fixed width of hh:mm:ss;ff matters below, where labels are compared as text.
        ASSERT_EQ(label.size(), 11u) << frame;
        int hours, minutes, seconds, frames;
        ASSERT_EQ(std::sscanf(label.c_str(), "%d:%d:%d;%d", &hours, &minutes, &seconds, &frames), 4) << label;
        // The first second of a minute must start at frame 2, unless the minute is a multiple of
        // ten.
        if ((seconds == 0) && (minutes % 10 != 0)) {
            ASSERT_GE(frames, 2) << label;
        }
        // With every field padded to two digits, text order is time order. The empty previous
        // sorts before the first label.
        ASSERT_LT(previous, label) << frame;
        previous = label;

        // Labels are compared, not seconds: parsing gives a time for the label, which need not be
        // the mid-frame time it was made from.
        ASSERT_EQ(sTimeText(sParsed(label.c_str(), 50), 50), label) << frame;
    }

    // Known labels and both separator forms.
    EXPECT_NEAR(sParsed("00:01:00;02", 50).getSecondCount(), 1800 * 1001.0 / 30000.0, 1e-4);
    // An hour has 108000 nominal frames, less two for each of the 54 minutes that skip, which
    // leaves 107892.
    EXPECT_NEAR(sParsed("01:00:00;00", 50).getSecondCount(), 107892 * 1001.0 / 30000.0, 1e-3);
    EXPECT_EQ(sParsed("01;00;00;00", 50), sParsed("01:00:00;00", 50));
    EXPECT_EQ(sTimeText(sParsed("01:00:00;00", 50), 50), "01:00:00;00");
    // One frame after ;29 must land on ;02 of the next minute, since ;00 and ;01 do not exist
    // there.
    EXPECT_EQ(sTimeText(sParsed("00:00:59;29", 50) + CTimeInfo(Float32(1001.0 / 30000.0)), 50),
              "00:01:00;02");
    // Fewer fields are the trailing ones.
    EXPECT_EQ(sTimeText(sParsed("10;14", 50), 50), "00:00:10;14");
}

// Reads texts back into seconds. The last timecode field counts frames of the form's own rate: 12
// is 0.5 seconds at 24 but 0.48 at 25, and 15 is 0.5 at 30.
TEST(TimeInfo, ParsesClockAndTimecodeTexts)
{
    struct SCase
    {
        const char* mText;
        // Clock texts may carry their unit letters or not, as the form dictates. An empty field
        // keeps its place, so "1::5" is 1 hour, 0 minutes and 5 seconds, or 3605.
        UInt32 mFormatWord;
        Float32 mSeconds;
    } cases[] = {
        {"01:02:03:12", 48, 3723.5f},
        {"01:02:03:12", 49, 3723.48f},
        {"01:02:03:15", 51, 3723.5f},
        {"03:12", 48, 3.5f},
        {"12", 48, 0.5f},
        {"1m15.00s", 12, 75},
        {"1:15.50", 8, 75.5f},
        {"75.5", 9, 75.5f},
        {"0h00m05.25s", 10, 5.25f},
        {"1:01:01:01.50", 3, 90061.5f},
        {"25:01:01.50", 6, 90061.5f},
        // The compact text with days reads back its days.
        {"1d01h01m01.50s", 12, 90061.5f},
        // Empty fields count as 0.
        {"1::5", 6, 3605},
        {"", 6, 0},
    };
    for (const SCase& c : cases) {
        CTimeInfo time = sParsed(c.mText, c.mFormatWord);
        // Clock and timecode texts give a time in seconds, even where the text counted frames.
        EXPECT_EQ(time.getUnit(), CTimeInfo::kUnitSeconds) << c.mText;
        EXPECT_FLOAT_EQ(time.getSecondCount(), c.mSeconds) << c.mText << " as " << c.mFormatWord;
    }

    // Sample and frame texts are counts and set the unit to match, without needing a rate.
    CTimeInfo samples = sParsed("48000", 16);
    EXPECT_EQ(samples.getUnit(), CTimeInfo::kUnitSamples);
    EXPECT_EQ(samples.getSampleCount(), 48000);
    // The 0x1000 flag matters for showing text; when reading, the frame form is recognised with it
    // set.
    CTimeInfo frames = sParsed("-12", 0x1020);
    EXPECT_EQ(frames.getUnit(), CTimeInfo::kUnitFrames);
    EXPECT_EQ(frames.getFrameCount(), -12);

    // Formats that are shown but not read leave the value as it is.
    for (UInt32 format : {0u, 1u, 2u, 4u, 5u, 7u, 13u}) {
        // Starts at 7 seconds, so a value left alone can be told from one that was parsed or reset
        // to 0.
        CTimeInfo time(7.0f);
        time.setTimeFromString(CString("1:02"), format);
        EXPECT_EQ(time.getSecondCount(), 7.0f) << format;
    }
}

TEST(TimeInfo, MoreThanFourFieldsReadAsZero)
{
    for (UInt32 format : {3u, 12u, 48u, 50u}) {
        // Starts as 5 seconds held in samples, so both the unit and the value have to change for
        // the checks to pass.
        CTimeInfo time(CTimeInfo::kFormatSamples, 500, 100);
        CLogCapture log;
        // Five fields are one more than the longest form has. The whole text is refused and not
        // cut to four fields.
        time.setTimeFromString(CString("1:2:3:4:5"), format);
        std::string lines = log.take();
        EXPECT_EQ(time.getUnit(), CTimeInfo::kUnitSeconds) << format;
        EXPECT_EQ(time.getSecondCount(), 0.0f) << format;
        EXPECT_NE(lines.find("'Parm'"), std::string::npos) << lines;
        EXPECT_NE(lines.find("converting to seconds"), std::string::npos) << lines;
        EXPECT_NE(lines.find("setTimeFromString()"), std::string::npos) << lines;
    }
}

// Texts whose time lies beyond what a time value holds: each once made a conversion from a real to an
// integer, or a signed product, that was undefined.
TEST(TimeInfo, TextsBeyondTheRangeReadAsZeroAndReport)
{
    struct SCase
    {
        // The drop-frame texts sit just past the limit of 9223372036854775807: 307445734561825861
        // seconds × 30 is 9223372036854775830, and 153722867280912931 minutes × 60 already gives
        // 9223372036854775860. In the last row one hour is added to the largest frame count.
        const char* mText;
        UInt32 mFormatWord;
    } cases[] = {
        {"4e40", CTimeInfo::kFormatSeconds},
        {"-4e40", CTimeInfo::kFormatSeconds},
        {"1e39:00", CTimeInfo::kFormatMinutesSeconds},
        {"4e40s", CTimeInfo::kFormatCompact},
        {"01:02:03:1e39", CTimeInfo::kFormatTimecode24},
        // Every field in range, the sum beyond it.
        {"1e38:0:0:0", CTimeInfo::kFormatDaysHoursMinutesSeconds},
        {"3e38:3e38", CTimeInfo::kFormatMinutesSeconds},
        {"1e38h0m0s", CTimeInfo::kFormatCompactHours},
        {"3e38:0:0:0", CTimeInfo::kFormatTimecode30},
        // Drop-frame labels whose frame number leaves the 64-bit range.
        {"99999999999999999:0:0;0", CTimeInfo::kFormatTimecodeDropFrame},
        {"-99999999999999999:0:0;0", CTimeInfo::kFormatTimecodeDropFrame},
        {"0:153722867280912931:0;0", CTimeInfo::kFormatTimecodeDropFrame},
        {"0:0:307445734561825861;0", CTimeInfo::kFormatTimecodeDropFrame},
        {"99999999999999999999:0:0;0", CTimeInfo::kFormatTimecodeDropFrame},
        {"1:0:0;9223372036854775807", CTimeInfo::kFormatTimecodeDropFrame},
    };
    for (const SCase& c : cases) {
        // A time other than 0 and a unit other than seconds, so that a refused text must be seen
        // to replace both.
        CTimeInfo time(CTimeInfo::kFormatSamples, 500, 100);
        CLogCapture log;
        time.setTimeFromString(CString(c.mText), c.mFormatWord);
        std::string lines = log.take();
        EXPECT_EQ(time.getUnit(), CTimeInfo::kUnitSeconds) << c.mText;
        EXPECT_EQ(time.getSecondCount(), 0.0f) << c.mText;
        EXPECT_NE(lines.find("'Parm'"), std::string::npos) << c.mText << ": " << lines;
        EXPECT_NE(lines.find("setTimeFromString()"), std::string::npos) << lines;
    }

    // The largest texts that fit are read.
    EXPECT_EQ(sParsed("3e38", CTimeInfo::kFormatSeconds).getSecondCount(), 3e38f);
    // These digits are the largest Float32, so the limit itself is still accepted.
    EXPECT_EQ(sParsed("3.4028235e38", CTimeInfo::kFormatSeconds).getSecondCount(),
              std::numeric_limits<Float32>::max());
    // The largest frame count, without hours, minutes or seconds to push it over, is about 3.08e17
    // seconds.
    EXPECT_GT(sParsed("0:0:0;9223372036854775807", CTimeInfo::kFormatTimecodeDropFrame).getSecondCount(),
              3e17f);
    // Counts beyond the 64-bit range read as its ends.
    EXPECT_EQ(sParsed("99999999999999999999", CTimeInfo::kFormatSamples).getSampleCount(), INT64_MAX);
    // Count texts are clamped to the nearest end, unlike the clock and timecode texts above, which
    // fall back to 0.
    EXPECT_EQ(sParsed("-99999999999999999999", CTimeInfo::kFormatFrames).getFrameCount(), INT64_MIN);
}

// Every format word a time can be shown in.
std::vector<UInt32> sAllFormatWords()
{
    // Crosses the 19 forms with the four combinations of the two flags, 76 words in all.
    std::vector<UInt32> words;
    for (UInt32 format :
         {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 16u, 32u, 48u, 49u, 50u, 51u})
        for (UInt32 flags : {0u, 0x100u, 0x1000u, 0x1100u})
            words.push_back(format | flags);
    return words;
}

// Sets both rates so that a time can be converted to any unit. A count is rescaled if its own rate
// changes here, so the cases below pass the rate they were built with.
CTimeInfo sWithRates(CTimeInfo time, Float32 sampleRate, Float32 frameRate)
{
    time.setSampleRate(sampleRate);
    time.setFrameRate(frameRate);
    return time;
}

// Conversions that leave the 64-bit range must stop at its ends. 2e14 seconds at 48000 would be
// 9.6e18 samples, above the limit of about 9.22e18, while the same time at 25 frames per second is
// 5e15 and fits.
TEST(TimeInfo, ValuesAtTheEndsOfTheRangeConvertAndShowWithinIt)
{
    const Float32 kLargest = std::numeric_limits<Float32>::max();
    struct SCase
    {
        const char* mName;
        CTimeInfo mTime;
        std::optional<SInt64> mSamples, mFrames; // none where the count lies well inside the range
    } cases[] = {
        {"largest seconds", sWithRates(CTimeInfo(kLargest), 48000, 25), INT64_MAX, INT64_MAX},
        {"most negative seconds", sWithRates(CTimeInfo(-kLargest), 48000, 25), INT64_MIN, INT64_MIN},
        {"seconds past 2^63 samples", sWithRates(CTimeInfo(2e14f), 48000, 25), INT64_MAX, std::nullopt},
        {"most samples", sWithRates(CTimeInfo(CTimeInfo::kFormatSamples, INT64_MAX, 48000), 48000, 1e30f),
         INT64_MAX, INT64_MAX},
        {"fewest samples", sWithRates(CTimeInfo(CTimeInfo::kFormatSamples, INT64_MIN, 48000), 48000, 1e30f),
         INT64_MIN, INT64_MIN},
        {"most frames", sWithRates(CTimeInfo(CTimeInfo::kFormatFrames, INT64_MAX, 25), 48000, 25), INT64_MAX,
         INT64_MAX},
        {"frames at the least rate",
         sWithRates(CTimeInfo(CTimeInfo::kFormatFrames, 1000, 1e-30f), 48000, 1e-30f), INT64_MAX, 1000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        if (c.mSamples) {
            EXPECT_EQ(c.mTime.getSampleCount(), *c.mSamples);
        }
        if (c.mFrames) {
            EXPECT_EQ(c.mTime.getFrameCount(), *c.mFrames);
        }
        // The texts are not compared; showing a time this large has to get through every form
        // without an undefined conversion.
        for (UInt32 word : sAllFormatWords())
            c.mTime.getString(word);
    }

    // Sums and differences of counts hold at the ends.
    CTimeInfo most(CTimeInfo::kFormatSamples, INT64_MAX - 1, 48000);
    most.addSamples(10);
    EXPECT_EQ(most.getSampleCount(), INT64_MAX);
    most += CTimeInfo(1.0f);
    EXPECT_EQ(most.getSampleCount(), INT64_MAX);
    CTimeInfo fewest(CTimeInfo::kFormatFrames, INT64_MIN + 1, 25);
    // Subtracting 10 from one above the smallest count stops at the smallest, and the
    // addFrames(-1) below must not move it further.
    fewest -= CTimeInfo(CTimeInfo::kFormatFrames, 10, 25);
    EXPECT_EQ(fewest.getFrameCount(), INT64_MIN);
    fewest.addFrames(-1);
    EXPECT_EQ(fewest.getFrameCount(), INT64_MIN);
    // A count rescaled to a higher rate.
    CTimeInfo rescaled(CTimeInfo::kFormatSamples, INT64_MAX / 2, 1);
    // Raising the rate from 1 to 48000 multiplies the count by 48000, far past the range even from
    // half of it.
    rescaled.setSampleRate(48000);
    EXPECT_EQ(rescaled.getSampleCount(), INT64_MAX);
}

// Reads archives with values that a time never writes itself, and requires defined results from
// every conversion, text and sum. Seconds or rates that are not finite read as 0, and so does an
// unknown unit, while a large count over a tiny rate may give infinity.
TEST(TimeInfo, DamagedArchivesReadSafely)
{
    const Float32 kNaN = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 kInfinity = std::numeric_limits<Float32>::infinity();
    struct SCase
    {
        const char* mName;
        // 0 is samples, 1 is frames and 2 is seconds; 7 is none of them and reads as 0 seconds
        // although counts and seconds are stored.
        UInt8 mUnit;
        SInt64 mCount;    // of samples or frames
        Float32 mSeconds; // of seconds
        Float32 mRate;    // sample and frame rate
        // INT64_MAX samples at a rate of 1e-38 are about 9.2e56 seconds, beyond Float32, hence
        // infinity. At 3e38 the same count gives a tiny but ordinary number.
        Float32 mReadSeconds;
    } cases[] = {
        {"seconds not a number", 2, 0, kNaN, 48000, 0},
        {"infinite seconds", 2, 0, kInfinity, 48000, 0},
        {"minus infinite seconds", 2, 0, -kInfinity, 48000, 0},
        {"most samples at the least rate", 0, INT64_MAX, 0, 1e-38f, kInfinity},
        {"fewest frames at the least rate", 1, INT64_MIN, 0, 1e-38f, -kInfinity},
        {"most samples at the greatest rate", 0, INT64_MAX, 0, 3e38f, Float32(INT64_MAX) / 3e38f},
        {"fewest samples", 0, INT64_MIN, 0, 1, Float32(INT64_MIN)},
        {"frames at an infinite rate", 1, 5, 0, kInfinity, 0},
        {"samples at a rate not a number", 0, 5, 0, kNaN, 0},
        {"an unknown unit", 7, 5, 5, 1, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Both archive forms get the same six entries, including the counts that the unit does not
        // use.
        CDictionaryX dictionaryX;
        dictionaryX.setUInt8(CString("usingType"), c.mUnit);
        dictionaryX.setFloat32(CString("sampleRate"), c.mRate);
        dictionaryX.setFloat32(CString("frameRate"), c.mRate);
        dictionaryX.setSInt64(CString("sampleCount"), c.mCount);
        dictionaryX.setSInt64(CString("frameCount"), c.mCount);
        dictionaryX.setFloat32(CString("secondCount"), c.mSeconds);
        CDictionary dictionary;
        dictionary.set(CString("usingType"), c.mUnit);
        dictionary.set(CString("sampleRate"), c.mRate);
        dictionary.set(CString("frameRate"), c.mRate);
        dictionary.set(CString("sampleCount"), c.mCount);
        dictionary.set(CString("frameCount"), c.mCount);
        dictionary.set(CString("secondCount"), c.mSeconds);

        for (CTimeInfo time : {CTimeInfo(dictionaryX), CTimeInfo(dictionary)}) {
            // A rate that reads as 0 with a count is a broken invariant, reported.
            CLogCapture log;
            // NaN is not equal to anything, so this check also rules it out as a result.
            EXPECT_EQ(time.getSecondCount(), c.mReadSeconds);
            time.getSampleCount();
            time.getFrameCount();
            for (UInt32 word : sAllFormatWords())
                time.getString(word);
            // Doubling the largest count, or the smallest, would overflow a plain signed addition.
            // The results are then rescaled to a new rate, which multiplies the count again.
            CTimeInfo twice = time + time;
            CTimeInfo none = time - time;
            twice.setSampleRate(96000);
            none.setSampleRate(96000);
            // Empties the capture without checking it, since some rows report a problem and others
            // do not.
            log.take();
        }
    }
}

} // namespace
