/*
 * Checks CMediaInfo from the outside: bit rates turned into text and parsed back, the two bit rate
 * tables, and media infos that are archived, cloned, assigned and compared. The text tests are
 * tables of inputs and expected results walked by a loop. The archive tests write a media info
 * into a dictionary, build another one from that dictionary and compare the two. Equality covers
 * bit rate, duration and metadata, so the copy test changes one of them at a time.
 */
#include "library/CMediaInfo.h"

#include "LibraryTestSupport.h"
#include "framework/SDictionaryStorage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(MediaInfo, BitRateTextsCountInPowersOf1024)
{
    struct SCase
    {
        UInt32 mBitRate;
        const char* mWithUnits;
    };
    // A unit is left only when the value exceeds 1024 of it, so 1024 stays in bps and 1025 becomes
    // 1.00 Kibps. 1411200 / 1048576 is 1.3458, shown as 1.35. In the last row single precision
    // holds only even numbers, so 16792945 becomes 16792944 and the quotient 16.01499 rounds down.
    const SCase cases[] = {
        {0, "0 bps"},
        {1024, "1024 bps"},
        {1025, "1.00 Kibps"},
        {128000, "125.00 Kibps"},
        {1048576, "1024.00 Kibps"},
        {1048577, "1.00 Mibps"},
        {1411200, "1.35 Mibps"},
        // Above 2^24 the value passes through single precision: the exact quotient would read 16.02.
        {16792945, "16.01 Mibps"},
    };
    for (const SCase& testCase : cases) {
        EXPECT_EQ(CMediaInfo::sBitRateToString(testCase.mBitRate, true).getUTF8String(), testCase.mWithUnits)
            << testCase.mBitRate;
        EXPECT_EQ(CMediaInfo::sBitRateToString(testCase.mBitRate, false).getUTF8String(),
                  std::to_string(testCase.mBitRate));
    }
}

TEST(MediaInfo, BitRateParsingReadsTheLeadingNumberAndTheUnit)
{
    struct SCase
    {
        const char* mText;
        UInt32 mBitRate;
    };
    // Both spellings of a unit count in 1024s: 320 kbps is 320 * 1024 = 327680. Without a unit the
    // fraction is cut off, text without a leading number and negative numbers give 0, and a value
    // too large for 32 bits stops at the maximum.
    const SCase cases[] = {
        {"320 kbps", 327680},  {"128 KiBps", 131072},
        {"1.5 Mbps", 1572864}, {"2 mibps", 2097152},
        {"44100", 44100},      {"99.9", 99},
        {"kbps", 0},           {"fast", 0},
        {"-5 kbps", 0},        {"1e30 Mbps", 0xFFFFFFFF},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(CMediaInfo::sBitRateFromString(CString(testCase.mText)), testCase.mBitRate)
            << testCase.mText;
}

TEST(MediaInfo, BitRateTablesHoldTheMenuRows)
{
    const UInt32 standard[] = {8,  16, 18,  20,  24,  28,  32,  40,  48,  56,  64, 72,
                               80, 96, 112, 128, 144, 160, 192, 224, 256, 288, 320};
    // Must hold before the loop, which indexes the local array by the table's own count.
    ASSERT_EQ(sizeof(standard) / sizeof(standard[0]), size_t(kStandardBitrateCount));
    for (UInt32 i = 0; i < kStandardBitrateCount; i++) {
        // The table counts in thousands, unlike the parser: its "128 kbps" row holds 128000, while
        // sBitRateFromString reads that text as 131072.
        EXPECT_EQ(gStandardBitrates[i].mBitsPerSecond, standard[i] * 1000);
        EXPECT_EQ(gStandardBitrates[i].mLabel.getUTF8String(), std::to_string(standard[i]) + " kbps");
    }

    const UInt32 ranges[][2] = {{16, 18},   {20, 22},   {24, 27},   {28, 31},   {32, 36},   {40, 45},
                                {48, 54},   {56, 63},   {64, 72},   {72, 82},   {80, 91},   {96, 109},
                                {112, 127}, {128, 145}, {144, 164}, {160, 182}, {192, 228}, {224, 266},
                                {256, 305}, {288, 343}, {320, 381}};
    ASSERT_EQ(sizeof(ranges) / sizeof(ranges[0]), size_t(kBitrateRangeCount));
    for (UInt32 i = 0; i < kBitrateRangeCount; i++) {
        // A range row carries its lower end as the value; the upper end appears in the label
        // alone. The row {128, 145} holds 128000.
        EXPECT_EQ(gBitrateRanges[i].mBitsPerSecond, ranges[i][0] * 1000);
        EXPECT_EQ(gBitrateRanges[i].mLabel.getUTF8String(),
                  std::to_string(ranges[i][0]) + " kbps - " + std::to_string(ranges[i][1]) + " kbps");
    }
}

TEST(MediaInfo, ArchiveRoundTripsAndDefaultsMissingKeys)
{
    CMediaInfo empty{CDictionaryX()};
    EXPECT_EQ(empty.getBitRate(), 0u);
    EXPECT_EQ(empty.getDuration().getSecondCount(), 0.0f);
    EXPECT_FALSE(empty.hasMap());
    CDictionaryX written = writeToNewDictionary(empty);
    // Bit rate and duration are written even when zero, whereas the metadata key depends on there
    // being a map.
    EXPECT_TRUE(written.containsKey(CString("bitRate")));
    EXPECT_TRUE(written.containsKey(CString("duration")));
    EXPECT_FALSE(written.containsKey(CString("metadataMapInfo")));

    CMediaInfo mediaInfo;
    EXPECT_EQ(mediaInfo.getTypeID(), UInt32('MeIn'));
    mediaInfo.setBitRate(256000);
    mediaInfo.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, 88200, 44100);
    mediaInfo.setString('TIT2', CString("Song"));
    written = writeToNewDictionary(mediaInfo);
    EXPECT_EQ(written.getUInt32(CString("bitRate")), 256000u);
    EXPECT_EQ(written.getDictionary(CString("duration")).getSInt64(CString("sampleCount")), 88200);

    CMediaInfo read(written);
    EXPECT_TRUE(read.isEqual(mediaInfo));
    // Checked apart from isEqual, which accepts equal times held in different units.
    EXPECT_EQ(read.getDuration().getUnit(), CTimeInfo::kUnitSamples);
    EXPECT_EQ(read.getString('TIT2').getUTF8String(), "Song");
}

TEST(MediaInfo, ReadsTheMetadataMapFromTheOlderKey)
{
    CDictionaryX values;
    values.setString(CString("TIT2"), CString("Old"));
    // The older form nests the key: "metaData" holds a dictionary whose own "metaData" entry holds
    // the values.
    CDictionaryX inner;
    inner.setDictionary(CString("metaData"), values);
    CDictionaryX dictionary;
    dictionary.setDictionary(CString("metaData"), inner);

    CMediaInfo mediaInfo(dictionary);
    EXPECT_EQ(mediaInfo.getString('TIT2').getUTF8String(), "Old");
}

TEST(MediaInfo, CopiesCompareBitRateDurationAndMetadata)
{
    CMediaInfo original;
    original.setBitRate(128000);
    original.getDuration().setSecondCount(2.5f);
    original.setUInt32('FlTy', 3);

    std::unique_ptr<CMetadataValueProvider> clone(original.clone());
    // The cast to a reference throws if clone() returns anything but a CMediaInfo.
    CMediaInfo& copy = dynamic_cast<CMediaInfo&>(*clone);
    EXPECT_TRUE(copy.isEqual(original));
    EXPECT_EQ(copy.getBitRateAsString(true).getUTF8String(), "125.00 Kibps");

    // The same time held in another unit is still equal.
    copy.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, 110250, 44100);
    // 110250 samples at 44100 per second are the 2.5 seconds set on the original.
    EXPECT_TRUE(copy.isEqual(original));

    copy.setBitRate(128001);
    EXPECT_FALSE(copy.isEqual(original));
    // Restores all values, so the next inequality can come from the duration alone.
    copy = original;
    copy.getDuration().setSecondCount(2.0f);
    EXPECT_FALSE(copy.isEqual(original));
    copy = original;
    copy.removeValue('FlTy');
    EXPECT_FALSE(copy.isEqual(original));

    // Assigning a media info to itself keeps its values.
    copy = original;
    CMediaInfo& alias = copy;
    copy = alias;
    EXPECT_TRUE(copy.isEqual(original));
    EXPECT_EQ(copy.getUInt32('FlTy'), 3u);
    CMediaInfo constructed(original);
    EXPECT_TRUE(constructed.isEqual(original));
    // Copies are independent.
    constructed.getDuration().setSecondCount(9.0f);
    EXPECT_EQ(original.getDuration().getSecondCount(), 2.5f);
}
