// The Vorbis encoder's settings record, the bit-rate choices by sample-rate band, the correction the
// settings window applies, and what the codec registers.
#include "media/vorbis/CVorbisAudioCodec.h"

#include "library/CMetadataRegistry.h"
#include "media/MediaStartup.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/vorbis/VorbisCommentFamily.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The length comes from the vector, so a test can build a record of any size, including an empty
// or truncated one.
CData sVorbisSettingsData(std::vector<UInt8> bytes)
{
    return CData(bytes.data(), UInt32(bytes.size()));
}

// Copying into a vector lets a whole record be compared in one EXPECT_EQ, length included, and
// lets the version 2 tests edit a valid record byte by byte.
std::vector<UInt8> sBytesOf(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    return std::vector<UInt8>(bytes, bytes + data.getLength());
}

} // namespace

TEST(VorbisAudioCodecSettings, VersionTwoIsTwentyBigEndianBytesWithTheQualityAsFloatBits)
{
    SVorbisAudioCodecSettings settings;
    // One limit flag is on and the other off, so swapping the two flag bytes would show.
    settings.mUseMinBitRate = true;
    settings.mUseMaxBitRate = false;
    settings.mUseQuality = 0;
    settings.mNominalBitRate = 0x00017700; // 96000
    // Four different bytes make any mistake in byte order visible.
    settings.mMinBitRate = 0x01020304;
    settings.mMaxBitRate = 250000;
    settings.mQuality = 0.25f; // 0x3E800000
    // Byte 0 is the version, 1 and 2 the minimum and maximum flags, 3 the quality mode. Then come
    // four-byte fields: nominal at 4, minimum at 8, maximum at 12 (250000 is 0x0003D090) and
    // quality at 16.
    std::vector<UInt8> expected = {2,    1,    0,    0,    0x00, 0x01, 0x77, 0x00, 0x01, 0x02,
                                   0x03, 0x04, 0x00, 0x03, 0xD0, 0x90, 0x3E, 0x80, 0x00, 0x00};
    EXPECT_EQ(sBytesOf(settings.getData()), expected);
    // The round trip alone would still pass if writer and reader shared the same wrong layout, so
    // the bytes are compared first.
    EXPECT_EQ(SVorbisAudioCodecSettings(settings.getData()), settings);
}

TEST(VorbisAudioCodecSettings, ReadsVersionOneAndGivesTheDefaultsForWhatItCannotRead)
{
    // Version 1: quality-mode byte 0, nominal 96000 at 4, quality 0.25 at 8.
    std::vector<UInt8> version1 = {1, 0, 0xAA, 0xBB, 0x00, 0x01, 0x77, 0x00, 0x3E, 0x80, 0x00, 0x00};
    SVorbisAudioCodecSettings managed(sVorbisSettingsData(version1));
    EXPECT_EQ(managed.mUseQuality, 0u);
    EXPECT_EQ(managed.mNominalBitRate, 96000u);
    // A version 1 record has no room for the limits: they come out as 6000 and 250000, with both
    // flags off.
    EXPECT_EQ(managed.mMinBitRate, 6000u);
    EXPECT_EQ(managed.mMaxBitRate, 250000u);
    EXPECT_FALSE(managed.mUseMinBitRate);
    EXPECT_FALSE(managed.mUseMaxBitRate);
    EXPECT_EQ(managed.mQuality, 0.25f);

    // Quality mode is on by default, so turning it off makes this record differ from the defaults.
    // A truncated record that was partly read could then not pass for a fallback.
    SVorbisAudioCodecSettings custom;
    custom.mUseQuality = 0;
    custom.mNominalBitRate = 64000;
    std::vector<UInt8> version2 = sBytesOf(custom.getData());
    std::vector<UInt8> flagsNotOne = version2;
    flagsNotOne[1] = 2;
    flagsNotOne[2] = 0xFF;
    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mBytes;
    };
    // A record is taken whole or not at all: 11 bytes of version 1 or 19 of version 2 give the
    // defaults for every field. The version 3 case has a full 20 bytes, so only its version byte
    // can be what rules it out.
    const SCase defaults[] = {
        {"empty", {}},
        {"version 1 one byte short", std::vector<UInt8>(version1.begin(), version1.end() - 1)},
        {"version 2 one byte short", std::vector<UInt8>(version2.begin(), version2.end() - 1)},
        {"version 3",
         [&] {
             std::vector<UInt8> bytes = version2;
             bytes[0] = 3;
             return bytes;
         }()},
    };
    for (const SCase& c : defaults) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(SVorbisAudioCodecSettings(sVorbisSettingsData(c.mBytes)), SVorbisAudioCodecSettings());
    }
    // A flag byte other than 1 is not set.
    SVorbisAudioCodecSettings read(sVorbisSettingsData(flagsNotOne));
    EXPECT_FALSE(read.mUseMinBitRate);
    EXPECT_FALSE(read.mUseMaxBitRate);
    // Odd flag bytes do not make the record unreadable; the fields after them are still taken.
    EXPECT_EQ(read.mNominalBitRate, 64000u);
}

TEST(VorbisAudioCodecSettings, TheEncoderGetsTheQualityAloneOrTheBitRatesItIsToPass)
{
    std::vector<UInt8> version1 = {1, 0, 0, 0, 0x00, 0x01, 0x77, 0x00, 0x3F, 0x00, 0x00, 0x00};
    // The mode is left at its default, quality. Both limits are switched on to show that they are
    // then not passed on.
    SVorbisAudioCodecSettings quality;
    quality.mQuality = 0.7f;
    quality.mUseMinBitRate = true;
    quality.mUseMaxBitRate = true;
    SVorbisAudioCodecSettings bounded;
    bounded.mUseQuality = 0;
    bounded.mUseMinBitRate = true;
    bounded.mUseMaxBitRate = true;
    bounded.mMinBitRate = 32000;
    bounded.mNominalBitRate = 112000;
    bounded.mMaxBitRate = 192000;
    struct SCase
    {
        const char* mName;
        SVorbisAudioCodecSettings mSettings;
        SVorbisEncoderParameters mExpected;
    };
    // The expected values are the quality mode, the quality, then the maximum, nominal and minimum
    // rates, in that order. A rate of -1 is one not passed: version 1 has both limit flags off, so
    // only its 96000 remains.
    const SCase cases[] = {
        {"version 1 managed, nominal 96000",
         SVorbisAudioCodecSettings(sVorbisSettingsData(version1)),
         {false, 0.5f, -1, 96000, -1}},
        {"quality mode ignores the bit rates", quality, {true, 0.7f, -1, -1, -1}},
        {"managed with both limits", bounded, {false, 0.5f, 192000, 112000, 32000}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(getVorbisEncoderParameters(c.mSettings), c.mExpected);
    }
}

TEST(VorbisAudioCodecMenus, OffersTheBitRatesOfTheBandOfTheTracksRate)
{
    // Each test that needs the registered codec or its menus starts the layer itself, so it can
    // run alone. When they run in one process this is called repeatedly, and startup has to bear
    // that.
    startupMediaLayer();
    struct SCase
    {
        Float32 mRate;
        UInt16 mChannels;
        const char* mFirst;
        const char* mLast;
        UInt32 mCount;
    };
    // A rate of 0 stands for an unchanged sample rate and offers the whole list. A channel count
    // of 0 at 8000 Hz gives the same choices as mono in that band, and 96000 Hz lies in no band,
    // so it offers none.
    const SCase cases[] = {
        {0, 2, "6 kbps", "250 kbps", 32},
        {44100, 2, "45 kbps", "250 kbps", 20},
        // 9000 Hz is in two bands: the first holds it.
        {9000, 1, "6 kbps", "42 kbps", 12},
        {8000, 0, "6 kbps", "42 kbps", 12},
        {22050, 1, "15 kbps", "90 kbps", 17},
        {96000, 2, nullptr, nullptr, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mRate);
        CAudioTrackMediaInfo track(nullptr);
        track.setSampleRate(c.mRate);
        track.setChannelMap(c.mChannels);
        TPtrArray<CVorbisAudioCodecBitRangeMenuItem*> items = CVorbisAudioCodec::getBitRangeMenuItems(track);
        // This must stop the test on a mismatch, because the count is used below to index the last
        // item.
        ASSERT_EQ(items.getCount(), c.mCount);
        // With no items, the count minus one would wrap around to 4294967295, and the null names
        // would be turned into strings.
        if (c.mCount == 0)
            continue;
        EXPECT_EQ(items.getAt(0)->mName, CString(c.mFirst));
        EXPECT_EQ(items.getAt(c.mCount - 1)->mName, CString(c.mLast));
        // Strictly rising rates also rule out duplicates, which the first, last and count checks
        // could miss.
        for (UInt32 i = 1; i < items.getCount(); i++)
            EXPECT_LT(items.getAt(i - 1)->mBitRate, items.getAt(i)->mBitRate);
    }
    CAudioTrackMediaInfo any(nullptr);
    any.setSampleRate(0);
    TPtrArray<CVorbisAudioCodecBitRangeMenuItem*> all = CVorbisAudioCodec::getBitRangeMenuItems(any);
    // The name keeps the half kilobit, while the rate is held in bits per second.
    EXPECT_EQ(all.getAt(6)->mName, CString("22.5 kbps"));
    EXPECT_EQ(all.getAt(6)->mBitRate, 22500u);
}

TEST(VorbisAudioCodecMenus, MakeLegalMovesTheNominalRateIntoTheBandOrChoosesQuality)
{
    startupMediaLayer();
    std::unique_ptr<CAudioCodecEncodingSettings> settings =
        CAudioCodecRegistry::createEncodingSettings(CVorbisAudioCodec::kCodecID);
    ASSERT_NE(settings, nullptr);
    struct SCase
    {
        const char* mName;
        Float32 mRate;
        UInt16 mChannels;
        UInt32 mNominal;
        UInt32 mExpectedNominal;
        UInt32 mExpectedQuality;
    };
    // A nominal rate outside the band moves to the nearest end, the same ends the menu offers:
    // 128000 drops to 42000 and 32000 rises to 45000. Without a band there is nothing to clamp to,
    // so 128000 stays and quality mode is switched on.
    const SCase cases[] = {
        {"8 kHz mono, above the band", 8000, 1, 128000, 42000, 0},
        {"44.1 kHz stereo, below the band", 44100, 2, 32000, 45000, 0},
        {"44.1 kHz stereo, inside", 44100, 2, 128000, 128000, 0},
        {"no channel count: the band's own limits", 44100, 0, 300000, 250000, 0},
        {"96 kHz has no band", 96000, 2, 128000, 128000, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Each case starts in managed mode, so a result of 1 can only come from makeLegal
        // switching the mode.
        SVorbisAudioCodecSettings managed;
        managed.mUseQuality = 0;
        managed.mNominalBitRate = c.mNominal;
        CAudioTrackMediaInfo track(nullptr);
        track.setSampleRate(c.mRate);
        track.setChannelMap(c.mChannels);
        // makeLegal works on the record stored in the track, so the settings go in as bytes and
        // are parsed again afterwards.
        track.setCodecSettings(managed.getData());
        settings->makeLegal(track);
        SVorbisAudioCodecSettings result(track.getCodecSettings());
        EXPECT_EQ(result.mNominalBitRate, c.mExpectedNominal);
        EXPECT_EQ(result.mUseQuality, c.mExpectedQuality);
    }
    // The unchanged rate leaves the record alone, even an empty one.
    CAudioTrackMediaInfo unchanged(nullptr);
    unchanged.setSampleRate(0);
    settings->makeLegal(unchanged);
    EXPECT_EQ(unchanged.getCodecSettings().getLength(), 0u);
    // The defaults are written back as a record.
    CAudioTrackMediaInfo fresh(nullptr);
    fresh.setSampleRate(48000);
    settings->makeLegal(fresh);
    EXPECT_EQ(SVorbisAudioCodecSettings(fresh.getCodecSettings()), SVorbisAudioCodecSettings());
    // The length has to be checked too: an empty record also reads as the defaults, so the
    // comparison above would pass even if nothing had been written.
    EXPECT_EQ(fresh.getCodecSettings().getLength(), 20u);
}

TEST(VorbisAudioCodecRegistration, RegistersTheCodecItsChoicesAndTheCommentFamily)
{
    startupMediaLayer();
    EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID('Vorb'), CString("Vorbis"));
    EXPECT_EQ(CAudioCodecRegistry::getEncoderNameForID('Vorb'), CString("Vorbis"));
    std::unique_ptr<CAudioCodecEncodingSettings> settings =
        CAudioCodecRegistry::createEncodingSettings('Vorb');
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->mAllowUnchangedSampleRate);
    EXPECT_FALSE(settings->mAllowOtherSampleRate);
    EXPECT_FALSE(settings->mAllowPullUpPullDownSampleRates);
    EXPECT_TRUE(settings->mAllowHighSampleRates);
    EXPECT_FALSE(settings->mAllowUnchangedBits);
    EXPECT_TRUE(settings->mAllowUnchangedChannels);
    EXPECT_NE(settings->mShowSettingsProc, nullptr);
    // Collecting the rates first checks their order as well. The list includes 96000, which has no
    // bit-rate band; makeLegal turns to quality mode there.
    std::vector<Float32> rates;
    for (UInt32 i = 0; i < settings->getSampleRateCount(); i++)
        rates.push_back(settings->getSampleRateAtIndex(i));
    EXPECT_EQ(rates, (std::vector<Float32>{8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 88200,
                                           96000, 176400, 192000}));
    ASSERT_EQ(settings->getBitsCount(), 1u);
    CString bitsName;
    // The single choice is 32 bits, shown as "n/a". The call fills in the name through the
    // pointer, so it is checked afterwards.
    EXPECT_EQ(settings->getBitsAtIndex(0, &bitsName), 32);
    EXPECT_EQ(bitsName, CString("n/a"));
    ASSERT_EQ(settings->getChannelMapCount(), 2u);
    EXPECT_EQ(settings->getChannelMapAtIndex(0), 1);
    EXPECT_EQ(settings->getChannelMapAtIndex(1), 2);

    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    // The registry holds as many items for the family as there are comment fields, 17, so a field
    // added to one must appear in the other.
    EXPECT_EQ(registry.getItemsOfFamily('Vorb', 0, 0).getCount(), 17u);
    const CMetadataItem* album = registry.getItem('VoAl');
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->getName(0), CString("Album"));
    // Index 1 gives the name with its family in brackets, the form the true argument asks for
    // below.
    EXPECT_EQ(album->getName(1), CString("Album (Vorbis Comment)"));
    EXPECT_EQ(album->getFlags(), 6u);
    EXPECT_EQ(getVorbisCommentMetadataItemName('VoTr', true), CString("Track Number (Vorbis Comment)"));
    // The FLAC family's extra fields are not Vorbis comments here.
    EXPECT_EQ(getVorbisCommentMetadataItemName('FLCO', false), CString());
    EXPECT_EQ(getVorbisCommentFields().size(), 17u);
}
