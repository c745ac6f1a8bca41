/*
 * Tests how a list of column settings combines the values the program gives with those saved in
 * the preferences, and how a tree built from that list edits them. Most tests follow one path:
 * dictionaries may be stored under a preference key, a CMetadataItemViewInfos is made for that
 * key, items are added, and the resulting settings are read. The tree of configurators holds
 * choices of its own until apply() hands them to the list, and saveToPreferences() writes the list
 * back. Settings therefore have to be stored before the items they belong to are added.
 */
#include "../PreferencesTestSupport.h"

#include "library/CMetadataItemViewInfos.h"
#include "library/CMetadataRegistry.h"
#include "library/MediaInfoItemNames.h"
#include "toolbox/CPreferences.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr SPref kSearchColumnSettingsPref = {"searchColumnSettings"};
constexpr SPref kConvertColumnSettingsPref = {"convertColumnSettings"};

// The same text as in kSearchColumnSettingsPref, so a list made with this key reads what the tests
// store under that preference and saves back to it.
const CString kSearchKey("searchColumnSettings");

// A saved dictionary with the keys given (a negative value leaves its key out).
CDictionary sSaved(UInt32 itemID, SInt64 displayed = -1, SInt64 searched = -1, SInt64 width = -1)
{
    CDictionary dictionary;
    dictionary.set("typeID", itemID);
    // Zero is a value to store and only a negative one leaves the key out: sSaved('ACdc', 0, 1,
    // 70) has all four keys, while sSaved('0007') has typeID alone. That is how the tests tell
    // "saved as off" from "not saved".
    if (displayed >= 0)
        dictionary.set("isDisplayed", UInt32(displayed));
    if (searched >= 0)
        dictionary.set("isSearched", UInt32(searched));
    if (width >= 0)
        dictionary.set("width", UInt16(width));
    return dictionary;
}

// "typeID isDisplayed isSearched width" of a stored dictionary, "-" for a missing key.
std::string sDescribeSaved(const CDictionary& dictionary)
{
    std::string text;
    for (const char* key : {"typeID", "isDisplayed", "isSearched", "width"}) {
        text += text.empty() ? "" : " ";
        // Asked before the value is read, so that a missing key shows as "-" and can't be mistaken
        // for a stored 0. A dictionary with typeID 'FlNm', isDisplayed 1, isSearched 0 and width
        // 300 gives "FlNm 1 0 300"; without its width it gives "FlNm 1 0 -".
        if (!dictionary.contains(key))
            text += "-";
        else if (std::string(key) == "typeID")
            text += CString::forOSType(dictionary.getUInt32(key), false).getUTF8String();
        else
            text += std::to_string(dictionary.getUInt32(key));
    }
    return text;
}

// The items and families of a small program.
class ColumnViewSettings : public CPreferencesTest
{
protected:
    // The second argument is the short name, shown inside a family, and the third the full name,
    // shown for an item without one: mCodec is "Codec" under a family and "Audio Codec" on its
    // own. Lists refer to these objects by address, so tests can compare pointers, and the fixture
    // keeps them alive longer than a test's own lists.
    const CStringMetadataItem mFilename{'FlNm', "Filename", "Filename", 3};
    const CStringMetadataItem mCodec{'ACdc', "Codec", "Audio Codec", 3};
    const CStringMetadataItem mDuration{'Dura', "Duration", "Duration", 1};
    const CStringMetadataItem mTitle{'TIT2', "Title", "Title (ID3)", 6};
    const CStringMetadataItem mAlbum{'TALB', "album", "album (ID3)", 6};
    const CStringMetadataItem mTrack2{'TRK2', "Track 2", "Track 2 (ID3)", 6};
    const CStringMetadataItem mTrack10{'TRKA', "Track 10", "Track 10 (ID3)", 6};
    const CStringMetadataItem mPicture{'APIC', "Picture", "Picture (ID3)", 8};
    const CStringMetadataItem mVorbisTitle{'VoTi', "Title", "Title (Vorbis)", 6};
    const SMetadataFamily mID3{'ID3 ', CString("ID3"), 1};
    const SMetadataFamily mVorbis{'Vorb', CString("Vorbis Comments"), 1};

    static const CMetadataItemViewInfo& viewInfoOf(const CMetadataItemViewInfos& viewInfos, UInt32 itemID)
    {
        // The lookup answers an optional, which is empty for an ID that was not added. ASSERT
        // can't be used in a function that returns a value, so a missing item is reported by
        // EXPECT and the function still has to return something.
        TOptional<CMetadataItemViewInfo*> viewInfo = viewInfos.getMetadataItemViewInfo(itemID);
        EXPECT_TRUE(viewInfo.hasValue()) << CString::forOSType(itemID).getUTF8String();
        static const CStringMetadataItem sNone{'none', "", "", 0};
        static CMetadataItemViewInfo sMissing(sNone, false, false, false, 0);
        return viewInfo.hasValue() ? **viewInfo : sMissing;
    }
    // "name" for a leaf, "name[child,child]" for a group; nodes joined by ";".
    static std::string describe(const CMetadataItemViewInfoConfigurators& nodes, const char* separator = ";")
    {
        // A node without a view info is taken as a group and described by calling this function
        // again on its children, with a comma between them. A family ID3 holding album and Title,
        // next to a leaf Filename, gives "Filename;ID3[album,Title]". The order is the tree's own,
        // so comparing the text checks the sorting too.
        std::string text;
        for (UInt32 i = 0; i < nodes.getCount(); i++) {
            const CMetadataItemViewInfoConfigurator& node = *nodes[i];
            text += (i > 0 ? separator : "") + node.getName().getUTF8String();
            if (node.getViewInfo() == nullptr)
                text += "[" + describe(node.getChildren(), ",") + "]";
        }
        return text;
    }
    static const CMetadataItemViewInfoConfigurator& nodeNamed(const CMetadataItemViewInfoConfigurators& nodes,
                                                              const char* name)
    {
        for (UInt32 i = 0; i < nodes.getCount(); i++) {
            if (nodes[i]->getName() == CString(name))
                return *nodes[i];
        }
        ADD_FAILURE() << "no node " << name;
        return *nodes[0];
    }
};

TEST_F(ColumnViewSettings, SavedSettingsStandInForTheGivenValues)
{
    struct SCase
    {
        const char* mName;
        CDictionary mSaved; // empty: nothing saved
        bool mSearchedGiven;
        bool mDisplayed;
        bool mSearched;
        UInt16 mWidth;
    };
    // Once a dictionary is saved for an item, a missing isDisplayed means hidden and a missing
    // width means 0; the given values don't fill those gaps. Only a missing isSearched falls back
    // to the given value. Row i must save the ID '0001' + i, because the loop below derives the
    // item's ID from the row's position.
    const SCase cases[] = {
        {"everything saved", sSaved('0001', 1, 0, 250), true, true, false, 250},
        {"no isDisplayed: hidden", sSaved('0002', -1, 1, 80), false, false, true, 80},
        {"isDisplayed other than 1: hidden", sSaved('0003', 2, 1, 80), false, false, true, 80},
        {"no width: 0", sSaved('0004', 1, 1), false, true, true, 0},
        {"no isSearched: the given value", sSaved('0005', 1, -1, 90), true, true, true, 90},
        {"no isSearched: the given value, off", sSaved('0006', 1, -1, 90), false, true, false, 90},
        {"only the ID", sSaved('0007'), true, false, true, 0},
        {"nothing saved: the given values", CDictionary(), false, true, false, 150},
    };
    TNArray<CDictionary> saved;
    for (const SCase& item : cases) {
        // The last row has nothing to store, so its item '0008' finds no dictionary and keeps the
        // given values: displayed, not searched, width 150.
        if (!item.mSaved.isEmpty())
            saved.add(item.mSaved);
    }
    CPreferences::setDictionaryArray(kSearchColumnSettingsPref, saved);

    CMetadataItemViewInfos viewInfos(kSearchKey);
    // Held by pointer so that an item's address stays the same when the vector grows; the address
    // is what the list is given and what the test compares.
    std::vector<std::unique_ptr<CStringMetadataItem>> items;
    for (UInt32 i = 0; i < std::size(cases); i++) {
        const SCase& item = cases[i];
        // The last character counts up with i, giving '0001' for the first row and '0008' for the
        // last.
        UInt32 itemID = '0001' + i;
        items.push_back(std::make_unique<CStringMetadataItem>(itemID, "Item", "Item", 3));
        // Displayed is given as true and the width as 150 in each row, so a hidden item or another
        // width can only come from the saved dictionary. Searchable alternates by row and must
        // come through unchanged.
        viewInfos.addMetadataItem(items.back().get(), i % 2 == 0, true, item.mSearchedGiven, 150);

        const CMetadataItemViewInfo& viewInfo = viewInfoOf(viewInfos, itemID);
        EXPECT_EQ(&viewInfo.getMetadataItem(), items.back().get()) << item.mName;
        EXPECT_EQ(viewInfo.isDisplayed(), item.mDisplayed) << item.mName;
        EXPECT_EQ(viewInfo.isSearched(), item.mSearched) << item.mName;
        EXPECT_EQ(viewInfo.getWidth(), item.mWidth) << item.mName;
        // Whether the search may look at the item is the program's to say, never saved.
        EXPECT_EQ(viewInfo.isSearchable(), i % 2 == 0) << item.mName;
    }
    EXPECT_FALSE(viewInfos.getMetadataItemViewInfo('none').hasValue());
}

TEST_F(ColumnViewSettings, AddingAListedItemAgainKeepsTheFirstSetting)
{
    CMetadataItemViewInfos viewInfos(kSearchKey);
    viewInfos.addMetadataItem(&mFilename, true, true, true, 225);
    // Differs from the first call in every setting and names a family, so anything taken over from
    // it would show in the checks below.
    viewInfos.addMetadataItem(&mFilename, false, false, false, 10, &mID3);

    ASSERT_EQ(viewInfos.getViewInfos().getCount(), 1u);
    const CMetadataItemViewInfo& viewInfo = viewInfoOf(viewInfos, 'FlNm');
    EXPECT_TRUE(viewInfo.isSearchable() && viewInfo.isDisplayed() && viewInfo.isSearched());
    EXPECT_EQ(viewInfo.getWidth(), 225u);
    // Nor does it join the second family.
    EXPECT_EQ(describe(CMetadataItemViewInfoConfigurators(viewInfos)), "Filename");
}

TEST_F(ColumnViewSettings, FamiliesAddTheirShownOrCustomEditedItemsWithTheDefaultWidth)
{
    sSetDefaultColumnWidth(100);
    CMetadataItemViewInfos viewInfos(kSearchKey);
    viewInfos.addMetadataItems(TPtrArray<const CMetadataItem*>{&mTitle, &mDuration, &mPicture}, &mID3);

    // Of the three items given, mDuration is left out; mTitle and mPicture are listed. The count
    // is checked together with the lookups because an item left out has no entry at all, rather
    // than a hidden one.
    ASSERT_EQ(viewInfos.getViewInfos().getCount(), 2u);
    EXPECT_FALSE(viewInfos.getMetadataItemViewInfo('Dura').hasValue());
    for (UInt32 itemID : {UInt32('TIT2'), UInt32('APIC')}) {
        const CMetadataItemViewInfo& viewInfo = viewInfoOf(viewInfos, itemID);
        EXPECT_TRUE(viewInfo.isSearchable() && viewInfo.isDisplayed() && !viewInfo.isSearched());
        EXPECT_EQ(viewInfo.getWidth(), 100u);
    }
    EXPECT_EQ(describe(CMetadataItemViewInfoConfigurators(viewInfos)), "ID3[Picture,Title]");
}

TEST_F(ColumnViewSettings, SearchedItemsAndTheSavedListFollowTheListOrder)
{
    // A setting of an item the program no longer adds is kept aside, never used, and not saved again.
    CPreferences::setDictionaryArray(
        kSearchColumnSettingsPref, TNArray<CDictionary>{sSaved('Gone', 1, 1, 50), sSaved('ACdc', 0, 1, 70)});
    // The three items added below get their values in different ways: Title keeps the given ones,
    // Filename has its width changed afterwards, and Codec takes the saved 0, 1 and 70 over the
    // given true, false and 167.
    CMetadataItemViewInfos viewInfos(kSearchKey);
    viewInfos.addMetadataItem(&mTitle, true, true, true, 120, &mID3);
    viewInfos.addMetadataItem(&mFilename, true, true, false, 225);
    viewInfos.addMetadataItem(&mCodec, true, true, false, 167);
    (*viewInfos.getMetadataItemViewInfo('FlNm'))->setWidth(300);

    // Codec is hidden but still searched, so being displayed plays no part here. Title comes first
    // because it was added first, not because of its name.
    TPtrArray<const CMetadataItem*> searched = viewInfos.getSearchedMetadataItems();
    ASSERT_EQ(searched.getCount(), 2u);
    EXPECT_EQ(searched[0], &mTitle);
    EXPECT_EQ(searched[1], &mCodec);

    viewInfos.saveToPreferences();
    TNArray<CDictionary> stored = CPreferences::getDictionaryArray(kSearchColumnSettingsPref);
    // Three and not four: the dictionary for 'Gone' is dropped on saving. This has to be an
    // ASSERT, since the lines below index the array.
    ASSERT_EQ(stored.getCount(), 3u);
    EXPECT_EQ(sDescribeSaved(stored[0]), "TIT2 1 1 120");
    EXPECT_EQ(sDescribeSaved(stored[1]), "FlNm 1 0 300");
    EXPECT_EQ(sDescribeSaved(stored[2]), "ACdc 0 1 70");
    // Saving one list must not create the other list's preference.
    EXPECT_FALSE(CPreferences::hasValue(kConvertColumnSettingsPref));

    // Read back by the next launch.
    platform::discardPreferencesDomains();
    CMetadataItemViewInfos reread(kSearchKey);
    // Given 225 again, so the 300 read below can only come from the preferences.
    reread.addMetadataItem(&mFilename, true, true, false, 225);
    EXPECT_EQ(viewInfoOf(reread, 'FlNm').getWidth(), 300u);
}

TEST_F(ColumnViewSettings, TheTreeGroupsFamiliesAndSortsByName)
{
    CMetadataItemViewInfos viewInfos(kSearchKey);
    viewInfos.addMetadataItem(&mFilename, true, true, false, 225);
    // Given out of name order on purpose. Track 2 has to come before Track 10, which a plain
    // comparison of characters would reverse, and album before Title although lower case letters
    // sort after capitals by code.
    viewInfos.addMetadataItems(TPtrArray<const CMetadataItem*>{&mTitle, &mTrack10, &mAlbum, &mTrack2}, &mID3);
    viewInfos.addMetadataItem(&mVorbisTitle, true, true, false, 100, &mVorbis);
    viewInfos.addMetadataItem(&mCodec, false, true, false, 167);

    // Family-less items are leaves with their full names; family items have their short names. Case is
    // ignored and numbers go by value.
    EXPECT_EQ(describe(CMetadataItemViewInfoConfigurators(viewInfos)),
              "Audio Codec;Filename;ID3[album,Title,Track 2,Track 10];Vorbis Comments[Title]");
}

TEST_F(ColumnViewSettings, GroupStatesFollowTheirLeaves)
{
    struct SCase
    {
        std::vector<bool> mLeaves; // in name order: album, Title, Track 2
        UInt32 mState;
    };
    // The rows are chosen so that no single leaf decides the state: in the second, the first and
    // last leaves are on and only the middle one makes the group mixed; in the third, only the
    // first leaf is off.
    const SCase cases[] = {
        {{true, true, true}, CMetadataItemViewInfoConfigurator::kStateOn},
        {{true, false, true}, CMetadataItemViewInfoConfigurator::kStateMixed},
        {{false, true, true}, CMetadataItemViewInfoConfigurator::kStateMixed},
        {{false, false, false}, CMetadataItemViewInfoConfigurator::kStateOff},
    };
    for (const SCase& item : cases) {
        CMetadataItemViewInfos viewInfos(kSearchKey);
        viewInfos.addMetadataItems(TPtrArray<const CMetadataItem*>{&mAlbum, &mTitle, &mTrack2}, &mID3);
        CMetadataItemViewInfoConfigurators tree(viewInfos);
        ASSERT_EQ(describe(tree), "ID3[album,Title,Track 2]");
        CMetadataItemViewInfoConfigurator& group = *tree[0];
        for (UInt32 i = 0; i < 3; i++) {
            // Changes the tree's pending choice only. Group states are expected to follow these
            // choices at once, without apply().
            group.getChildren()[i]->setSearched(item.mLeaves[i]);
            group.getChildren()[i]->setDisplayed(item.mLeaves[i]);
        }
        EXPECT_EQ(group.getSearchedState(), item.mState);
        EXPECT_EQ(group.getDisplayedState(), item.mState);
        // One searched leaf is enough, so a mixed group counts as having searched items as well.
        EXPECT_EQ(tree.hasSearchedItems(), item.mState != CMetadataItemViewInfoConfigurator::kStateOff);

        // Setting the group sets every leaf.
        group.setDisplayed(true);
        // The opposite of the displayed choice, so that a setter changing both choices would be
        // caught.
        group.setSearched(false);
        EXPECT_EQ(group.getDisplayedState(), CMetadataItemViewInfoConfigurator::kStateOn);
        EXPECT_EQ(group.getSearchedState(), CMetadataItemViewInfoConfigurator::kStateOff);
        EXPECT_EQ(group.getChildren()[2]->getDisplayedState(), CMetadataItemViewInfoConfigurator::kStateOn);
        EXPECT_FALSE(tree.hasSearchedItems());
    }
}

TEST_F(ColumnViewSettings, PendingChoicesReachTheSettingsOnlyWhenApplied)
{
    CMetadataItemViewInfos viewInfos(kSearchKey);
    viewInfos.addMetadataItem(&mFilename, true, true, true, 225);
    viewInfos.addMetadataItems(TPtrArray<const CMetadataItem*>{&mTitle, &mAlbum}, &mID3);
    CMetadataItemViewInfoConfigurators tree(viewInfos);
    // Top-level nodes are sorted by name, which puts Filename before ID3. Both references are used
    // again after revert() and apply(), so the nodes must stay in place through these calls.
    CMetadataItemViewInfoConfigurator& filename = *tree[0];
    CMetadataItemViewInfoConfigurator& family = *tree[1];
    // A leaf points at the list's own setting rather than at a copy; that is the object apply()
    // has to change.
    ASSERT_EQ(filename.getViewInfo(), *viewInfos.getMetadataItemViewInfo('FlNm'));
    EXPECT_EQ(filename.getSearchedState(), CMetadataItemViewInfoConfigurator::kStateOn);

    filename.setDisplayed(false);
    family.setSearched(true);
    // Kept across apply() and read again afterwards, which works only as long as applying changes
    // the setting in place.
    const CMetadataItemViewInfo& title = viewInfoOf(viewInfos, 'TIT2');
    EXPECT_TRUE(viewInfoOf(viewInfos, 'FlNm').isDisplayed());
    EXPECT_FALSE(title.isSearched());

    tree.revert();
    EXPECT_EQ(filename.getDisplayedState(), CMetadataItemViewInfoConfigurator::kStateOn);
    EXPECT_EQ(family.getSearchedState(), CMetadataItemViewInfoConfigurator::kStateOff);

    // Made a second time because revert() has dropped the first choices.
    filename.setDisplayed(false);
    family.setSearched(true);
    tree.apply();
    EXPECT_FALSE(viewInfoOf(viewInfos, 'FlNm').isDisplayed());
    EXPECT_TRUE(title.isSearched() && viewInfoOf(viewInfos, 'TALB').isSearched());
    // Filename was given as searched and stays so although it is now hidden; Title and album join
    // it through their group.
    EXPECT_EQ(viewInfos.getSearchedMetadataItems().getCount(), 3u);
}

TEST_F(ColumnViewSettings, ItemsWithoutTheSearchedChoiceStayOutOfAGroupsSearch)
{
    // The database's family mixes items the search offers with items it does not.
    CMetadataItemViewInfos viewInfos(kSearchKey);
    viewInfos.addMetadataItem(&mTitle, true, true, false, 100, &mID3);
    viewInfos.addMetadataItem(&mAlbum, false, true, false, 100, &mID3);
    viewInfos.addMetadataItem(&mCodec, false, true, false, 100, &mVorbis);
    CMetadataItemViewInfoConfigurators tree(viewInfos);
    ASSERT_EQ(describe(tree), "ID3[album,Title];Vorbis Comments[Codec]");
    CMetadataItemViewInfoConfigurator& mixed = *tree[0];
    CMetadataItemViewInfoConfigurator& unsearchable = *tree[1];
    EXPECT_TRUE(mixed.hasSearchableItem());
    EXPECT_FALSE(unsearchable.hasSearchableItem());
    // Child 0 is album, which sorts before Title and was added as not searchable. Its group still
    // answers true because of Title.
    EXPECT_FALSE(mixed.getChildren()[0]->hasSearchableItem());

    mixed.setSearched(true);
    // On rather than mixed: album can't be searched, so it doesn't count against the group. After
    // apply() only Title is searched.
    EXPECT_EQ(mixed.getSearchedState(), CMetadataItemViewInfoConfigurator::kStateOn);
    tree.apply();
    EXPECT_TRUE(viewInfoOf(viewInfos, 'TIT2').isSearched());
    EXPECT_FALSE(viewInfoOf(viewInfos, 'TALB').isSearched());
}

using ColumnViewSettingsDeathTest = ColumnViewSettings;

TEST_F(ColumnViewSettingsDeathTest, TheSharedListsAreMadeOnceFromTheirOwnPreference)
{
    // In a process of its own, so that neither list exists yet.
    std::string folder = mFolder;
    // The block runs in a child process, and the parent sees only its exit code. Failed
    // expectations inside don't change that code, so the outcomes are gathered in once, read and
    // saved. std::exit doesn't destroy the objects of the running test, so the block removes the
    // folder itself before it leaves.
    EXPECT_EXIT(
        {
            CPreferences::setDictionaryArray(kConvertColumnSettingsPref,
                                             TNArray<CDictionary>{sSaved('FlNm', 1, 0, 300)});
            CPreferences::setDictionaryArray(kSearchColumnSettingsPref,
                                             TNArray<CDictionary>{sSaved('FlNm', 0, 1, 40)});
            std::atomic<CMetadataItemViewInfos*> seen[8] = {};
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; i++)
                threads.emplace_back([&seen, i] {
                    // Even threads ask for the convert list and odd ones for the search list, so
                    // several threads may compete for the first call of each. Each thread writes
                    // its own slot, and after the joins each slot must hold the address a later
                    // call returns. The saved widths 300 and 40 then show which preference each
                    // list reads, and changing 40 to 41 must leave the 300 alone.
                    seen[i] = (i % 2 == 0) ? &CMetadataItemViewInfos::getConvertColumnSettings()
                                           : &CMetadataItemViewInfos::getSearchColumnSettings();
                });
            for (std::thread& thread : threads)
                thread.join();
            CMetadataItemViewInfos& convert = CMetadataItemViewInfos::getConvertColumnSettings();
            CMetadataItemViewInfos& search = CMetadataItemViewInfos::getSearchColumnSettings();
            bool once = true;
            for (int i = 0; i < 8; i++)
                once = once && (seen[i] == ((i % 2 == 0) ? &convert : &search));

            convert.addMetadataItem(&mFilename, true, false, true, 225);
            search.addMetadataItem(&mFilename, true, true, false, 225);
            bool read = (viewInfoOf(convert, 'FlNm').getWidth() == 300) &&
                        (viewInfoOf(search, 'FlNm').getWidth() == 40);
            (*search.getMetadataItemViewInfo('FlNm'))->setWidth(41);
            search.saveToPreferences();
            bool saved =
                CPreferences::getDictionaryArray(kSearchColumnSettingsPref)[0].getUInt16("width") == 41 &&
                CPreferences::getDictionaryArray(kConvertColumnSettingsPref)[0].getUInt16("width") == 300;
            std::error_code error;
            std::filesystem::remove_all(folder, error);
            std::exit((once && read && saved) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
