// The AAC settings records as the settings window and the codec read and write them, the bit rates the
// window offers, and what the output-format pop-ups offer for the system-converter encoders.
#include "media/codecs/CAACAudioCodecEncodingSettings.h"

#include "media/codecs/CCoreAudioAudioCodecEncodingSetups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An empty list gives a record of zero length, which the "empty" case below uses to stand for
// settings that were never stored.
CData sAACSettingsData(std::vector<UInt8> bytes)
{
    return CData(bytes.data(), UInt32(bytes.size()));
}

// Copies the record out byte by byte, so that a comparison covers its length as well as each byte.
std::vector<UInt8> sAACVector(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    return std::vector<UInt8>(bytes, bytes + data.getLength());
}

// The labels of a list, "R" for its "Recommended" row, else the kbps (or "a-b" for a range).
std::string sLabels(const TPtrArray<const CMediaInfoBitrateInfo*>& list)
{
    // Rows are joined by commas in list order, so one string comparison checks the number of rows,
    // their order and their text. An empty list gives an empty string, which differs from "R", a
    // list holding just the recommended row.
    std::string text;
    for (UInt32 i = 0; i < list.getCount(); i++) {
        if (!text.empty())
            text += ",";
        // The recommended row is recognised by its rate of 0xFFFFFFFF and not by its label, so a
        // changed label would still read as "R" here. The label itself is checked separately at
        // the end of the bit rate test.
        text += (list[i]->mBitsPerSecond == 0xFFFFFFFF) ? std::string("R") : list[i]->mLabel.getUTF8String();
    }
    return text;
}

// A track description at the rate (only the rate is consulted).
struct STrackAt : CAudioTrackMediaInfo
{
    explicit STrackAt(Float32 rate) : CAudioTrackMediaInfo(nullptr) { setSampleRate(rate); }
};

} // namespace

// A record is big-endian, with the version in byte 0 and the mode in bytes 4 to 7. In version 2
// the bit rate follows in bytes 8 to 11 and the quality in bytes 12 to 15, so 0, 1, 0xF4, 0 is
// 0x0001F400, or 128000. Bytes 1 to 3 carry nothing that is read: the "v2" case fills them with 9
// and gets the same kind of result.
TEST(AACAudioCodecEncodingSettings, ReadsBothVersionsAndFallsBackToTheDefaults)
{
    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mBytes;
        SInt32 mMode;
        SInt32 mBitRate;
        UInt32 mQuality;
    };
    // Falling back is all or nothing: a record that is too short or has another version gives mode
    // 3, bit rate -1 and quality 127, even where some fields could have been read. Version 2 needs
    // 16 bytes and ignores what follows them. Version 1 needs its full 20 bytes, although its last
    // used field ends at byte 16, so the 16-byte case gets the defaults. The bit rate is signed:
    // 0xFFFFFFFE reads as -2.
    const SCase cases[] = {
        {"empty", {}, 3, -1, 127},
        {"v2", {2, 9, 9, 9, 0, 0, 0, 1, 0, 1, 0xF4, 0, 0, 0, 0, 64}, 1, 128000, 64},
        {"v2 with more after it",
         {2, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0xFA, 0, 0, 0, 0, 5, 0xEE, 0xEE},
         2,
         64000,
         5},
        {"v2 of 15 bytes", {2, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0xF4, 0, 0, 0, 0}, 3, -1, 127},
        // Version 1 keeps the quality before the bit rate.
        {"v1", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 1, 0xF4, 0, 0xAA, 0xAA, 0xAA, 0xAA}, 0, 128000, 64},
        {"v1 of 16 bytes", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 1, 0xF4, 0}, 3, -1, 127},
        {"v3", {3, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0xF4, 0, 0, 0, 0, 64}, 3, -1, 127},
        {"one byte", {2}, 3, -1, 127},
        // Nothing is range-checked: the converter refuses what it can't use.
        {"out of range", {2, 0, 0, 0, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 1, 0}, 7, -2, 256},
    };
    // Both record types are built from the same bytes, because they must agree on the stored
    // layout and on the defaults.
    for (const SCase& c : cases) {
        CAACLCAudioCodecEncodingSettings lowComplexity(sAACSettingsData(c.mBytes));
        CAACLDAudioCodecEncodingSettings lowDelay(sAACSettingsData(c.mBytes));
        // The casts give the braced list a single element type; pointers to two different classes
        // would leave the loop's type impossible to deduce.
        for (const CAACAudioCodecEncodingSettings* record :
             {static_cast<const CAACAudioCodecEncodingSettings*>(&lowComplexity),
              static_cast<const CAACAudioCodecEncodingSettings*>(&lowDelay)}) {
            EXPECT_EQ(record->mBitRateControlMode, c.mMode) << c.mName;
            EXPECT_EQ(record->mBitRate, c.mBitRate) << c.mName;
            EXPECT_EQ(record->mQuality, c.mQuality) << c.mName;
        }
    }
}

// Writing has one format whatever was read, so loading an old record and saving it converts it.
// The record also shrinks from 20 bytes to 16.
TEST(AACAudioCodecEncodingSettings, WritesVersion2)
{
    // Version 1 {mode 0, quality 64, bit rate 128000} comes back as version 2, bit rate first.
    CAACLCAudioCodecEncodingSettings old(
        sAACSettingsData({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 1, 0xF4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sAACVector(old.getData()),
              (std::vector<UInt8>{2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xF4, 0, 0, 0, 0, 64}));

    // The defaults, and a record that reads back as it was written.
    EXPECT_EQ(sAACVector(CAACLDAudioCodecEncodingSettings(CData()).getData()),
              (std::vector<UInt8>{2, 0, 0, 0, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 127}));
    // All three fields get values other than the defaults. If the written record were refused on
    // reading, the second object would show 3, -1 and 127 instead of these.
    CAACLCAudioCodecEncodingSettings record;
    record.mBitRateControlMode = 2;
    record.mBitRate = 96000;
    record.mQuality = 33;
    CAACLCAudioCodecEncodingSettings again(record.getData());
    EXPECT_EQ(again.mBitRateControlMode, 2);
    EXPECT_EQ(again.mBitRate, 96000);
    EXPECT_EQ(again.mQuality, 33u);
}

// The mode picks the kind of list: 0 and 1 give single rates, 2 gives ranges, 3 gives just the
// recommended row, and an unknown mode such as 7 gives nothing at all, not even that row.
TEST(AACAudioCodecEncodingSettings, OffersTheBitRatesOfEachModeAndRate)
{
    const std::string kLCAnyOther =
        "R,64 kbps - 72 kbps,72 kbps - 82 kbps,80 kbps - 91 kbps,96 kbps - 109 kbps,"
        "112 kbps - 127 kbps,128 kbps - 145 kbps,144 kbps - 164 kbps,"
        "160 kbps - 182 kbps,192 kbps - 228 kbps,224 kbps - 266 kbps,"
        "256 kbps - 305 kbps,288 kbps - 343 kbps,320 kbps - 381 kbps";
    // In the single-rate modes the low complexity list ignores the sample rate: the cases at 8000
    // and at 48000 both expect this full list. The low delay list does depend on it, and at 16000
    // it ends at 96 kbps.
    const std::string kLCConstant =
        "R,64 kbps,72 kbps,80 kbps,96 kbps,112 kbps,128 kbps,144 kbps,160 kbps,192 kbps,224 kbps,256 kbps,"
        "288 kbps,320 kbps";
    struct SCase
    {
        bool mLowDelay;
        Float32 mRate;
        UInt32 mMode;
        std::string mLabels;
    };
    // Sample rates are matched exactly, not to the nearest. 44099.5 is half a hertz from 44100 and
    // still takes the fallback row, which for both encoders holds the same bit rates as 44100 or
    // 48000 would give. Neighbouring ranges may overlap, as 72 to 82 and 80 to 91 kbps do, so a
    // bit rate doesn't identify one row.
    const SCase cases[] = {
        {false, 44100, 2, kLCAnyOther},
        // Not a rate of the table: the last row.
        {false, 44099.5f, 2, kLCAnyOther},
        {false, 8000, 2,
         "R,16 kbps - 18 kbps,20 kbps - 22 kbps,24 kbps - 27 kbps,28 kbps - 31 kbps,32 kbps - 36 kbps,"
         "40 kbps - 45 kbps,48 kbps - 54 kbps"},
        {false, 12000, 2,
         "R,24 kbps - 27 kbps,28 kbps - 31 kbps,32 kbps - 36 kbps,40 kbps - 45 kbps,48 kbps - 54 kbps,"
         "56 kbps - 63 kbps,64 kbps - 72 kbps"},
        {false, 24000, 2,
         "R,32 kbps - 36 kbps,40 kbps - 45 kbps,48 kbps - 54 kbps,56 kbps - 63 kbps,64 kbps - 72 kbps,"
         "72 kbps - 82 kbps,80 kbps - 91 kbps,96 kbps - 109 kbps,112 kbps - 127 kbps,128 kbps - 145 kbps"},
        {false, 8000, 0, kLCConstant},
        {false, 48000, 1, kLCConstant},
        {false, 44100, 3, "R"},
        {false, 44100, 7, ""},
        {true, 48000, 1,
         "R,64 kbps,80 kbps,96 kbps,112 kbps,128 kbps,144 kbps,160 kbps,192 kbps,224 kbps,320 kbps"},
        {true, 44099.5f, 0,
         "R,64 kbps,80 kbps,96 kbps,112 kbps,128 kbps,144 kbps,160 kbps,192 kbps,224 kbps,320 kbps"},
        {true, 16000, 0, "R,24 kbps,32 kbps,48 kbps,64 kbps,80 kbps,96 kbps"},
        {true, 22050, 2,
         "R,32 kbps - 36 kbps,48 kbps - 54 kbps,64 kbps - 72 kbps,80 kbps - 91 kbps,96 kbps - 109 kbps,"
         "112 kbps - 127 kbps,128 kbps - 145 kbps,144 kbps - 164 kbps"},
        {true, 48000, 2,
         "R,64 kbps - 72 kbps,80 kbps - 91 kbps,96 kbps - 109 kbps,112 kbps - 127 kbps,128 kbps - 145 kbps,"
         "144 kbps - 164 kbps,160 kbps - 182 kbps,192 kbps - 228 kbps,224 kbps - 266 kbps,320 kbps - 381 "
         "kbps"},
        {true, 32000, 3, "R"},
        {true, 32000, 7, ""},
    };
    for (const SCase& c : cases) {
        // The lists come from static functions that need a track and a mode but no settings
        // record.
        STrackAt track(c.mRate);
        auto list = c.mLowDelay ? CAACLDAudioCodecEncodingSettings::getBitRateInfos(track, c.mMode)
                                : CAACLCAudioCodecEncodingSettings::getBitRateInfos(track, c.mMode);
        EXPECT_EQ(sLabels(list), c.mLabels) << c.mLowDelay << " " << c.mRate << " mode " << c.mMode;
    }

    // The counts of the low rates, and the rows the lists point at: the process-wide ones.
    EXPECT_EQ(CAACLCAudioCodecEncodingSettings::getBitRateInfos(STrackAt(44100), 2).getCount(), 14u);
    // Counts include the recommended row: 14 at 44100 is 13 ranges and that row, and 8 at 12000 is
    // seven ranges and that row.
    EXPECT_EQ(CAACLCAudioCodecEncodingSettings::getBitRateInfos(STrackAt(11025), 2).getCount(), 10u);
    EXPECT_EQ(CAACLCAudioCodecEncodingSettings::getBitRateInfos(STrackAt(12000), 2).getCount(), 8u);
    auto first = CAACLCAudioCodecEncodingSettings::getBitRateInfos(STrackAt(44100), 0);
    auto second = CAACLCAudioCodecEncodingSettings::getBitRateInfos(STrackAt(8000), 1);
    // These compare addresses, not contents. Low complexity lists of different modes and sample
    // rates share one recommended row, while low delay has a row of its own.
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(first[0]->mLabel, CString("Recommended"));
    EXPECT_NE(first[0], CAACLDAudioCodecEncodingSettings::getBitRateInfos(STrackAt(44100), 0)[0]);
    // Index 6 is reached by counting the recommended row, then 64, 72, 80, 96, 112 and 128 kbps.
    // The list points into the shared table, so inserting or reordering entries there moves this
    // position.
    EXPECT_EQ(first[6], &gStandardBitrates[15]);
    EXPECT_EQ(first[6]->mBitsPerSecond, 128000u);
}

// Each set-up procedure fills in a blank record for the codec IDs it knows. One procedure can
// serve two IDs with different results, as the AAC one does for 'mp4a' and 'aacl', which differ in
// channel maps and sample rates.
TEST(AACAudioCodecEncodingSettings, SetUpsOfferWhatEachEncoderTakes)
{
    struct SCase
    {
        UInt32 mCodecID;
        void (*mSetUp)(CAudioCodecEncodingSettings&);
        bool mHasWindow;
        // The six flags, in the record's order.
        std::string mFlags;
        // Each entry is written as value:name. The two can differ: "16:8" is an entry whose value
        // is 16 but whose name reads 8.
        std::string mBits;
        // The low byte of a map is its channel count and the high byte its layout variant, so
        // 0x0406 is variant 4 of six channels. The expected lists follow the reading order, by
        // count and then by variant.
        std::vector<UInt16> mMaps;
        std::vector<Float32> mRates;
    };
    const std::vector<UInt16> kOneToTen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<Float32> kStandard = {8000,  11025, 16000, 22050, 24000,  32000,
                                            44100, 48000, 88200, 96000, 176400, 192000};
    const SCase cases[] = {
        {'mp4a',
         setUpAACEncodingSettings,
         true,
         "100001",
         "16:n/a",
         {0x0001, 0x0002, 0x0303, 0x0504, 0x0704, 0x0805, 0x0406, 0x0606, 0x0207, 0x0507, 0x0208, 0x0708},
         {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}},
        {'aacl',
         setUpAACEncodingSettings,
         true,
         "100001",
         "16:n/a",
         {0x0001, 0x0002, 0x0406, 0x0208},
         {16000, 22050, 24000, 32000, 44100, 48000}},
        // The encoder is fed 16 bits; the file holds 8.
        {'alaw', setUpLawEncodingSettings, false, "111101", "16:8", kOneToTen, kStandard},
        {'ulaw', setUpLawEncodingSettings, false, "111101", "16:8", kOneToTen, kStandard},
        // Apple Lossless describes at most 8 channels; its encoder codes 16 and 24 bits.
        {'alac', setUpAppleLosslessEncodingSettings, false, "111111", "16:16,24:24",
         {1, 2, 3, 4, 5, 6, 7, 8}, kStandard},
        {'ima4', setUpIMA4EncodingSettings, false, "111101", "16:16", kOneToTen, kStandard},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString::forOSType(c.mCodecID).getUTF8String());
        CAudioCodecEncodingSettings settings;
        // The ID must be set before the procedure runs, since the procedure looks at it to decide
        // what to add and whether to add anything.
        settings.mCodecID = c.mCodecID;
        c.mSetUp(settings);
        EXPECT_EQ(settings.mShowSettingsProc, c.mHasWindow ? CSettingsWindowHooks::showAACSettings : nullptr);
        std::string flags;
        // The order here fixes the meaning of the flag strings. "100001" allows just the unchanged
        // sample rate and unchanged channels; "111101" allows everything except unchanged bits.
        for (bool flag : {settings.mAllowUnchangedSampleRate, settings.mAllowOtherSampleRate,
                          settings.mAllowPullUpPullDownSampleRates, settings.mAllowHighSampleRates,
                          settings.mAllowUnchangedBits, settings.mAllowUnchangedChannels})
            flags += flag ? "1" : "0";
        EXPECT_EQ(flags, c.mFlags);
        std::string bits;
        for (UInt32 i = 0; i < settings.getBitsCount(); i++) {
            CString name;
            UInt8 value = settings.getBitsAtIndex(i, &name);
            bits += (bits.empty() ? "" : ",") + std::to_string(value) + ":" + name.getUTF8String();
        }
        EXPECT_EQ(bits, c.mBits);
        std::vector<UInt16> maps;
        for (UInt32 i = 0; i < settings.getChannelMapCount(); i++)
            maps.push_back(settings.getChannelMapAtIndex(i));
        EXPECT_EQ(maps, c.mMaps);
        std::vector<Float32> rates;
        for (UInt32 i = 0; i < settings.getSampleRateCount(); i++)
            rates.push_back(settings.getSampleRateAtIndex(i));
        EXPECT_EQ(rates, c.mRates);
        // Apple Lossless checks its channel count first (its own test covers that), then as the others do.
        if (c.mCodecID != 'alac') {
            EXPECT_EQ(settings.mIsLegalProc, CAudioCodecEncodingSettings::sDefaultIsLegal);
        }
        EXPECT_EQ(settings.mMakeLegalProc, CAudioCodecEncodingSettings::sDefaultMakeLegal);

        // Settings of another codec are left as they are.
        CAudioCodecEncodingSettings other;
        other.mCodecID = 'NONE';
        c.mSetUp(other);
        // One sum covers the three lists, and the flag below is one that each of these procedures
        // turns on for its own codecs, so it would reveal a partial set-up.
        EXPECT_EQ(other.getBitsCount() + other.getChannelMapCount() + other.getSampleRateCount(), 0u);
        EXPECT_FALSE(other.mAllowUnchangedSampleRate);
    }
}
