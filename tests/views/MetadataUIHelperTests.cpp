/*
 * Drives the metadata helper and its two-field edit sheets over in-memory storages and media
 * assets, checking the text and style of the cells, the notices sent to the listener and the
 * values left in the storages. In the fixture's tests a cell is set up with an item and storages,
 * its button opens the sheet, and ending the sheet leaves a return code and item ID in the helper.
 * The listener answers a pending edit by calling the helper back with the storages to change,
 * which need not be the ones the sheet showed. The later tests call the sheets directly, without
 * helper or listener, and watch the event registry for broadcasts about changed assets.
 */
#include "../WidgetTestSupport.h"
#include "MetadataStoragesTestSupport.h"
#include "framework/CEvent.h"
#include "framework/CEventRegistry.h"
#include "library/CMediaAsset.h"
#include "library/CMetadataRegistry.h"
#include "library/CMultiFileMediaInfo.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"
#include "views/ListCells.h"
#include "views/MetadataUIHelper.h"

#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <vector>

namespace {

// The tests tell these items apart by ID and flags alone, so both names are fixed.
CStringMetadataItem sItem(UInt32 itemID, UInt32 flags)
{
    return CStringMetadataItem(itemID, CString("Short"), CString("Full"), flags);
}

using metadatastoragestest::Storages;

// Writes through the record type instead of setting raw bytes, so a stored comment has the same
// form as one a sheet writes. The record is destroyed right after setComments(), and later reads
// go through the storage alone.
void sSetComment(CMetadataValueStorage* storage, const char* language, const char* description,
                 const char* text)
{
    SID3TagComments* comments = nullptr;
    SID3TagComments::create(comments, CString(language), CString(description), CString(text));
    CID3TagCommentsMetadataItem::setComments(*comments, TPtrArray<CMetadataValueStorage*>(storage, false));
    SID3TagComments::destroy(comments);
}

struct SComment
{
    std::string mLanguage, mDescription, mText;
    bool operator==(const SComment&) const = default;
};

// Reads the comment back out of the storage. The record is used without a null check, so the
// provider must hold a comment; tests that expect none ask hasValue() instead. The texts are
// copied into the result before the record is destroyed.
SComment sComment(const CMetadataValueProvider& provider)
{
    SID3TagComments* comments = CID3TagCommentsMetadataItem::getComments(provider);
    SComment result{comments->mLanguage.getUTF8String(), comments->mDescription.getUTF8String(),
                    comments->mText.getUTF8String()};
    SID3TagComments::destroy(comments);
    return result;
}

// Lets googletest print the three parts of a comment when a comparison fails, instead of the bytes
// of the struct.
std::ostream& operator<<(std::ostream& stream, const SComment& comment)
{
    return stream << "{" << comment.mLanguage << ", " << comment.mDescription << ", " << comment.mText << "}";
}

// Records what the helper tells its list; applies pending edits to the storages the test chose.
class CRecordingHelperListener : public MetadataUIHelperListener
{
public:
    QWidget mWindow;
    std::vector<std::string> mCalls;
    // Null means the edits go to the storages the helper passed in. Otherwise it points at an
    // array of the test's own, which has to live until the sheet has ended.
    const TPtrArray<CMetadataValueStorage*>* mApplyTo = nullptr;
    UInt32 mPendingCount = 0;

    QWidget* metadataUIHelperParentWindow(MetadataUIHelper*) override { return &mWindow; }
    void metadataUIHelperShowingSheet(MetadataUIHelper*) override { mCalls.push_back("showing"); }
    void metadataUIHelperHidingSheet(MetadataUIHelper*) override { mCalls.push_back("hiding"); }
    void metadataUIHelperMetadataEditsPending(MetadataUIHelper* helper,
                                              const TPtrArray<CMetadataValueStorage*>& storages) override
    {
        // Recorded before the edits are applied, so the list of calls shows the order in which the
        // helper spoke, whatever applying them does.
        mCalls.push_back("pending");
        mPendingCount = storages.getCount();
        // Applying is the listener's decision: the helper hands over the storages and is called
        // back from inside its own notice, with either the same array or a wider one.
        helper->applyMetadataEditsToMetadataValueStorages(mApplyTo != nullptr ? *mApplyTo : storages);
    }
};

// Gives each test a shown window, a helper that reports to the recording listener, and the
// helper's button cell ready for use.
class MetadataUIHelperTests : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mListener.mWindow.resize(500, 300);
        // A Qt child widget counts as visible only while its ancestors are shown, and the waits
        // below depend on isVisible().
        mListener.mWindow.show();
        mHelper.setListener(&mListener);
        mButtonCell = mHelper.dataCellForMetadataItem(&mCustomItem);
    }

    // Opens the comment sheet over the storages through the cell's button and waits until it shows.
    MetadataTwoFieldSheet* openCommentSheet(const TPtrArray<CMetadataValueStorage*>& storages)
    {
        // The click carries nothing but the cell, so the item and storages must be given to the
        // cell first. The cell was obtained for the 'TIT2' item and is set up here for the comment
        // item, which works because one button cell is shared by all rows.
        mHelper.setupDataCell(mButtonCell, mCommentsItem, nullptr, storages, false, 0);
        mHelper.buttonClicked(mButtonCell);
        // The cast is unchecked and relies on the sheet for 'COMM' being a two-field sheet. The
        // wait below uses EXPECT because a googletest ASSERT cannot be used in a function that
        // returns a value.
        auto* sheet = static_cast<MetadataTwoFieldSheet*>(mHelper.sheetForMetadataItemID('COMM'));
        EXPECT_TRUE(uitest::pumpUntil([sheet] { return sheet->isVisible(); }));
        return sheet;
    }

    // Clicks and then runs the event loop until the sheet is hidden, so that the checks which
    // follow see the finished state and not a sheet still closing.
    void endSheet(MetadataEditSheet* sheet, QPushButton* button)
    {
        button->click();
        EXPECT_TRUE(uitest::pumpUntil([sheet] { return !sheet->isVisible(); }));
    }

    // Declared before the helper, and so destroyed after it: the helper is given this object's
    // address in SetUp().
    CRecordingHelperListener mListener;
    MetadataUIHelper mHelper;
    // The custom-editor flag is what earns this item the cell with a button; displayable alone
    // gives the plain cell.
    CStringMetadataItem mCustomItem =
        sItem('TIT2', CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagCustomEditor);
    CID3TagCommentsMetadataItem mCommentsItem;
    QStyledItemDelegate* mButtonCell = nullptr;
};

// Three flag sets give three answers: displayable with a custom editor gives the button cell,
// displayable alone the plain cell, and no flags a null cell.
TEST_F(MetadataUIHelperTests, ChoosesTheCellByTheItemsFlags)
{
    CStringMetadataItem displayable = sItem('TALB', CMetadataItem::kFlagDisplayable);
    CStringMetadataItem hidden = sItem('TLEN', 0);
    QStyledItemDelegate* plain = mHelper.dataCellForMetadataItem(&displayable);
    ASSERT_NE(mButtonCell, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(dynamic_cast<TextAndButtonCell*>(mButtonCell), nullptr);
    EXPECT_EQ(dynamic_cast<TextAndButtonCell*>(plain), nullptr);
    EXPECT_EQ(mHelper.dataCellForMetadataItem(&hidden), nullptr);
    // One cell of each kind serves every row.
    EXPECT_EQ(mHelper.dataCellForMetadataItem(&mCustomItem), mButtonCell);
    EXPECT_EQ(mHelper.dataCellForMetadataItem(&displayable), plain);
}

TEST_F(MetadataUIHelperTests, ShowsTheCommonValueOrTheMultipleValuesText)
{
    CStringMetadataItem item = sItem('TALB', CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable);
    QStyledItemDelegate* plain = mHelper.dataCellForMetadataItem(&item);
    Storages storages;
    // Two equal values and one that differs: a single odd value among the three is enough for the
    // multiple-values text.
    for (const char* text : {"a", "a", "b"})
        storages.add()->setString('TALB', CString(text));
    // The literal is what the registry holds while nothing has set another text, so this check
    // fails if an earlier test leaves its own text behind.
    EXPECT_EQ(mHelper.setupDataCell(plain, item, nullptr, storages.mArray, false, 0).mText.toStdString(),
              "<MULTIPLE VALUES PLACEHOLDER>");
    // With the fifth argument true the cell shows a real value, "a", although "b" is among the
    // storages.
    EXPECT_EQ(mHelper.setupDataCell(plain, item, nullptr, storages.mArray, true, 0).mText.toStdString(), "a");
    // Differing values do not take away editing; the item carries the editable flag.
    EXPECT_TRUE(mHelper.setupDataCell(plain, item, nullptr, storages.mArray, false, 0).mEditable);

    // The program's own text, once set at launch, is what differing values show.
    const CString original = CMetadataRegistry::getMultipleValuesPlaceholder();
    CMetadataRegistry::setMultipleValuesPlaceholder(CString("<multiple values>"));
    QString shown = mHelper.setupDataCell(plain, item, nullptr, storages.mArray, false, 0).mText;
    // The text is shared by the whole program, so it is put back before the check, and tests that
    // run later find the one they expect.
    CMetadataRegistry::setMultipleValuesPlaceholder(original);
    EXPECT_EQ(shown.toStdString(), "<multiple values>");

    // A cell that is not one of the helper's own is left alone.
    QStyledItemDelegate foreign;
    EXPECT_TRUE(mHelper.setupDataCell(&foreign, item, nullptr, storages.mArray, false, 0).mText.isEmpty());
    // With no storages there is nothing to differ: the text is empty, not the multiple-values
    // text.
    EXPECT_TRUE(mHelper.setupDataCell(plain, item, nullptr, TPtrArray<CMetadataValueStorage*>(), false, 0)
                    .mText.isEmpty());
}

TEST_F(MetadataUIHelperTests, OptionBitsChooseFontAndColour)
{
    CStringMetadataItem item = sItem('TALB', CMetadataItem::kFlagDisplayable);
    QStyledItemDelegate* plain = mHelper.dataCellForMetadataItem(&item);
    Storages storages;
    storages.add()->setString('TALB', CString("x"));
    // The size without options is the yardstick for "small", since the default font's size depends
    // on the platform.
    const SMetadataCellSetup regular = mHelper.setupDataCell(plain, item, nullptr, storages.mArray, false, 0);
    // Bit 2 makes the font bold and bit 4 italic, so 6 gives both. Bits 1 and 8 are tried
    // together, as 9, and give a small grey text; the table does not tell which of the two does
    // what. The last row, 75, adds bold to that and shows that bit 64 changes nothing checked
    // here.
    struct SCase
    {
        UInt64 mOptions;
        bool mBold, mItalic, mSmall, mGray;
    } cases[] = {
        {0, false, false, false, false}, {6, true, true, false, false},
        {9, false, false, true, true},   {2, true, false, false, false},
        {4, false, true, false, false},  {1 | 2 | 8 | 64, true, false, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mOptions);
        SMetadataCellSetup setup =
            mHelper.setupDataCell(plain, item, nullptr, storages.mArray, false, c.mOptions);
        EXPECT_EQ(setup.mFont.bold(), c.mBold);
        EXPECT_EQ(setup.mFont.italic(), c.mItalic);
        EXPECT_EQ(setup.mFont.pointSizeF() < regular.mFont.pointSizeF(), c.mSmall);
        EXPECT_EQ(setup.mTextColor, c.mGray ? QColor(Qt::gray) : QColor(Qt::black));
        EXPECT_EQ(setup.mElideMode, Qt::ElideRight);
    }
}

// The comment starts in German because confirming would turn it into English: an unwanted write
// would show in the language as well as in the text.
TEST_F(MetadataUIHelperTests, CancelSendsOnlyTheHidingNotice)
{
    Storages storages;
    sSetComment(storages.add(), "deu", "d", "kept");
    MetadataTwoFieldSheet* sheet = openCommentSheet(storages.mArray);
    uitest::saveGrab(sheet, "open");
    sheet->secondTextField()->setText("changed");
    endSheet(sheet, sheet->cancelButton());
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string>{"showing", "hiding"}));
    EXPECT_EQ(sComment(*storages.mArray[0]), (SComment{"deu", "d", "kept"}));
    // Cancelling leaves 0 as the return code, against 1 for confirming and 200 for removing.
    EXPECT_EQ(mHelper.currentReturnCode(), 0);
}

TEST_F(MetadataUIHelperTests, EscapeCancelsTheSheet)
{
    Storages storages;
    sSetComment(storages.add(), "eng", "", "kept");
    MetadataTwoFieldSheet* sheet = openCommentSheet(storages.mArray);
    sheet->secondTextField()->setText("changed");
    // The key goes to the text field, where a person's typing would land, so the test also covers
    // its way from the field to the sheet.
    QTest::keyClick(sheet->secondTextField(), Qt::Key_Escape);
    EXPECT_TRUE(uitest::pumpUntil([sheet] { return !sheet->isVisible(); }));
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string>{"showing", "hiding"}));
    EXPECT_EQ(sComment(*storages.mArray[0]).mText, "kept");
}

// The sheet shows one storage, but the listener applies the edit to two, one of which the sheet
// did not show. Both comments start in other languages and end in English with the typed texts.
TEST_F(MetadataUIHelperTests, ConfirmWritesTheCommentInEnglishToTheStoragesTheListenerChose)
{
    Storages shown;
    sSetComment(shown.add(), "deu", "d", "one");
    Storages chosen;
    sSetComment(chosen.add(), "fra", "d", "two");
    chosen.mArray.add(shown.mArray[0]);
    mListener.mApplyTo = &chosen.mArray;
    MetadataTwoFieldSheet* sheet = openCommentSheet(shown.mArray);
    sheet->descriptionTextField()->setText("desc");
    sheet->secondTextField()->setText("new text");
    endSheet(sheet, sheet->okButton());
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string>{"showing", "hiding", "pending"}));
    // The helper reports the one storage that was shown; the second comes from the listener's own
    // choice.
    EXPECT_EQ(mListener.mPendingCount, 1u);
    for (UInt32 i = 0; i < chosen.mArray.getCount(); i++)
        EXPECT_EQ(sComment(*chosen.mArray[i]), (SComment{"eng", "desc", "new text"})) << i;
    // Item ID and return code remain readable after the sheet has closed.
    EXPECT_EQ(mHelper.currentMetadataItemID(), UInt32('COMM'));
    EXPECT_EQ(mHelper.currentReturnCode(), 1);
}

// A field still showing the multiple-values text stands for values that differ: confirming must leave
// each storage's own value of it.
TEST_F(MetadataUIHelperTests, AFieldLeftOnTheMultipleValuesTextKeepsEachStoragesValue)
{
    Storages storages;
    sSetComment(storages.add(), "eng", "same", "first text");
    sSetComment(storages.add(), "eng", "same", "second text");
    MetadataTwoFieldSheet* sheet = openCommentSheet(storages.mArray);
    // The descriptions agree, so the field shows the real value; the texts differ, so the other
    // field shows the multiple-values text.
    EXPECT_EQ(sheet->descriptionTextField()->text().toStdString(), "same");
    EXPECT_EQ(sheet->secondTextField()->text(), MetadataEditSheet::multipleValuesText());
    EXPECT_EQ(MetadataEditSheet::multipleValuesText().toStdString(), "<multiple values>");
    uitest::saveGrab(sheet, "differing");
    // Only the description is edited. Writing the other field as it stands would put "<multiple
    // values>" into both comments.
    sheet->descriptionTextField()->setText("changed");
    endSheet(sheet, sheet->okButton());
    EXPECT_EQ(sComment(*storages.mArray[0]), (SComment{"eng", "changed", "first text"}));
    EXPECT_EQ(sComment(*storages.mArray[1]), (SComment{"eng", "changed", "second text"}));
}

// Removal goes to the array the listener chose: "one" was shown in the sheet, "two" was not, and
// both comments are gone afterwards.
TEST_F(MetadataUIHelperTests, RemoveReachesEveryGivenStorageShownOrNot)
{
    Storages shown;
    sSetComment(shown.add(), "eng", "", "one");
    Storages all;
    sSetComment(all.add(), "eng", "", "two");
    all.mArray.add(shown.mArray[0]);
    mListener.mApplyTo = &all.mArray;
    MetadataTwoFieldSheet* sheet = openCommentSheet(shown.mArray);
    endSheet(sheet, sheet->removeButton());
    EXPECT_EQ(mHelper.currentReturnCode(), 200);
    for (UInt32 i = 0; i < all.mArray.getCount(); i++)
        EXPECT_FALSE(all.mArray[i]->hasValue('COMM')) << i;

    // Applying again repeats the last sheet's removal; a new storage loses its comment too.
    Storages later;
    sSetComment(later.add(), "eng", "", "three");
    mHelper.applyMetadataEditsToMetadataValueStorages(later.mArray);
    EXPECT_FALSE(later.mArray[0]->hasValue('COMM'));
}

// The item has a custom editor flag and therefore a button, but the helper has no sheet for
// 'TIT2'. The click sends no notice and leaves the current item ID at 0.
TEST_F(MetadataUIHelperTests, AButtonOfAnItemWithoutASheetDoesNothing)
{
    Storages storages;
    storages.add()->setString('TIT2', CString("t"));
    mHelper.setupDataCell(mButtonCell, mCustomItem, nullptr, storages.mArray, false, 0);
    mHelper.buttonClicked(mButtonCell);
    // There is no event to wait for when nothing should happen, so the loop runs briefly to let a
    // delayed opening show itself.
    uitest::pumpFor(0.1);
    EXPECT_TRUE(mListener.mCalls.empty());
    EXPECT_EQ(mHelper.currentMetadataItemID(), 0u);
}

// The three sheets of a description and one text, through their own records: set-up shows the common
// value, confirming writes the typed fields and keeps a field left on the multiple-values text, removal
// takes the value away.
TEST(MetadataTwoFieldSheets, EditTheirOwnRecords)
{
    // Each row brings its sheet and the functions that set and read its record, so one loop checks
    // all three kinds in the same way.
    struct SCase
    {
        UInt32 mItemID;
        std::function<MetadataTwoFieldSheet*()> mMake;
        std::function<void(CMetadataValueStorage*, const char*, const char*)> mSet;
        std::function<std::pair<std::string, std::string>(const CMetadataValueProvider&)> mGet;
    } cases[] = {
        {'COMM', [] { return new ID3CommentsWindow; },
         [](CMetadataValueStorage* storage, const char* description, const char* text) {
             sSetComment(storage, "eng", description, text);
         },
         [](const CMetadataValueProvider& provider) {
             // The language is dropped here, because the other two records have only a description
             // and one text.
             SComment comment = sComment(provider);
             return std::make_pair(comment.mDescription, comment.mText);
         }},
        {'TXXX', [] { return new ID3UserDefinedTextWindow; },
         [](CMetadataValueStorage* storage, const char* description, const char* text) {
             SID3TagUserDefinedText* record = nullptr;
             SID3TagUserDefinedText::create(record, CString(description), CString(text));
             CID3TagUserDefinedTextMetadataItem::setText(*record,
                                                         TPtrArray<CMetadataValueStorage*>(storage, false));
             SID3TagUserDefinedText::destroy(record);
         },
         [](const CMetadataValueProvider& provider) {
             SID3TagUserDefinedText* record =
                 CID3TagUserDefinedTextMetadataItem::getUserDefinedText(provider);
             auto result =
                 std::make_pair(record->mDescription.getUTF8String(), record->mText.getUTF8String());
             SID3TagUserDefinedText::destroy(record);
             return result;
         }},
        {'WXXX', [] { return new ID3UserDefinedURLWindow; },
         [](CMetadataValueStorage* storage, const char* description, const char* text) {
             SID3TagUserDefinedURL* record = nullptr;
             SID3TagUserDefinedURL::create(record, CString(description), CString(text));
             CID3TagUserDefinedURLMetadataItem::setURL(*record,
                                                       TPtrArray<CMetadataValueStorage*>(storage, false));
             SID3TagUserDefinedURL::destroy(record);
         },
         [](const CMetadataValueProvider& provider) {
             SID3TagUserDefinedURL* record = CID3TagUserDefinedURLMetadataItem::getUserDefinedURL(provider);
             auto result = std::make_pair(record->mDescription.getUTF8String(), record->mURL.getUTF8String());
             SID3TagUserDefinedURL::destroy(record);
             return result;
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mItemID);
        // The sheet is owned by the test and is not shown; setting up, collecting and removing
        // work without a visible window.
        std::unique_ptr<MetadataTwoFieldSheet> sheet(c.mMake());
        EXPECT_EQ(sheet->metadataItemID(), c.mItemID);
        Storages storages;
        // The reverse of the helper's test above: here the descriptions differ and the second
        // field is common to both storages.
        c.mSet(storages.add(), "one", "http://a.example/");
        c.mSet(storages.add(), "two", "http://a.example/");
        sheet->setupUIWithMetadataValueProviders(storages.mArray);
        EXPECT_EQ(sheet->descriptionTextField()->text(), MetadataEditSheet::multipleValuesText());
        EXPECT_EQ(sheet->secondTextField()->text().toStdString(), "http://a.example/");
        // Only the second field is typed into. Each storage takes the new URL and keeps its own
        // description, "one" or "two".
        sheet->secondTextField()->setText("http://b.example/");
        sheet->collectUIToMetadataValueStorages(storages.mArray);
        EXPECT_EQ(c.mGet(*storages.mArray[0]),
                  std::make_pair(std::string("one"), std::string("http://b.example/")));
        EXPECT_EQ(c.mGet(*storages.mArray[1]),
                  std::make_pair(std::string("two"), std::string("http://b.example/")));
        sheet->removeForMetadataValueStorages(storages.mArray);
        EXPECT_FALSE(storages.mArray[0]->hasValue(c.mItemID));
        EXPECT_FALSE(storages.mArray[1]->hasValue(c.mItemID));
    }
}

// Every 'AsUp' broadcast and its sender.
class AssetUpdates : public CEventHandler
{
public:
    AssetUpdates() { CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, 'AsUp'), this); }
    // The registry was given this object's address, so it must be taken out before the object
    // goes.
    ~AssetUpdates() override { CEventRegistry::removeHandlerFromAll(this); }
    UInt64 handleEvent(const CEvent& event) override
    {
        // A broadcast without a sender is recorded as null, so it still counts and cannot pass
        // unnoticed.
        mSenders.push_back(event.hasParameter('NCES') ? event.getObjectParameter('NCES') : nullptr);
        return 0;
    }
    std::vector<const void*> mSenders;
};

// The database and the open windows learn of changed assets; storages that are not assets (settings
// objects, track media infos) change without a broadcast.
TEST(MetadataTwoFieldSheets, AnnounceOnlyWhenAssetsAreAmongTheStorages)
{
    ID3CommentsWindow sheet;
    CMultiFileMediaInfo mediaInfo;
    CMediaAsset asset(mediaInfo);
    Storages maps;
    maps.add();
    {
        // The block ends this recorder's registration before the next one starts, so the second
        // list holds only what the mixed storages cause.
        AssetUpdates updates;
        sheet.collectUIToMetadataValueStorages(maps.mArray);
        sheet.removeForMetadataValueStorages(maps.mArray);
        EXPECT_TRUE(updates.mSenders.empty());
    }
    TPtrArray<CMetadataValueStorage*> mixed;
    // One asset next to a plain map is enough for a broadcast.
    mixed.add(maps.mArray[0]).add(&asset);
    AssetUpdates updates;
    sheet.commentTextField()->setText("c");
    sheet.collectUIToMetadataValueStorages(mixed);
    // The description field was left empty, so it is stored as empty text, and the new comment is
    // in English.
    EXPECT_EQ(sComment(asset), (SComment{"eng", "", "c"}));
    sheet.removeForMetadataValueStorages(mixed);
    // Two entries for two calls over two storages: one broadcast for collecting and one for
    // removing, not one per storage, each naming the sheet as its sender.
    EXPECT_EQ(updates.mSenders, (std::vector<const void*>{&sheet, &sheet}));
}

// A comment without a description opens with an empty description field, and confirming the sheet as it
// opened writes nothing: the comment keeps its body (language and all), an asset without one gets no empty
// comment, and no asset is announced.
TEST_F(MetadataUIHelperTests, ASheetConfirmedUntouchedWritesNothing)
{
    CMultiFileMediaInfo mediaInfo;
    CMediaAsset commented(mediaInfo), uncommented(mediaInfo);
    sSetComment(&commented, "deu", "", "kept");
    // The stored bytes are kept for comparison, which catches a rewrite that leaves the visible
    // text alone, such as "deu" becoming "eng".
    const CData body = commented.getData('COMM');
    // The three cases share both assets, which works because no case may change them. In "both",
    // the missing comment counts as an empty one: the descriptions agree as empty, while "kept"
    // against nothing shows the multiple-values text.
    const struct
    {
        const char* mName;
        std::vector<CMediaAsset*> mAssets;
        const char* mDescription;
        const char* mText;
    } cases[] = {
        {"a comment", {&commented}, "", "kept"},
        {"none", {&uncommented}, "", ""},
        {"both", {&commented, &uncommented}, "", "<multiple values>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        TPtrArray<CMetadataValueStorage*> storages;
        for (CMediaAsset* asset : c.mAssets)
            storages.add(asset);
        // The same helper serves all three cases, so the field checks also show that nothing is
        // left over from the sheet opened before.
        MetadataTwoFieldSheet* sheet = openCommentSheet(storages);
        EXPECT_EQ(sheet->descriptionTextField()->text().toStdString(), c.mDescription);
        EXPECT_EQ(sheet->secondTextField()->text().toStdString(), c.mText);
        // Created after the sheet has opened, so the list covers just the confirming.
        AssetUpdates updates;
        endSheet(sheet, sheet->okButton());
        // Shows that the sheet really was confirmed, so the unchanged comments are not the result
        // of a cancel.
        EXPECT_EQ(mHelper.currentReturnCode(), 1);
        EXPECT_TRUE(commented.getData('COMM') == body);
        EXPECT_FALSE(uncommented.hasValue('COMM'));
        EXPECT_TRUE(updates.mSenders.empty());
    }
}

} // namespace
