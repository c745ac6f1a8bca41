/*
 * Checks how the preferred units for time and level are read, kept and stored, and how a settings
 * object travels through a dictionary. The getters keep the value of their first read for the life
 * of the process, so tests about that first read run in a child process and answer through its
 * exit code. Tests in the parent process set the units before they look at them, which makes them
 * independent of earlier reads. The final test maps units codes to format words and touches no
 * preferences.
 */
#include "../PreferencesTestSupport.h"

#include "library/CAudioDisplaySettings.h"
#include "toolbox/CPreferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Both use the keys that the settings class itself reads, so a test can change or inspect a stored
// value without going through that class.
constexpr SUInt32Pref kTimeUnitsPref = {{"timeReferenceUnits"}, 0};
constexpr SUInt32Pref kLevelUnitsPref = {{"audioVerticalUnits"}, 0};

using AudioDisplaySettings = CPreferencesTest;
using AudioDisplaySettingsDeathTest = CPreferencesTest;

// GoogleTest runs suites whose name ends in DeathTest before the ordinary ones, so the tests below
// that set the units in this process have not run yet.
TEST_F(AudioDisplaySettingsDeathTest, PreferredUnitsAreReadOnceAtFirstUse)
{
    // In a process of its own, so that nothing has read the preferred units before.
    std::string folder = mFolder;
    // A failed expectation inside the child would not reach the parent, so the results are
    // gathered in booleans and become exit code 0 or 1. std::exit runs neither the destructors of
    // locals nor the fixture's teardown, hence the explicit removal of the folder first.
    EXPECT_EXIT(
        {
            CPreferences::set(kTimeUnitsPref, 7u);
            CPreferences::set(kLevelUnitsPref, 2u);
            bool read = (CAudioDisplaySettings::getDefaultHUnits() == 7) &&
                        (CAudioDisplaySettings::getDefaultVUnits() == 2);
            // Later changes of the preferences themselves are not seen.
            CPreferences::set(kTimeUnitsPref, 3u);
            bool kept = CAudioDisplaySettings::getDefaultHUnits() == 7;
            std::error_code error;
            std::filesystem::remove_all(folder, error);
            std::exit((read && kept) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A units code the program never offers (a hand-edited file) would format every time, or label every
// level, in some way nobody chose: it is read as the default, and every offered code as stored. Each read is
// a first use, in a process of its own.
TEST_F(AudioDisplaySettingsDeathTest, PreferredUnitsOutsideTheOfferedOnesReadAsTheDefault)
{
    // 8 is the highest code accepted and 9 the first refused. 4294967298 is 2^32 + 2: cut to 32
    // bits before the check it would become 2 instead of the default.
    const struct
    {
        // Property list text, pasted behind the key, so that negative and oversized numbers can be
        // stored as well.
        const char* mStored;
        UInt32 mUnits;
    } cases[] = {
        {"<integer>8</integer>", CAudioDisplaySettings::kTimeUnitsTimecode30},
        {"<integer>3</integer>", CAudioDisplaySettings::kTimeUnitsCompactHundredths},
        {"<integer>9</integer>", CAudioDisplaySettings::kTimeUnitsClock},
        {"<integer>99</integer>", CAudioDisplaySettings::kTimeUnitsClock},
        {"<integer>-1</integer>", CAudioDisplaySettings::kTimeUnitsClock},
        {"<integer>4294967298</integer>", CAudioDisplaySettings::kTimeUnitsClock},
    };
    // The level units: decibels, percent, a fraction; nothing else.
    const struct
    {
        const char* mStored;
        UInt32 mUnits;
    } levelCases[] = {{"<integer>2</integer>", 2}, {"<integer>3</integer>", 0}, {"<integer>-2</integer>", 0}};
    std::string folder = mFolder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mStored);
        // The file must be written before the domains are discarded and the child starts: the
        // discard drops the values held in memory, so the child's first read has to come from this
        // file.
        writeDomainFile("", std::string("<key>timeReferenceUnits</key>") + c.mStored);
        platform::discardPreferencesDomains();
        EXPECT_EXIT(
            {
                bool read = CAudioDisplaySettings::getDefaultHUnits() == c.mUnits;
                std::error_code error;
                std::filesystem::remove_all(folder, error);
                std::exit(read ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
    // The same steps for the other key and getter. The parent calls neither getter in these loops,
    // so one case cannot leave its units behind for the next.
    for (const auto& c : levelCases) {
        SCOPED_TRACE(c.mStored);
        writeDomainFile("", std::string("<key>audioVerticalUnits</key>") + c.mStored);
        platform::discardPreferencesDomains();
        EXPECT_EXIT(
            {
                bool read = CAudioDisplaySettings::getDefaultVUnits() == c.mUnits;
                std::error_code error;
                std::filesystem::remove_all(folder, error);
                std::exit(read ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST_F(AudioDisplaySettings, SettingTheUnitsKeepsThemAndStoresThem)
{
    CAudioDisplaySettings::setDefaultHUnits(5);
    CAudioDisplaySettings::setDefaultVUnits(1);
    // The getters answer from the kept value and the two checks after them from the preferences,
    // so a setter that updated just one of the two places would fail here.
    EXPECT_EQ(CAudioDisplaySettings::getDefaultHUnits(), 5u);
    EXPECT_EQ(CAudioDisplaySettings::getDefaultVUnits(), 1u);
    EXPECT_EQ(CPreferences::getSInt32(kTimeUnitsPref), 5);
    EXPECT_EQ(CPreferences::getSInt32(kLevelUnitsPref), 1);

    // A new domain in memory, as after a restart: the file holds them.
    platform::discardPreferencesDomains();
    // Asks the preferences and not the getters, which would return the kept value and prove
    // nothing about the file.
    EXPECT_EQ(CPreferences::getSInt32(kTimeUnitsPref), 5);
    EXPECT_EQ(CPreferences::getSInt32(kLevelUnitsPref), 1);
}

TEST_F(AudioDisplaySettings, NewAndMissingValues)
{
    // Values other than the default 0, so that settings which ignored the preferred units would
    // show.
    CAudioDisplaySettings::setDefaultHUnits(6);
    CAudioDisplaySettings::setDefaultVUnits(2);
    // A default-constructed object and one read from an empty dictionary must agree: a missing
    // entry means the same as a new value.
    for (const CAudioDisplaySettings& settings :
         {CAudioDisplaySettings(), CAudioDisplaySettings(CDictionaryX())}) {
        EXPECT_TRUE(settings.mDisplayFades && settings.mDisplayLoops && settings.mDisplayMarkers &&
                    settings.mDisplayRegions);
        EXPECT_TRUE(settings.mSnapToGrid && settings.mSnapToZeroCrossing);
        EXPECT_EQ(settings.mHUnits, 6u);
        EXPECT_EQ(settings.mVUnits, 2u);
        EXPECT_EQ(settings.mSelectionDuration.getSecondCount(), 0.0f);
        EXPECT_EQ(settings.mSelectionChannelBitmap, 0u);
        EXPECT_EQ(settings.mSoloChannelBitmap, 0u);
    }
}

TEST_F(AudioDisplaySettings, DictionaryHoldsEveryMember)
{
    CAudioDisplaySettings settings;
    // The values differ from those of new settings, so an entry that is not written or not read
    // shows up as a default. Loops, regions and zero crossing stay true to catch flags mixed up
    // with their neighbours.
    settings.mDisplayFades = false;
    settings.mDisplayMarkers = false;
    // The times are given in samples, seconds and frames, because the unit has to survive the trip
    // as well as the length.
    settings.mSelectionStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 4410, 44100);
    settings.mSelectionDuration = CTimeInfo(2.0f);
    settings.mSelectionChannelCount = 6;
    // Uses the highest and the lowest bit: a trip through a double, which has 53 bits of
    // precision, would lose the lowest.
    settings.mSelectionChannelBitmap = 0x8000000000000001ull;
    settings.mViewWindowStartTime = CTimeInfo(1.0f);
    settings.mViewWindowDuration = CTimeInfo(CTimeInfo::kFormatFrames, 50, 25);
    settings.mPlayHeadCurrentTime = CTimeInfo(3.5f);
    settings.mMuteChannelBitmap = 0x6;
    settings.mSoloChannelBitmap = 0x10;
    settings.mHUnits = 8;
    // Read from the preferences, a level code of 3 becomes 0, but a dictionary gives it back
    // unchanged.
    settings.mVUnits = 3;
    settings.mSnapToGrid = false;

    CDictionaryX dictionary = settings.getDictionary();
    // The fourteen members set above plus the three left alone. A new member changes this count
    // and needs its own checks below.
    EXPECT_EQ(dictionary.getCount(), 17u);
    // Pins the key itself: a round trip alone would not notice a renamed key, since writer and
    // reader would change together.
    EXPECT_EQ(dictionary.getNumber(CString("hUnits")).getSInt64(), 8);

    CAudioDisplaySettings read(dictionary);
    EXPECT_FALSE(read.mDisplayFades);
    EXPECT_TRUE(read.mDisplayLoops);
    EXPECT_FALSE(read.mDisplayMarkers);
    EXPECT_TRUE(read.mDisplayRegions);
    EXPECT_EQ(read.mSelectionStartTime.getUnit(), CTimeInfo::kUnitSamples);
    EXPECT_EQ(read.mSelectionStartTime.getSampleCount(), 4410);
    EXPECT_EQ(read.mSelectionDuration.getSecondCount(), 2.0f);
    EXPECT_EQ(read.mSelectionChannelCount, 6);
    EXPECT_EQ(read.mSelectionChannelBitmap, 0x8000000000000001ull);
    EXPECT_EQ(read.mViewWindowStartTime.getSecondCount(), 1.0f);
    EXPECT_EQ(read.mViewWindowDuration.getFrameCount(), 50);
    EXPECT_EQ(read.mPlayHeadCurrentTime.getSecondCount(), 3.5f);
    EXPECT_EQ(read.mMuteChannelBitmap, 0x6u);
    EXPECT_EQ(read.mSoloChannelBitmap, 0x10u);
    EXPECT_EQ(read.mHUnits, 8u);
    EXPECT_EQ(read.mVUnits, 3u);
    EXPECT_FALSE(read.mSnapToGrid);
    EXPECT_TRUE(read.mSnapToZeroCrossing);
}

TEST(AudioDisplayUnits, FormatWordsOfTheTimeUnits)
{
    struct SCase
    {
        UInt32 mCode;
        // The words expected without and with unit letters. The request for letters adds 0x1000
        // for codes 0 and 2 alone; unknown codes such as 9 get 0x006 either way.
        UInt32 mWord, mWordWithLetters;
    } cases[] = {
        {0, 0x106, 0x1106}, {1, 0x10A, 0x10A}, {2, 0x006, 0x1006},         {3, 0x00A, 0x00A},
        {4, 0x010, 0x010},  {5, 0x030, 0x030}, {6, 0x031, 0x031},          {7, 0x032, 0x032},
        {8, 0x033, 0x033},  {9, 0x006, 0x006}, {0xFFFFFFFF, 0x006, 0x006},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CAudioDisplaySettings::getTimeInfoFlagsForUnits(c.mCode, false), c.mWord) << c.mCode;
        EXPECT_EQ(CAudioDisplaySettings::getTimeInfoFlagsForUnits(c.mCode, true), c.mWordWithLetters)
            << c.mCode;
    }

    // What the default units show.
    CTimeInfo time(3725.5f);
    // 3725.5 seconds are 3600 + 120 + 5.5, and the half second is rounded up to 06.
    EXPECT_EQ(time.getString(CAudioDisplaySettings::getTimeInfoFlagsForUnits(0, true)).getUTF8String(),
              "1:02:06s");
    EXPECT_EQ(time.getString(CAudioDisplaySettings::getTimeInfoFlagsForUnits(1, true)).getUTF8String(),
              "1h02m06s");
}

} // namespace
