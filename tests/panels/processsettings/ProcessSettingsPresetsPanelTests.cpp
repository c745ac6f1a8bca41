// The presets of the process-settings panel: which presets the pop-up offers and which it shows, what the
// action menu enables, applying a preset, and the sheets that create, update, rename and remove presets,
// each change stored in the preferences (read back with Python's plistlib).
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

using namespace processsettingstest;
using Panel = MediaAssetProcessSettingsViewController;
using Preset = CMediaAssetProcessSettingsPreset;

namespace {

// A preset with the name and the output type, its other settings the defaults of a host.
Preset* sAddPreset(const char* name, UInt32 fileType = 'AIFF', bool normalise = false)
{
    Preset* preset = Preset::createPreset();
    preset->setName(CString(name));
    CMediaAssetProcessSettings settings;
    if (CMediaFileRegistry::getWriteFileInfoForType(fileType) != nullptr)
        setOutputType(settings, fileType);
    else
        settings.mFileMediaInfo.setFileTypeID(fileType);
    settings.mNormalizeEnabled = normalise;
    preset->setSettings(settings);
    return preset;
}

QString sSelectedTitleOf(Panel& panel)
{
    QAction* item = panel.mMainPresetPopUpButton->selectedItem();
    return item != nullptr ? item->text() : QString("<none>");
}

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

SMenuState sMenuState(Panel& panel)
{
    panel.menuNeedsUpdate(panel.presetActionMenu);
    return {panel.createPresetMenuItem->isEnabled(), panel.updatePresetMenuItem->isEnabled(),
            panel.managePresetsMenuItem->isEnabled()};
}

const char* const kStoredPresetsScript =
    "print('|'.join(p['name'] + ':' + str(p.get('normalizeEnabled', '-')) "
    "for p in prefs['DBMediaObjectConvertSettingsPresets']), end='')\n";

} // namespace

using ProcessSettingsPresetsPanel = ProcessSettingsPanelTest;

TEST_F(ProcessSettingsPresetsPanel, WithoutPresetsOnlyCreatingIsOffered)
{
    SHost host;
    EXPECT_EQ(panelstest::titles(host.panel().mMainPresetPopUpButton), QStringList{"No Preset"});
    EXPECT_EQ(host.panel().mMainPresetPopUpButton->indexOfSelectedItem(), 0);
    EXPECT_EQ(sMenuState(host.panel()), (SMenuState{true, false, false}));
    EXPECT_TRUE(host.panel().updatePresetMenu->actions().isEmpty());
}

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
    panel.mAudioProNormalizeCheckBox->click();
    EXPECT_EQ(panel.mMainPresetPopUpButton->indexOfSelectedItem(), 1);
}

TEST_F(ProcessSettingsPresetsPanel, ChoosingAPresetCopiesItIntoTheHostsSettingsAndSendsOneThenTwo)
{
    Preset* wave = sAddPreset("Wave normalised", 'WAVE', true);
    sAddPreset("Aiff");
    SHost host;
    Panel& panel = host.panel();
    host.mSettings.mDestFolder = makeFolder("kept-by-no-one");
    panel.updateUI();
    EXPECT_EQ(panel.mMainPresetPopUpButton->indexOfSelectedItem(), 0);

    panelstest::SFormatWindow::choose(panel.mMainPresetPopUpButton, 2);
    EXPECT_TRUE(static_cast<const CMediaAssetProcessSettings&>(*wave) == host.mSettings);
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
    sAddPreset("Alpha", 'AIFF', true);
    sAddPreset("Zulu", 'AIFF', true);
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        SHost host;
        Panel& panel = host.panel();
        host.mSettings.mLimitFilenameLength = true;
        panel.updateUI();
        bool answered = false;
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
        ASSERT_TRUE(uitest::pumpUntil([&] { return answered && !CPresenter::hasSheet(&host.mWindow); }));
        if (!confirm) {
            EXPECT_EQ(Preset::getPresetCount(), 2u);
            EXPECT_EQ(panel.mMainPresetPopUpButton->indexOfSelectedItem(), 0);
            continue;
        }
        EXPECT_EQ(panelstest::titles(panel.mMainPresetPopUpButton),
                  (QStringList{"No Preset", "Alpha", "Mike", "Zulu"}));
        EXPECT_EQ(sSelectedTitleOf(panel), "Mike");
        EXPECT_TRUE(Preset::findPresetByName(CString("Mike"))->mLimitFilenameLength);
        EXPECT_EQ(readPreferencesWithPython("print(sorted(p['name'] for p in "
                                            "prefs['DBMediaObjectConvertSettingsPresets']), end='')\n"),
                  "['Alpha', 'Mike', 'Zulu']");
        EXPECT_EQ(sMenuState(panel), (SMenuState{false, false, true}));
    }
}

TEST_F(ProcessSettingsPresetsPanel, UpdatingAPresetAsksWithItsNameAndOnlyTheFirstButtonUpdates)
{
    sAddPreset("Alpha", 'AIFF', true);
    sAddPreset("Beta", 'AIFF', true);
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        SHost host;
        Panel& panel = host.panel();
        ASSERT_EQ(panel.mMainPresetPopUpButton->indexOfSelectedItem(), 0);
        EXPECT_EQ(sMenuState(panel), (SMenuState{true, true, true}));
        bool answered = false;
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
        panel.updatePresetMenu->actions().value(1)->trigger();
        ASSERT_TRUE(uitest::pumpUntil([&] { return answered && !CPresenter::hasSheet(&host.mWindow); }));
        EXPECT_EQ(Preset::findPresetByName(CString("Beta"))->mNormalizeEnabled, !confirm);
        EXPECT_EQ(sSelectedTitleOf(panel), confirm ? "Beta" : "No Preset");
        EXPECT_EQ(readPreferencesWithPython(kStoredPresetsScript),
                  confirm ? "Alpha:True|Beta:False" : "Alpha:True|Beta:True");
    }
}

TEST_F(ProcessSettingsPresetsPanel, TheManageSheetRenamesEvenToNothingAndRemovesAtOnce)
{
    sAddPreset("Alpha", 'AIFF', true);
    sAddPreset("Beta");
    sAddPreset("Gamma", 'AIFF', true);
    SHost host;
    Panel& panel = host.panel();
    ASSERT_EQ(sSelectedTitleOf(panel), "Beta");
    ManagePresetsWindow* sheet = panel.managePresetsWindow();
    bool closed = false;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        ASSERT_EQ(dialog, sheet);
        PresetsTableView* table = sheet->tableView();
        ASSERT_EQ(table->model()->rowCount(), 3);
        uitest::saveGrab(sheet, "manage-sheet");
        EXPECT_EQ(tabChain(table, 3), (QList<QWidget*>{table, sheet->closeButton()}));

        // Renaming the first row to nothing, by editing it as a person does.
        const QModelIndex first = table->model()->index(0, 0);
        table->setCurrentIndex(first);
        table->edit(first);
        QWidget* editor = table->indexWidget(first);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_Return);
        // The list commits the typed text from the loop.
        ASSERT_TRUE(uitest::pumpUntil([&] { return table->indexWidget(first) == nullptr; }));
        EXPECT_EQ(Preset::findPresetByName(CString("Alpha")), nullptr);
        ASSERT_NE(Preset::findPresetByName(CString("")), nullptr);

        // The remove button of "Gamma"'s row, pressed and released on it.
        int gammaRow = -1;
        for (int row = 0; row < table->model()->rowCount(); row++)
            if (table->model()->index(row, 0).data().toString() == "Gamma")
                gammaRow = row;
        ASSERT_GE(gammaRow, 0);
        const QRect cellRect = table->visualRect(table->model()->index(gammaRow, 0));
        const QPoint button =
            sheet->textAndButtonCell()->imageRectForBounds(QRectF(cellRect)).center().toPoint();
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, button);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, button);
        EXPECT_EQ(Preset::findPresetByName(CString("Gamma")), nullptr);
        EXPECT_EQ(table->model()->rowCount(), 2);
        EXPECT_EQ(Preset::getPresetCount(), 2u);

        // A name typed and not yet confirmed is kept when the sheet closes.
        const QModelIndex beta = table->model()->index(1, 0);
        ASSERT_EQ(beta.data().toString(), "Beta");
        table->setCurrentIndex(beta);
        table->edit(beta);
        QWidget* betaEditor = table->indexWidget(beta);
        ASSERT_NE(betaEditor, nullptr);
        QTest::keyClick(betaEditor, Qt::Key_End);
        QTest::keyClicks(betaEditor, "2");
        sheet->closeButton()->click();
        closed = true;
    });
    panel.managePresetsMenuItem->trigger();
    ASSERT_TRUE(uitest::pumpUntil([&] { return closed && !CPresenter::hasSheet(&host.mWindow); }));
    EXPECT_EQ(panelstest::titles(panel.mMainPresetPopUpButton), (QStringList{"No Preset", "", "Beta2"}));
    EXPECT_EQ(sSelectedTitleOf(panel), "Beta2");
    EXPECT_EQ(readPreferencesWithPython(kStoredPresetsScript).find("Gamma"), std::string::npos);
    EXPECT_NE(readPreferencesWithPython(kStoredPresetsScript).find(":True"), std::string::npos);
    EXPECT_NE(readPreferencesWithPython(kStoredPresetsScript).find("Beta2:False"), std::string::npos);
}
