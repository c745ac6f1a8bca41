// The preferences window and the sheets of its lists by keyboard alone, on real widgets: Tab reaches every
// control of each pane and sheet and Shift+Tab walks back the same way; a list of several rows lets Tab
// go on to the buttons below it, an extension being typed keeps what was typed as Tab leaves it; Return
// presses the default button and Escape the cancel one, an open editor ending first.
#include "../../KeyboardWalk.h"
#include "PreferencesWindowTestSupport.h"
#include "panels/NamingOptionsViewController.h"
#include "panels/SplitAudioFileExtensionSetsViewController.h"
#include "views/HYTableView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

namespace {

using preferencestest::PreferencesWindowTest;

// Tab reaches every control of the start's window and comes back round to it; Shift+Tab goes round the
// same way back. Answers the Tab walk.
std::vector<std::string> sPreferencesWalkedWhole(QWidget* start, const std::string& grab)
{
    SCOPED_TRACE(grab);
    EXPECT_EQ(uitest::unreachedByTab(start), std::vector<std::string>{});
    const std::vector<std::string> walk = uitest::keyboardWalk(start, Qt::Key_Tab);
    EXPECT_EQ(uitest::keyboardWalk(start, Qt::Key_Backtab), uitest::backwards(walk));
    uitest::saveGrab(start->window(), grab);
    return walk;
}

QWidget* sFocus()
{
    return QApplication::focusWidget();
}

// The focused widget's name, for the messages of a walk gone astray.
std::string sFocusName()
{
    return (sFocus() != nullptr) ? sFocus()->objectName().toStdString() : std::string("<none>");
}

// Keys go to the active window only.
void sActivate(QWidget* window)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Naming options of the test's own: a fresh start has none, and a list of one row is no test of Tab.
void sAddNamingOptions(NamingOptionsViewController& naming, int count)
{
    for (int index = 0; index < count; ++index) {
        naming.newNamingOption();
        naming.namingOptionSettingsWindow()->nameTextField()->setText(QStringLiteral("Option %1").arg(index));
        naming.namingOptionSettingsWindow()->ok();
    }
}

void sPress(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    ASSERT_NE(sFocus(), nullptr);
    QTest::keyClick(sFocus(), key, modifiers);
}

TEST_F(PreferencesWindowTest, TabWalksEveryPaneWholeAndShiftTabWalksItBack)
{
    show();
    // Lists of several rows, one chosen so that their Edit and Remove are on: a list that kept Tab among
    // its rows would hold the walk there.
    NamingOptionsViewController& naming = *window().mGeneralNamingOptionsViewController;
    SplitAudioFileExtensionSetsViewController& sets =
        *window().mGeneralSplitAudioFileExtensionSetsViewController;
    sAddNamingOptions(naming, 3);
    ASSERT_GT(naming.tableView()->model()->rowCount(), 1);
    ASSERT_GT(sets.tableView()->model()->rowCount(), 1);
    naming.tableView()->selectRow(0);
    sets.tableView()->selectRow(0);
    QTabBar* tabs = window().mTabView->tabBar();
    for (int pane = 0; pane < window().mTabView->count(); ++pane) {
        window().mTabView->setCurrentIndex(pane);
        const std::vector<std::string> walk =
            sPreferencesWalkedWhole(tabs, "keys-pane-" + std::to_string(pane));
        // The pane's controls between its tab and the window's buttons.
        ASSERT_GE(walk.size(), 4u);
        EXPECT_EQ(walk.front(), tabs->objectName().toStdString());
        EXPECT_EQ(std::vector<std::string>(walk.end() - 2, walk.end()),
                  (std::vector<std::string>{"mOKButton", "mCancelButton"}));
    }
    // The list panes in reading order.
    window().mTabView->setCurrentIndex(1);
    EXPECT_EQ(
        uitest::keyboardWalk(tabs, Qt::Key_Tab),
        (std::vector<std::string>{tabs->objectName().toStdString(), "mTableView", "mNewButton", "mEditButton",
                                  "mRemoveButton", "mDisallowSpacesCheckBox", "mOKButton", "mCancelButton"}));
    window().mTabView->setCurrentIndex(2);
    EXPECT_EQ(uitest::keyboardWalk(tabs, Qt::Key_Tab),
              (std::vector<std::string>{tabs->objectName().toStdString(), "mTableView", "mNewButton",
                                        "mEditButton", "mRemoveButton", "mOKButton", "mCancelButton"}));
}

// Ctrl+Tab shows the next pane and Ctrl+Shift+Tab the one before, round at the ends, from wherever the
// keyboard is: the tab bar, a control of the pane, OK, Cancel, and inside the rapid convert pane's own
// pages, whose page stays as it was. The keyboard stays on the tab bar or a button; from a control of the
// pane that goes it moves to a control of the pane shown.
TEST_F(PreferencesWindowTest, CtrlTabTurnsThePanesFromEveryControl)
{
    show();
    sActivate(&window());
    QTabWidget* panes = window().mTabView;
    QTabBar* tabs = panes->tabBar();
    const int count = panes->count();
    QTabWidget* pages = window().mRapidConvertParentView->findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    // The control Tab reaches from the widget.
    auto after = [](QWidget* widget) {
        widget->setFocus();
        sPress(Qt::Key_Tab);
        return sFocus();
    };
    for (int pane = 0; pane < count; ++pane) {
        panes->setCurrentIndex(pane);
        std::vector<std::pair<std::string, QWidget*>> starts = {{"the tab bar", tabs},
                                                                {"the pane's first control", after(tabs)},
                                                                {"OK", window().mOKButton},
                                                                {"Cancel", window().mCancelButton}};
        if (panes->currentWidget() == window().mRapidConvertParentView) {
            starts.emplace_back("the pages' tab bar", pages->tabBar());
            starts.emplace_back("the page's first control", after(pages->tabBar()));
        }
        for (const auto& [what, start] : starts) {
            for (const bool forward : {true, false}) {
                SCOPED_TRACE("pane " + std::to_string(pane) + ", from " + what +
                             (forward ? ", on" : ", back"));
                panes->setCurrentIndex(pane);
                const int page = pages->currentIndex();
                const bool inPane = (start != tabs) && panes->isAncestorOf(start);
                ASSERT_TRUE(panes->currentWidget()->isAncestorOf(start) || !inPane);
                start->setFocus();
                ASSERT_EQ(sFocus(), start) << sFocusName();
                if (forward)
                    sPress(Qt::Key_Tab, Qt::ControlModifier);
                else
                    sPress(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
                EXPECT_EQ(panes->currentIndex(), (pane + (forward ? 1 : count - 1)) % count);
                EXPECT_EQ(pages->currentIndex(), page);
                ASSERT_NE(sFocus(), nullptr);
                if (inPane)
                    EXPECT_TRUE(panes->currentWidget()->isAncestorOf(sFocus())) << sFocusName();
                else
                    EXPECT_EQ(sFocus(), start) << sFocusName();
            }
        }
    }
    uitest::saveGrab(&window(), "keys-ctrl-tab");
}

// In a list pane: the arrows choose a row, Tab and Shift+Tab leave the list, Space presses the button
// reached, Space on a set's "default" box makes it its count's default; Return in the list is the
// window's OK, Escape its Cancel.
TEST_F(PreferencesWindowTest, ListPanesAnswerEveryKey)
{
    show();
    NamingOptionsViewController& naming = *window().mGeneralNamingOptionsViewController;
    sAddNamingOptions(naming, 3);
    window().mTabView->setCurrentIndex(1);
    sActivate(&window());
    HYTableView* list = naming.tableView();
    list->setFocus();
    sPress(Qt::Key_Down);
    EXPECT_TRUE(list->selectionModel()->hasSelection());
    EXPECT_TRUE(naming.editButton()->isEnabled());
    sPress(Qt::Key_Down);
    EXPECT_EQ(sFocus(), list);
    sPress(Qt::Key_Tab);
    EXPECT_EQ(sFocus(), naming.newButton()) << sFocusName();
    sPress(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(sFocus(), list) << sFocusName();
    // Space on Edit opens the chosen option's sheet; Escape closes it, the window still up.
    const int chosen = list->selectionModel()->selectedRows().value(0).row();
    naming.editButton()->setFocus();
    sPress(Qt::Key_Space);
    NamingOptionSettingsWindow* sheet = naming.namingOptionSettingsWindow();
    ASSERT_TRUE(uitest::pumpUntil([sheet] { return sheet->isVisible(); }));
    uitest::pumpFor(0.05);
    EXPECT_EQ(sheet->nameTextField()->text(),
              QString::fromStdString(naming.editNamingOptions()[size_t(chosen)]->getName().getUTF8String()));
    sPress(Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(window().isVisible());
    sActivate(&window());
    // Space on the check box ticks it.
    naming.disallowSpacesCheckBox()->setFocus();
    const bool ticked = naming.disallowSpacesCheckBox()->isChecked();
    sPress(Qt::Key_Space);
    EXPECT_NE(naming.disallowSpacesCheckBox()->isChecked(), ticked);

    // Space on a set's "default" box, reached by the arrows, makes it its count's default.
    SplitAudioFileExtensionSetsViewController& sets =
        *window().mGeneralSplitAudioFileExtensionSetsViewController;
    window().mTabView->setCurrentIndex(2);
    int other = -1;
    for (UInt32 row = 0; row < CSplitAudioFileRegistry::getExtensionSetCount(0); ++row)
        if (!CSplitAudioFileRegistry::isDefaultExtensionSet(
                CSplitAudioFileRegistry::getExtensionSetAtIndex(row)))
            other = int(row);
    ASSERT_GE(other, 0);
    CSplitAudioFileExtensionSet* otherSet = CSplitAudioFileRegistry::getExtensionSetAtIndex(UInt32(other));
    sets.tableView()->setFocus();
    sets.tableView()->setCurrentIndex(sets.tableView()->model()->index(other, 0));
    sPress(Qt::Key_Right);
    EXPECT_EQ(sets.tableView()->currentIndex().column(),
              int(SplitAudioFileExtensionSetsViewController::kDefaultColumn));
    sPress(Qt::Key_Space);
    EXPECT_TRUE(CSplitAudioFileRegistry::isDefaultExtensionSet(otherSet));
    uitest::pumpFor(0.05);
    uitest::saveGrab(&window(), "keys-split-default-by-space");
    EXPECT_EQ(sFocus(), sets.tableView()) << sFocusName();
    sPress(Qt::Key_Tab);
    EXPECT_EQ(sFocus()->objectName(), QStringLiteral("mNewButton"));

    // Escape in the list is the window's Cancel: nothing is written.
    sets.tableView()->setFocus();
    sPress(Qt::Key_Escape);
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(exists(domainPath()));
    // Return in the list is its OK: the check box ticked by Space is stored.
    show();
    window().mTabView->setCurrentIndex(1);
    sActivate(&window());
    naming.disallowSpacesCheckBox()->setFocus();
    sPress(Qt::Key_Space);
    ASSERT_TRUE(naming.disallowSpacesCheckBox()->isChecked());
    list->setFocus();
    sPress(Qt::Key_Return);
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(CNamingOptionsRegistry::getDisallowSpacesInFilenames());
}

// The extension-set sheet, for a set New made (its count chosen with the stepper) and for one edited.
TEST_F(PreferencesWindowTest, ExtensionSetSheetIsWalkedWholeByTab)
{
    show();
    window().mTabView->setCurrentIndex(2);
    SplitAudioFileExtensionSetsViewController& sets =
        *window().mGeneralSplitAudioFileExtensionSetsViewController;
    ExtensionListWindow* sheet = sets.extensionListWindow();

    sets.newExtensionSet();
    ASSERT_TRUE(uitest::pumpUntil([sheet] { return sheet->isVisible(); }));
    uitest::pumpFor(0.05);
    // The list holds a row per channel: a trap of rows, were Tab kept among them.
    ASSERT_EQ(sheet->tableView()->model()->rowCount(), 2);
    EXPECT_EQ(sPreferencesWalkedWhole(sheet->channelsStepper(), "keys-extension-sheet-new"),
              (std::vector<std::string>{"mChannelsStepper", "mChannelMapPopUpButton", "mTableView",
                                        "okButton", "cancelButton"}));
    sheet->cancel();
    ASSERT_FALSE(sheet->isVisible());

    sets.tableView()->selectRow(int(CSplitAudioFileRegistry::getExtensionSetCount(1)));
    sets.editExtensionSet();
    ASSERT_TRUE(uitest::pumpUntil([sheet] { return sheet->isVisible(); }));
    uitest::pumpFor(0.05);
    ASSERT_GT(sheet->tableView()->model()->rowCount(), 1);
    EXPECT_EQ(sPreferencesWalkedWhole(sheet->channelMapPopUpButton(), "keys-extension-sheet-edit"),
              (std::vector<std::string>{"mChannelMapPopUpButton", "mTableView", "okButton", "cancelButton"}));
    sheet->cancel();
}

// An extension typed in the sheet's list: Tab and Shift+Tab leave the editor for the controls after and
// before the list keeping what was typed, Return ends the editor and then presses OK, Escape drops what
// was typed and then cancels the sheet.
TEST_F(PreferencesWindowTest, ExtensionSetSheetEditorAnswersEveryKey)
{
    show();
    window().mTabView->setCurrentIndex(2);
    SplitAudioFileExtensionSetsViewController& sets =
        *window().mGeneralSplitAudioFileExtensionSetsViewController;
    ExtensionListWindow* sheet = sets.extensionListWindow();
    const int row = int(CSplitAudioFileRegistry::getExtensionSetCount(1));
    CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getExtensionSetAtIndex(UInt32(row));
    ASSERT_GE(set->getChannelCount(), 2u);
    const CString first = set->getExtensionAtIndex(0);
    const CString second = set->getExtensionAtIndex(1);
    auto open = [&] {
        sets.tableView()->selectRow(row);
        sets.editExtensionSet();
        ASSERT_TRUE(uitest::pumpUntil([sheet] { return sheet->isVisible(); }));
        uitest::pumpFor(0.05);
        sActivate(sheet);
        // Tab from the pop-up to the list, on its first row; typing there begins the row's editor.
        sheet->channelMapPopUpButton()->setFocus();
        sPress(Qt::Key_Tab);
        ASSERT_EQ(sFocus(), sheet->tableView()) << sFocusName();
        ASSERT_EQ(sheet->tableView()->currentIndex().row(), 0);
    };
    // Each key to whichever widget has the focus then, as typed: the first opens the row's editor.
    auto type = [](const char* text) {
        for (const char* key = text; *key != 0; ++key) {
            ASSERT_NE(sFocus(), nullptr);
            QTest::keyClick(sFocus(), *key);
        }
    };
    auto shown = [sheet](int index) {
        return sheet->tableView()->model()->index(index, 0).data().toString().toStdString();
    };

    struct SCase
    {
        const char* mWhat;
        // Typed on the first row, then on the second after the Down arrow, when given.
        const char* mFirst;
        const char* mSecond;
        // The key that leaves the editor, and where the focus goes.
        Qt::Key mLeave;
        Qt::KeyboardModifiers mModifiers;
        const char* mFocusAfter;
        // What the first and second rows show after it.
        std::string mShownFirst;
        std::string mShownSecond;
    };
    const SCase cases[] = {
        {"Tab leaves for OK", "Lx", nullptr, Qt::Key_Tab, Qt::NoModifier, "okButton", "Lx",
         second.getUTF8String()},
        {"Shift+Tab leaves for the pop-up", "Lx", nullptr, Qt::Key_Tab, Qt::ShiftModifier,
         "mChannelMapPopUpButton", "Lx", second.getUTF8String()},
        {"the second row, then Tab", nullptr, "Rx", Qt::Key_Tab, Qt::NoModifier, "okButton",
         first.getUTF8String(), "Rx"},
        {"Return ends the editor, the sheet still up", "Lx", nullptr, Qt::Key_Return, Qt::NoModifier,
         "mTableView", "Lx", second.getUTF8String()},
        {"Escape drops what was typed, the sheet still up", "Lx", nullptr, Qt::Key_Escape, Qt::NoModifier,
         "mTableView", first.getUTF8String(), second.getUTF8String()},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mWhat);
        open();
        if (test.mFirst != nullptr)
            type(test.mFirst);
        if (test.mSecond != nullptr) {
            sPress(Qt::Key_Down);
            type(test.mSecond);
        }
        // The editor is open and has the keys.
        ASSERT_NE(qobject_cast<QLineEdit*>(sFocus()), nullptr) << sFocusName();
        uitest::saveGrab(sheet, "keys-extension-editor");
        sPress(test.mLeave, test.mModifiers);
        uitest::pumpFor(0.05);
        EXPECT_TRUE(sheet->isVisible());
        ASSERT_NE(sFocus(), nullptr);
        EXPECT_EQ(sFocusName(), test.mFocusAfter);
        EXPECT_EQ(shown(0), test.mShownFirst);
        EXPECT_EQ(shown(1), test.mShownSecond);
        // Nothing reaches the set before OK.
        EXPECT_EQ(set->getExtensionAtIndex(0), first);
        EXPECT_EQ(set->getExtensionAtIndex(1), second);
        // Return now presses OK: the set takes what the sheet shows.
        sPress(Qt::Key_Return);
        ASSERT_TRUE(uitest::pumpUntil([sheet] { return !sheet->isVisible(); }));
        EXPECT_EQ(set->getExtensionAtIndex(0).getUTF8String(), test.mShownFirst);
        EXPECT_EQ(set->getExtensionAtIndex(1).getUTF8String(), test.mShownSecond);
        set->setExtensionAtIndex(0, first);
        set->setExtensionAtIndex(1, second);
    }

    // Escape twice from an editor: the edit goes, then the sheet, the set as it was.
    open();
    type("Lx");
    sPress(Qt::Key_Escape);
    sPress(Qt::Key_Escape);
    ASSERT_TRUE(uitest::pumpUntil([sheet] { return !sheet->isVisible(); }));
    EXPECT_EQ(set->getExtensionAtIndex(0), first);
    EXPECT_TRUE(window().isVisible());
}

// The naming-option sheet: its name, its separator, each row's kind, text field (a text row's only) and
// remove button, the add button, OK and Cancel, in that order; Space on the add button adds a row that
// Tab then reaches; Return and Escape in a row's text field answer for the sheet.
TEST_F(PreferencesWindowTest, NamingOptionSheetIsWalkedWholeByTab)
{
    show();
    window().mTabView->setCurrentIndex(1);
    NamingOptionsViewController& naming = *window().mGeneralNamingOptionsViewController;
    NamingOptionSettingsWindow* sheet = naming.namingOptionSettingsWindow();
    const size_t options = naming.editNamingOptions().size();
    naming.newNamingOption();
    ASSERT_TRUE(uitest::pumpUntil([sheet] { return sheet->isVisible(); }));
    uitest::pumpFor(0.05);
    EXPECT_EQ(sPreferencesWalkedWhole(sheet->nameTextField(), "keys-naming-sheet"),
              (std::vector<std::string>{"mNameTextField", "mSeparatorTextField", "mPopUpButton",
                                        "mPlusButton", "okButton", "cancelButton"}));

    // Space on the add button: a second row, its remove button and the first's now on.
    QToolButton* plus = sheet->parameterViewListView()->plusButton();
    plus->setFocus();
    sPress(Qt::Key_Space);
    ASSERT_TRUE(uitest::pumpUntil(
        [sheet] { return sheet->parameterViewListView()->parameterViewsArray().size() == 2; }));
    uitest::pumpFor(0.05);
    auto* textRow =
        static_cast<NamingOptionItemParameterView*>(sheet->parameterViewListView()->parameterViewsArray()[1]);
    textRow->popUpButtonItemChanged(textRow->popUpButton()->itemArray()[1]);
    EXPECT_EQ(sPreferencesWalkedWhole(sheet->nameTextField(), "keys-naming-sheet-two-rows"),
              (std::vector<std::string>{"mNameTextField", "mSeparatorTextField", "mPopUpButton",
                                        "mMinusButton", "mPopUpButton", "mEditTextField", "mMinusButton",
                                        "mPlusButton", "okButton", "cancelButton"}));

    // Escape in the row's text field cancels the sheet: no option is added.
    textRow->editTextField()->setFocus();
    QTest::keyClicks(textRow->editTextField(), QStringLiteral("take"));
    sPress(Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(naming.editNamingOptions().size(), options);

    // Return there confirms it, with the typed text.
    naming.newNamingOption();
    ASSERT_TRUE(uitest::pumpUntil([sheet] { return sheet->isVisible(); }));
    uitest::pumpFor(0.05);
    sheet->parameterViewListView()->plusButton()->setFocus();
    sPress(Qt::Key_Space);
    ASSERT_TRUE(uitest::pumpUntil(
        [sheet] { return sheet->parameterViewListView()->parameterViewsArray().size() == 2; }));
    textRow =
        static_cast<NamingOptionItemParameterView*>(sheet->parameterViewListView()->parameterViewsArray()[1]);
    textRow->popUpButtonItemChanged(textRow->popUpButton()->itemArray()[1]);
    textRow->editTextField()->setFocus();
    QTest::keyClicks(textRow->editTextField(), QStringLiteral("take"));
    sPress(Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_EQ(naming.editNamingOptions().size(), options + 1);
    ASSERT_EQ(naming.editNamingOptions().back()->getNamingOptionItemCount(), 2u);
    EXPECT_EQ(naming.editNamingOptions().back()->getNamingOptionItemAtIndex(1).getText(), CString("take"));
}

} // namespace
