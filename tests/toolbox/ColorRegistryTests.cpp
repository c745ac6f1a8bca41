/*
 * Tests colour sets, which map a group ID and a colour ID to a colour, and the registry that
 * manages factory sets, presets and one current set. The first half works on sets alone: copying,
 * sharing, equality and the dictionary form. The second half drives a registry and looks at three
 * places: the sets it returns, the notifications the fixture records, and the preferences read
 * back without the registry. To show that something survives a restart, a test lets its registry
 * go out of scope, calls relaunch and builds another on the same key. Colours are compared
 * exactly, so the test colours are chosen to expose a recomputed or rounded component.
 */
#include "../PreferencesTestSupport.h"

#include "toolbox/CColorRegistry.h"
#include "toolbox/CNotificationCenter.h"
#include "toolbox/CPreferences.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

// Colours show their components when a check fails.
static void PrintTo(const CColor& color, std::ostream* stream)
{
    *stream << color.getDescription().getUTF8String();
}

namespace {

// Four-character constants have type int, so storing them as UInt32 gives the type in which IDs
// are looked up, stored and compared.
constexpr UInt32 kGroup = 'GRP1';
constexpr UInt32 kOtherGroup = 'GRP2';
constexpr UInt32 kWind = CColorRegistry::kWindowColorGroupID;
constexpr UInt32 kBackground = CColorRegistry::kWindowBackgroundColorID;
// StoredValuesOfTheWrongKindAreLeftOut spells this key out in its preference file text, so a
// change here has to be made there too.
const char* const kKey = "colorFactorySettings";

// A colour whose hue, saturation and value are not those its red, green and blue give: read from a
// dictionary, it shows whether anything recomputes one model from the other.
CColor sInconsistentColor(Float32 hue)
{
    // From these components the constructor derives hue 210, saturation 2/3 and value 0.75. The
    // next two entries replace the hue and the saturation, so a hue of 210 turning up in a test
    // would mean that HSV was derived again.
    CDictionary components = CColor(CColor::kModelRGB, 0.25f, 0.5f, 0.75f, 0.5f).getDictionary();
    components.set("h", hue);
    components.set("s", 0.125f);
    return CColor(components);
}

// Mostly used as the fallback for lookups: its seven components are 0, so it can't be mistaken for
// the other colours stored here. The dereference relies on "clear" being a known name, since
// getNamedColor gives null for an unknown one.
const CColor& sClear()
{
    return *CColor::getNamedColor("clear");
}

// Colour sets ------------------------------------------------------------------------------------------

TEST(ColorSet, ColorsAreCopiesLookedUpByGroupAndColorID)
{
    CColorSet colorSet(CString("Mine"));
    CColor red(CColor::kModelRGB, 1.0f, 0.0f, 0.0f, 1.0f);
    CColor blue(CColor::kModelRGB, 0.0f, 0.0f, 1.0f, 1.0f);

    // Missing: the fallback itself comes back.
    EXPECT_EQ(&colorSet.getColor(kGroup, 'A   ', blue), &blue);

    colorSet.setColor(kGroup, 'A   ', red);
    // Changing the source after storing it shows that the set holds a copy; a set that kept a
    // reference would now return blue.
    red = blue;
    EXPECT_EQ(colorSet.getColor(kGroup, 'A   ', sClear()), CColor(CColor::kModelRGB, 1.0f, 0.0f, 0.0f, 1.0f));

    // The group and the colour ID both count, high bits included.
    colorSet.setColor(0xFFFFFFFF, 1, blue);
    // The same two numbers the other way round. A key that mixed the IDs symmetrically, for
    // example by adding them, would let this entry overwrite the previous one.
    colorSet.setColor(1, 0xFFFFFFFF, sClear());
    EXPECT_EQ(colorSet.getColor(0xFFFFFFFF, 1, red), blue);
    EXPECT_EQ(colorSet.getColor(1, 0xFFFFFFFF, red), sClear());
    // Addresses are compared because red has held blue's value since the assignment above;
    // equality could not tell the fallback from a stored blue.
    EXPECT_EQ(&colorSet.getColor(kOtherGroup, 'A   ', red), &red);

    // Setting again replaces.
    colorSet.setColor(kGroup, 'A   ', sClear());
    EXPECT_EQ(colorSet.getColor(kGroup, 'A   ', red), sClear());
}

TEST(ColorSet, TakenColorsAreSharedUntilEitherSetWrites)
{
    CColorSet source(CString("Source"));
    source.setColor(kGroup, 'A   ', sInconsistentColor(10.0f));
    CColorSet copy(CString("Copy"));
    copy.setColorsFrom(source);
    EXPECT_TRUE(copy.hasSameColors(source));
    EXPECT_EQ(copy.getName().getUTF8String(), "Copy");

    // This write has to separate the two sets. If they still shared their colours afterwards, 'B
    // ' would also turn up in source, and the lookup there would give clear instead of the
    // fallback.
    copy.setColor(kGroup, 'B   ', sClear());
    EXPECT_FALSE(copy.hasSameColors(source));
    // getColor returns the fallback by reference. The temporary passed here lives until the end of
    // the full expression, long enough for the comparison, but a reference kept beyond it would
    // dangle.
    EXPECT_EQ(source.getColor(kGroup, 'B   ', sInconsistentColor(1.0f)), sInconsistentColor(1.0f));

    // Handles share one set.
    CColorSet handle = copy;
    // Initialising one CColorSet from another gives a second handle on the same set, so this write
    // shows through copy. For independent colours, make a new set and call setColorsFrom, as
    // above.
    handle.setColor(kGroup, 'C   ', sClear());
    EXPECT_TRUE(handle.isSameSetAs(copy));
    EXPECT_EQ(copy.getColor(kGroup, 'C   ', sInconsistentColor(0.0f)), sClear());
}

TEST(ColorSet, SameColorsComparesEveryComponentExactly)
{
    CColorSet reference(CString("Reference"));
    reference.setColor(kGroup, 'A   ', sInconsistentColor(10.0f));
    reference.setColor(kGroup, 'B   ', sClear());

    // Each case begins with the reference's colours and then sets a single one, so that entry
    // alone decides the result. 'A   ' and 'B   ' replace an existing colour, while 'Z   ' adds a
    // third.
    struct SCase
    {
        const char* mWhat;
        UInt32 mColorID;
        // Float32 values just above 10 lie about 0.00000095 apart, so 10.000001f is the very next
        // number after 10.0f. Even that smallest step has to count as a difference.
        CColor mColor;
        bool mSame;
    } cases[] = {
        {"the same colours", 'A   ', sInconsistentColor(10.0f), true},
        {"a hue apart only", 'A   ', sInconsistentColor(10.000001f), false},
        {"alpha apart only", 'B   ', CColor(CColor::kModelRGB, 0.0f, 0.0f, 0.0f, 0.000001f), false},
        {"one colour more", 'Z   ', sClear(), false},
    };
    for (const SCase& c : cases) {
        CColorSet other(CString("Other"));
        other.setColorsFrom(reference);
        other.setColor(kGroup, c.mColorID, c.mColor);
        EXPECT_EQ(other.hasSameColors(reference), c.mSame) << c.mWhat;
        // Asked from both sides because a comparison that walked only one set's entries would miss
        // an extra colour in the other.
        EXPECT_EQ(reference.hasSameColors(other), c.mSame) << c.mWhat;
    }

    CColorSet fewer(CString("Fewer"));
    fewer.setColor(kGroup, 'A   ', sInconsistentColor(10.0f));
    // The one colour in fewer is also in reference, so looking up fewer's entries in reference
    // finds no difference; the number of colours has to count as well.
    EXPECT_FALSE(fewer.hasSameColors(reference));
    EXPECT_FALSE(reference.hasSameColors(fewer));
}

TEST(ColorSet, EqualityComparesNameFactoryIDAndColors)
{
    // The first name writes é as the single character U+00E9, the second as e followed by the
    // combining accent U+0301. The bytes differ, yet the names have to compare equal, so a
    // bytewise comparison won't do. Case still matters: the name ending in É below is a different
    // one.
    CColorSet composed(CString("Caf\xC3\xA9"));
    CColorSet decomposed(CString("Cafe\xCC\x81"));
    EXPECT_TRUE(composed == decomposed);

    struct SCase
    {
        const char* mWhat;
        CColorSet mOther;
        bool mEqual;
    } cases[] = {
        {"other name", CColorSet(CString("Tea")), false},
        {"name differing in case", CColorSet(CString("CAF\xC3\x89")), false},
        {"factory set", CColorSet(UInt32('Cafe')), false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(composed == c.mOther, c.mEqual) << c.mWhat;

    // None of these has colours, so the factory ID decides. Two sets made separately with the same
    // ID are equal, unlike with isSameSetAs, which asks whether two handles share one set.
    CColorSet factory1('Pres'), factory1Again('Pres'), factory2('Othr');
    EXPECT_TRUE(factory1 == factory1Again);
    EXPECT_FALSE(factory1 == factory2);
    EXPECT_FALSE(factory1 == CColorSet());

    decomposed.setColor(kGroup, 'A   ', sClear());
    EXPECT_FALSE(composed == decomposed);
}

TEST(ColorSet, DictionaryFormReadsBackExactlyAsAUserSet)
{
    CColorSet factory('Pres');
    factory.setColor(kGroup, 'A   ', sInconsistentColor(200.0f));
    // Both IDs have their top bit set and would turn negative if they passed through a signed
    // 32-bit number. The colour's red, green and blue are derived values, which have to come back
    // bit for bit.
    factory.setColor(0x80000001, 0xFFFFFFFE, CColor(CColor::kModelHSV, 123.4f, 0.3f, 0.9f, 0.7f));

    CDictionary dictionary = factory.getDictionary();
    EXPECT_EQ(dictionary.getString("name").getUTF8String(), "");
    TArray<CDictionary> colors = dictionary.getArrayOfDictionaries("colors");
    ASSERT_EQ(colors.getCount(), 2u);
    for (UInt32 i = 0; i < colors.getCount(); i++) {
        // Exactly the three keys, the IDs as UInt32 numbers.
        EXPECT_EQ(colors[i].getCount(), 3u);
        EXPECT_EQ(colors[i].getValue("groupID").mKind, SDictionaryValue::kUInt32);
        EXPECT_EQ(colors[i].getValue("colorID").mKind, SDictionaryValue::kUInt32);
        // Seven entries are red, green, blue, hue, saturation, value and alpha. Storing both
        // models means that reading back has nothing to derive.
        EXPECT_EQ(colors[i].getDictionary("color").getCount(), 7u);
    }

    CColorSet readBack(dictionary);
    // The factory ID does not survive the dictionary form, which is why the next check compares
    // colours and not whole sets with ==.
    EXPECT_FALSE(readBack.getFactoryID().hasValue());
    EXPECT_TRUE(readBack.hasSameColors(factory));
    EXPECT_EQ(readBack.getColor(kGroup, 'A   ', sClear()), sInconsistentColor(200.0f));
    EXPECT_EQ(readBack.getColor(0x80000001, 0xFFFFFFFE, sClear()),
              CColor(CColor::kModelHSV, 123.4f, 0.3f, 0.9f, 0.7f));

    CColorSet named(CString("Evening"));
    EXPECT_EQ(CColorSet(named.getDictionary()).getName().getUTF8String(), "Evening");
}

TEST(ColorSet, DictionaryEntriesMissingOrOfTheWrongKindReadAsAbsent)
{
    // A colour entry without IDs lands under 0/0; one without "color" has all components 0.
    CDictionary noIDs;
    noIDs.set("color", sClear().getDictionary());
    CDictionary noColor;
    noColor.set("groupID", UInt32(kGroup));
    noColor.set("colorID", UInt32('A   '));
    CDictionary textComponent = CColor(CColor::kModelRGB, 0.5f, 0.5f, 0.5f, 1.0f).getDictionary();
    // Text where a number belongs: this component is read as 0, while the other six keep their
    // values.
    textComponent.set("r", "bright");
    CDictionary badComponent;
    // Text again, so the group ID is read as 0 and the colour lands under 0/'B   ', not under
    // kGroup.
    badComponent.set("groupID", "GRP1");
    badComponent.set("colorID", UInt32('B   '));
    badComponent.set("color", textComponent);
    CDictionary dictionary;
    dictionary.set("name", SInt32(5));
    dictionary.set("colors", TNArray<CDictionary>({noIDs, noColor, badComponent}));

    CColorSet colorSet(dictionary);
    EXPECT_TRUE(colorSet.getName().isEmpty());
    // No stored entry has components of 9, so a lookup that fell through to this fallback can't
    // pass for a colour read as 0.
    CColor unset(CColor::kModelRGB, 9.0f, 9.0f, 9.0f, 9.0f);
    EXPECT_EQ(colorSet.getColor(0, 0, unset), sClear());
    EXPECT_EQ(colorSet.getColor(kGroup, 'A   ', unset), CColor(CDictionary()));
    CColor withoutRed = CColor(CColor::kModelRGB, 0.5f, 0.5f, 0.5f, 1.0f);
    CDictionary withoutRedComponents = withoutRed.getDictionary();
    // Only red becomes 0. Hue and saturation stay 0 as derived from the grey; deriving them again
    // from 0, 0.5, 0.5 would give hue 180 and saturation 1, and the comparison would fail.
    withoutRedComponents.set("r", 0.0f);
    EXPECT_EQ(colorSet.getColor(0, 'B   ', unset), CColor(withoutRedComponents));

    CDictionary notAnArray;
    notAnArray.set("colors", "none");
    EXPECT_TRUE(CColorSet(notAnArray).hasSameColors(CColorSet()));
}

// The registry ------------------------------------------------------------------------------------------

struct SAnnouncement
{
    // One delivery as the observer saw it, kept in order of arrival so that tests can check the
    // order as well as the content.
    UInt32 mGroupID;
    UInt32 mColorID;
    CColor mColor;
    // Only compared with the registry's address, never dereferenced.
    const void* mSender;
};

// Each test starts from its own preferences and watches the change notifications.
class ColorRegistryTest : public CPreferencesTest
{
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the observer is registered only
        // while the test's own preferences are in place.
        CPreferencesTest::SetUp();
        // The fixture is passed twice: as the observer, by which TearDown unregisters it, and as
        // the user data that sObserve casts back to reach mAnnouncements.
        CNotificationCenter::getStandard().registerObserver(CColorRegistry::mColorChangedNotificationName,
                                                            {this, sObserve, this});
    }
    void TearDown() override
    {
        // The standard notification centre is shared between tests. A registration left behind
        // would have a later test's announcement call sObserve with a pointer to a destroyed
        // fixture.
        CNotificationCenter::getStandard().unregisterObserverFromAll(this);
        CPreferencesTest::TearDown();
    }

    static void sObserve(const CString&, const void* sender, void* info, void* userData)
    {
        // The info dictionary holds the two IDs as numbers and the colour as a bare pointer. The
        // casts are unchecked, so whoever posts this notification has to keep exactly these types
        // and always supply the colour key.
        const CDictionary& dictionary = *static_cast<const CDictionary*>(info);
        // The colour is only lent for the delivery: copy it.
        const CColor& color = *static_cast<const CColor*>(*dictionary.getItemRef(CColorRegistry::mColorKey));
        static_cast<ColorRegistryTest*>(userData)->mAnnouncements.push_back(
            {dictionary.getUInt32(CColorRegistry::mGroupIDKey),
             dictionary.getUInt32(CColorRegistry::mColorIDKey), color, sender});
    }

    // Reads the preferences directly, so the tests see what was saved and not what the registry
    // holds in memory.
    static CDictionary storedSettings() { return CPreferences::getDictionary(SPref{kKey}); }
    static CColorSet storedCurrentSet()
    {
        return CColorSet(storedSettings().getDictionary("currentColorSet"));
    }
    static TArray<CDictionary> storedPresets() { return storedSettings().getArrayOfDictionaries("presets"); }

    // A new process: the preference file is read again.
    static void relaunch() { platform::discardPreferencesDomains(); }

    // Tests with preparatory changes clear this before the step they examine, so that the count
    // covers that step alone.
    std::vector<SAnnouncement> mAnnouncements;
};

// Has to equal the window background that addApplicationColors puts into the 'Pres' factory set.
// The comparison is exact over seven components, so the model and the literals must both agree.
const CColor kFactoryBackground(CColor::kModelRGB, 0.5656f, 0.5656f, 0.5656f, 1.0f);

TEST_F(ColorRegistryTest, FirstCurrentSetTakesTheFirstFactorySet)
{
    CColorRegistry registry(kKey);
    registry.addApplicationColors();
    // A second factory set with a different background: if the registry took the last set instead
    // of the first, the current background would be clear.
    registry.addFactoryColorSet('Scnd').setColor(kWind, kBackground, sClear());

    CColorSet current = registry.getCurrentColorSet();
    // The current set takes the factory set's colours but not its identity: it has neither factory
    // ID nor name. Later changes to it therefore can't alter the factory set.
    EXPECT_FALSE(current.getFactoryID().hasValue());
    EXPECT_TRUE(current.getName().isEmpty());
    EXPECT_EQ(current.getColor(kWind, kBackground, sClear()), kFactoryBackground);
    EXPECT_TRUE(registry.getCurrentColorSet().isSameSetAs(current));

    TOptional<CColorSet> match = registry.findColorSetMatchingCurrent();
    ASSERT_TRUE(match.hasValue());
    // Matching goes by colours alone; the current set has no factory ID, yet 'Pres' is found. The
    // ASSERT before this protects the dereference.
    EXPECT_EQ(*match->getFactoryID(), UInt32('Pres'));

    // Making the current set saves nothing, and nothing was announced.
    EXPECT_FALSE(CPreferences::hasValue(SPref{kKey}));
    EXPECT_TRUE(mAnnouncements.empty());

    TNArray<CColorGroup> groups = registry.getColorGroups();
    ASSERT_EQ(groups.getCount(), 1u);
    EXPECT_EQ(groups[0].getGroupID(), kWind);
    EXPECT_EQ(groups[0].getSortValue(), 0u);
    ASSERT_EQ(groups[0].getColorIDs().getCount(), 1u);
    EXPECT_EQ(groups[0].getColorIDs()[0], kBackground);
}

TEST_F(ColorRegistryTest, FirstCurrentSetWithoutFactorySetsTakesTheFirstPreset)
{
    {
        CColorRegistry registry(kKey);
        registry.setColor(kGroup, 'A   ', sInconsistentColor(1.0f));
        registry.addColorSet("First");
        registry.setColor(kGroup, 'A   ', sInconsistentColor(2.0f));
        registry.addColorSet("Second");
    }
    // Only the presets survive.
    CDictionary settings = storedSettings();
    // If this entry stayed, the next registry would restore the last current colours, with hue 2,
    // and the test could not show which preset is chosen. The expected hue 1 belongs to "First".
    settings.remove("currentColorSet");
    CPreferences::setDictionary(SPref{kKey}, settings);
    relaunch();

    CColorRegistry registry(kKey);
    EXPECT_EQ(registry.getCurrentColorSet().getColor(kGroup, 'A   ', sClear()), sInconsistentColor(1.0f));
    // With no key, factory set or preset there is nothing to take colours from, and the current
    // set starts empty.
    EXPECT_TRUE(CColorRegistry().getCurrentColorSet().hasSameColors(CColorSet()));
}

TEST_F(ColorRegistryTest, SetColorSavesAndAnnouncesThatColor)
{
    CColorRegistry registry(kKey);
    registry.addApplicationColors();
    CColor changed(CColor::kModelHSV, 30.0f, 0.5f, 0.5f, 1.0f);
    registry.setColor(kWind, kBackground, changed);

    // Exactly one: setColor first has to make the current set from the factory set, and that step
    // must stay silent.
    ASSERT_EQ(mAnnouncements.size(), 1u);
    EXPECT_EQ(mAnnouncements[0].mGroupID, kWind);
    EXPECT_EQ(mAnnouncements[0].mColorID, kBackground);
    EXPECT_EQ(mAnnouncements[0].mColor, changed);
    EXPECT_EQ(mAnnouncements[0].mSender, &registry);

    EXPECT_EQ(registry.getCurrentColorSet().getColor(kWind, kBackground, sClear()), changed);
    EXPECT_FALSE(registry.findColorSetMatchingCurrent().hasValue());
    // The change is in the preferences as soon as setColor returns; no separate save call is
    // needed.
    EXPECT_EQ(storedCurrentSet().getColor(kWind, kBackground, sClear()), changed);
    EXPECT_TRUE(storedPresets().isEmpty());

    // Back to the factory colour: the factory set matches again.
    registry.setColor(kWind, kBackground, kFactoryBackground);
    ASSERT_TRUE(registry.findColorSetMatchingCurrent().hasValue());
    EXPECT_EQ(*registry.findColorSetMatchingCurrent()->getFactoryID(), UInt32('Pres'));
}

TEST_F(ColorRegistryTest, SetColorWithTheCurrentSetsOwnColorAnnouncesIt)
{
    CColorRegistry registry(kKey);
    registry.setColor(kGroup, 'A   ', sInconsistentColor(5.0f));
    // The preparatory setColor was announced too, and would otherwise be counted.
    mAnnouncements.clear();

    // The colour handed in is the one that storing replaces.
    CColorSet current = registry.getCurrentColorSet();
    // getColor returns a reference into the current set, and current is a handle on that very set,
    // so the argument is the entry about to be overwritten. setColor must not rely on the
    // reference after storing; it needs a copy, or the announcement could carry a colour that is
    // already gone.
    registry.setColor(kGroup, 'A   ', current.getColor(kGroup, 'A   ', sClear()));
    ASSERT_EQ(mAnnouncements.size(), 1u);
    EXPECT_EQ(mAnnouncements[0].mColor, sInconsistentColor(5.0f));
}

TEST_F(ColorRegistryTest, NewCurrentSetIsAnnouncedByGroupSortValue)
{
    CColorRegistry registry(kKey);
    // The groups are added against their sort order, 2 before 1, so the order of the announcements
    // can only come from the sort values. Read as signed, the third group's 0x80000000 would be
    // negative and come first instead of last.
    CColorGroup second = registry.addColorGroup(kOtherGroup, 2);
    second.addColorID('X   ');
    CColorGroup first = registry.addColorGroup(kGroup, 1);
    first.addColorID('B   ');
    first.addColorID('A   ');
    // A repeated colour ID is not merged: it keeps both places and its colour is announced twice,
    // in the order B, A, B.
    first.addColorID('B   ');
    // The sort value is unsigned.
    registry.addColorGroup('LAST', 0x80000000).addColorID('Z   ');

    // Taken while the current set still has its old colours, to show at the end that replacing
    // those does not reach a preset copied from them.
    CColorSet preset = registry.addColorSet("Named");
    CColorSet chosen(CString("Chosen"));
    chosen.setColor(kGroup, 'A   ', sInconsistentColor(1.0f));
    chosen.setColor(kGroup, 'B   ', sInconsistentColor(2.0f));
    chosen.setColor(kOtherGroup, 'X   ', sInconsistentColor(3.0f));
    // In no registered group: not announced.
    chosen.setColor('NONE', 'X   ', sInconsistentColor(4.0f));
    mAnnouncements.clear();

    registry.setCurrentColorSet(chosen);

    // Five announcements for four chosen colours: B, A, B from kGroup, then X from kOtherGroup,
    // then Z from 'LAST'. The chosen set has no Z, so clear is announced for it. The 'NONE' colour
    // is stored but belongs to no group, so it doesn't appear here.
    struct SExpected
    {
        UInt32 mGroupID;
        UInt32 mColorID;
        CColor mColor;
    } expected[] = {
        {kGroup, 'B   ', sInconsistentColor(2.0f)},
        {kGroup, 'A   ', sInconsistentColor(1.0f)},
        {kGroup, 'B   ', sInconsistentColor(2.0f)},
        {kOtherGroup, 'X   ', sInconsistentColor(3.0f)},
        {'LAST', 'Z   ', sClear()},
    };
    // An ASSERT, because the loop below indexes both lists and must not run when the lengths
    // differ.
    ASSERT_EQ(mAnnouncements.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); i++) {
        EXPECT_EQ(mAnnouncements[i].mGroupID, expected[i].mGroupID) << i;
        EXPECT_EQ(mAnnouncements[i].mColorID, expected[i].mColorID) << i;
        EXPECT_EQ(mAnnouncements[i].mColor, expected[i].mColor) << i;
        EXPECT_EQ(mAnnouncements[i].mSender, &registry) << i;
    }

    // The current set keeps its own name and is saved; the preset is untouched.
    EXPECT_TRUE(registry.getCurrentColorSet().getName().isEmpty());
    EXPECT_TRUE(registry.getCurrentColorSet().hasSameColors(chosen));
    // The registry copies the colours into its own set instead of adopting the one passed in, so
    // the caller's handle does not become the current set.
    EXPECT_FALSE(registry.getCurrentColorSet().isSameSetAs(chosen));
    EXPECT_TRUE(storedCurrentSet().hasSameColors(chosen));
    EXPECT_FALSE(preset.hasSameColors(chosen));
}

TEST_F(ColorRegistryTest, AddingAGroupAgainReplacesIt)
{
    CColorRegistry registry;
    registry.addColorGroup(kGroup, 5).addColorID('OLD ');
    CColorGroup replacement = registry.addColorGroup(kGroup, 7);
    // Added after the group was registered and still found in the registry's list, so the returned
    // group is a handle on the registered one. Sort value and colour IDs both start afresh:
    // nothing of 'OLD ' or 5 is left.
    replacement.addColorID('NEW ');

    TNArray<CColorGroup> groups = registry.getColorGroups();
    ASSERT_EQ(groups.getCount(), 1u);
    EXPECT_EQ(groups[0].getSortValue(), 7u);
    ASSERT_EQ(groups[0].getColorIDs().getCount(), 1u);
    EXPECT_EQ(groups[0].getColorIDs()[0], UInt32('NEW '));
}

TEST_F(ColorRegistryTest, PresetsAreAddedUpdatedAndRemoved)
{
    CColorRegistry registry(kKey);
    registry.addApplicationColors();
    registry.setColor(kWind, kBackground, sInconsistentColor(1.0f));

    CColorSet preset = registry.addColorSet("Dusk");
    EXPECT_EQ(preset.getName().getUTF8String(), "Dusk");
    EXPECT_FALSE(preset.getFactoryID().hasValue());
    EXPECT_EQ(preset.getColor(kWind, kBackground, sClear()), sInconsistentColor(1.0f));
    ASSERT_EQ(storedPresets().getCount(), 1u);
    EXPECT_EQ(storedPresets()[0].getString("name").getUTF8String(), "Dusk");

    // With true, factory sets come before the presets; with false, only presets are listed.
    TNArray<CColorSet> all = registry.getColorSets(true);
    ASSERT_EQ(all.getCount(), 2u);
    EXPECT_EQ(*all[0].getFactoryID(), UInt32('Pres'));
    EXPECT_TRUE(all[1].isSameSetAs(preset));
    ASSERT_EQ(registry.getColorSets(false).getCount(), 1u);
    EXPECT_TRUE(registry.getColorSets(false)[0].isSameSetAs(preset));
    EXPECT_TRUE(registry.findColorSetMatchingCurrent()->isSameSetAs(preset));

    // Updating takes the current colours, for later changes of the current set too.
    registry.setColor(kWind, kBackground, sInconsistentColor(2.0f));
    EXPECT_FALSE(registry.findColorSetMatchingCurrent().hasValue());
    registry.updateColorSet(preset);
    EXPECT_EQ(preset.getColor(kWind, kBackground, sClear()), sInconsistentColor(2.0f));
    EXPECT_EQ(CColorSet(storedPresets()[0]).getColor(kWind, kBackground, sClear()), sInconsistentColor(2.0f));
    registry.setColor(kWind, kBackground, sInconsistentColor(3.0f));
    // The preset stays at hue 2 while the current set moves on to 3: updating copies the colours
    // once and does not tie the two sets together.
    EXPECT_EQ(preset.getColor(kWind, kBackground, sClear()), sInconsistentColor(2.0f));
    // Kept to show that neither removal below changes the saved current set.
    CColorSet currentBefore = storedCurrentSet();

    // Removing a set that is no preset only saves.
    registry.removeColorSet(CColorSet(CString("Dawn")));
    EXPECT_EQ(registry.getColorSets(false).getCount(), 1u);

    // Removing by an equal set, not only the same one; the current set stays as it was.
    CColorSet equal(CString("Dusk"));
    equal.setColorsFrom(preset);
    registry.removeColorSet(equal);
    EXPECT_TRUE(registry.getColorSets(false).isEmpty());
    EXPECT_TRUE(storedCurrentSet() == currentBefore);
    // The empty preset array is written; read back it is absent like any empty array.
    EXPECT_NE(contentsOf(domainPath()).find("<key>presets</key>"), std::string::npos);
    EXPECT_TRUE(storedPresets().isEmpty());
}

TEST_F(ColorRegistryTest, RemovingTakesOnlyTheFirstEqualPreset)
{
    CColorRegistry registry(kKey);
    CColorSet first = registry.addColorSet("Twin");
    CColorSet second = registry.addColorSet("Twin");
    // Both presets have the same name and colours, and removal takes the first equal one from the
    // front. Passing second therefore removes first, and second stays in the list.
    registry.removeColorSet(second);
    ASSERT_EQ(registry.getColorSets(false).getCount(), 1u);
    EXPECT_TRUE(registry.getColorSets(false)[0].isSameSetAs(second));
}

TEST_F(ColorRegistryTest, RelaunchRestoresPresetsAndTheCurrentSet)
{
    CColor chosen(CColor::kModelHSV, 211.7f, 0.33f, 0.71f, 0.9f);
    {
        CColorRegistry registry(kKey);
        registry.addApplicationColors();
        // Makes the current set from the factory set before a preset is taken from it; "Factory
        // copy" then holds the factory background.
        registry.getCurrentColorSet();
        registry.addColorSet("Factory copy");
        registry.setColor(kWind, kBackground, chosen);
        registry.setColor(kGroup, 'A   ', sInconsistentColor(77.0f));
        registry.addColorSet("Own");
    }
    relaunch();

    CColorRegistry registry(kKey);
    // Nothing is registered until this run's owners do it.
    EXPECT_TRUE(registry.getColorGroups().isEmpty());
    // Factory sets are asked for too, but only the two presets come back: factory sets are not
    // saved and have to be added again in every run.
    TNArray<CColorSet> presets = registry.getColorSets(true);
    ASSERT_EQ(presets.getCount(), 2u);
    EXPECT_EQ(presets[0].getName().getUTF8String(), "Factory copy");
    EXPECT_EQ(presets[1].getName().getUTF8String(), "Own");
    EXPECT_FALSE(presets[0].getFactoryID().hasValue());

    // Every component comes back as it was, both models.
    CColorSet current = registry.getCurrentColorSet();
    EXPECT_EQ(current.getColor(kWind, kBackground, sClear()), chosen);
    EXPECT_EQ(current.getColor(kGroup, 'A   ', sClear()), sInconsistentColor(77.0f));
    // "Own" was added after the last colour change, so it and the current set were saved with the
    // same colours.
    EXPECT_TRUE(current.hasSameColors(presets[1]));

    registry.addApplicationColors();
    EXPECT_EQ(presets[0].getColor(kWind, kBackground, sClear()), kFactoryBackground);
    // The preset copied from the factory set matches it, but the factory set comes first.
    registry.setCurrentColorSet(presets[0]);
    TOptional<CColorSet> match = registry.findColorSetMatchingCurrent();
    ASSERT_TRUE(match.hasValue());
    EXPECT_TRUE(match->getFactoryID().hasValue());
}

TEST_F(ColorRegistryTest, WithoutAKeyNothingIsSaved)
{
    CColorRegistry registry;
    registry.addApplicationColors();
    registry.setColor(kWind, kBackground, sClear());
    registry.addColorSet("Unsaved");
    // Index 0 is the factory set, since factory sets come first. With this call the test has gone
    // through setColor, addColorSet and setCurrentColorSet, and none of them may write without a
    // key.
    registry.setCurrentColorSet(registry.getColorSets(true)[0]);
    EXPECT_FALSE(CPreferences::hasValue(SPref{kKey}));
    EXPECT_FALSE(exists(domainPath()));
}

TEST_F(ColorRegistryTest, StoredValuesOfTheWrongKindAreLeftOut)
{
    // Here the only preset is text and the current set is a number, so neither can be read as a
    // dictionary. The registry then starts as if nothing were stored.
    writeDomainFile("", "<key>colorFactorySettings</key><dict>"
                        "<key>presets</key><array><string>Dusk</string></array>"
                        "<key>currentColorSet</key><integer>3</integer>"
                        "</dict>");
    CColorRegistry registry(kKey);
    EXPECT_TRUE(registry.getColorSets(true).isEmpty());
    EXPECT_TRUE(registry.getCurrentColorSet().hasSameColors(CColorSet()));

    // Presets keep their order when some entries cannot be read.
    writeDomainFile("", "<key>colorFactorySettings</key><dict>"
                        "<key>presets</key><array>"
                        "<dict><key>name</key><string>One</string></dict>"
                        "<dict><key>name</key><string>Two</string>"
                        "<key>colors</key><array><dict>"
                        "<key>groupID</key><string>x</string><key>colorID</key><integer>7</integer>"
                        "<key>color</key><dict><key>r</key><real>0.5</real><key>a</"
                        "key><date>2001-01-01T00:00:00Z</date></dict>"
                        "</dict></array></dict>"
                        "</array></dict>");
    // Drops the preferences already read for the first registry, so that the new file contents are
    // seen.
    relaunch();
    CColorRegistry reread(kKey);
    TNArray<CColorSet> presets = reread.getColorSets(false);
    ASSERT_EQ(presets.getCount(), 2u);
    EXPECT_EQ(presets[0].getName().getUTF8String(), "One");
    EXPECT_EQ(presets[1].getName().getUTF8String(), "Two");
    // Only "r" is set: the date under "a" reads as 0, like the missing components. Value is 0 as
    // well, not 0.5, because nothing is derived from red. The lookup uses group 0 because the
    // stored group ID is text, while the colour ID 7 is read normally.
    CDictionary expected;
    expected.set("r", 0.5f);
    EXPECT_EQ(presets[1].getColor(0, 7, sClear()), CColor(expected));
}

} // namespace
