/*
 * Checks the lists of bits, channel maps and sample rates that an encoding settings record offers,
 * and the default procedures that test a track against them or correct it. Each test builds its
 * own record, adds entries in some order, and then reads them back by index or by name, or passes
 * a track to isLegal or makeLegal. Reading sorts, so an index is valid only until the next entry
 * is added. The two procedures use the lists differently: the test wants an exact entry, while the
 * correction only pulls extreme values in.
 */
#include "media/codecs/CAudioCodecEncodingSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The caller owns the returned track and must delete it; the tests hold it in a unique_ptr. The
// channel map is left as the constructor set it.
CAudioTrackMediaInfo* sSettingsTrack(UInt8 bits, Float32 sampleRate)
{
    auto* track = new CAudioTrackMediaInfo(nullptr);
    track->setBits(bits);
    track->setSampleRate(sampleRate);
    return track;
}

// userData must point to a CString that outlives the search, because it is dereferenced for each
// entry tried.
bool sNameIs(const CString& name, void* userData)
{
    return name == *static_cast<const CString*>(userData);
}

// Accepts no entry, which drives a search to its end and brings out the sentinel. It never touches
// userData, so null may be passed.
bool sNoName(const CString&, void*)
{
    return false;
}

} // namespace

TEST(AudioCodecEncodingSettings, StartsEmptyWithTheDefaultProcedures)
{
    CAudioCodecEncodingSettings settings;
    EXPECT_EQ(settings.mCodecID, 0u);
    EXPECT_TRUE(settings.mName.isEmpty());
    EXPECT_EQ(settings.mShowSettingsProc, nullptr);
    // Joined with "or", so a single flag that starts out true fails the check. A set-up procedure
    // therefore needs to name just the flags it turns on.
    EXPECT_FALSE(settings.mAllowUnchangedSampleRate || settings.mAllowOtherSampleRate ||
                 settings.mAllowPullUpPullDownSampleRates || settings.mAllowHighSampleRates ||
                 settings.mAllowUnchangedBits || settings.mAllowUnchangedChannels);
    EXPECT_EQ(settings.mIsLegalProc, CAudioCodecEncodingSettings::sDefaultIsLegal);
    EXPECT_EQ(settings.mMakeLegalProc, CAudioCodecEncodingSettings::sDefaultMakeLegal);
    EXPECT_EQ(settings.getBitsCount() + settings.getChannelMapCount() + settings.getSampleRateCount(), 0u);
}

TEST(AudioCodecEncodingSettings, ListsReadInTheirOrderWhateverTheOrderOfAdding)
{
    CAudioCodecEncodingSettings settings;
    // Added with the largest value first in all three lists, so plain insertion order would fail
    // the reads below.
    settings.addChannelMap(0x0306);
    settings.addChannelMap(0x0002);
    settings.addChannelMap(0x0106);
    settings.addBits(24);
    settings.addBits(8);
    settings.addSampleRate(96000);
    settings.addSampleRate(8000);

    EXPECT_EQ(settings.getChannelMapAtIndex(0), 0x0002);
    EXPECT_EQ(settings.getChannelMapAtIndex(1), 0x0106);
    EXPECT_EQ(settings.getChannelMapAtIndex(2), 0x0306);
    EXPECT_EQ(settings.getBitsAtIndex(0), 8);
    EXPECT_EQ(settings.getSampleRateAtIndex(0), 8000.0f);

    // An entry added after reading takes its place at the next read; a channel count sorts before the
    // layout variant.
    settings.addChannelMap(0x0201);
    settings.addBits(16);
    settings.addSampleRate(44100);
    // 0x0201 is numerically larger than 0x0002 and 0x0106 but has one channel, so it comes first.
    // Comparing whole values would put it third.
    EXPECT_EQ(settings.getChannelMapAtIndex(0), 0x0201);
    EXPECT_EQ(settings.getChannelMapAtIndex(3), 0x0306);
    EXPECT_EQ(settings.getBitsAtIndex(1), 16);
    EXPECT_EQ(settings.getSampleRateAtIndex(1), 44100.0f);

    // Bits compare as unsigned.
    settings.addBits(200);
    // As a signed byte 200 would be -56 and would land at index 0 instead of at the end.
    EXPECT_EQ(settings.getBitsAtIndex(settings.getBitsCount() - 1), 200);
}

TEST(AudioCodecEncodingSettings, EntriesAreNamedByTheirValueUnlessNamed)
{
    CAudioCodecEncodingSettings settings;
    settings.addSampleRate(44100);
    settings.addBits(16);
    settings.addBits(0);
    settings.addMonoStereoChannelMaps();
    settings.addBits(32, CString("32 (float)"));

    // One string is reused for all the reads, so each call has to replace the previous name.
    CString name;
    EXPECT_EQ(settings.getSampleRateAtIndex(0, &name), 44100.0f);
    EXPECT_EQ(name, CString("44.100 kHz"));
    // The value 0 sorts first although it was added after 16, and it is named "unchanged" instead
    // of by its number.
    EXPECT_EQ(settings.getBitsAtIndex(0, &name), 0);
    EXPECT_EQ(name, CString("unchanged"));
    EXPECT_EQ(settings.getBitsAtIndex(1, &name), 16);
    EXPECT_EQ(name, CString("16"));
    EXPECT_EQ(settings.getBitsAtIndex(2, &name), 32);
    EXPECT_EQ(name, CString("32 (float)"));
    EXPECT_EQ(settings.getChannelMapAtIndex(1, &name), 0x0002);
    EXPECT_EQ(name, CString("Stereo - L R"));

    // By name: the first entry in list order that the predicate accepts, else the sentinel.
    CString wanted("16");
    EXPECT_EQ(settings.getBitsForName(sNameIs, &wanted), 16);
    wanted = CString("44.100 kHz");
    EXPECT_EQ(settings.getSampleRateForName(sNameIs, &wanted), 44100.0f);
    wanted = CString("Mono - C");
    EXPECT_EQ(settings.getChannelMapForName(sNameIs, &wanted), 0x0001);
    // Each list has its own value for "not found". A caller must compare against it before using
    // the result, as it comes back like an ordinary entry.
    EXPECT_EQ(settings.getBitsForName(sNoName, nullptr), 253);
    EXPECT_EQ(settings.getChannelMapForName(sNoName, nullptr), 0xFFFD);
    EXPECT_EQ(settings.getSampleRateForName(sNoName, nullptr), -40.0f);
}

TEST(AudioCodecEncodingSettings, StandardEntries)
{
    CAudioCodecEncodingSettings settings;
    settings.addStandardBits();
    // The larger maps go in before mono and stereo, yet the list must still read from 1 to 10.
    settings.addMultichannelChannelMaps();
    settings.addMonoStereoChannelMaps();
    settings.addStandardSampleRates(false);

    std::vector<UInt32> bits, maps;
    for (UInt32 i = 0; i < settings.getBitsCount(); i++)
        bits.push_back(settings.getBitsAtIndex(i));
    for (UInt32 i = 0; i < settings.getChannelMapCount(); i++)
        maps.push_back(settings.getChannelMapAtIndex(i));
    EXPECT_EQ(bits, (std::vector<UInt32>{8, 16, 24, 32}));
    EXPECT_EQ(maps, (std::vector<UInt32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // This has to stop the test on a wrong count: reading index 7 of a shorter list would hit the
    // range assertion and end the whole test program.
    ASSERT_EQ(settings.getSampleRateCount(), 8u);
    EXPECT_EQ(settings.getSampleRateAtIndex(0), 8000.0f);
    EXPECT_EQ(settings.getSampleRateAtIndex(7), 48000.0f);

    CAudioCodecEncodingSettings high;
    high.addStandardSampleRates(true);
    ASSERT_EQ(high.getSampleRateCount(), 12u);
    EXPECT_EQ(high.getSampleRateAtIndex(11), 192000.0f);
}

TEST(AudioCodecEncodingSettings, AnIndexOutOfRangeIsAnAssertion)
{
    CAudioCodecEncodingSettings settings;
    settings.addStandardBits();
    settings.addMonoStereoChannelMaps();
    settings.addSampleRate(44100);
    // The standard bits have four entries, so 4 is the first index past the end. The statement
    // runs in a child process, which lets the test continue after it. The pattern expects the
    // method's name in the message, so renaming a method means changing its pattern.
    EXPECT_DEATH(settings.getBitsAtIndex(4), "ASRT.*getBitsAtIndex");
    EXPECT_DEATH(settings.getChannelMapAtIndex(2), "ASRT.*getChannelMapAtIndex");
    EXPECT_DEATH(settings.getSampleRateAtIndex(1), "ASRT.*getSampleRateAtIndex");

    // A record starts with both procedures set, so they are cleared by hand to reach the null
    // checks.
    settings.mIsLegalProc = nullptr;
    settings.mMakeLegalProc = nullptr;
    std::unique_ptr<CAudioTrackMediaInfo> track(sSettingsTrack(16, 44100));
    EXPECT_DEATH(settings.isLegal(*track), "nil!.*isLegal");
    EXPECT_DEATH(settings.makeLegal(*track), "nil!.*makeLegal");
}

TEST(AudioCodecEncodingSettings, TheDefaultCorrectionClampsBitsAndHighRates)
{
    struct SCase
    {
        const char* mName;
        UInt8 mBits;
        Float32 mRate;
        bool mAllowHigh;
        UInt8 mExpectedBits;
        Float32 mExpectedRate;
    };
    // Bits are clamped to the smallest and largest entries but not rounded to one: 20 stays 20.
    // Zero is exempt, although it is below 8. A high rate drops to 48000 unless high rates are
    // allowed, yet 65536 still passes unchanged, so the limit isn't the top of the list. Zero and
    // negative rates are left alone.
    const SCase cases[] = {
        {"below the smallest bits", 4, 44100, false, 8, 44100},
        {"above the largest bits", 48, 44100, false, 32, 44100},
        {"between two bits entries", 20, 44100, false, 20, 44100},
        {"unchanged bits", 0, 44100, false, 0, 44100},
        {"a high rate", 16, 96000, false, 16, 48000},
        {"a high rate allowed", 16, 96000, true, 16, 96000},
        {"the highest plain rate", 16, 65536, false, 16, 65536},
        {"a rate not in the list", 16, 12345, false, 16, 12345},
        {"a pull code", 16, -2, false, 16, -2},
        {"unchanged rate", 16, 0, false, 16, 0},
    };
    CAudioCodecEncodingSettings settings;
    settings.addStandardBits();
    settings.addStandardSampleRates(false);
    for (const SCase& c : cases) {
        settings.mAllowHighSampleRates = c.mAllowHigh;
        std::unique_ptr<CAudioTrackMediaInfo> track(sSettingsTrack(c.mBits, c.mRate));
        // No channel maps were added to this record, so the map surviving shows that the
        // correction doesn't consult that list.
        track->setChannelMap(0x0306);
        settings.makeLegal(*track);
        EXPECT_EQ(track->getBits(), c.mExpectedBits) << c.mName;
        EXPECT_EQ(track->getSampleRate(), c.mExpectedRate) << c.mName;
        EXPECT_EQ(track->getChannelMap(), 0x0306) << c.mName;
    }

    // Without bits entries the bits stay whatever they are.
    CAudioCodecEncodingSettings noBits;
    std::unique_ptr<CAudioTrackMediaInfo> track(sSettingsTrack(4, 44100));
    noBits.makeLegal(*track);
    EXPECT_EQ(track->getBits(), 4);
}

TEST(AudioCodecEncodingSettings, TheDefaultTestWantsBitsAndRateListed)
{
    CAudioCodecEncodingSettings settings;
    settings.addStandardSampleRates(false);
    std::unique_ptr<CAudioTrackMediaInfo> track(sSettingsTrack(16, 44100));
    // The rate is listed, so the empty bits list alone causes the refusal. An empty list accepts
    // nothing here, whereas the correction above treats it as no limit.
    EXPECT_FALSE(settings.isLegal(*track));

    settings.addStandardBits();
    EXPECT_TRUE(settings.isLegal(*track));
    // The record has no channel maps at all, and the track still passes: the default test ignores
    // the map.
    track->setChannelMap(0x0808);
    EXPECT_TRUE(settings.isLegal(*track));
    track->setSampleRate(44000);
    EXPECT_FALSE(settings.isLegal(*track));
    track->setSampleRate(44100);
    // The correction leaves 20 bits as they are, but this test refuses them. A corrected track is
    // therefore not sure to pass.
    track->setBits(20);
    EXPECT_FALSE(settings.isLegal(*track));

    // The unchanged rate counts only when it is listed.
    track->setBits(16);
    track->setSampleRate(0);
    EXPECT_FALSE(settings.isLegal(*track));
    settings.addSampleRate(0);
    EXPECT_TRUE(settings.isLegal(*track));
}
