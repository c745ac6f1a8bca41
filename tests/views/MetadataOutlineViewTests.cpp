#include "../WidgetTestSupport.h"
#include "library/CMediaAsset.h"
#include "library/CMetadataRegistry.h"
#include "library/CMetadataSource.h"
#include "library/CMultiFileMediaInfo.h"
#include "media/MediaStartup.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"
#include "views/HYMetadataOutlineView.h"
#include "views/ListCells.h"
#include "views/MetadataEditSheets.h"

#include <QAction>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace {

using Flags = CMetadataItem;

// A registry of two tag families, one media-info family and the file family of the comment; it records
// the families whose items were asked for.
class TestRegistry : public CMetadataRegistry
{
public:
    TestRegistry()
    {
        registerMetadataFamily('TagA', CString("Tag A"), 1);
        registerMetadataFamily('TagB', CString("Other Tags"), 1);
        registerMetadataFamily('Info', CString("Info"), 2);
        registerMetadataFamily('File', CString("File"), 16);
        add('TagA', 'TITL', "Title", "Track Title", Flags::kFlagDisplayable | Flags::kFlagEditable);
        add('TagA', 'ARTS', "Artist", "Track Artist", Flags::kFlagDisplayable | Flags::kFlagEditable);
        add('TagA', 'HIDN', "Hidden", "Hidden Value", 0);
        add('TagA', 'LENG', "Length", "Track Length", Flags::kFlagDisplayable | Flags::kFlagDerived);
        add('TagA', 'CovA', "Cover", "Cover Picture", Flags::kFlagCustomEditor);
        add('TagB', 'OTIT', "Title", "Other Title", Flags::kFlagDisplayable | Flags::kFlagEditable);
        add('TagB', 'PICT', "Picture", "Other Picture", Flags::kFlagCustomEditor);
        add('Info', 'DURA', "Duration", "Duration", Flags::kFlagDisplayable);
        add('File', 'FlFC', "Comment", "File Comment", Flags::kFlagDisplayable | Flags::kFlagEditable);
        registerEquivalentItems('TITL', 'OTIT');
        registerEquivalentItems('CovA', 'PICT');
    }

    TPtrArray<const CMetadataItem*> getItemsOfFamily(UInt32 familyID, UInt32 flags,
                                                     UInt32 nameIndex) const override
    {
        mAskedFamilies.push_back(familyID);
        return CMetadataRegistry::getItemsOfFamily(familyID, flags, nameIndex);
    }

    mutable std::vector<UInt32> mAskedFamilies;

private:
    void add(UInt32 familyID, UInt32 itemID, const char* shortName, const char* fullName, UInt32 flags)
    {
        registerMetadataItem(familyID,
                             CStringMetadataItem(itemID, CString(shortName), CString(fullName), flags));
    }
};

class Listener : public HYMetadataOutlineViewListener
{
public:
    void HYMetadataOutlineViewMetadataUpdated(HYMetadataOutlineView*) override { mMetadataUpdates++; }
    void HYMetadataOutlineViewUIUpdated(HYMetadataOutlineView*) override { mUIUpdates++; }

    int mMetadataUpdates = 0;
    int mUIUpdates = 0;
};

std::string sText(const QModelIndex& index)
{
    return index.data().toString().toStdString();
}

class MetadataOutlineView : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mView = std::make_unique<HYMetadataOutlineView>();
        mView->resize(420, 320);
        setUpView(*mView);
    }
    void TearDown() override
    {
        mView.reset();
        uitest::WidgetTest::TearDown();
    }

    void setUpView(HYMetadataOutlineView& view)
    {
        view.setMetadataRegistry(&mRegistry);
        view.setMetadataItemsCategories(1);
        view.setListener(&mListener);
        view.setMetadataSource(&mSource);
    }

    QModelIndex row(UInt32 itemID, int column = 0) const
    {
        QModelIndex index = mView->indexOfMetadataItem(itemID);
        EXPECT_TRUE(index.isValid()) << getMetadataItemKey(itemID).getUTF8String();
        return index.siblingAtColumn(column);
    }
    QModelIndex value(UInt32 itemID) const { return row(itemID, mView->valueColumn()); }

    // The titles of the rows under a parent, in the order shown.
    std::vector<std::string> titles(const QModelIndex& parent = {}) const
    {
        std::vector<std::string> result;
        const QAbstractItemModel* model = mView->model();
        for (int i = 0; i < model->rowCount(parent); ++i)
            result.push_back(sText(model->index(i, 0, parent)));
        return result;
    }

    void showFocused()
    {
        mView->show();
        mView->setFocus();
        ASSERT_TRUE(uitest::pumpUntil([&] { return mView->isVisible() && mView->hasFocus(); }));
    }

    // "Song" typed for the title, the artist left out; the group open, the list shown and focused.
    void showTitleTypedAndArtistExcluded()
    {
        mSource.setString('TITL', CString("Song"));
        mSource.setSourceMetadataItemID('ARTS', CMetadataSource::kExcludedSourceMetadataItemID);
        mView->expand(mView->indexOfFamily('TagA'));
        showFocused();
    }

    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }

    // A list of the registry's families over the settings object, alone in the window, which it shows.
    HYMetadataOutlineView* showViewInWindow(QWidget& window, const CMetadataRegistry& registry,
                                            CMetadataSource* source)
    {
        auto* layout = new QVBoxLayout(&window);
        auto* view = new HYMetadataOutlineView(&window);
        layout->addWidget(view);
        window.resize(560, 360);
        view->setMetadataRegistry(&registry);
        view->setListener(&mListener);
        view->setMetadataSource(source);
        window.show();
        EXPECT_TRUE(uitest::pumpUntil([&] { return view->isVisible(); }));
        return view;
    }

    // Clicks the edit button of the item's value and answers the sheet it opened, once it is up.
    static MetadataEditSheet* openSheetOfItem(HYMetadataOutlineView* view, const CMetadataRegistry& registry,
                                              UInt32 itemID)
    {
        const QModelIndex value = view->indexOfMetadataItem(itemID).siblingAtColumn(view->valueColumn());
        view->scrollTo(value);
        auto* cell = dynamic_cast<TextAndButtonCell*>(
            view->metadataUIHelper()->dataCellForMetadataItem(registry.getItem(itemID)));
        EXPECT_NE(cell, nullptr);
        if (cell == nullptr)
            return nullptr;
        QPoint button = cell->imageRectForBounds(QRectF(view->visualRect(value))).center().toPoint();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, button);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, button);
        MetadataEditSheet* sheet = view->metadataUIHelper()->sheetForMetadataItemID(itemID);
        EXPECT_TRUE(uitest::pumpUntil([sheet] { return sheet->isVisible(); }));
        return sheet;
    }

    TestRegistry mRegistry;
    CMetadataSource mSource;
    Listener mListener;
    std::unique_ptr<HYMetadataOutlineView> mView;
};

// The groups are the tag families only, sorted by name with the comment row among them; a group's items
// are asked of the registry only when it opens, and only those that can be shown or edited are rows.
TEST_F(MetadataOutlineView, GroupsOfTagFamiliesWithItemsLoadedWhenOpened)
{
    mView->show();
    ASSERT_TRUE(uitest::pumpUntil([&] { return mView->isVisible(); }));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Comment", "Other Tags", "Tag A"}));
    EXPECT_TRUE(mRegistry.mAskedFamilies.empty());

    QModelIndex tagA = mView->indexOfFamily('TagA');
    mView->expand(tagA);
    uitest::pumpFor(0.05);
    EXPECT_EQ(mRegistry.mAskedFamilies, (std::vector<UInt32>{'TagA'}));
    EXPECT_EQ(titles(tagA), (std::vector<std::string>{"Artist", "Cover", "Length", "Title"}));
    uitest::saveGrab(mView.get(), "expanded");
}

// Another registry replaces every row, also the items of an open group: none of the old registry's items
// stays behind once it is gone.
TEST_F(MetadataOutlineView, AnotherRegistryReplacesTheRowsOfOpenGroups)
{
    auto first = std::make_unique<TestRegistry>();
    mView->setMetadataRegistry(first.get());
    mView->expand(mView->indexOfFamily('TagA'));
    ASSERT_EQ(mView->metadataItemAtIndex(row('TITL')), first->getItem('TITL'));
    TestRegistry second;
    mView->setMetadataRegistry(&second);
    first.reset();
    mView->expand(mView->indexOfFamily('TagA'));
    EXPECT_EQ(mView->metadataItemAtIndex(row('TITL')), second.getItem('TITL'));
    EXPECT_EQ(titles(mView->indexOfFamily('TagA')),
              (std::vector<std::string>{"Artist", "Cover", "Length", "Title"}));
    mView->setMetadataRegistry(&mRegistry);
}

// Clicking any cell never selects its row, and only values typed by the user are editable.
TEST_F(MetadataOutlineView, RowsAreNeverSelected)
{
    mView->expand(mView->indexOfFamily('TagA'));
    mView->show();
    ASSERT_TRUE(uitest::pumpUntil([&] { return mView->isVisible(); }));
    for (const QModelIndex& index :
         {mView->indexOfFamily('TagA'), row('TITL'), value('TITL'), value('FlFC')}) {
        QTest::mouseClick(mView->viewport(), Qt::LeftButton, {}, mView->visualRect(index).center());
        EXPECT_FALSE(index.flags().testFlag(Qt::ItemIsSelectable));
        EXPECT_TRUE(mView->selectionModel()->selectedIndexes().isEmpty());
    }
    EXPECT_TRUE(value('TITL').flags().testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(row('TITL').flags().testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(value('LENG').flags().testFlag(Qt::ItemIsEditable));
}

// What each source shows, and how the name and value look.
TEST_F(MetadataOutlineView, ValueTextAndLookFollowTheSource)
{
    mSource.setString('TITL', CString("Song"));
    mSource.setSourceMetadataItemID('ARTS', CMetadataSource::kExcludedSourceMetadataItemID);
    mSource.setSourceMetadataItemID('FlFC', 'OTIT');
    mView->setMetadataSource(&mSource);
    mView->expand(mView->indexOfFamily('TagA'));

    struct SCase
    {
        UInt32 mItemID;
        const char* mValue;
        bool mBoldName;
        QColor mValueColor;
    };
    const SCase cases[] = {
        {'TITL', "Song", true, Qt::black},
        {'ARTS', "<excluded during export>", true, Qt::gray},
        {'FlFC', "<Other Tags: Other Title>", true, Qt::black},
        {'LENG', "", false, Qt::black},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(getMetadataItemKey(test.mItemID).getUTF8String());
        EXPECT_EQ(sText(value(test.mItemID)), test.mValue);
        EXPECT_EQ(mView->valueStringForMetadataItem(mRegistry.getItem(test.mItemID)).toStdString(),
                  test.mValue);
        EXPECT_EQ(mView->fontForIndex(row(test.mItemID)).bold(), test.mBoldName);
        EXPECT_EQ(mView->textColorForIndex(value(test.mItemID)), test.mValueColor);
    }
    // Tool tips: the title over a name, the shown value over a value.
    mView->show();
    ASSERT_TRUE(uitest::pumpUntil([&] { return mView->isVisible(); }));
    for (const QModelIndex& index : {row('TITL'), value('FlFC'), value('ARTS')}) {
        QPoint point = mView->visualRect(index).center();
        QHelpEvent help(QEvent::ToolTip, point, mView->viewport()->mapToGlobal(point));
        QApplication::sendEvent(mView->viewport(), &help);
        EXPECT_EQ(QToolTip::text().toStdString(), sText(index));
    }
    // An item with a source is not typed into.
    EXPECT_FALSE(mView->canEditValueOfRow(row('ARTS')));
    EXPECT_FALSE(mView->canEditValueOfRow(row('FlFC')));
    EXPECT_TRUE(mView->canEditValueOfRow(row('TITL')));
    EXPECT_EQ(sText(mView->indexOfFamily('TagA').siblingAtColumn(1)), "");
}

// Return on a focused value cell edits it when it may be typed into; Return commits, Escape cancels.
TEST_F(MetadataOutlineView, ReturnEditsTheFocusedValueAndEscapeCancels)
{
    showTitleTypedAndArtistExcluded();

    struct SCase
    {
        UInt32 mItemID;
        bool mEdits;
    };
    for (const SCase& test : {SCase{'TITL', true}, SCase{'ARTS', false}, SCase{'LENG', false}}) {
        SCOPED_TRACE(getMetadataItemKey(test.mItemID).getUTF8String());
        mView->setCurrentIndex(value(test.mItemID));
        QTest::keyClick(mView.get(), Qt::Key_Return);
        EXPECT_EQ(mView->isEditingValue(), test.mEdits);
        if (test.mEdits) {
            ASSERT_NE(editor(), nullptr);
            EXPECT_EQ(editor()->text().toStdString(), "Song");
            QTest::keyClicks(editor(), "Other");
            QTest::keyClick(editor(), Qt::Key_Escape);
            EXPECT_FALSE(mView->isEditingValue());
            EXPECT_EQ(mSource.getString('TITL').getUTF8String(), "Song");
        }
    }
    EXPECT_EQ(mListener.mMetadataUpdates, 0);

    mView->setFocus();
    mView->setCurrentIndex(value('TITL'));
    QTest::keyClick(mView.get(), Qt::Key_Return);
    ASSERT_NE(editor(), nullptr);
    editor()->selectAll();
    QTest::keyClicks(editor(), "Ballad");
    uitest::saveGrab(mView.get(), "editing");
    QTest::keyClick(editor(), Qt::Key_Return);
    // The toolkit commits after the editor has seen the key.
    EXPECT_TRUE(uitest::pumpUntil([&] { return !mView->isEditingValue(); }));
    EXPECT_EQ(mSource.getString('TITL').getUTF8String(), "Ballad");
    EXPECT_EQ(mListener.mMetadataUpdates, 1);
    EXPECT_EQ(sText(value('TITL')), "Ballad");
}

// A double click edits a value only with the double-click setting 1; an Alt-click edits whatever the
// setting; neither reaches a value with a source or a name.
TEST_F(MetadataOutlineView, PointerEditingFollowsTheDoubleClickSettingAndTheSource)
{
    showTitleTypedAndArtistExcluded();
    struct SCase
    {
        UInt32 mDoubleClickAction;
        bool mAlt;
        UInt32 mItemID;
        int mColumn;
        bool mEdits;
    };
    const SCase cases[] = {
        {1, false, 'TITL', 1, true},  {0, false, 'TITL', 1, false}, {1, false, 'ARTS', 1, false},
        {1, false, 'TITL', 0, false}, {0, true, 'TITL', 1, true},   {0, true, 'ARTS', 1, false},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(std::string(getMetadataItemKey(test.mItemID).getUTF8String()) + " column " +
                     std::to_string(test.mColumn) + " action " + std::to_string(test.mDoubleClickAction) +
                     (test.mAlt ? " alt" : ""));
        HYOutlineView::setDoubleClickAction(test.mDoubleClickAction);
        QPoint point = mView->visualRect(row(test.mItemID, test.mColumn)).center();
        if (test.mAlt)
            QTest::mouseClick(mView->viewport(), Qt::LeftButton, Qt::AltModifier, point);
        else
            QTest::mouseDClick(mView->viewport(), Qt::LeftButton, {}, point);
        EXPECT_EQ(mView->isEditingValue(), test.mEdits);
        if (QLineEdit* open = editor())
            QTest::keyClick(open, Qt::Key_Escape);
        EXPECT_FALSE(mView->isEditingValue());
        EXPECT_TRUE(mView->selectionModel()->selectedIndexes().isEmpty());
    }
    CPreferences::removeValue(SPref{kDataBrowserDoubleClickActionKey});
    EXPECT_EQ(mSource.getString('TITL').getUTF8String(), "Song");
}

struct SMenuEntry
{
    std::string mTitle;
    std::vector<std::string> mSubmenu;
    bool operator==(const SMenuEntry&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const SMenuEntry& entry)
{
    stream << entry.mTitle << " [";
    for (const std::string& title : entry.mSubmenu)
        stream << title << ";";
    return stream << "]";
}

std::vector<SMenuEntry> sEntries(const QMenu* menu)
{
    std::vector<SMenuEntry> entries;
    for (QAction* action : menu->actions()) {
        SMenuEntry entry{action->isSeparator() ? "-" : action->text().toStdString(), {}};
        if (action->menu() != nullptr)
            for (QAction* item : action->menu()->actions())
                entry.mSubmenu.push_back(item->text().toStdString());
        entries.push_back(entry);
    }
    return entries;
}

// The menu of a value: the three sources, then per family (by name) the items the clicked one may take
// its value from, never itself; a family with none has no entry. Names and groups get no menu.
TEST_F(MetadataOutlineView, ContextualMenuOffersTheItemsAValueMayComeFrom)
{
    mView->expand(mView->indexOfFamily('TagA'));
    mView->expand(mView->indexOfFamily('TagB'));
    const std::vector<SMenuEntry> head = {
        {"Use Asset Value", {}}, {"Use Specified Value", {}}, {"Exclude During Export", {}}, {"-", {}}};
    struct SCase
    {
        UInt32 mItemID;
        std::vector<SMenuEntry> mFamilies;
    };
    const SCase cases[] = {
        // Typed text takes any text.
        {'TITL', {{"Other Tags", {"Title"}}, {"Tag A", {"Artist", "Length"}}}},
        // A picture only takes an equivalent picture.
        {'PICT', {{"Tag A", {"Cover"}}}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(getMetadataItemKey(test.mItemID).getUTF8String());
        std::unique_ptr<QMenu> menu(mView->menuForTableColumn(mView->valueColumn(), row(test.mItemID)));
        ASSERT_NE(menu, nullptr);
        std::vector<SMenuEntry> expected = head;
        expected.insert(expected.end(), test.mFamilies.begin(), test.mFamilies.end());
        EXPECT_EQ(sEntries(menu.get()), expected);
    }
    EXPECT_EQ(mView->menuForTableColumn(0, row('TITL')), nullptr);
    EXPECT_EQ(mView->menuForTableColumn(mView->valueColumn(), mView->indexOfFamily('TagA')), nullptr);
    mView->setShowContextualMenu(false);
    EXPECT_EQ(mView->menuForTableColumn(mView->valueColumn(), row('TITL')), nullptr);
}

// Each entry sets the clicked item's source (and what goes with it) and tells the listener.
TEST_F(MetadataOutlineView, ContextualMenuEntriesSetTheSource)
{
    mView->expand(mView->indexOfFamily('TagA'));
    showFocused();
    auto choose = [&](UInt32 itemID, const std::string& title, const std::string& submenu = {}) {
        std::unique_ptr<QMenu> menu(mView->menuForTableColumn(mView->valueColumn(), row(itemID)));
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (submenu.empty() && action->text().toStdString() == title)
                return action->trigger();
            if (!submenu.empty() && action->text().toStdString() == submenu)
                for (QAction* item : action->menu()->actions())
                    if (item->text().toStdString() == title)
                        return item->trigger();
        }
        FAIL() << title;
    };

    // Excluded: no typing until a value source is chosen again.
    mSource.setString('TITL', CString("Song"));
    choose('TITL', "Exclude During Export");
    EXPECT_EQ(mSource.getSourceMetadataItemID('TITL'), CMetadataSource::kExcludedSourceMetadataItemID);
    EXPECT_FALSE(mView->canEditValueOfRow(row('TITL')));

    // Use-specified-value keeps the typed value and opens the editor at once, its text selected.
    choose('TITL', "Use Specified Value");
    EXPECT_EQ(mSource.getSourceMetadataItemID('TITL'), 0U);
    EXPECT_TRUE(mView->isEditingValue());
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->selectedText().toStdString(), "Song");
    QTest::keyClick(editor(), Qt::Key_Escape);

    // Another item's value.
    choose('TITL', "Title", "Other Tags");
    EXPECT_EQ(mSource.getSourceMetadataItemID('TITL'), UInt32('OTIT'));
    EXPECT_EQ(sText(value('TITL')), "<Other Tags: Other Title>");

    // Use-asset-value removes the typed value: empty text, regular name.
    choose('TITL', "Use Asset Value");
    EXPECT_EQ(mSource.getSourceMetadataItemID('TITL'), 0U);
    EXPECT_FALSE(mSource.hasValue('TITL'));
    EXPECT_EQ(sText(value('TITL')), "");
    EXPECT_FALSE(mView->fontForIndex(row('TITL')).bold());
    EXPECT_EQ(mListener.mMetadataUpdates, 4);
}

// The copy button takes the first asset's tag values (not derived ones, not other families); reset clears
// values and sources.
TEST_F(MetadataOutlineView, CopyFromTheFirstAssetAndResetAll)
{
    CMultiFileMediaInfo mediaInfo;
    CMediaAsset first(mediaInfo);
    CMediaAsset second(mediaInfo);
    first.setString('TITL', CString("First"));
    first.setString('LENG', CString("3:00"));
    first.setString('DURA', CString("180"));
    second.setString('ARTS', CString("Second"));
    CMediaAssetArray assets;
    assets.add(&first);
    assets.add(&second);
    mView->setMediaAssets(&assets);
    mSource.setSourceMetadataItemID('ARTS', CMetadataSource::kExcludedSourceMetadataItemID);

    mView->setMetadataItemsFromMediaAsset();
    EXPECT_EQ(mSource.getString('TITL').getUTF8String(), "First");
    EXPECT_FALSE(mSource.hasValue('LENG'));
    EXPECT_FALSE(mSource.hasValue('DURA'));
    EXPECT_FALSE(mSource.hasValue('ARTS'));
    EXPECT_EQ(mListener.mMetadataUpdates, 1);

    mView->resetAllMetadataItems();
    EXPECT_FALSE(mSource.hasValue('TITL'));
    EXPECT_EQ(mSource.getSourceMetadataItemID('ARTS'), 0U);
    EXPECT_EQ(mListener.mMetadataUpdates, 2);
}

// Sorting compares as a reader does: case, accents and width make no difference (equal values stand by
// name, whichever the direction) and digit runs compare by value.
TEST_F(MetadataOutlineView, ValueSortIgnoresCaseAccentsAndWidthAndReadsNumbers)
{
    mSource.setString('TITL', CString("track 10"));
    mSource.setString('ARTS', CString("Track 9"));
    QModelIndex tagA = mView->indexOfFamily('TagA');
    mView->expand(tagA);
    const int valueColumn = mView->valueColumn();
    mView->header()->setSortIndicator(valueColumn, Qt::AscendingOrder);
    // Empty values first (by name), then the digit runs by value.
    EXPECT_EQ(titles(tagA), (std::vector<std::string>{"Cover", "Length", "Artist", "Title"}));
    EXPECT_EQ(mListener.mUIUpdates, 1);

    struct SCase
    {
        const char* mTitle;
        const char* mArtist;
    };
    // Values equal but for case, accents or width: Artist before Title in both directions.
    for (const SCase& test :
         {SCase{"ÉLAN", "elan"}, SCase{"\xEF\xBC\xA1\xEF\xBC\xA2", "ab"}, SCase{"Ab", "aB"}}) {
        SCOPED_TRACE(test.mTitle);
        mSource.setString('TITL', CString(test.mTitle));
        mSource.setString('ARTS', CString(test.mArtist));
        mView->header()->setSortIndicator(0, Qt::AscendingOrder);
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            mView->header()->setSortIndicator(valueColumn, order);
            std::vector<std::string> shown = titles(tagA);
            auto at = [&](const char* title) {
                return std::find(shown.begin(), shown.end(), title) - shown.begin();
            };
            EXPECT_LT(at("Artist"), at("Title")) << order;
        }
    }
}

// The view state of a list sorted by value, descending, with two groups open comes back the same in a
// new list.
TEST_F(MetadataOutlineView, ViewStateRestoresOrderAndOpenGroups)
{
    mSource.setString('TITL', CString("b"));
    mSource.setString('ARTS', CString("a"));
    mSource.setString('OTIT', CString("c"));
    mView->header()->setSortIndicator(mView->valueColumn(), Qt::DescendingOrder);
    mView->expand(mView->indexOfFamily('TagA'));
    mView->expand(mView->indexOfFamily('TagB'));
    CDictionaryX settings = mView->UISettings();
    EXPECT_EQ(settings.getString(CString("sortKey"), CString()).getUTF8String(), "value");
    EXPECT_FALSE(settings.getBool(CString("sortOrder"), true));
    EXPECT_EQ(settings.getArray(CString("expandedCategoryIDs")).getCount(), 2U);

    HYMetadataOutlineView restored;
    setUpView(restored);
    const int updatesBefore = mListener.mUIUpdates;
    restored.setUISettings(&settings);
    EXPECT_EQ(mListener.mUIUpdates, updatesBefore);
    auto shape = [](HYMetadataOutlineView& view) {
        std::vector<std::string> rows;
        const QAbstractItemModel* model = view.model();
        for (int i = 0; i < model->rowCount(); ++i) {
            QModelIndex group = model->index(i, 0);
            rows.push_back(sText(group) + (view.isExpanded(group) ? " open" : ""));
            if (view.isExpanded(group))
                for (int j = 0; j < model->rowCount(group); ++j)
                    rows.push_back("  " + sText(model->index(j, 0, group)));
        }
        return rows;
    };
    EXPECT_EQ(shape(restored), shape(*mView));
    // The same when the state comes before the settings object and its rows.
    HYMetadataOutlineView early;
    early.setMetadataRegistry(&mRegistry);
    early.setUISettings(&settings);
    early.setMetadataSource(&mSource);
    EXPECT_EQ(shape(early), shape(*mView));
    EXPECT_EQ(sText(restored.model()->index(0, 0, restored.indexOfFamily('TagA'))), "Title");
}

// The program's own tag families in a window: an excluded and a redirected item as a person sees them,
// and the comment sheet opened from its value's button writes into the settings object.
TEST_F(MetadataOutlineView, ProgramFamiliesWithExcludedAndRedirectedItemsAndTheCommentSheet)
{
    startupMediaLayer();
    const CMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    CMetadataSource source;
    source.setString('TALB', CString("Harbour Lights"));
    source.setSourceMetadataItemID('TPE1', CMetadataSource::kExcludedSourceMetadataItemID);
    source.setSourceMetadataItemID('TIT2', 'TALB');

    QWidget window;
    HYMetadataOutlineView* view = showViewInWindow(window, registry, &source);
    // By value, descending: the three items with a value or a source come first.
    view->header()->setSortIndicator(view->valueColumn(), Qt::DescendingOrder);
    view->expand(view->indexOfFamily(kID3TagFamilyID));
    const QModelIndex excluded = view->indexOfMetadataItem('TPE1');
    const QModelIndex redirected = view->indexOfMetadataItem('TIT2');
    const std::string family = registry.getFamilyOfItem('TALB')->mName.getUTF8String();
    const std::string album = registry.getItem('TALB')->getName(1).getUTF8String();
    EXPECT_EQ(sText(excluded.siblingAtColumn(1)), "<excluded during export>");
    EXPECT_EQ(sText(redirected.siblingAtColumn(1)), "<" + family + ": " + album + ">");
    EXPECT_EQ(view->textColorForIndex(excluded.siblingAtColumn(1)), QColor(Qt::gray));
    EXPECT_TRUE(view->fontForIndex(redirected).bold());
    uitest::saveGrab(&window, "excluded-and-redirected");

    // The comment's button opens its sheet over the window; OK stores the comment in the settings.
    QModelIndex comment = view->indexOfMetadataItem('COMM').siblingAtColumn(1);
    auto* sheet = static_cast<MetadataTwoFieldSheet*>(openSheetOfItem(view, registry, 'COMM'));
    ASSERT_NE(sheet, nullptr);
    sheet->secondTextField()->setText("Liner notes");
    sheet->okButton()->click();
    ASSERT_TRUE(uitest::pumpUntil([sheet] { return !sheet->isVisible(); }));
    SID3TagComments* stored = CID3TagCommentsMetadataItem::getComments(source);
    EXPECT_EQ(stored->mText.getUTF8String(), "Liner notes");
    EXPECT_EQ(stored->mLanguage.getUTF8String(), "eng");
    SID3TagComments::destroy(stored);
    EXPECT_EQ(mListener.mMetadataUpdates, 1);
    EXPECT_EQ(sText(comment), "Liner notes");

    // From the keyboard: Space opens the comment's sheet, Return the picture's (a picture is not typed);
    // Escape leaves both unchanged.
    view->setFocus();
    struct SCase
    {
        UInt32 mItemID;
        Qt::Key mKey;
    };
    for (const SCase& test : {SCase{'COMM', Qt::Key_Space}, SCase{'APIC', Qt::Key_Return}}) {
        SCOPED_TRACE(getMetadataItemKey(test.mItemID).getUTF8String());
        QModelIndex index = view->indexOfMetadataItem(test.mItemID).siblingAtColumn(1);
        view->scrollTo(index);
        view->setCurrentIndex(index);
        QTest::keyClick(view, test.mKey);
        MetadataEditSheet* shown = view->metadataUIHelper()->sheetForMetadataItemID(test.mItemID);
        ASSERT_TRUE(uitest::pumpUntil([shown] { return shown->isVisible(); }));
        QTest::keyClick(shown, Qt::Key_Escape);
        ASSERT_TRUE(uitest::pumpUntil([shown] { return !shown->isVisible(); }));
        EXPECT_FALSE(view->isEditingValue());
    }
    EXPECT_EQ(mListener.mMetadataUpdates, 1);
    EXPECT_FALSE(source.hasValue('APIC'));
}

// The settings object the list edits is let go while a sheet over it is up (the owner gives the list
// another, or none, and deletes it): confirmed, the sheet writes into the settings the list edits then.
TEST_F(MetadataOutlineView, ASheetWritesIntoTheSettingsTheListEditsWhenItIsConfirmed)
{
    startupMediaLayer();
    const CMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    for (bool another : {true, false}) {
        SCOPED_TRACE(another ? "another settings object" : "none");
        QWidget window;
        auto first = std::make_unique<CMetadataSource>();
        HYMetadataOutlineView* view = showViewInWindow(window, registry, first.get());
        view->expand(view->indexOfFamily(kID3TagFamilyID));
        auto* sheet = static_cast<MetadataTwoFieldSheet*>(openSheetOfItem(view, registry, 'COMM'));
        ASSERT_NE(sheet, nullptr);

        CMetadataSource second;
        view->setMetadataSource(another ? &second : nullptr);
        first.reset();
        const int updates = mListener.mMetadataUpdates;
        sheet->secondTextField()->setText("Liner notes");
        sheet->okButton()->click();
        ASSERT_TRUE(uitest::pumpUntil([sheet] { return !sheet->isVisible(); }));
        SID3TagComments* stored = CID3TagCommentsMetadataItem::getComments(second);
        EXPECT_EQ(stored->mText.getUTF8String(), another ? "Liner notes" : "");
        SID3TagComments::destroy(stored);
        EXPECT_EQ(mListener.mMetadataUpdates, updates + (another ? 1 : 0));
    }
}

// A typed value's editor starts from the text for typing, with placeholders for an empty comment
// description or text. Confirmed as it opened, it writes nothing: a comment keeps its body (language
// and all), settings without one get no empty comment. Typed over, the placeholder is no part of it.
TEST_F(MetadataOutlineView, AValuesEditorConfirmedAsItOpenedWritesNothing)
{
    startupMediaLayer();
    const CMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    const struct
    {
        const char* mText;
        const char* mEditorText;
        const char* mTyped;
        const char* mStored;
    } cases[] = {
        {"hello", "<DESCRIPTION>: hello", "<DESCRIPTION>: hello again", "hello again"},
        {nullptr, "<DESCRIPTION>: <TEXT>", "notes", "notes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mEditorText);
        CMetadataSource source;
        if (c.mText != nullptr) {
            SID3TagComments* comments = nullptr;
            SID3TagComments::create(comments, CString("deu"), CString(), CString(c.mText));
            CID3TagCommentsMetadataItem::setComments(*comments,
                                                     TPtrArray<CMetadataValueStorage*>(&source, false));
            SID3TagComments::destroy(comments);
        }
        const CData body = source.getData('COMM');
        HYMetadataOutlineView view;
        view.resize(560, 360);
        view.setMetadataRegistry(&registry);
        view.setListener(&mListener);
        view.setMetadataSource(&source);
        view.expand(view.indexOfFamily(kID3TagFamilyID));
        view.show();
        view.setFocus();
        ASSERT_TRUE(uitest::pumpUntil([&] { return view.hasFocus(); }));
        const QModelIndex comment = view.indexOfMetadataItem('COMM').siblingAtColumn(view.valueColumn());
        auto openEditor = [&] {
            view.scrollTo(comment);
            view.setCurrentIndex(comment);
            QTest::keyClick(&view, Qt::Key_Return);
            return editor();
        };
        mListener.mMetadataUpdates = 0;

        ASSERT_NE(openEditor(), nullptr);
        EXPECT_EQ(editor()->text().toStdString(), c.mEditorText);
        QTest::keyClick(editor(), Qt::Key_Return);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !view.isEditingValue(); }));
        EXPECT_TRUE(source.getData('COMM') == body);
        EXPECT_EQ(source.hasValue('COMM'), c.mText != nullptr);
        EXPECT_EQ(mListener.mMetadataUpdates, 0);

        ASSERT_NE(openEditor(), nullptr);
        editor()->selectAll();
        QTest::keyClicks(editor(), c.mTyped);
        QTest::keyClick(editor(), Qt::Key_Return);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !view.isEditingValue(); }));
        SID3TagComments* stored = CID3TagCommentsMetadataItem::getComments(source);
        EXPECT_EQ(stored->mDescription.getUTF8String(), "");
        EXPECT_EQ(stored->mText.getUTF8String(), c.mStored);
        SID3TagComments::destroy(stored);
        EXPECT_EQ(mListener.mMetadataUpdates, 1);
    }
}

} // namespace
