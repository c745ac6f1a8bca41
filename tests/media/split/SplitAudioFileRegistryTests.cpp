/*
 * Exercises the registry of extension sets for split audio files: the factory sets, their order,
 * the default of each channel count, editing, and the way through the preferences and back. The
 * registry is one static list, which the fixture loads anew for every test from preferences of its
 * own. Tests edit it through pointers to its sets, so a change to a set can also move it within
 * the list. Edits stay in memory until savePreferences; a reload replaces the list with what the
 * preferences hold.
 */
#include "../../PreferencesTestSupport.h"

#include "framework/AppPreferences.h"
#include "library/CAudioTrackMediaInfo.h"
#include "media/split/CSplitAudioFileRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The same key is spelled out in loadFromFile and in the Python script below; all three have to
// agree.
constexpr SPref kSetsPref = {"splitAudioFileExtensionSets"};

std::string sSplitText(const CString& text)
{
    return text.getUTF8String();
}

// Every set in registry order as "channel map hex:description", with a "*" for a stored flag.
std::vector<std::string> sRegistryContents()
{
    std::vector<std::string> contents;
    // A channel count of 0 asks for the sets of all counts, and an index without a count runs over
    // the whole list.
    for (UInt32 i = 0; i < CSplitAudioFileRegistry::getExtensionSetCount(0); i++) {
        bool isDefault = false;
        CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getExtensionSetAtIndex(i, &isDefault);
        // "0x", four digits and the closing zero take 7 of the 8 characters.
        char channelMap[8];
        std::snprintf(channelMap, sizeof(channelMap), "0x%04X", unsigned(set->getChannelMap()));
        // The star shows the stored flag, which isn't the same as being the default: two sets of
        // one count may both carry it, and the first of them is then the default.
        contents.push_back(std::string(channelMap) + ":" + sSplitText(set->getDescription()) +
                           (isDefault ? "*" : ""));
    }
    return contents;
}

// Gives "none" for a count without a default, so that callers compare plain text and needn't
// handle a null pointer.
std::string sDefaultDescription(UInt16 channelCount)
{
    CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getDefaultExtensionSet(channelCount);
    return (set != nullptr) ? sSplitText(set->getDescription()) : "none";
}

// A stored entry of the preference's form.
CDictionaryX sStoredEntry(UInt16 channelMap, std::vector<const char*> extensions, bool isDefault)
{
    // Builds the same nesting that savePreferences stores: the flag outside, the channel map and
    // the extensions in an inner dictionary. The number of extensions need not match the map.
    CArrayX array;
    for (const char* extension : extensions)
        array += CString(extension);
    CDictionaryX set;
    set.setUInt16("channels", channelMap);
    set.setArray("extensions", array);
    CDictionaryX entry;
    entry.setBool("isDefault", isDefault);
    entry.setDictionary("extensionSet", set);
    return entry;
}

// Each test starts as a first launch: its own empty preferences, the registry read from them.
class SplitAudioFileRegistry : public CPreferencesTest
{
protected:
    void SetUp() override
    {
        CPreferencesTest::SetUp();
        // Has to follow the base class's set-up, so that the sets are read from the test's own
        // preferences.
        CSplitAudioFileRegistry::createDefaultExtensionSets();
    }

    // Saves, forgets the domain held in memory and reads the sets again, as the next launch does.
    static void saveAndReload()
    {
        // The order matters: save first, then drop the copy in memory, so that the reload has to
        // go by what was really stored.
        CSplitAudioFileRegistry::savePreferences();
        platform::discardPreferencesDomains();
        CSplitAudioFileRegistry::createDefaultExtensionSets();
    }
    // Stores an array in the preference file, then reads the sets from it.
    void loadFromFile(const std::string& arrayBody)
    {
        // The body is the XML of the array's items; an empty one stores an empty array, not a
        // missing key.
        writeDomainFile("", "<key>splitAudioFileExtensionSets</key><array>" + arrayBody + "</array>");
        platform::discardPreferencesDomains();
        CSplitAudioFileRegistry::createDefaultExtensionSets();
    }
};

TEST_F(SplitAudioFileRegistry, AFirstLaunchHasTheFactorySetsInChannelCountOrder)
{
    EXPECT_EQ(
        sRegistryContents(),
        (std::vector<std::string>{"0x0001:M*", "0x0002:L,R*", "0x0002:1,2*", "0x0306:L,C,R,Ls,Rs,Lf*",
                                  "0x0106:1,2,3,4,5,6*", "0x0307:L,C,R,Ls,Cs,Rs,LF*", "0x0107:1,2,3,4,5,6,7*",
                                  "0x0608:L,Lc,C,Rc,R,Ls,Rs,LFE*", "0x0108:1,2,3,4,5,6,7,8*"}));
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(0), 9u);
    // Two sets share the count 2, but the list has none for 3.
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(2), 2u);
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(3), 0u);
    // An index one past the end gives null, both over the whole list (9 of 9) and, in the next
    // check, within the two stereo sets.
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetAtIndex(9), nullptr);
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetAtIndex(2, nullptr, 2), nullptr);

    // Of two flagged sets of one count the first, the named one, is the default.
    struct SCase
    {
        UInt16 mChannelCount;
        const char* mDefault;
        const char* mLayoutName;
    };
    // A null layout name marks the counts that have no set; for them only the answer "none" is
    // checked.
    const SCase cases[] = {
        {1, "M", "Mono - C"},
        {2, "L,R", "Stereo - L R"},
        {3, "none", nullptr},
        {5, "none", nullptr},
        {6, "L,C,R,Ls,Rs,Lf", "5.1 - L C R Ls Rs LFE"},
        {7, "L,C,R,Ls,Cs,Rs,LF", "6.1 - L C R Ls Cs Rs LFE"},
        {8, "L,Lc,C,Rc,R,Ls,Rs,LFE", "7.1 - L Lc C Rc R Ls Rs LFE"},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mChannelCount);
        EXPECT_EQ(sDefaultDescription(testCase.mChannelCount), testCase.mDefault);
        CSplitAudioFileExtensionSet* set =
            CSplitAudioFileRegistry::getDefaultExtensionSet(testCase.mChannelCount);
        if (testCase.mLayoutName != nullptr) {
            ASSERT_NE(set, nullptr);
            EXPECT_TRUE(CSplitAudioFileRegistry::isDefaultExtensionSet(set));
            EXPECT_EQ(sSplitText(CAudioTrackMediaInfo::sGetChannelMapName(set->getChannelMap())),
                      testCase.mLayoutName);
        }
    }
    // The numbered sets are flagged too, but not the defaults.
    bool isDefault = false;
    // The second of the two eight-channel sets.
    CSplitAudioFileExtensionSet* numbered = CSplitAudioFileRegistry::getExtensionSetAtIndex(1, &isDefault, 8);
    EXPECT_TRUE(isDefault);
    EXPECT_FALSE(CSplitAudioFileRegistry::isDefaultExtensionSet(numbered));
    EXPECT_EQ(sSplitText(CAudioTrackMediaInfo::sGetChannelMapName(numbered->getChannelMap())),
              "7.1 - L R C LFE Ls Rs Lc Rc");
}

TEST_F(SplitAudioFileRegistry, SetsOfOneChannelCountKeepTheirOrderThroughEverySort)
{
    // Many sets of few counts, interleaved: an unstable sort reorders them, and with them the defaults.
    CArrayX stored;
    // The remainder by 3 picks the count: 0 gives eight channels, 1 stereo, 2 mono, so each count
    // gets eight sets. All are flagged, which makes the first of each count its default.
    for (int i = 0; i < 24; i++) {
        std::string tag = std::to_string(i);
        UInt16 channelMap = (i % 3 == 0) ? 0x0008 : ((i % 3 == 1) ? 0x0002 : 0x0001);
        // The low byte of a map is its channel count. Every extension of a set is its number in
        // the stored array, so the first extension tells later where the set came from. For i = 4
        // that is a stereo set "4,4".
        std::vector<std::string> names(channelMap & 0xFF, tag);
        std::vector<const char*> extensions;
        // These pointers point into names, which has to stay unchanged until the entry is built.
        for (const std::string& name : names)
            extensions.push_back(name.c_str());
        stored += sStoredEntry(channelMap, extensions, true);
    }
    CSplitAudioFileRegistry::loadExtensionSets(stored);

    // Within a count the stored numbers rise by 3, starting at first: stereo has to read 1, 4, 7
    // and so on up to 22.
    auto expectOrder = [](UInt16 channelCount, int first) {
        SCOPED_TRACE(channelCount);
        // At least eight, not exactly, because sets are added behind them later. A failure here
        // leaves just the lambda.
        ASSERT_GE(CSplitAudioFileRegistry::getExtensionSetCount(channelCount), 8u);
        for (UInt32 i = 0; i < 8; i++)
            EXPECT_EQ(sSplitText(CSplitAudioFileRegistry::getExtensionSetAtIndex(i, nullptr, channelCount)
                                     ->getExtensionAtIndex(0)),
                      std::to_string(first + 3 * int(i)));
        EXPECT_EQ(
            sSplitText(CSplitAudioFileRegistry::getDefaultExtensionSet(channelCount)->getExtensionAtIndex(0)),
            std::to_string(first));
    };
    expectOrder(1, 2);
    expectOrder(2, 1);
    expectOrder(8, 0);
    // Across the counts the list is sorted by channel count: mono at the front, eight channels at
    // the end.
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetAtIndex(0)->getChannelCount(), 1);
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetAtIndex(23)->getChannelCount(), 8);

    // Additions and channel-count changes sort again; the others keep their places.
    CSplitAudioFileExtensionSet* added = CSplitAudioFileRegistry::addExtensionSet(0x0002);
    // Index 8 is the place right after the eight stereo sets already there.
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetAtIndex(8, nullptr, 2), added);
    // A set moved to another count goes after that count's sets, and so doesn't become its default.
    CSplitAudioFileRegistry::getExtensionSetAtIndex(0, nullptr, 1)->setChannelCount(0x0008);
    expectOrder(2, 1);
    expectOrder(8, 0);
    // The moved set was the mono one numbered 2. It keeps that extension, and its seven new
    // channels are named by their positions.
    EXPECT_EQ(sSplitText(CSplitAudioFileRegistry::getExtensionSetAtIndex(8, nullptr, 8)->getDescription()),
              "2,2,3,4,5,6,7,8");
    saveAndReload();
    // The order must also survive storing and loading. Mono isn't checked again, since it has lost
    // its first set.
    expectOrder(2, 1);
    expectOrder(8, 0);
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetAtIndex(8, nullptr, 2)->getDescription(),
              CString("1,2"));
}

TEST_F(SplitAudioFileRegistry, SavedSetsAreStoredInThePreferencesForm)
{
    // Makes the numbered stereo set the default, so that the stored flags differ from the
    // factory's.
    CSplitAudioFileRegistry::setDefaultExtensionSet(
        CSplitAudioFileRegistry::getExtensionSetAtIndex(1, nullptr, 2));
    CSplitAudioFileRegistry::savePreferences();
    // Without this the array could come from memory and would say nothing about the file.
    platform::discardPreferencesDomains();

    CArrayX stored = getAppArrayValue(kSetsPref);
    ASSERT_EQ(stored.getCount(), 9u);
    // Entries are stored in registry order; index 3 is the named 5.1 set.
    CDictionaryX first = stored.getDictionaryAtIndex(3);
    EXPECT_TRUE(first.getBool("isDefault"));
    CDictionaryX set = first.getDictionary("extensionSet");
    EXPECT_EQ(set.getUInt16("channels"), 0x0306);
    CArrayX extensions = set.getArray("extensions");
    ASSERT_EQ(extensions.getCount(), 6u);
    EXPECT_EQ(extensions.getStringAtIndex(5), CString("Lf"));
    // The fallback is true, so a false answer shows that the flag is stored as false and not
    // merely left out.
    EXPECT_FALSE(stored.getDictionaryAtIndex(1).getBool("isDefault", true));
    EXPECT_TRUE(stored.getDictionaryAtIndex(2).getBool("isDefault"));

    // The file as another reader sees it.
    std::string listing =
        runPython("import plistlib, sys\n"
                  "sets = plistlib.load(open(sys.argv[1], 'rb'))['splitAudioFileExtensionSets']\n"
                  "for entry in sets:\n"
                  "    s = entry['extensionSet']\n"
                  "    print(entry['isDefault'], s['channels'], ','.join(s['extensions']))\n",
                  domainPath());
    // The property list holds the maps as decimal integers: 774 is 0x0306, 262 is 0x0106 and 1544
    // is 0x0608. Python prints True and False because the flags are real booleans.
    EXPECT_EQ(listing, "True 1 M\n"
                       "False 2 L,R\n"
                       "True 2 1,2\n"
                       "True 774 L,C,R,Ls,Rs,Lf\n"
                       "True 262 1,2,3,4,5,6\n"
                       "True 775 L,C,R,Ls,Cs,Rs,LF\n"
                       "True 263 1,2,3,4,5,6,7\n"
                       "True 1544 L,Lc,C,Rc,R,Ls,Rs,LFE\n"
                       "True 264 1,2,3,4,5,6,7,8\n");
}

// Each case stores a single item and expects exactly one set, so even an unusable item yields a
// set and isn't skipped.
TEST_F(SplitAudioFileRegistry, StoredSetsLoadWithTheirGapsFilled)
{
    struct SCase
    {
        const char* mName;
        std::string mStoredItem;
        std::string mLoaded;
    };
    // Gaps are filled by position: a missing extension, or one that isn't a string, becomes its
    // channel's number, counted from 1. Without a usable map the set is stereo, and text such as
    // "6" isn't taken for a number. A flag that is missing or not a boolean counts as unset.
    const SCase cases[] = {
        {"fewer extensions than channels",
         "<dict><key>isDefault</key><true/><key>extensionSet</key><dict><key>channels</key><integer>774</"
         "integer>"
         "<key>extensions</key><array><string>L</string><string>R</string></array></dict></dict>",
         "0x0306:L,R,3,4,5,6*"},
        {"more extensions than channels",
         "<dict><key>extensionSet</key><dict><key>channels</key><integer>1</integer>"
         "<key>extensions</key><array><string>Mono</string><string>X</string></array></dict></dict>",
         "0x0001:Mono"},
        {"no channel map",
         "<dict><key>extensionSet</key><dict><key>extensions</key><array><string>A</string>"
         "</array></dict></dict>",
         "0x0002:A,2"},
        {"no extensions",
         "<dict><key>isDefault</key><false/><key>extensionSet</key><dict><key>channels</key>"
         "<integer>3</integer></dict></dict>",
         "0x0003:1,2,3"},
        {"no set", "<dict><key>isDefault</key><true/></dict>", "0x0002:1,2*"},
        {"not a dictionary", "<string>L,R</string>", "0x0002:1,2"},
        {"extensions of other kinds",
         "<dict><key>extensionSet</key><dict><key>channels</key><integer>4</integer><key>extensions</key>"
         "<array><integer>7</integer><string>B</string><dict/><string>D</string></array></dict></dict>",
         "0x0004:1,B,3,D"},
        {"values of other kinds",
         "<dict><key>isDefault</key><string>yes</string><key>extensionSet</key><dict><key>channels</key>"
         "<string>6</string><key>extensions</key><string>L</string></dict></dict>",
         "0x0002:1,2"},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        loadFromFile(testCase.mStoredItem);
        EXPECT_EQ(sRegistryContents(), std::vector<std::string>{testCase.mLoaded});
    }

    // An empty stored array is no list at all: the factory sets.
    loadFromFile("");
    // Nine is the count of the factory sets.
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(0), 9u);
}

TEST_F(SplitAudioFileRegistry, OneDefaultIsChosenPerChannelCountAndKeptAcrossLaunches)
{
    CSplitAudioFileExtensionSet* named = CSplitAudioFileRegistry::getExtensionSetAtIndex(0, nullptr, 2);
    CSplitAudioFileExtensionSet* numbered = CSplitAudioFileRegistry::getExtensionSetAtIndex(1, nullptr, 2);
    // Both stereo sets start out flagged, and the named one wins by coming first. Choosing the
    // other therefore has to take the flag off the first one.
    CSplitAudioFileRegistry::setDefaultExtensionSet(numbered);
    EXPECT_TRUE(CSplitAudioFileRegistry::isDefaultExtensionSet(numbered));
    EXPECT_FALSE(CSplitAudioFileRegistry::isDefaultExtensionSet(named));
    // Other channel counts keep theirs.
    EXPECT_EQ(sDefaultDescription(6), "L,C,R,Ls,Rs,Lf");

    // A set the registry doesn't hold leaves the defaults alone.
    CSplitAudioFileExtensionSet stranger(0x0002);
    // It has the same map and extensions as a set in the registry, so sets must be told apart by
    // identity, not by content.
    CSplitAudioFileRegistry::setDefaultExtensionSet(&stranger);
    EXPECT_FALSE(CSplitAudioFileRegistry::isDefaultExtensionSet(&stranger));
    EXPECT_EQ(sDefaultDescription(2), "1,2");

    saveAndReload();
    std::vector<std::string> contents = sRegistryContents();
    // After the reload the first set has no star: the cleared flag was saved too, or the named set
    // would be the default again.
    EXPECT_EQ(contents[1], "0x0002:L,R");
    EXPECT_EQ(contents[2], "0x0002:1,2*");
    EXPECT_EQ(sDefaultDescription(2), "1,2");
}

TEST_F(SplitAudioFileRegistry, RemovingAFlaggedSetHandsTheFlagOn)
{
    // The flagged 5.1 set goes: the numbered one of its count takes over.
    CSplitAudioFileRegistry::removeExtensionSet(CSplitAudioFileRegistry::getDefaultExtensionSet(6));
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(6), 1u);
    // The numbered set has the flag after this, as the star of its entry in the reloaded list at
    // the end shows.
    EXPECT_EQ(sDefaultDescription(6), "1,2,3,4,5,6");

    // An unflagged stereo set goes: the default stays.
    CSplitAudioFileExtensionSet* numbered = CSplitAudioFileRegistry::getExtensionSetAtIndex(1, nullptr, 2);
    // Flags the named set and so clears the other, which is then removed without being the
    // default. The numbered pointer isn't used after that.
    CSplitAudioFileRegistry::setDefaultExtensionSet(
        CSplitAudioFileRegistry::getExtensionSetAtIndex(0, nullptr, 2));
    CSplitAudioFileRegistry::removeExtensionSet(numbered);
    EXPECT_EQ(sDefaultDescription(2), "L,R");

    // The only set of its count goes: the count has no default.
    CSplitAudioFileRegistry::removeExtensionSet(CSplitAudioFileRegistry::getDefaultExtensionSet(1));
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(1), 0u);
    EXPECT_EQ(sDefaultDescription(1), "none");

    // A set of nobody's is ignored.
    CSplitAudioFileExtensionSet stranger(0x0002);
    CSplitAudioFileRegistry::removeExtensionSet(&stranger);
    CSplitAudioFileRegistry::removeExtensionSet(nullptr);
    // Nine factory sets less the three removed; the two calls before this changed nothing.
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(0), 6u);

    saveAndReload();
    // The removed sets stay away, mono included: the factory sets fill in for an empty list, not
    // for a count that has none.
    EXPECT_EQ(sRegistryContents(),
              (std::vector<std::string>{"0x0002:L,R*", "0x0106:1,2,3,4,5,6*", "0x0307:L,C,R,Ls,Cs,Rs,LF*",
                                        "0x0107:1,2,3,4,5,6,7*", "0x0608:L,Lc,C,Rc,R,Ls,Rs,LFE*",
                                        "0x0108:1,2,3,4,5,6,7,8*"}));
}

TEST_F(SplitAudioFileRegistry, ChangingTheChannelCountNumbersNewChannelsAndMovesTheSet)
{
    CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getExtensionSetAtIndex(0, nullptr, 2);
    // Takes a whole channel map, though the two values up to here have no layout in the high byte.
    // The set moves itself to its new place in the registry, and the pointer stays good.
    set->setChannelCount(0x0004);
    EXPECT_EQ(set->getDescription(), CString("L,R,3,4"));
    EXPECT_EQ(set->getChannelMap(), 0x0004);
    // Index 2 comes after the mono set and the one stereo set that is left.
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetAtIndex(2), set);
    EXPECT_EQ(sDefaultDescription(4), "L,R,3,4");
    // Its flag went with it: the other stereo set is the default now.
    EXPECT_EQ(sDefaultDescription(2), "1,2");

    set->setChannelCount(0x0001);
    // Shrinking drops the extensions beyond the new count.
    EXPECT_EQ(set->getDescription(), CString("L"));
    EXPECT_EQ(set->getChannelCount(), 1);
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetAtIndex(1), set);
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(4), 0u);

    // A layout chosen by name keeps its variant in the map.
    set->setChannelCount(0x0306);
    EXPECT_EQ(set->getChannelMap(), 0x0306);
    // The "R" dropped on the way through mono doesn't come back: channels 2 to 6 are all new and
    // get numbers.
    EXPECT_EQ(set->getDescription(), CString("L,2,3,4,5,6"));
}

TEST_F(SplitAudioFileRegistry, NewSetsAreNumberedAndUnflagged)
{
    CSplitAudioFileExtensionSet* added = CSplitAudioFileRegistry::addExtensionSet(0x0002);
    // Starts as true, so the check below shows that the call really wrote false.
    bool isDefault = true;
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetAtIndex(2, &isDefault, 2), added);
    EXPECT_FALSE(isDefault);
    EXPECT_EQ(added->getDescription(), CString("1,2"));

    // A count without sets gets one, and still no default.
    CSplitAudioFileExtensionSet* quad = CSplitAudioFileRegistry::addExtensionSet(0x0504);
    // The low byte of 0x0504 is 4, hence four extensions.
    EXPECT_EQ(quad->getDescription(), CString("1,2,3,4"));
    // One mono set and now three stereo sets come before it.
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetAtIndex(4), quad);
    EXPECT_EQ(sDefaultDescription(4), "none");
    // An added set becomes a default when it is chosen, not by being the only one of its count.
    CSplitAudioFileRegistry::setDefaultExtensionSet(quad);
    EXPECT_EQ(sDefaultDescription(4), "1,2,3,4");
}

TEST_F(SplitAudioFileRegistry, ReloadingDropsUnsavedEdits)
{
    // Neither this edit nor the added set is saved, so the reload brings back the nine factory
    // sets.
    CSplitAudioFileRegistry::getExtensionSetAtIndex(0)->setExtensionAtIndex(0, "Mono");
    CSplitAudioFileRegistry::addExtensionSet(0x0003);
    CSplitAudioFileRegistry::createDefaultExtensionSets();
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(0), 9u);
    EXPECT_EQ(sDefaultDescription(1), "M");

    // Once saved, the edits are what a reload reads.
    CSplitAudioFileRegistry::getExtensionSetAtIndex(0)->setExtensionAtIndex(0, "Mono");
    CSplitAudioFileRegistry::savePreferences();
    // Made after saving, so the reload has to bring back "Mono" and not this text. The set is
    // fetched anew after each reload instead of keeping an old pointer.
    CSplitAudioFileRegistry::getExtensionSetAtIndex(0)->setExtensionAtIndex(0, "unsaved");
    CSplitAudioFileRegistry::createDefaultExtensionSets();
    EXPECT_EQ(sDefaultDescription(1), "Mono");
}

TEST_F(SplitAudioFileRegistry, ACancelledEditRestoresTheSet)
{
    CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getExtensionSetAtIndex(0, nullptr, 2);
    // The dictionary keeps the map and the extensions as they are now; the edits below must not
    // reach it.
    CDictionaryX before = set->getDictionary();
    set->setChannelCount(0x0008);
    // Index 7 is the last channel of the new count.
    set->setExtensionAtIndex(7, "X");
    // While it is edited it comes after the sets of its new count and takes no default from them.
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetAtIndex(2, nullptr, 8), set);
    EXPECT_EQ(sDefaultDescription(8), "L,Lc,C,Rc,R,Ls,Rs,LFE");

    // The map given here is a fallback for a dictionary without one. This dictionary has its own,
    // so the result is stereo.
    std::unique_ptr<CSplitAudioFileExtensionSet> saved =
        CSplitAudioFileExtensionSet::createFromDictionary(before, 0x0001);
    // Copies into the existing set, so the registry's pointer to it stays the same. The map
    // changes back as well, which sorts the set again.
    set->copy(*saved);
    EXPECT_EQ(set->getChannelMap(), 0x0002);
    EXPECT_EQ(set->getDescription(), CString("L,R"));
    // Back among the stereo sets, after the other one; the copy is the set's own, not shared with the
    // saved one.
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetAtIndex(1, nullptr, 2), set);
    // Just the two factory sets: the edited one has left the eight-channel group.
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(8), 2u);
    saved->setExtensionAtIndex(0, "changed");
    EXPECT_EQ(set->getExtensionAtIndex(0), CString("L"));

    // An empty dictionary gives the numbered set of the default map.
    EXPECT_EQ(CSplitAudioFileExtensionSet::createFromDictionary(CDictionaryX(), 0x0003)->getDescription(),
              CString("1,2,3"));
}

TEST_F(SplitAudioFileRegistry, ExtensionIndexesPastTheChannelCountAreProgrammingErrors)
{
    // A stereo set, so 1 is the last valid index and 2 is the first one past the end.
    CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getDefaultExtensionSet(2);
    EXPECT_EQ(set->getExtensionAtIndex(1), CString("R"));
    // The call runs in a child process, so the abort doesn't end the test program. The second
    // argument has to match the error output, which must therefore name the method.
    EXPECT_DEATH((void)set->getExtensionAtIndex(2), "getExtensionAtIndex");
    EXPECT_DEATH(set->setExtensionAtIndex(2, "C"), "setExtensionAtIndex");
}

} // namespace
