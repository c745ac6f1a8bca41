// The presets of the process-settings panel: which presets the pop-up offers and which it shows, what the
// action menu enables, applying a preset, and the sheets that create, update, rename and remove presets,
// each change stored in the preferences (read back with Python's plistlib).
#include "../../KeyboardWalk.h"
#include "ProcessSettingsPanelTestSupport.h"
#include "panels/PresetSheets.h"
#include "views/HYAlert.h"
#include "views/HYTextField.h"
#include "views/MenuAdditions.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

using namespace processsettingstest;
using Panel = MediaAssetProcessSettingsViewController;
using Preset = CMediaAssetProcessSettingsPreset;

namespace {

// A preset with the name and the output type, its other settings the defaults of a host.
Preset* sAddPreset(const char* name, UInt32 fileType = 'AIFF', bool normalise = false)
{
    // The preset list keeps what createPreset returns: later counts and name lookups find it, and
    // no test here deletes the pointer. Tests that want the pop-up to list the presets add them
    // before they build a host.
    Preset* preset = Preset::createPreset();
    preset->setName(CString(name));
    CMediaAssetProcessSettings settings;
    // setOutputType asserts that the type has write information, so a type without it, such as
    // 'QQQQ', would fail the test there. Such a preset gets the bare type ID and no audio track
    // set up.
    if (CMediaFileRegistry::getWriteFileInfoForType(fileType) != nullptr)
        setOutputType(settings, fileType);
    else
        settings.mFileMediaInfo.setFileTypeID(fileType);
    // A preset left at false with type AIFF equals a fresh host's settings and is shown as
    // selected; passing true keeps it from matching, so the pop-up stays on item 0.
    settings.mNormalizeEnabled = normalise;
    preset->setSettings(settings);
    return preset;
}

// A preset may have an empty name, so a missing selection is given a text of its own instead of an
// empty string.
QString sSelectedTitleOf(Panel& panel)
{
    QAction* item = panel.mMainPresetPopUpButton->selectedItem();
    return item != nullptr ? item->text() : QString("<none>");
}

// The enabled state of the three action-menu entries, compared as one value so that a failed check
// prints all three flags together.
struct SMenuState
{
    bool mCreate, mUpdate, mManage;
    bool operator==(const SMenuState&) const = default;
};

// Beside the type, where the assertions' printer finds it.
std::ostream& operator<<(std::ostream& stream, const SMenuState& state)
{
    return stream << "create " << state.mCreate << ", update " << state.mUpdate << ", manage "
                  << state.mManage;
}

// The menu is never opened here, so its update hook is called by hand before the flags are read;
// without it they could date from before the last change of settings.
SMenuState sMenuState(Panel& panel)
{
    panel.menuNeedsUpdate(panel.presetActionMenu);
    return {panel.createPresetMenuItem->isEnabled(), panel.updatePresetMenuItem->isEnabled(),
            panel.managePresetsMenuItem->isEnabled()};
}

// Prints the stored presets in stored order on one line without a line end, for example
// "Alpha:True|Beta:False". A preset stored without the normalise key shows "-" in place of the
// value.
const char* const kStoredPresetsScript =
    "print('|'.join(p['name'] + ':' + str(p.get('normalizeEnabled', '-')) "
    "for p in prefs['DBMediaObjectConvertSettingsPresets']), end='')\n";

} // namespace

using ProcessSettingsPresetsPanel = ProcessSettingsPanelTest;

// With an empty preset list the pop-up still has its fixed first item, so item 0 is a valid
// selection and stands for settings that equal no preset.
TEST_F(ProcessSettingsPresetsPanel, WithoutPresetsOnlyCreatingIsOffered)
{
    SHost host;
    EXPECT_EQ(panelstest::titles(host.panel().mMainPresetPopUpButton), QStringList{"No Preset"});
    EXPECT_EQ(host.panel().mMainPresetPopUpButton->indexOfSelectedItem(), 0);
    EXPECT_EQ(sMenuState(host.panel()), (SMenuState{true, false, false}));
    EXPECT_TRUE(host.panel().updatePresetMenu->actions().isEmpty());
}

// The presets are added out of name order, so the expected titles check the sorting as well as the
// filter. "Old format" drops out because its type has no codec, "Unknown type" because its type
// has no write information.
TEST_F(ProcessSettingsPresetsPanel, OnlyPresetsWrittenWithACodecAreListedAndTheFirstEqualOneIsShown)
{
    sAddPreset("Broadcast", 'WAVE');
    sAddPreset("Old format", kNoCodecType);
    sAddPreset("Unknown type", 'QQQQ');
    sAddPreset("Archive");
    sAddPreset("Backup");
    SHost host;
    Panel& panel = host.panel();
    EXPECT_EQ(panelstest::titles(panel.mMainPresetPopUpButton),
              (QStringList{"No Preset", "Archive", "Backup", "Broadcast"}));
    // The host's AIFF settings equal "Archive" and "Backup": the first in list order is shown.
    EXPECT_EQ(panel.mMainPresetPopUpButton->indexOfSelectedItem(), 1);
    // While the settings equal a preset there is nothing new to store, so creating and updating
    // are off; managing needs no more than an existing preset.
    EXPECT_EQ(sMenuState(panel), (SMenuState{false, false, true}));
    // The update submenu holds every preset, offered or not.
    QStringList update;
    for (QAction* item : panel.updatePresetMenu->actions())
        update << item->text();
    EXPECT_EQ(update, (QStringList{"Archive", "Backup", "Broadcast", "Old format", "Unknown type"}));

    // Any change of the settings leaves every preset: item 0, and creating and updating come back.
    panel.mAudioProNormalizeCheckBox->click();
    EXPECT_EQ(panel.mMainPresetPopUpButton->indexOfSelectedItem(), 0);
    EXPECT_EQ(sMenuState(panel), (SMenuState{true, true, true}));
    // The second click restores the original settings, and the panel finds the match again by
    // comparing values: it returns to "Archive" at index 1, not to a remembered choice.
    panel.mAudioProNormalizeCheckBox->click();
    EXPECT_EQ(panel.mMainPresetPopUpButton->indexOfSelectedItem(), 1);
}

TEST_F(ProcessSettingsPresetsPanel, ChoosingAPresetCopiesItIntoTheHostsSettingsAndSendsOneThenTwo)
{
    // The pointer is kept so that the host's settings can be compared with the preset itself after
    // it is applied.
    Preset* wave = sAddPreset("Wave normalised", 'WAVE', true);
    sAddPreset("Aiff");
    SHost host;
    Panel& panel = host.panel();
    // Without this folder the host would equal "Aiff" and start on item 1. The field is written
    // behind the panel's back, so updateUI has to run before the pop-up shows item 0.
    host.mSettings.mDestFolder = makeFolder("kept-by-no-one");
    panel.updateUI();
    EXPECT_EQ(panel.mMainPresetPopUpButton->indexOfSelectedItem(), 0);

    // In name order the items are "No Preset", "Aiff", "Wave normalised", so index 2 is the WAVE
    // preset although it was added first.
    panelstest::SFormatWindow::choose(panel.mMainPresetPopUpButton, 2);
    // The cast compares the settings part alone, leaving the preset's name out. Equality also
    // means that the destination folder set above has been replaced by the preset's.
    EXPECT_TRUE(static_cast<const CMediaAssetProcessSettings&>(*wave) == host.mSettings);
    // The codes are collected from the host's construction on, so this exact pair also shows that
    // setup and updateUI sent none.
    EXPECT_EQ(host.takeCodes(), (std::vector<UInt32>{1, 2}));
    EXPECT_EQ(panel.mMainPresetPopUpButton->indexOfSelectedItem(), 2);
    EXPECT_TRUE(panel.mAudioProNormalizeCheckBox->isChecked());
    EXPECT_EQ(panel.mAudioProMediaFileFormatUIHelper->mFileTypePopUpButton->selectedItem()->text(), "WAVE");

    // "No Preset" changes nothing.
    panelstest::SFormatWindow::choose(panel.mMainPresetPopUpButton, 0);
    EXPECT_TRUE(host.takeCodes().empty());
    EXPECT_TRUE(static_cast<const CMediaAssetProcessSettings&>(*wave) == host.mSettings);
}

TEST_F(ProcessSettingsPresetsPanel, ANewPresetNeedsANameTakesItsPlaceInTheNameOrderAndIsSelected)
{
    // Both presets normalise and the host does not, so neither matches and the pop-up starts on
    // item 0.
    sAddPreset("Alpha", 'AIFF', true);
    sAddPreset("Zulu", 'AIFF', true);
    // Cancelling comes first because the preset list outlives each round's host: the second round
    // must still start with two presets.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        SHost host;
        Panel& panel = host.panel();
        // A value that differs from the default, so that the new preset can be seen to hold this
        // host's settings and not fresh ones.
        host.mSettings.mLimitFilenameLength = true;
        panel.updateUI();
        bool answered = false;
        // The answerer runs when the sheet appears and uses this round's locals by reference. A
        // failed ASSERT in it leaves the lambda, not the test; if the dialog is of another kind,
        // "answered" stays false and the wait below fails.
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            auto* sheet = dynamic_cast<NewPresetNameWindow*>(dialog);
            ASSERT_NE(sheet, nullptr);
            answered = true;
            EXPECT_TRUE(sheet->presetNameTextField()->text().isEmpty());
            EXPECT_FALSE(sheet->okButton()->isEnabled());
            // Return does nothing while there is no name.
            QTest::keyClick(sheet->presetNameTextField(), Qt::Key_Return);
            EXPECT_TRUE(sheet->isVisible());
            QTest::keyClicks(sheet->presetNameTextField(), "Mike");
            EXPECT_TRUE(sheet->okButton()->isEnabled());
            uitest::saveGrab(sheet, "name-sheet");
            // Four presses for the four letters of "Mike": emptying the field must disable the
            // button again, not merely start with it disabled.
            QTest::keyClick(sheet->presetNameTextField(), Qt::Key_Backspace);
            QTest::keyClick(sheet->presetNameTextField(), Qt::Key_Backspace);
            QTest::keyClick(sheet->presetNameTextField(), Qt::Key_Backspace);
            QTest::keyClick(sheet->presetNameTextField(), Qt::Key_Backspace);
            EXPECT_FALSE(sheet->okButton()->isEnabled());
            QTest::keyClicks(sheet->presetNameTextField(), "Mike");
            // Tab goes from the name to both buttons and back.
            EXPECT_EQ(
                tabChain(sheet->presetNameTextField(), 4),
                (QList<QWidget*>{sheet->presetNameTextField(), sheet->cancelButton(), sheet->okButton()}));
            QTest::keyClick(sheet->presetNameTextField(), confirm ? Qt::Key_Return : Qt::Key_Escape);
        });
        panel.createPresetMenuItem->trigger();
        // The wait covers both the answer and the closing of the sheet, since the list and the
        // selection are checked right after it.
        ASSERT_TRUE(uitest::pumpUntil([&] { return answered && !CPresenter::hasSheet(&host.mWindow); }));
        if (!confirm) {
            EXPECT_EQ(Preset::getPresetCount(), 2u);
            EXPECT_EQ(panel.mMainPresetPopUpButton->indexOfSelectedItem(), 0);
            continue;
        }
        // The pop-up's titles check the place in the name order; the stored names below are sorted
        // by the script, so they check presence and not order.
        EXPECT_EQ(panelstest::titles(panel.mMainPresetPopUpButton),
                  (QStringList{"No Preset", "Alpha", "Mike", "Zulu"}));
        EXPECT_EQ(sSelectedTitleOf(panel), "Mike");
        EXPECT_TRUE(Preset::findPresetByName(CString("Mike"))->mLimitFilenameLength);
        EXPECT_EQ(readPreferencesWithPython("print(sorted(p['name'] for p in "
                                            "prefs['DBMediaObjectConvertSettingsPresets']), end='')\n"),
                  "['Alpha', 'Mike', 'Zulu']");
        // The new preset equals the settings it was made from, so the panel is back in the state
        // where creating and updating are off.
        EXPECT_EQ(sMenuState(panel), (SMenuState{false, false, true}));
    }
}

TEST_F(ProcessSettingsPresetsPanel, UpdatingAPresetAsksWithItsNameAndOnlyTheFirstButtonUpdates)
{
    // Both presets normalise and the host does not. An update therefore shows as a flip from true
    // to false, and no preset is selected beforehand.
    sAddPreset("Alpha", 'AIFF', true);
    sAddPreset("Beta", 'AIFF', true);
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        SHost host;
        Panel& panel = host.panel();
        ASSERT_EQ(panel.mMainPresetPopUpButton->indexOfSelectedItem(), 0);
        EXPECT_EQ(sMenuState(panel), (SMenuState{true, true, true}));
        bool answered = false;
        // The first check makes sure that the question is a message box; its button is then found
        // by title, so the order of the buttons plays no part.
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            answered = true;
            EXPECT_EQ(box->text(), "Update the preset \"Beta\"?");
            EXPECT_TRUE(box->informativeText().contains("\"Beta\""));
            uitest::saveGrab(box, "update-alert");
            QAbstractButton* button = uitest::findButton(box, confirm ? "Update" : "Cancel");
            ASSERT_NE(button, nullptr);
            button->click();
        });
        // The submenu has no "No Preset" entry, so its index 1 is "Beta", which would be index 2
        // in the pop-up.
        panel.updatePresetMenu->actions().value(1)->trigger();
        ASSERT_TRUE(uitest::pumpUntil([&] { return answered && !CPresenter::hasSheet(&host.mWindow); }));
        // Cancelling leaves the preset's true; updating copies the host's false, which also makes
        // "Beta" equal the host and become the selected item.
        EXPECT_EQ(Preset::findPresetByName(CString("Beta"))->mNormalizeEnabled, !confirm);
        EXPECT_EQ(sSelectedTitleOf(panel), confirm ? "Beta" : "No Preset");
        // "Alpha" keeps True in both rounds: an update must touch the chosen preset and no other.
        EXPECT_EQ(readPreferencesWithPython(kStoredPresetsScript),
                  confirm ? "Alpha:True|Beta:False" : "Alpha:True|Beta:True");
    }
}

// Every removal asks first, whether by a row's button, by the keyboard's button or by Delete.
TEST_F(ProcessSettingsPresetsPanel, TheManageSheetRenamesEvenToNothingAndRemovesAfterAsking)
{
    // "Alpha" and "Gamma" differ from the host by normalising; the other four equal it. "Beta" is
    // the first of those in name order, hence the selection expected below.
    sAddPreset("Alpha", 'AIFF', true);
    sAddPreset("Beta");
    sAddPreset("Gamma", 'AIFF', true);
    sAddPreset("Delta");
    sAddPreset("Epsilon");
    sAddPreset("Zeta");
    SHost host;
    Panel& panel = host.panel();
    ASSERT_EQ(sSelectedTitleOf(panel), "Beta");
    ManagePresetsWindow* sheet = panel.managePresetsWindow();
    bool closed = false;
    // The answer the next question gets: the title of the button pressed, and the question's text.
    QString answer;
    QStringList asked;
    // This answerer is entered again while it runs: the outer call drives the manage sheet, and
    // each removal it triggers brings a nested call for the question box. "answer" must therefore
    // be set before the press that raises the question.
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            asked << box->text();
            uitest::saveGrab(box, "remove-preset-question");
            QAbstractButton* button = uitest::findButton(box, answer);
            ASSERT_NE(button, nullptr) << answer.toStdString();
            button->click();
            return;
        }
        ASSERT_EQ(dialog, sheet);
        PresetsTableView* table = sheet->tableView();
        ASSERT_EQ(table->model()->rowCount(), 6);
        uitest::saveGrab(sheet, "manage-sheet");
        // Four widgets are asked for and three come back: the walk ends when the focus chain
        // returns to the table, so nothing else in the sheet takes Tab.
        EXPECT_EQ(tabChain(table, 4), (QList<QWidget*>{table, sheet->removeButton(), sheet->closeButton()}));
        const std::vector<std::string> walk{"tableView", "removeButton", "closeButton"};
        EXPECT_EQ(uitest::keyboardWalk(table, Qt::Key_Tab), walk);
        EXPECT_EQ(uitest::keyboardWalk(table, Qt::Key_Backtab), uitest::backwards(walk));
        // Rows move up as presets are removed, so the row is looked up by name each time. A
        // missing name gives -1, which the assertions after the calls catch.
        auto rowOf = [&](const char* name) {
            for (int row = 0; row < table->model()->rowCount(); row++)
                if (table->model()->index(row, 0).data().toString() == name)
                    return row;
            return -1;
        };

        // Renaming the first row to nothing, by editing it as a person does.
        const QModelIndex first = table->model()->index(0, 0);
        table->setCurrentIndex(first);
        table->edit(first);
        QWidget* editor = table->indexWidget(first);
        ASSERT_NE(editor, nullptr);
        // Select all, delete, confirm: the whole name is cleared whatever the caret position or
        // selection in the new editor.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_Return);
        // The list commits the typed text from the loop.
        ASSERT_TRUE(uitest::pumpUntil([&] { return table->indexWidget(first) == nullptr; }));
        EXPECT_EQ(Preset::findPresetByName(CString("Alpha")), nullptr);
        // The preset is renamed, not dropped. An empty name is accepted here, although the sheet
        // for a new preset keeps its OK button disabled without one.
        ASSERT_NE(Preset::findPresetByName(CString("")), nullptr);

        // The remove button of "Gamma"'s row, pressed and released on it: Cancel keeps it, Remove doesn't.
        for (const char* title : {"Cancel", "Remove"}) {
            answer = title;
            const int gammaRow = rowOf("Gamma");
            ASSERT_GE(gammaRow, 0);
            // The button is drawn inside the cell and is no widget of its own. Its place is worked
            // out from the cell's rectangle, in viewport coordinates, so the mouse events go to
            // the viewport.
            const QRect cellRect = table->visualRect(table->model()->index(gammaRow, 0));
            const QPoint button =
                sheet->textAndButtonCell()->imageRectForBounds(QRectF(cellRect)).center().toPoint();
            QTest::mousePress(table->viewport(), Qt::LeftButton, {}, button);
            QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, button);
        }
        // One question for each round. The nested answer has already been given when the mouse
        // release returns, so the result can be checked without a wait.
        EXPECT_EQ(asked, (QStringList{"Remove the preset \"Gamma\"?", "Remove the preset \"Gamma\"?"}));
        EXPECT_EQ(Preset::findPresetByName(CString("Gamma")), nullptr);
        EXPECT_EQ(table->model()->rowCount(), 5);

        // By the keyboard: the row chosen with the arrows, then Delete, Backspace or the button reached by
        // Tab and pressed with Space.
        struct SKeyRemoval
        {
            const char* mName;
            std::function<void()> mPress;
        };
        const SKeyRemoval removals[] = {
            {"Delta", [&] { QTest::keyClick(table, Qt::Key_Delete); }},
            {"Epsilon", [&] { QTest::keyClick(table, Qt::Key_Backspace); }},
            {"Zeta",
             [&] {
                 // Space acts on the focused button, so the focus is checked first. If Tab went
                 // elsewhere, the assertion leaves this lambda and the check of the question below
                 // fails too.
                 QTest::keyClick(table, Qt::Key_Tab);
                 ASSERT_EQ(QApplication::focusWidget(), sheet->removeButton());
                 QTest::keyClick(sheet->removeButton(), Qt::Key_Space);
             }},
        };
        for (const SKeyRemoval& removal : removals) {
            SCOPED_TRACE(removal.mName);
            for (const char* title : {"Cancel", "Remove"}) {
                answer = title;
                asked.clear();
                // The question's window gave the keys back to the sheet, as the desktop does.
                sheet->activateWindow();
                // Keyboard focus needs an active window; without the wait, setFocus may not take
                // effect before the keys are sent.
                ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
                table->setFocus();
                // Starts from the first row so that the number of Down presses equals the row
                // number. With rows "", "Beta", "Delta", "Epsilon", "Zeta", "Delta" takes two;
                // once it is gone, "Epsilon" takes two as well, and then "Zeta".
                QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
                for (int row = rowOf(removal.mName); row > 0; row--)
                    QTest::keyClick(table, Qt::Key_Down);
                ASSERT_EQ(table->currentIndex().row(), rowOf(removal.mName));
                removal.mPress();
                // The list was cleared before the press, so this also proves that one press asks
                // exactly once.
                EXPECT_EQ(asked, QStringList{"Remove the preset \"" + QString(removal.mName) + "\"?"});
                EXPECT_EQ(Preset::findPresetByName(CString(removal.mName)) == nullptr,
                          QString(title) == "Remove");
            }
        }
        uitest::saveGrab(sheet, "manage-sheet-removed");
        // Six presets less "Gamma" and the three removed by keyboard leave the unnamed one and
        // "Beta".
        ASSERT_EQ(table->model()->rowCount(), 2);
        EXPECT_TRUE(sheet->removeButton()->isEnabled());
        // Delete while a name is typed edits the name, and asks nothing.
        asked.clear();
        table->setCurrentIndex(table->model()->index(0, 0));
        table->edit(table->currentIndex());
        ASSERT_NE(table->indexWidget(table->currentIndex()), nullptr);
        QTest::keyClick(table->indexWidget(table->currentIndex()), Qt::Key_Delete);
        EXPECT_TRUE(asked.isEmpty());
        // Closes the editor on the first row before the next edit begins; the row count then
        // confirms that Delete removed no preset.
        table->endEditing();
        ASSERT_EQ(table->model()->rowCount(), 2);

        // A name typed and not yet confirmed is kept when the sheet closes.
        const QModelIndex beta = table->model()->index(1, 0);
        ASSERT_EQ(beta.data().toString(), "Beta");
        table->setCurrentIndex(beta);
        table->edit(beta);
        QWidget* betaEditor = table->indexWidget(beta);
        ASSERT_NE(betaEditor, nullptr);
        // End moves the caret behind the text and drops any selection, so "2" is appended to give
        // "Beta2" instead of replacing the name.
        QTest::keyClick(betaEditor, Qt::Key_End);
        QTest::keyClicks(betaEditor, "2");
        // Return is deliberately not sent: closing the sheet has to commit the open editor by
        // itself.
        sheet->closeButton()->click();
        closed = true;
    });
    panel.managePresetsMenuItem->trigger();
    ASSERT_TRUE(uitest::pumpUntil([&] { return closed && !CPresenter::hasSheet(&host.mWindow); }));
    // The unnamed preset is still offered, with an empty title, and sorts before "Beta2".
    EXPECT_EQ(panelstest::titles(panel.mMainPresetPopUpButton), (QStringList{"No Preset", "", "Beta2"}));
    // Renaming leaves the settings alone, so the preset still equals the host and stays selected
    // under its new name.
    EXPECT_EQ(sSelectedTitleOf(panel), "Beta2");
    EXPECT_EQ(readPreferencesWithPython(kStoredPresetsScript).find("Gamma"), std::string::npos);
    // The remaining True belongs to the unnamed preset, once "Alpha": its settings survived the
    // renaming and were stored.
    EXPECT_NE(readPreferencesWithPython(kStoredPresetsScript).find(":True"), std::string::npos);
    EXPECT_NE(readPreferencesWithPython(kStoredPresetsScript).find("Beta2:False"), std::string::npos);
}
