// The database's own metadata items and the interface hooks the database calls.
#include "../PreferencesTestSupport.h"

#include "library/CDatabaseMetadataItems.h"
#include "library/CDatabaseUI.h"
#include "library/CMetadataValueStorage.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "toolbox/CPreferences.h"

#include "framework/CFileX.h"
#include "framework/CFolderX.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::string sItemText(const CString& string)
{
    // The copy into std::string lets expectations compare by content and print readable text when
    // they fail.
    return string.getUTF8String();
}

TEST(DatabaseUserItemIDs, RunFromDigitsToLetters)
{
    // The number sets the last character of the ID: 1 to 9 give '1' to '9', and from 10 on the
    // letters run from 'A', so 30 is 'A' + 20 = 'U'. The casts are there because a multi-character
    // literal is an int.
    EXPECT_EQ(getDatabaseUserItemID(1), UInt32('DBu1'));
    EXPECT_EQ(getDatabaseUserItemID(9), UInt32('DBu9'));
    EXPECT_EQ(getDatabaseUserItemID(10), UInt32('DBuA'));
    EXPECT_EQ(getDatabaseUserItemID(30), UInt32('DBuU'));
    // The preference key carries the number in decimal, 17, not the letter that stands for it in
    // the ID.
    EXPECT_EQ(CDatabaseUserStringMetadataItem::getPreferenceKey(17), "databaseUser17Title");
}

TEST(DatabaseItemNames, DefaultNamesAndColumnWidths)
{
    struct SCase
    {
        UInt32 mItemID;
        const char* mName;
        UInt16 mWidth;
    };
    // Only the first three items have names of their own; the others are called by their number.
    // The rows with an empty name and width 100 include the neighbours of both valid ranges: '0'
    // comes just before '1', ':' just after '9', '@' just before 'A', and 'V' just after 'U', the
    // last item.
    const SCase cases[] = {
        {'DBu1', "Category", 200}, {'DBu2', "Description", 200},
        {'DBu3', "Comment", 200},  {'DBu4', "User 4", 200},
        {'DBu9', "User 9", 200},   {'DBuA', "User 10", 200},
        {'DBuU', "User 30", 200},  {'DBuV', "", 100},
        {'DBu0', "", 100},         {'DBu:', "", 100},
        {'DBu@', "", 100},         {'DBdi', "", 100},
        {'TIT2', "", 100},
    };
    for (const SCase& c : cases) {
        // The ID is streamed so that a failure tells which row it came from.
        EXPECT_EQ(sItemText(CDatabaseUI::getDatabaseMetadataItemName(c.mItemID)), c.mName) << c.mItemID;
        EXPECT_EQ(CDatabaseUI::getDatabaseMetadataItemDefaultWidth(c.mItemID), c.mWidth) << c.mItemID;
    }
    // The second argument is the width to give back when the ID is not a user item, in place of
    // the 100 seen above.
    EXPECT_EQ(CDatabaseUI::getDatabaseMetadataItemDefaultWidth('TIT2', 120), 120);
    EXPECT_EQ(sItemText(CDatabaseUI::getDatabaseMetadataFamilyName()), "Database");
}

using DatabaseUserItem = CPreferencesTest;

TEST_F(DatabaseUserItem, IsNamedByItsTitleElseByDefault)
{
    // Nothing is stored under this key here, so the name falls back to the default for the ID.
    CDatabaseUserStringMetadataItem category('DBu1', "databaseUser1Title");
    EXPECT_EQ(sItemText(category.getName(0)), "Category");
    EXPECT_EQ(sItemText(category.getName(1)), "Category");
    EXPECT_EQ(category.getFlags(), UInt32(CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable));

    // The title is stored before the item is made. Without it item 12, whose ID ends in 'C', would
    // be called "User 12", so "Mood" can only come from the preferences.
    CPreferences::setString(SPref{"databaseUser12Title"}, CString("Mood"));
    CDatabaseUserStringMetadataItem titled('DBuC', "databaseUser12Title");
    EXPECT_EQ(sItemText(titled.getName(0)), "Mood");
    EXPECT_EQ(sItemText(titled.getName(1)), "Mood");
}

TEST_F(DatabaseUserItem, ARenameLastsAndClonesKeepTheTitle)
{
    CDatabaseUserStringMetadataItem description('DBu2', "databaseUser2Title");
    // The caller owns the clone. Renaming the clone rather than the original shows that it took
    // the preference key along, as the new title is then found under that key.
    std::unique_ptr<CMetadataItem> copy(description.clone());
    copy->setName(CString("Notes"));
    EXPECT_EQ(sItemText(copy->getName(0)), "Notes");
    EXPECT_EQ(sItemText(CPreferences::getString(SStringPref{{"databaseUser2Title"}, CString()})), "Notes");
    // The cast checks nothing at run time, so it relies on clone() returning the same class as the
    // original.
    EXPECT_EQ(static_cast<CDatabaseUserStringMetadataItem*>(copy.get())->getPreferenceKey(),
              "databaseUser2Title");

    // The next launch reads the title from the preferences file.
    platform::discardPreferencesDomains();
    CDatabaseUserStringMetadataItem relaunched('DBu2', "databaseUser2Title");
    EXPECT_EQ(sItemText(relaunched.getName(1)), "Notes");
    // Other items keep their names.
    EXPECT_EQ(sItemText(CDatabaseUserStringMetadataItem('DBu3', "databaseUser3Title").getName(0)), "Comment");
}

TEST(DatabaseAssetItems, AreNamedAndCompareAsTheirKinds)
{
    CMediaAssetStringMetadataItem cdName('DBdi');
    CMediaAssetStringMetadataItem cdTrackIndex('DBdt');
    CMediaAssetUInt16MetadataItem track('DBtr');
    CMediaAssetUInt16MetadataItem index('DBin');
    EXPECT_EQ(sItemText(cdName.getName(0)), "CD Name");
    EXPECT_EQ(sItemText(cdTrackIndex.getName(1)), "CD Name/Track/Index");
    EXPECT_EQ(sItemText(track.getName(0)), "CD Track");
    EXPECT_EQ(sItemText(index.getName(0)), "CD Index");
    EXPECT_EQ(track.getDataTypeID(), UInt32('UI16'));
    EXPECT_EQ(track.getFlags(), 6u);
    std::unique_ptr<CMetadataItem> copy(track.clone());
    // The dynamic_cast gives null if clone() made an object of another class, which would lose the
    // UInt16 comparison tested below.
    EXPECT_NE(dynamic_cast<CMediaAssetUInt16MetadataItem*>(copy.get()), nullptr);
    EXPECT_EQ(copy->getItemID(), UInt32('DBtr'));

    // Track numbers compare as unsigned numbers: 40000 is above 2.
    CMetadataMap high;
    // Read as a signed 16-bit number, 40000 would be 40000 - 65536 = -25536, which is below the 3
    // of the rule, and the filter would drop it.
    high.setUInt16('DBtr', 40000);
    CMetadataMap low;
    low.setUInt16('DBtr', 2);
    CArray providers;
    // The array gets the addresses of the two local maps, so they must outlive the filtering. The
    // match is added last, so returning just the first entry would fail.
    providers.add(&low);
    providers.add(&high);
    CDictionaryX rule = track.newRuleFromText(2, CString("3"));
    TPtrArray<const CMetadataValueProvider*> above = track.filter(providers, track.newValueCompareInfo(rule));
    // This must stop the test when it fails, since the next line reads the first element.
    ASSERT_EQ(above.getCount(), 1u);
    EXPECT_EQ(above[0], &high);
}

// The hooks: an empty table answers as a user who cancels; an installed table is called with the
// arguments and its answers are passed on.
struct SHookCalls
{
    int mImportFile = 0;
    UInt32 mAction = 0;
    std::string mName;
    // Starts as true because the test passes false, so the check can't succeed unless the hook was
    // called.
    bool mMergeAllowed = true;
    UInt32 mFileCount = 0;
};
// The lambdas below capture nothing and reach their record through this global.
SHookCalls sCalls;

TEST(DatabaseInterfaceHooks, EmptyHooksCancel)
{
    // The table is shared by the whole process, so it is emptied here rather than relying on which
    // test ran before.
    CDatabaseUI::setInterfaceHooks(SDatabaseInterfaceHooks());
    CFileX file(CFileX::getPlaceholderFile());
    CFolderX folder;
    CString name("Drums");
    CMediaAssetSet* parent = nullptr;
    EXPECT_FALSE(CDatabaseUI::getImportDatabaseFile(file));
    EXPECT_EQ(CDatabaseUI::askImportDatabaseAction(), UInt32(kImportDatabaseActionCancel));
    EXPECT_FALSE(CDatabaseUI::getExportDatabaseFile(file));
    EXPECT_EQ(CDatabaseUI::askLibraryNameForImport(name, false), UInt32(kLibraryNameForImportCancel));
    EXPECT_FALSE(CDatabaseUI::getReconnectMediaAssetLibraryFolder(nullptr, folder));
    EXPECT_FALSE(CDatabaseUI::confirmRemoveMediaAssetFilesNow(3));
    EXPECT_FALSE(CDatabaseUI::getNewMediaAssetSetName(name, parent));
    EXPECT_FALSE(CDatabaseUI::editSmartMediaAssetSet(nullptr));
    // These two give no answer; the point is that they return normally with no hook to call.
    CDatabaseUI::startMetadataImporter();
    CDatabaseUI::startFoldersFilesImport();
}

TEST(DatabaseInterfaceHooks, InstalledHooksAnswer)
{
    SDatabaseInterfaceHooks hooks;
    hooks.mGetImportDatabaseFile = [](CFileX& file) {
        sCalls.mImportFile++;
        file = CFileX(CFolderX::getTemporaryFolder(), CString("chosen.hydb"));
        return true;
    };
    // The action is read at each call, so the loop below can change the answer without installing
    // the hooks again.
    hooks.mAskImportDatabaseAction = [] { return sCalls.mAction; };
    hooks.mAskLibraryNameForImport = [](CString& name, bool mergeAllowed) {
        // The incoming name is recorded before it is overwritten, so the test can check both
        // directions of the reference: "Drums" going in and "Drums 2" coming out.
        sCalls.mName = sItemText(name);
        sCalls.mMergeAllowed = mergeAllowed;
        name = CString("Drums 2");
        return UInt32(kLibraryNameForImportNew);
    };
    hooks.mConfirmRemoveMediaAssetFilesNow = [](UInt32 count) {
        sCalls.mFileCount = count;
        return true;
    };
    CDatabaseUI::setInterfaceHooks(hooks);

    CFileX file(CFileX::getPlaceholderFile());
    EXPECT_TRUE(CDatabaseUI::getImportDatabaseFile(file));
    EXPECT_EQ(sItemText(file.getName()), "chosen.hydb");
    // Answers 0 to 2 pass unchanged, while anything larger is brought down to 2: for 7 the
    // expected value is min(7, 2) = 2.
    for (UInt32 answer : {0u, 1u, 2u, 7u}) {
        sCalls.mAction = answer;
        EXPECT_EQ(CDatabaseUI::askImportDatabaseAction(), std::min(answer, 2u));
    }
    CString name("Drums");
    EXPECT_EQ(CDatabaseUI::askLibraryNameForImport(name, false), UInt32(kLibraryNameForImportNew));
    EXPECT_EQ(sCalls.mName, "Drums");
    EXPECT_FALSE(sCalls.mMergeAllowed);
    EXPECT_EQ(sItemText(name), "Drums 2");
    EXPECT_TRUE(CDatabaseUI::confirmRemoveMediaAssetFilesNow(4));
    EXPECT_EQ(sCalls.mFileCount, 4u);
    // Puts the empty table back, so that later tests in this process don't get these answers.
    CDatabaseUI::setInterfaceHooks(SDatabaseInterfaceHooks());
}

// Only the address of this int matters, as the identity that isAnalyzer() compares with.
int sAnalyzerStandIn;
CEventHandler* sListener;
int sWakes;

TEST(MediaAssetAnalyzerHooks, KnowTheAnalyzerAndPassCallsOn)
{
    CMediaAssetAnalyzerHooks::setHooks(SMediaAssetAnalyzerHooks());
    // Null is never the analyzer, even when no analyzer has been set.
    EXPECT_FALSE(CMediaAssetAnalyzerHooks::isAnalyzer(nullptr));
    CMediaAssetAnalyzerHooks::wake();

    SMediaAssetAnalyzerHooks hooks;
    hooks.mAnalyzer = &sAnalyzerStandIn;
    hooks.mSetListener = [](CEventHandler* listener) { sListener = listener; };
    hooks.mWake = [] { sWakes++; };
    CMediaAssetAnalyzerHooks::setHooks(hooks);
    EXPECT_TRUE(CMediaAssetAnalyzerHooks::isAnalyzer(&sAnalyzerStandIn));
    EXPECT_FALSE(CMediaAssetAnalyzerHooks::isAnalyzer(&sWakes));
    EXPECT_FALSE(CMediaAssetAnalyzerHooks::isAnalyzer(nullptr));
    // The pointer is only passed on and compared, never dereferenced, so the address of an
    // unrelated int will do.
    CMediaAssetAnalyzerHooks::setListener(reinterpret_cast<CEventHandler*>(&sWakes));
    EXPECT_EQ(sListener, reinterpret_cast<CEventHandler*>(&sWakes));
    CMediaAssetAnalyzerHooks::wake();
    // No park hook was installed, so this call must do nothing. The count stays 1, as the first
    // wake() came before the hooks were set.
    CMediaAssetAnalyzerHooks::park();
    EXPECT_EQ(sWakes, 1);
    CMediaAssetAnalyzerHooks::setHooks(SMediaAssetAnalyzerHooks());
}

} // namespace
