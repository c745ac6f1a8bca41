/*
 * Checks how regions and time stamps are turned into the 88-byte Pro Tools region record and back,
 * and how identifiers are drawn from a counter shared by the whole process. buildProToolsRecord
 * and parseProToolsRecord both take the track, whose sample rate and length give the times their
 * meaning. A parsed region then goes to takeProToolsWholeFileRecord, which decides whether it is a
 * real region or just carries the file's time stamps. The fixture supplies the file and its track,
 * and setTrack has to run before a record is built or parsed.
 */
#include "tags/protools/ProToolsMetadata.h"

#include "../TagTestSupport.h"

#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMetadataRegistry.h"
#include "library/CNumericMetadataItems.h"
#include "platform/Calendar.h"
#include "toolbox/Date.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Starts at the highest byte, offset + 7, and shifts each lower one in behind it, so the bytes 2A
// 00 00 00 00 00 00 00 give 42.
UInt64 sRecordLittleEndian64(const ProToolsRegionRecord& record, UInt32 offset)
{
    UInt64 value = 0;
    for (UInt32 i = 8; i > 0; i--)
        value = (value << 8) | record[offset + i - 1];
    return value;
}

std::vector<UInt8> sRecordBytes(const UInt8* bytes, size_t count)
{
    return std::vector<UInt8>(bytes, bytes + count);
}

// Keeps the process's identifier counter as it was around each test.
class ProToolsTests : public testing::Test
{
protected:
    ProToolsTests() : mFile(nullptr) { mTrack = mFile.addAudioTrackMediaInfo(); }
    void SetUp() override { mSavedCounter = getProToolsUniqueIDCounter(); }
    // Runs even when an ASSERT ends the test early, so a changed counter does not reach the next
    // test.
    void TearDown() override { setProToolsUniqueIDCounter(mSavedCounter); }

    // A track of that many samples at the rate.
    void setTrack(SInt64 samples, Float32 sampleRate)
    {
        mTrack->setSampleRate(sampleRate);
        mTrack->getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, samples, sampleRate);
    }

    // Lays out the record by hand: 16 identifier bytes, five little-endian 64-bit values at
    // offsets 16, 24, 32, 40 and 48, the name length at 56 and a 31-byte name field at 57. The
    // length is a separate argument so that a test can make it disagree with the name.
    static CData sRecord(SInt64 start, SInt64 end, SInt64 syncPoint, SInt64 userTimeStamp,
                         SInt64 originalTimeStamp, UInt8 nameLength, const std::string& name)
    {
        CTagBytes bytes;
        for (UInt32 i = 0; i < 16; i++)
            bytes << UInt8(0xA0 + i);
        for (SInt64 value : {start, end, syncPoint, userTimeStamp, originalTimeStamp})
            for (UInt32 i = 0; i < 8; i++)
                bytes << UInt8(UInt64(value) >> (8 * i));
        bytes << nameLength;
        std::string field = name;
        field.resize(31, '\0');
        for (char c : field)
            bytes << UInt8(c);
        return bytes.getData();
    }

    CFileMediaInfo mFile;
    CAudioTrackMediaInfo* mTrack;

private:
    UInt32 mSavedCounter = 0;
};

// An identifier is four little-endian 32-bit words, each 4 above the last: 0x304, 0x308, 0x30C and
// 0x310. The counter then moves on by 16 to 0x314, so the next identifier shares no word with this
// one.
TEST_F(ProToolsTests, UniqueIDsComeFromTheCounterSixteenApart)
{
    setProToolsUniqueIDCounter(0x304);
    auto first = makeProToolsUniqueID();
    EXPECT_EQ(std::vector<UInt8>(first.begin(), first.end()),
              (std::vector<UInt8>{0x04, 0x03, 0x00, 0x00, 0x08, 0x03, 0x00, 0x00, 0x0C, 0x03, 0x00, 0x00,
                                  0x10, 0x03, 0x00, 0x00}));
    EXPECT_EQ(getProToolsUniqueIDCounter(), 0x314u);
    auto second = makeProToolsUniqueID();
    EXPECT_EQ(std::vector<UInt8>(second.begin(), second.begin() + 4),
              (std::vector<UInt8>{0x14, 0x03, 0x00, 0x00}));

    // Region records take their identifiers from the same counter.
    setProToolsUniqueIDCounter(0x304);
    setTrack(100, 48000);
    ProToolsRegionRecord record = buildProToolsRecord(CRegion(), *mTrack);
    EXPECT_EQ(sRecordBytes(record.data(), 16), std::vector<UInt8>(first.begin(), first.end()));
    EXPECT_EQ(getProToolsUniqueIDCounter(), 0x314u);
}

TEST_F(ProToolsTests, UniqueIDRecordTakesTheStoredValueLittleEndian)
{
    CMetadataMap provider;
    CTagBytes value;
    for (UInt32 i = 0; i < 16; i++)
        value << UInt8(0x50 + i);
    // The stored value is 24 bytes: the identifier, then a big-endian 64-bit number, here 42. The
    // record keeps the first 16 bytes as they are and reverses the other eight.
    value << CTagBytes{0, 0, 0, 0, 0, 0, 0, 0x2A};
    provider.setData('umid', value);
    setProToolsUniqueIDCounter(0x304);
    ProToolsUniqueIDRecord record = getProToolsUniqueID(provider);
    EXPECT_EQ(sRecordBytes(record.data(), 16), sRecordBytes(value.getBytes().data(), 16));
    EXPECT_EQ(sRecordBytes(record.data() + 16, 8), (std::vector<UInt8>{0x2A, 0, 0, 0, 0, 0, 0, 0}));
    // A stored identifier uses up none from the counter.
    EXPECT_EQ(getProToolsUniqueIDCounter(), 0x304u);

    // A value one byte short is no identifier: a new one, with 0.
    provider.setData('umid', CData(value.getBytes().data(), 23));
    record = getProToolsUniqueID(provider);
    EXPECT_EQ(sRecordBytes(record.data(), 4), (std::vector<UInt8>{0x04, 0x03, 0x00, 0x00}));
    EXPECT_EQ(sRecordBytes(record.data() + 16, 8), std::vector<UInt8>(8, 0));
    EXPECT_EQ(getProToolsUniqueIDCounter(), 0x314u);
}

TEST_F(ProToolsTests, RegionNamesAreMacRomanCutTo31)
{
    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mExpected;
    };
    std::string forty(40, 'n');
    // The length byte counts Mac Roman bytes and not UTF-8 ones: "Caf\xC3\xA9" is five bytes in
    // UTF-8 but gives 4. A character that Mac Roman lacks becomes one '?', and unused bytes of the
    // field are zero.
    const SCase kCases[] = {
        {"", {}},
        {forty.c_str(), std::vector<UInt8>(31, 'n')},
        {"Caf\xC3\xA9", {'C', 'a', 'f', 0x8E}},
        {"Take \xE2\x99\xAB", {'T', 'a', 'k', 'e', ' ', '?'}},
    };
    setTrack(100, 48000);
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.mName);
        CRegion region;
        region.mName = CString(c.mName);
        ProToolsRegionRecord record = buildProToolsRecord(region, *mTrack);
        EXPECT_EQ(record[56], c.mExpected.size());
        std::vector<UInt8> expectedField = c.mExpected;
        expectedField.resize(31, 0);
        EXPECT_EQ(sRecordBytes(record.data() + 57, 31), expectedField);
    }
}

TEST_F(ProToolsTests, RecordTimesAreSampleCountsAtTheTrackRate)
{
    setTrack(1'000'000'000, 48000);
    CRegion region;
    // An hour in: single-precision seconds would move this start by several samples.
    region.mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 172'824'001, 48000);
    // One second given at 96,000 Hz, which has to become 48,000 samples at the track's rate. The
    // record stores an end and not a duration, hence start + 48,000 at offset 24.
    region.mDuration = CTimeInfo(CTimeInfo::kFormatSamples, 96'000, 96000);
    region.mSynchPoint = CTimeInfo(0.5f);
    region.mUserTimeStamp = CTimeInfo(CTimeInfo::kFormatSamples, 44'099, 44100);
    region.mOrigTimeStamp = CTimeInfo(CTimeInfo::kFormatSamples, 7, 48000);
    ProToolsRegionRecord record = buildProToolsRecord(region, *mTrack);
    EXPECT_EQ(sRecordLittleEndian64(record, 16), 172'824'001u);
    EXPECT_EQ(sRecordLittleEndian64(record, 24), 172'824'001u + 48'000u);
    // Half a second, stored as it stands: the start of the region is not added.
    EXPECT_EQ(sRecordLittleEndian64(record, 32), 24'000u);
    // 47,998.9 samples: the nearest one.
    EXPECT_EQ(sRecordLittleEndian64(record, 40), 47'999u);
    EXPECT_EQ(sRecordLittleEndian64(record, 48), 7u);

    CRegion parsed;
    ASSERT_TRUE(parseProToolsRecord(CData(record.data(), UInt32(record.size())), parsed, *mTrack));
    EXPECT_EQ(parsed.mStartTime.getSampleCount(), 172'824'001);
    // Worked out as end minus start, so a region survives the round trip although its duration is
    // not in the record.
    EXPECT_EQ(parsed.mDuration.getSampleCount(), 48'000);
    EXPECT_EQ(parsed.mSynchPoint.getSampleCount(), 24'000);
    EXPECT_EQ(parsed.mUserTimeStamp.getSampleCount(), 47'999);
    EXPECT_EQ(parsed.mOrigTimeStamp.getSampleCount(), 7);
    EXPECT_EQ(parsed.mStartTime.getSampleRate(), 48000);
}

TEST_F(ProToolsTests, ParsedRegionsStayInsideTheTrack)
{
    struct SCase
    {
        SInt64 mStart;
        SInt64 mEnd;
        SInt64 mExpectedStart;
        SInt64 mExpectedDuration;
    };
    // Start and end are each held within 0 to 50, and an end before the start gives a duration of
    // 0. So -5 to 100 becomes 0 to 50, and 60 to 70 becomes an empty region at 50. The last case
    // needs the limits applied before the subtraction, because INT64_MAX - INT64_MIN overflows.
    const SCase kCases[] = {
        {-5, 100, 0, 50}, {60, 70, 50, 0}, {10, 20, 10, 10},
        {30, 20, 30, 0},  {0, 50, 0, 50},  {INT64_MIN, INT64_MAX, 0, 50},
    };
    setTrack(50, 48000);
    for (const SCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.mStart << " to " << c.mEnd);
        CRegion region;
        ASSERT_TRUE(parseProToolsRecord(sRecord(c.mStart, c.mEnd, 3, 4, 5, 4, "Clap"), region, *mTrack));
        EXPECT_EQ(region.mStartTime.getSampleCount(), c.mExpectedStart);
        EXPECT_EQ(region.mDuration.getSampleCount(), c.mExpectedDuration);
        EXPECT_EQ(region.mSynchPoint.getSampleCount(), 3);
        EXPECT_EQ(region.mUserTimeStamp.getSampleCount(), 4);
        EXPECT_EQ(region.mOrigTimeStamp.getSampleCount(), 5);
        EXPECT_EQ(region.mName, CString("Clap"));
    }
}

TEST_F(ProToolsTests, ParsedNamesAreMacRomanAndNeverLongerThan31)
{
    setTrack(50, 48000);
    CRegion region;
    ASSERT_TRUE(parseProToolsRecord(sRecord(0, 10, 0, 0, 0, 4, "Caf\x8E"), region, *mTrack));
    EXPECT_EQ(region.mName, CString("Caf\xC3\xA9"));
    // A length of 200 reads the 31 bytes of the field and nothing after it.
    ASSERT_TRUE(parseProToolsRecord(sRecord(0, 10, 0, 0, 0, 200, std::string(31, 'x')), region, *mTrack));
    EXPECT_EQ(region.mName, CString(std::string(31, 'x')));

    region.mName = CString("kept");
    CData shortRecord = sRecord(0, 10, 0, 0, 0, 0, "");
    // One byte less than a full record. The parse must fail before it changes the region, so the
    // old name stays.
    shortRecord.setSize(87);
    EXPECT_FALSE(parseProToolsRecord(shortRecord, region, *mTrack));
    EXPECT_EQ(region.mName, CString("kept"));
}

TEST_F(ProToolsTests, WholeFileRecordGivesTimeStampsNotARegion)
{
    setTrack(48'000, 48000);
    CRegion region;
    ASSERT_TRUE(parseProToolsRecord(sRecord(0, 48'000, 0, 96'000, 172'824'001, 1, " "), region, *mTrack));
    // A record from sample 0 to the end of the track stands for the file itself. Its two time
    // stamps are stored as items of the file, and true tells the caller that this is no region.
    EXPECT_TRUE(takeProToolsWholeFileRecord(region, mFile, *mTrack));
    EXPECT_EQ(mFile.getUInt64('PTUt'), 96'000u);
    EXPECT_EQ(mFile.getUInt64('PTOt'), 172'824'001u);

    // A second file, because mFile already holds both items. Missing either end of the track by
    // one sample makes the record a real region, and then nothing may be stored.
    CFileMediaInfo other(nullptr);
    ASSERT_TRUE(parseProToolsRecord(sRecord(1, 48'000, 0, 96'000, 5, 4, "Clap"), region, *mTrack));
    EXPECT_FALSE(takeProToolsWholeFileRecord(region, other, *mTrack));
    ASSERT_TRUE(parseProToolsRecord(sRecord(0, 47'999, 0, 96'000, 5, 4, "Clap"), region, *mTrack));
    EXPECT_FALSE(takeProToolsWholeFileRecord(region, other, *mTrack));
    EXPECT_FALSE(other.hasValue('PTUt'));
    EXPECT_FALSE(other.hasValue('PTOt'));
}

TEST_F(ProToolsTests, TimeStampsInSecondsAndSamples)
{
    setTrack(10, 44100);
    // One call writes two items: seconds under 'PTUT' in single precision and the sample count
    // under 'PTUt'. The names differ only in the case of the last letter.
    setProToolsUserTimeStamp(mFile, 44'100, *mTrack);
    EXPECT_EQ(mFile.getFloat32('PTUT'), 1.0f);
    EXPECT_EQ(mFile.getUInt64('PTUt'), 44'100u);

    // The original time stamp keeps double precision: single precision can't tell this from 3600.5 s.
    setTrack(10, 48000);
    setProToolsOriginalTimeStamp(mFile, 172'824'001, *mTrack);
    // 172,824,001 samples are 3600.5 s and one sample of about 0.00002 s. Single-precision values
    // near 3600 lie about 0.00024 s apart, too far to hold the difference.
    EXPECT_EQ(mFile.getFloat64('PTOT'), 172'824'001.0 / 48000.0);
    EXPECT_EQ(mFile.getUInt64('PTOt'), 172'824'001u);
}

TEST_F(ProToolsTests, RegistrationMakesTheFamilyAndSeedsTheCounter)
{
    setCurrentUniversalTime(7'654'321.75);
    registerProToolsFamily();
    // The counter starts at the current time in whole seconds; the fraction .75 is dropped.
    EXPECT_EQ(getProToolsUniqueIDCounter(), 7'654'321u);
    // The fixture restores the counter but not the clock, so this is done here, ahead of the
    // ASSERT lines that could leave the test early.
    setCurrentUniversalTime(platform::getAbsoluteTime());

    const CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    const SMetadataFamily* family = registry.getFamilyOfItem('PTUT');
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->mFamilyID, kProToolsFamilyID);
    EXPECT_EQ(family->mName, CString("Pro Tools"));
    EXPECT_EQ(family->mCategoryBits, 1u);
    EXPECT_EQ(registry.getItemsOfFamily(kProToolsFamilyID, 0, 0).getCount(), 3u);

    struct SCase
    {
        UInt32 mItemID;
        const char* mName;
        // The item with the same time as a sample count, or 0 for the comment, which is plain text
        // and must not be a time item.
        UInt32 mSamplesItemID;
    };
    const SCase kCases[] = {
        {'FlPT', "File Comment", 0},
        {'PTOT', "Original Time Stamp", 'PTOt'},
        {'PTUT', "User Time Stamp", 'PTUt'},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.mName);
        const CMetadataItem* item = registry.getItem(c.mItemID);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getName(0), CString(c.mName));
        // The suffix is spelled "ProTools" in one word, unlike the family name "Pro Tools".
        EXPECT_EQ(item->getName(1), CString(c.mName) + CString(" (ProTools)"));
        EXPECT_EQ(item->getFlags(), 6u);
        const auto* timeItem = dynamic_cast<const CHYUniversalTimeIntervalMetadataItem*>(item);
        if (c.mSamplesItemID == 0) {
            EXPECT_EQ(timeItem, nullptr);
            EXPECT_EQ(item->getDataTypeID(), UInt32('Strn'));
        } else {
            ASSERT_NE(timeItem, nullptr);
            EXPECT_EQ(timeItem->getSamplesItemID(), c.mSamplesItemID);
        }
    }
}

} // namespace
