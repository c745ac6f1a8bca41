// The smart-set editor on real widgets, run modally as the database runs it: the rows show the rules the
// set holds, in order, and only OK writes the set.
#include "../WidgetTestSupport.h"
#include "library/ApplicationMetadataItems.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetSet.h"
#include "library/CMetadataRegistry.h"
#include "media/MediaStartup.h"
#include "panels/SmartItemParameterView.h"
#include "panels/SmartSetSettingsWindow.h"
#include "panels/SmartSetSettingsWindowController.h"
#include "views/MenuAdditions.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// A family of category 1 whose one item is not displayable: its submenu stays empty, and a stored rule on
// its item can't be named by the row.
constexpr UInt32 kHiddenFamilyID = 'TsHF';
// Registered, so a rule on it can be read back, yet the menu leaves it out.
constexpr UInt32 kHiddenItemID = 'TsHi';

QString sQ(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

void sRegisterMetadataOnce()
{
    // A static local is initialised once per process, so the SetUp of every test may call this and
    // the test family is still registered a single time.
    static bool sRegistered = [] {
        // The tag families, then the media-info families, as the application starts.
        startupMediaLayer();
        CHYMetadataRegistry& shared = CHYMetadataRegistry::getSharedRegistry();
        shared.registerMetadataFamily(kHiddenFamilyID, CString("Hidden Test Family"), 1);
        shared.registerMetadataItem(
            kHiddenFamilyID, CStringMetadataItem(kHiddenItemID, CString("Hidden"), CString("Hidden"), 0));
        return true;
    }();
    (void)sRegistered;
}

// Callers use the result without a check, so an ID passed here has to be one the registry knows;
// another is reported by its number.
const CMetadataItem* sItem(UInt32 itemID)
{
    const CMetadataItem* item = CDatabase::getMetadataRegistry().getItem(itemID);
    EXPECT_NE(item, nullptr) << itemID;
    return item;
}

// operation is the index at which the row's operation pop-up then stands: the rule made with 3 and
// "demo" opens the pop-up at 3.
CDictionaryX sTextRule(UInt32 itemID, UInt32 operation, const char* text)
{
    return sItem(itemID)->newRuleFromString(operation, CString(text));
}

// Goes through the item's own parser, newRuleFromText, so the stored value is what the item makes
// of the text.
CDictionaryX sNumberRule(UInt32 itemID, UInt32 operation, const char* text)
{
    return sItem(itemID)->newRuleFromText(operation, CString(text));
}

CDictionaryX sDateRule(UInt32 itemID, UInt32 operation, double secondsSince2001)
{
    return sItem(itemID)->newRuleFromDouble(operation, secondsSince2001);
}

// The rule records a set holds now, as the database reads them back.
TNArray<CMetadataItemValueCompareInfo> sStoredRules(const CMediaAssetSet& set)
{
    return CDatabase::getMetadataRegistry().newMetadataItemValueCompareInfos(
        set.getSmartItemSet().getRules());
}

QStringList operationTitles(const SmartItemParameterView* row)
{
    QStringList titles;
    for (int i = 0; i < row->operationPopUpButton()->count(); i++)
        titles << row->operationPopUpButton()->itemText(i);
    return titles;
}

// The tests compare a row's pop-up with the window's own menus this way, so the titles need not be
// written out in the tests.
QStringList menuTitles(const QMenu* menu)
{
    QStringList titles;
    for (const QAction* item : menu->actions())
        titles << item->text();
    return titles;
}

// Runs the modal editor on a set that each test builds itself. The tests go in through runEditor:
// its steps work on the open window and end it by a button or a key, and the test then compares
// the set with what OK or Cancel should have left.
class SmartSetEditor : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        // The rule helpers look items up by ID, so the registry has to be filled before a test
        // body builds its set.
        sRegisterMetadataOnce();
    }

    // A smart set as the database makes one: no stored rules, so it starts with the default ones.
    static std::unique_ptr<CMediaAssetSet> newSmartSet()
    {
        return std::make_unique<CMediaAssetSet>(nullptr, CMediaAssetSet::kFlagNewSmartSet, CDictionaryX());
    }

    // Starts from a new set and replaces its default rule as a whole, so the set holds just the
    // rules given, none for an empty list. method is the index of the selection-method pop-up.
    static std::unique_ptr<CMediaAssetSet> smartSet(const char* name, UInt8 method,
                                                    std::initializer_list<CDictionaryX> rules)
    {
        std::unique_ptr<CMediaAssetSet> set = newSmartSet();
        set->setName(CString(name));
        CArrayX array;
        for (const CDictionaryX& rule : rules)
            array += rule;
        set->setSmartItemSet(CSmartItemSet(method, array));
        return set;
    }

    // Runs the editor on the set as the database does; the steps act on the window while it runs and end
    // it. A run the steps leave open is cancelled, so that a failing step can't hold the test up.
    static bool runEditor(CMediaAssetSet* set, const std::function<void(SmartSetSettingsWindow*)>& steps)
    {
        // The editor's modal loop blocks the call at the end, so the steps are queued first and
        // run from inside that loop. steps can be captured by reference because it outlives the
        // loop.
        QTimer::singleShot(0, [&steps] {
            SmartSetSettingsWindow* window = nullptr;
            // The controller doesn't hand its window out, so it is found among the visible
            // top-level widgets by its object name.
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->isVisible() && (widget->objectName() == "SmartSetSettingsWindow"))
                    window = static_cast<SmartSetSettingsWindow*>(widget);
            if (window == nullptr) {
                ADD_FAILURE() << "the smart-set editor is not showing";
                return;
            }
            steps(window);
            if (window->isVisible()) {
                ADD_FAILURE() << "the steps left the editor open";
                static_cast<QDialog*>(window)->reject();
            }
        });
        // True stands for OK, false for Cancel and Escape.
        return SmartSetSettingsWindowController::runModalWithMediaAssetSetAndReturnIfModified(set);
    }

    // In list order, top row first. The result is a snapshot: ask again after a row was added or
    // removed. A view of another class would come out as null.
    static std::vector<SmartItemParameterView*> rows(SmartSetSettingsWindow* window)
    {
        std::vector<SmartItemParameterView*> result;
        for (ParameterView* row : window->parameterViewListView()->parameterViewsArray())
            result.push_back(dynamic_cast<SmartItemParameterView*>(row));
        return result;
    }

    // Chooses the item in the row's item pop-up as a person does: the submenu entry is triggered.
    static void chooseItem(SmartItemParameterView* row, UInt32 itemID)
    {
        // The entries carry the item ID as their data, so the search goes by ID and doesn't depend
        // on names or positions.
        QAction* entry = MenuAdditions::submenuItemWithRepresentedObjectEquivalentTo(
            row->metadataPopUpButton()->popUpMenu(), QVariant::fromValue<uint>(itemID));
        ASSERT_NE(entry, nullptr) << itemID;
        entry->trigger();
    }
};

// The default rule is item FlNm with the first text operation and no value. New sets begin with it
// and the plus button adds it.
void sExpectDefaultRow(SmartItemParameterView* row, const SmartSetSettingsWindow* window)
{
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->metadataTextField()->text(), sQ(sItem('FlNm')->getName(0)));
    EXPECT_EQ(operationTitles(row), menuTitles(window->textOperationMenu()));
    EXPECT_EQ(row->operationPopUpButton()->currentIndex(), 0);
    EXPECT_EQ(row->valueTextField()->text(), QString());
    // isHidden tells whether the control itself was hidden; isVisible would also depend on its
    // parents and on the window being shown.
    EXPECT_FALSE(row->valueTextField()->isHidden());
    EXPECT_TRUE(row->valueDatePicker()->isHidden());
}

TEST_F(SmartSetEditor, NewSetStartsWithTheDefaultRuleAndOKFollowsTheName)
{
    std::unique_ptr<CMediaAssetSet> set = newSmartSet();
    bool modified = runEditor(set.get(), [&](SmartSetSettingsWindow* window) {
        EXPECT_EQ(window->selectionMethodPopUpButton()->currentIndex(), 0);
        ASSERT_EQ(rows(window).size(), 1u);
        sExpectDefaultRow(rows(window)[0], window);
        // The new set has no name yet.
        EXPECT_FALSE(window->okButton()->isEnabled());
        uitest::saveGrab(window, "new");

        // One letter is enough to enable OK, and clearing the name takes it away again.
        QTest::keyClicks(window->nameTextField(), "M");
        EXPECT_TRUE(window->okButton()->isEnabled());
        window->nameTextField()->clear();
        EXPECT_FALSE(window->okButton()->isEnabled());
        // Return can't confirm a set without a name.
        QTest::keyClick(window->nameTextField(), Qt::Key_Return);
        EXPECT_TRUE(window->isVisible());
        QTest::keyClicks(window->nameTextField(), "Mix");

        window->parameterViewListView()->plusButton()->click();
        ASSERT_EQ(rows(window).size(), 2u);
        sExpectDefaultRow(rows(window)[1], window);
        uitest::saveGrab(window, "plus");
        window->okButton()->click();
    });
    EXPECT_TRUE(modified);
    EXPECT_EQ(set->getName().getUTF8String(), "Mix");
    EXPECT_EQ(set->getSmartItemSet().getInclusionMethod(), 0);
    TNArray<CMetadataItemValueCompareInfo> stored = sStoredRules(*set);
    ASSERT_EQ(stored.getCount(), 2u);
    // Both rows were left as they came: a rule without a value is stored like any other and not
    // dropped.
    for (UInt32 i = 0; i < stored.getCount(); i++) {
        EXPECT_EQ(stored[i].getItem()->getItemID(), UInt32('FlNm'));
        EXPECT_EQ(stored[i].getOperation(), 0u);
        EXPECT_EQ(stored[i].getValueAsString().getUTF8String(), "");
    }
}

TEST_F(SmartSetEditor, RulesTheRegistryCannotEvaluateAreDroppedAndAnEmptyListHasNoRows)
{
    // An unknown item and an item of no value kind can't form a rule: the editor never shows them.
    CDictionaryX unknown;
    unknown.setUInt32(CMetadataItemValueCompareInfo::mItemIDKey, 'Nope');
    unknown.setUInt8(CMetadataItemValueCompareInfo::mOperationKey, 0);
    // The unknown rule stands first, so the known one has to move up to row 0.
    std::unique_ptr<CMediaAssetSet> mixed = smartSet("Mixed", 0, {unknown, sTextRule('FlNm', 2, "live")});
    EXPECT_FALSE(runEditor(mixed.get(), [&](SmartSetSettingsWindow* window) {
        ASSERT_EQ(rows(window).size(), 1u);
        EXPECT_EQ(rows(window)[0]->valueTextField()->text(), "live");
        window->cancelButton()->click();
    }));

    std::unique_ptr<CMediaAssetSet> empty = smartSet("Empty", 1, {});
    // OK with nothing edited still counts as modified, and a name without any rules is enough to
    // enable it.
    EXPECT_TRUE(runEditor(empty.get(), [&](SmartSetSettingsWindow* window) {
        EXPECT_TRUE(rows(window).empty());
        EXPECT_EQ(window->selectionMethodPopUpButton()->currentIndex(), 1);
        EXPECT_TRUE(window->okButton()->isEnabled());
        uitest::saveGrab(window, "no-rules");
        window->okButton()->click();
    }));
    // A stored empty list stays empty; the default rule belongs to new sets only.
    EXPECT_EQ(empty->getSmartItemSet().getRules().getCount(), 0u);
    EXPECT_EQ(empty->getSmartItemSet().getInclusionMethod(), 1);
}

TEST_F(SmartSetEditor, ItemPopUpHoldsEachFamilyWithItsDisplayableItemsByName)
{
    std::unique_ptr<CMediaAssetSet> set = newSmartSet();
    runEditor(set.get(), [&](SmartSetSettingsWindow* window) {
        const CHYMetadataRegistry& registry = CDatabase::getMetadataRegistry();
        // 239 is 255 less 16: a mask of categories with the bit of category 16 cleared. Category
        // 1, that of the hidden test family, is in it.
        TPtrArray<const SMetadataFamily*> families =
            registry.getFamilies(239, CMetadataRegistry::kListFlagSortByName);
        QList<QAction*> entries = rows(window)[0]->metadataPopUpButton()->itemArray();
        ASSERT_EQ(UInt32(entries.size()), families.getCount());
        bool sawHiddenFamily = false;
        for (UInt32 i = 0; i < families.getCount(); i++) {
            SCOPED_TRACE(families[i]->mName.getUTF8String());
            EXPECT_EQ(entries[int(i)]->text(), sQ(families[i]->mName));
            ASSERT_NE(entries[int(i)]->menu(), nullptr);
            // The menu has to match the registry's own query for displayable items by name, so the
            // test needs no list of the built-in items.
            TPtrArray<const CMetadataItem*> items = registry.getItemsOfFamily(
                families[i]->mFamilyID,
                CMetadataRegistry::kListFlagDisplayable | CMetadataRegistry::kListFlagSortByName, 0);
            QList<QAction*> subitems = entries[int(i)]->menu()->actions();
            ASSERT_EQ(UInt32(subitems.size()), items.getCount());
            for (UInt32 j = 0; j < items.getCount(); j++) {
                EXPECT_EQ(subitems[int(j)]->text(), sQ(items[j]->getName(0)));
                EXPECT_EQ(subitems[int(j)]->data().toUInt(), items[j]->getItemID());
            }
            if (families[i]->mFamilyID == kHiddenFamilyID) {
                sawHiddenFamily = true;
                EXPECT_TRUE(subitems.isEmpty());
            }
        }
        // Were the family missing both from the registry's list and from the menu, the comparison
        // above would still pass; this makes sure that the empty submenu was looked at.
        EXPECT_TRUE(sawHiddenFamily);
        // Category 16 is left out; every other category of the built-in families is offered.
        EXPECT_GE(families.getCount(), 6u);
        window->cancelButton()->click();
    });
}

TEST_F(SmartSetEditor, SwitchingBetweenTextAndDateItemsSwapsMenuAndValueControl)
{
    // Operation 3 and a value, so that the change of item has something to reset.
    std::unique_ptr<CMediaAssetSet> set = smartSet("Switch", 0, {sTextRule('FlNm', 3, "demo")});
    runEditor(set.get(), [&](SmartSetSettingsWindow* window) {
        SmartItemParameterView* row = rows(window)[0];
        EXPECT_EQ(operationTitles(row), menuTitles(window->textOperationMenu()));
        EXPECT_EQ(row->operationPopUpButton()->currentIndex(), 3);

        chooseItem(row, 'FlCD');
        const CMetadataItem* dateItem = sItem('FlCD');
        EXPECT_EQ(row->metadataTextField()->text(), sQ(dateItem->getName(0)));
        EXPECT_EQ(row->metadataPopUpButton()->text(),
                  sQ(CDatabase::getMetadataRegistry().getFamilyOfItem('FlCD')->mName));
        EXPECT_EQ(operationTitles(row), menuTitles(window->numericOperationMenu()));
        EXPECT_EQ(row->operationPopUpButton()->count(), 6);
        EXPECT_EQ(row->operationPopUpButton()->currentIndex(), 0);
        EXPECT_TRUE(row->valueTextField()->isHidden());
        EXPECT_FALSE(row->valueDatePicker()->isHidden());
        // The expected date isn't written here: it is what the item itself reads from a rule
        // without a value.
        double emptyRuleDate = dateItem->newValueCompareInfo(CDictionaryX()).getValueAsDouble();
        // kReferenceDateOffset turns seconds since 2001 into the seconds since 1970 that Qt
        // counts; the sum is a double and is rounded to whole seconds.
        EXPECT_EQ(row->valueDatePicker()->dateTime().toSecsSinceEpoch(),
                  qint64(std::llround(emptyRuleDate + SmartItemParameterView::kReferenceDateOffset)));
        uitest::saveGrab(window, "date");

        // Away from 0, or the return to 0 after the next change of item would prove nothing.
        row->operationPopUpButton()->setCurrentIndex(4);
        chooseItem(row, 'FlNm');
        EXPECT_EQ(operationTitles(row), menuTitles(window->textOperationMenu()));
        EXPECT_EQ(row->operationPopUpButton()->currentIndex(), 0);
        EXPECT_EQ(row->valueTextField()->text(), QString());
        EXPECT_FALSE(row->valueTextField()->isHidden());
        EXPECT_TRUE(row->valueDatePicker()->isHidden());
        window->cancelButton()->click();
    });
}

TEST_F(SmartSetEditor, DateRulesConvertBetweenThePickerAndSecondsSince2001)
{
    struct SCase
    {
        double mStored;    // seconds since 1 January 2001
        QDateTime mPicked; // what the person sets
    };
    // The stored values are 1 January 2001, 2 January 2000 and 2 January 2024, all at midnight
    // UTC. The second date set lies before 2001 and is stored as a negative number: 946684799 -
    // 978307200 = -31622401. The third gives exactly 0.
    const SCase cases[] = {
        {0, QDateTime(QDate(2010, 6, 1), QTime(12, 30, 15), Qt::UTC)},
        {-86400.0 * 365, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC)},
        {725846400, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0), Qt::UTC)},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mStored);
        std::unique_ptr<CMediaAssetSet> set = smartSet("Dates", 0, {sDateRule('FlMD', 2, test.mStored)});
        EXPECT_TRUE(runEditor(set.get(), [&](SmartSetSettingsWindow* window) {
            SmartItemParameterView* row = rows(window)[0];
            // 978307200 is 1 January 2001, midnight UTC, in seconds since 1970. It is written out,
            // so the check doesn't lean on the view's own constant.
            EXPECT_EQ(row->valueDatePicker()->dateTime().toSecsSinceEpoch(),
                      qint64(test.mStored) + 978307200);
            EXPECT_EQ(row->operationPopUpButton()->currentIndex(), 2);
            // toLocalTime changes the clock reading, not the moment, so the stored seconds don't
            // depend on the machine's time zone.
            row->valueDatePicker()->setDateTime(test.mPicked.toLocalTime());
            window->okButton()->click();
        }));
        TNArray<CMetadataItemValueCompareInfo> stored = sStoredRules(*set);
        ASSERT_EQ(stored.getCount(), 1u);
        EXPECT_EQ(stored[0].getOperation(), 2u);
        EXPECT_DOUBLE_EQ(stored[0].getValueAsDouble(), double(test.mPicked.toSecsSinceEpoch()) - 978307200.0);
    }
}

TEST_F(SmartSetEditor, LeavingANumberFieldShowsTheValueAsTheItemParsedIt)
{
    std::unique_ptr<CMediaAssetSet> set = smartSet("Numbers", 0, {sNumberRule('BtRt', 2, "128")});
    const CMetadataItem* item = sItem('BtRt');
    // What becomes of the text is asked from the item, by the same newRuleFromText that
    // sNumberRule uses, and not assumed here.
    QString parsed =
        sQ(item->newValueCompareInfo(item->newRuleFromText(2, CString("x96y"))).getValueAsString());
    // Were the parsed text the same as the typed one, the test would pass without the field being
    // rewritten.
    ASSERT_NE(parsed, "x96y");
    EXPECT_TRUE(runEditor(set.get(), [&](SmartSetSettingsWindow* window) {
        SmartItemParameterView* row = rows(window)[0];
        EXPECT_EQ(operationTitles(row), menuTitles(window->numericOperationMenu()));
        EXPECT_FALSE(row->valueTextField()->text().isEmpty());
        row->valueTextField()->setFocus();
        // setText only changes the text; it doesn't send editingFinished, so the signal is sent by
        // hand below.
        row->valueTextField()->setText("x96y");
        // Leaving the field ends its editing.
        emit row->valueTextField()->editingFinished();
        EXPECT_EQ(row->valueTextField()->text(), parsed);
        window->okButton()->click();
    }));
    TNArray<CMetadataItemValueCompareInfo> stored = sStoredRules(*set);
    ASSERT_EQ(stored.getCount(), 1u);
    EXPECT_EQ(sQ(stored[0].getValueAsString()), parsed);
}

TEST_F(SmartSetEditor, OKWritesTheRowsInOrderAfterAMiddleRowWasRemoved)
{
    // Text, number and date rules alternate, so a row that took a neighbour's value or control
    // would show. The seventh is on the item the menu leaves out.
    std::unique_ptr<CMediaAssetSet> set = smartSet(
        "Three Kinds", 1,
        {sTextRule('FlNm', 6, ".flac"), sNumberRule('BtRt', 3, "256"), sDateRule('FlCD', 4, 600000000),
         sTextRule('ACdc', 2, "mp3"), sNumberRule('ARte', 0, "44100"), sDateRule('FlMD', 5, 700000000),
         sTextRule(kHiddenItemID, 3, "secret")});
    EXPECT_TRUE(runEditor(set.get(), [&](SmartSetSettingsWindow* window) {
        std::vector<SmartItemParameterView*> shown = rows(window);
        ASSERT_EQ(shown.size(), 7u);
        EXPECT_EQ(window->selectionMethodPopUpButton()->currentIndex(), 1);
        // The stored rules stand top down in the list, above the plus button's band.
        EXPECT_EQ(window->parameterViewListView()->height(), 8 * ParameterView::kRowHeight);
        // Row 3, for one, begins at 3 * kRowHeight; the seven rows and the band fill the eight
        // heights.
        for (size_t i = 0; i < shown.size(); i++)
            EXPECT_EQ(shown[i]->geometry(),
                      QRect(0, int(i) * ParameterView::kRowHeight, window->parameterViewListView()->width(),
                            ParameterView::kRowHeight))
                << i;
        // The item the menu doesn't offer is not named, and keeps its rule.
        EXPECT_EQ(shown[6]->metadataTextField()->text(), QString());
        EXPECT_EQ(shown[6]->operationPopUpButton()->currentIndex(), 3);
        uitest::saveGrab(window, "three-kinds");
        // Takes out row 1, the BtRt rule. From here shown[1] must not be used; shown[0] still
        // stands for the first row.
        shown[1]->minusButton()->click();
        // The list may drop the row only once events are handled, so the test waits for the count.
        uitest::pumpUntil([&] { return rows(window).size() == 6; });
        ASSERT_EQ(rows(window).size(), 6u);
        shown[0]->operationPopUpButton()->setCurrentIndex(7);
        window->nameTextField()->setText("Renamed");
        window->selectionMethodPopUpButton()->setCurrentIndex(0);
        window->okButton()->click();
    }));
    EXPECT_EQ(set->getName().getUTF8String(), "Renamed");
    EXPECT_EQ(set->getSmartItemSet().getInclusionMethod(), 0);
    TNArray<CMetadataItemValueCompareInfo> stored = sStoredRules(*set);
    struct SExpected
    {
        UInt32 mItemID;
        UInt32 mOperation;
    };
    // The seven rules less BtRt, in the same order; FlNm went from 6 to 7 in the window.
    const SExpected expected[] = {{'FlNm', 7}, {'FlCD', 4}, {'ACdc', 2},
                                  {'ARte', 0}, {'FlMD', 5}, {kHiddenItemID, 3}};
    ASSERT_EQ(stored.getCount(), std::size(expected));
    for (UInt32 i = 0; i < stored.getCount(); i++) {
        EXPECT_EQ(stored[i].getItem()->getItemID(), expected[i].mItemID) << i;
        EXPECT_EQ(stored[i].getOperation(), expected[i].mOperation) << i;
    }
    EXPECT_EQ(stored[0].getValueAsString().getUTF8String(), ".flac");
    EXPECT_DOUBLE_EQ(stored[1].getValueAsDouble(), 600000000);
    EXPECT_EQ(stored[2].getValueAsString().getUTF8String(), "mp3");
    EXPECT_DOUBLE_EQ(stored[4].getValueAsDouble(), 700000000);
    EXPECT_EQ(stored[5].getValueAsString().getUTF8String(), "secret");
}

TEST_F(SmartSetEditor, CancelAndEscapeLeaveTheSetAsItWas)
{
    std::unique_ptr<CMediaAssetSet> set =
        smartSet("Kept", 1, {sTextRule('FlNm', 2, "a"), sNumberRule('BtRt', 1, "64")});
    CArrayX rulesBefore = set->getSmartItemSet().getRules();
    // Touches the name, the method, an operation, a value and the number of rows, so whatever is
    // written before OK shows up below.
    auto edit = [&](SmartSetSettingsWindow* window) {
        window->nameTextField()->setText("Changed");
        window->selectionMethodPopUpButton()->setCurrentIndex(0);
        rows(window)[0]->operationPopUpButton()->setCurrentIndex(5);
        rows(window)[1]->valueTextField()->setText("999");
        window->parameterViewListView()->plusButton()->click();
    };
    EXPECT_FALSE(runEditor(set.get(), [&](SmartSetSettingsWindow* window) {
        edit(window);
        window->cancelButton()->click();
    }));
    EXPECT_FALSE(runEditor(set.get(), [&](SmartSetSettingsWindow* window) {
        edit(window);
        // Escape goes to the name field and has to reach the dialog from there.
        QTest::keyClick(window->nameTextField(), Qt::Key_Escape);
    }));
    EXPECT_EQ(set->getName().getUTF8String(), "Kept");
    EXPECT_EQ(set->getSmartItemSet().getInclusionMethod(), 1);
    EXPECT_TRUE(set->getSmartItemSet().getRules() == rulesBefore);

    // Return is OK.
    EXPECT_TRUE(runEditor(set.get(), [&](SmartSetSettingsWindow* window) {
        window->nameTextField()->setText("Confirmed");
        // Return works here as the name isn't empty; the first test shows it refused without one.
        QTest::keyClick(window->nameTextField(), Qt::Key_Return);
    }));
    EXPECT_EQ(set->getName().getUTF8String(), "Confirmed");
}

TEST_F(SmartSetEditor, TabGoesThroughNameMethodAndEachRowsControls)
{
    std::unique_ptr<CMediaAssetSet> set =
        smartSet("Keys", 0, {sTextRule('FlNm', 0, "x"), sDateRule('FlCD', 0, 0)});
    runEditor(set.get(), [&](SmartSetSettingsWindow* window) {
        // Keyboard focus moves only in the active window, and activation may take a few rounds of
        // the event loop, hence the wait.
        window->activateWindow();
        uitest::pumpUntil([&] { return QApplication::activeWindow() == window; });
        window->nameTextField()->setFocus();
        std::vector<SmartItemParameterView*> shown = rows(window);
        // The name field isn't listed, as the walk begins there. Row 0 offers its text field and
        // row 1 its date picker, since a row hides the value control its item doesn't use.
        const std::vector<QWidget*> expected = {
            window->selectionMethodPopUpButton(),
            shown[0]->metadataPopUpButton(),
            shown[0]->operationPopUpButton(),
            shown[0]->valueTextField(),
            shown[0]->minusButton(),
            shown[1]->metadataPopUpButton(),
            shown[1]->operationPopUpButton(),
            shown[1]->valueDatePicker(),
        };
        for (size_t i = 0; i < expected.size(); i++) {
            // Each step starts from where the last Tab led, so one wrong stop can throw off the
            // steps after it as well.
            QWidget* before = QApplication::focusWidget();
            QTest::keyClick(before, Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            // The date picker takes the focus on its inner field.
            while ((now != nullptr) && (now != expected[i]) && (now->parentWidget() == expected[i]))
                now = now->parentWidget();
            EXPECT_EQ(now, expected[i])
                << "step " << i << ": " << (now ? now->objectName().toStdString() : "none");
        }
        window->cancelButton()->click();
    });
}

} // namespace
