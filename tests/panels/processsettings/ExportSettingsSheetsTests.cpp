// The export sheets: a specified portion with its fades, regions with the automatic-region block, and
// loops, through their set-up and collect calls.
#include "SheetTestSupport.h"
#include "panels/ExportSettingsSheets.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

using namespace processsettingstest;
using namespace processsheets;
using ExportSettingsSheets = ProcessSettingsPanelTest;

namespace {

// Lists each item as its title and its tag spelt as four characters, so a test can check both at
// once. The highest byte comes first: the tag 0x46614931 reads "FaI1", which gives "Linear FaI1".
QStringList sTitlesAndTags(const HYPopUpButton* popUp)
{
    QStringList result;
    for (QAction* item : popUp->itemArray()) {
        const UInt32 tag = UInt32(MenuAdditions::tag(item));
        const char code[] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
        // The length is passed because the four characters have no terminator.
        result << item->text() + " " + QString::fromLatin1(code, 4);
    }
    return result;
}

} // namespace

// Follows one sheet from set-up through typing and clicks to collecting. Set-up fills the controls
// from the settings, and collecting writes them into whichever settings it is given, so one sheet
// can be collected several times into fresh ones.
TEST_F(ExportSettingsSheets, PortionRowsStartFieldFadesAndTheWholeOptionWord)
{
    CMediaAssetProcessSettings settings;
    CExportSpecifiedPortionSettings& portion = settings.mExportSpecifiedPortionSettings;
    // The low digit is the row plus one, so the 2 in 0x72 selects row 1; collecting later writes
    // the same numbering.
    portion.mOptions = 0x72; // row 1, with bits above the portion the sheet does not show
    portion.mDuration = CTimeInfo(20.0f);
    portion.mStart = CTimeInfo(65.0f);
    portion.mFadeInDur = CTimeInfo(2.0f);
    portion.mFadeInType = 2;
    portion.mDoFadeOut = false;
    ExportSpecifiedPortionSettingsWindow sheet;
    sheet.setupUIWithSettings(&settings);
    sheet.show();
    EXPECT_EQ(sheet.mPortionMatrix->selectedRow(), 1);
    EXPECT_EQ(sheet.mDurationTextField->text(), timeTextOf(20));
    EXPECT_EQ(sheet.mPortionMiddleStartTextField->text(), timeTextOf(65));
    EXPECT_EQ(sheet.mFadeInTextField->text(), timeTextOf(2));
    EXPECT_EQ(sheet.mFadeInSliderMinTextField->text(), timeTextOf(0));
    // The fade slider runs from 0 to 5 seconds, the range a typed fade is held to further down.
    EXPECT_EQ(sheet.mFadeInSliderMaxTextField->text(), timeTextOf(5));
    EXPECT_EQ(sTitlesAndTags(sheet.mFadeInPopUpButton),
              (QStringList{"Logarithmic 1 FaI0", "Linear FaI1", "Logarithmic 2 FaI2"}));
    EXPECT_EQ(sTitlesAndTags(sheet.mFadeOutPopUpButton),
              (QStringList{"Logarithmic 1 FaO0", "Linear FaO1", "Logarithmic 2 FaO2"}));
    EXPECT_EQ(sheet.mFadeInPopUpButton->selectedItem()->text(), "Logarithmic 2");
    // The test never sets a fade-out type, so Linear is what the settings start with.
    EXPECT_EQ(sheet.mFadeOutPopUpButton->selectedItem()->text(), "Linear");
    EXPECT_TRUE(sheet.mPortionMiddleStartTextField->isEnabled());
    // With the fade-out switched off, its slider and pop-up are disabled too.
    EXPECT_FALSE(sheet.mFadeOutSlider->isEnabled());
    EXPECT_FALSE(sheet.mFadeOutPopUpButton->isEnabled());
    uitest::saveGrab(&sheet, "from-start");
    expectTabReachesEveryControl(&sheet, sheet.mDurationTextField);

    // A typed duration is rewritten in the units; a typed fade moves its slider, then is rewritten from it.
    type(sheet.mDurationTextField, "0:00:45");
    EXPECT_EQ(sheet.mDurationTextField->text(), timeTextOf(45));
    type(sheet.mFadeInTextField, timeTextOf(3));
    EXPECT_NEAR(realSliderValue(sheet.mFadeInSlider), 3.0, 1e-3);
    // Eight seconds is past the slider's end, so the slider stops at 5 and the field is rewritten
    // to match it.
    type(sheet.mFadeInTextField, timeTextOf(8));
    EXPECT_EQ(sheet.mFadeInTextField->text(), timeTextOf(5));
    EXPECT_NEAR(realSliderValue(sheet.mFadeInSlider), 5.0, 1e-3);

    // Rows 0 and 2 disable the start, which is still collected; the option word is replaced whole.
    const struct
    {
        int mRow;
        bool mStartEnabled;
    } rows[] = {{0, false}, {2, false}, {1, true}};
    // Row 1 is already selected, so it comes last: each click is then a real change, and the start
    // is seen going off and coming back on.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mRow);
        sheet.mPortionMatrix->button(r.mRow)->click();
        EXPECT_EQ(sheet.mPortionMiddleStartTextField->isEnabled(), r.mStartEnabled);
        EXPECT_EQ(sheet.mPortionMiddleStartTitleTextField->isEnabled(), r.mStartEnabled);
        type(sheet.mPortionMiddleStartTextField, timeTextOf(70));
        CMediaAssetProcessSettings collected;
        // Bits set in the receiving settings beforehand, to show that none survive. Row 0 must
        // give 1, not 0xF1.
        collected.mExportSpecifiedPortionSettings.mOptions = 0xF0;
        sheet.collectUIToSettings(&collected);
        const CExportSpecifiedPortionSettings& c = collected.mExportSpecifiedPortionSettings;
        EXPECT_EQ(c.mOptions, UInt32(r.mRow + 1));
        EXPECT_FLOAT_EQ(c.mStart.getSecondCount(), 70.0f);
        EXPECT_FLOAT_EQ(c.mDuration.getSecondCount(), 45.0f);
        // The fade comes back through the slider's position, so it is compared with a tolerance.
        // The typed start and duration above need only float equality.
        EXPECT_NEAR(c.mFadeInDur.getSecondCount(), 5.0f, 1e-3);
        EXPECT_EQ(c.mFadeInType, 2u);
        // The fade-out type is the item's position plus 0x10000, so Linear at position 1 gives
        // 0x10001. The fade-in type above is the bare position, 2 for "Logarithmic 2".
        EXPECT_EQ(c.mFadeOutType, 0x10001u);
        EXPECT_FALSE(c.mDoFadeOut);
    }
    sheet.mFadeOutCheckBox->click();
    panelstest::SFormatWindow::choose(sheet.mFadeOutPopUpButton, 0);
    EXPECT_TRUE(sheet.mFadeOutSlider->isEnabled());
    uitest::saveGrab(&sheet, "fades");
    // Collected into the settings the sheet was set up from, so the reference taken at the top
    // sees the new values.
    sheet.collectUIToSettings(&settings);
    EXPECT_TRUE(portion.mDoFadeOut);
    // Position 0 plus 0x10000. The high bit stays even for the first item, so the value is never
    // plain zero here.
    EXPECT_EQ(portion.mFadeOutType, 0x10000u);
}

// The option word holds two choices: the lowest bit is the row of the export options, and 0x10 is
// set for naming by number. The automatic-region block follows the first choice, but its values
// are collected whether it is enabled or not.
TEST_F(ExportSettingsSheets, RegionsOptionWordNamingAndTheBlockWhileDisabled)
{
    CMediaAssetProcessSettings settings;
    setOutputType(settings, 'AIFF');
    settings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->setSampleRate(96000);
    CExportRegionsSettings& regions = settings.mExportRegionsSettings;
    regions.mOptions = 0x10 | 0x100; // row 0, named by number, a bit the sheet does not show
    regions.mIncludeOriginalFilename = false;
    regions.mOriginalFilenameDelimiter = CString("-");
    regions.mText = CString("Take ");
    // As a level this is 20 * log10(0.25), about -12.04, which the field shows as "-12.0dB".
    regions.mAutoRegionSettings.mThreshold = 0.25f;
    ExportRegionsSettingsWindow sheet;
    sheet.setupUIWithSettings(&settings);
    sheet.show();
    // The block belongs to the sheet, so this reference is good only as long as the sheet is.
    AutoRegionSettingsUIHelper& block = *sheet.mAutoRegionSettingsUIHelper;
    EXPECT_EQ(sheet.mExportOptionsMatrix->selectedRow(), 0);
    EXPECT_EQ(sheet.mRegionNamingMatrix->selectedRow(), 1);
    // The delimiter can be edited only while the original filename is included.
    EXPECT_FALSE(sheet.mIncludeOriginalFilenameDelimiterTextField->isEnabled());
    EXPECT_EQ(sheet.mTextTextField->text(), "Take ");
    // Row 0: the block is off but for its naming matrix.
    EXPECT_FALSE(sheet.mAutoRegionSettingsTitleTextField->isEnabled());
    EXPECT_FALSE(block.mCreateRegionsCheckBox->isEnabled());
    EXPECT_FALSE(block.mThresholdSlider->isEnabled());
    // The one control of the block that stays enabled in row 0.
    EXPECT_TRUE(block.mRegionNamingMatrix->isEnabled());
    EXPECT_EQ(block.mThresholdDBTextField->text(), "-12.0dB");
    uitest::saveGrab(&sheet, "existing");

    // The block's values are collected while it is off; the option word is replaced whole.
    setRealSliderValue(block.mThresholdSlider, 0.5);
    sheet.mIncludeOriginalFilenameCheckBox->click();
    EXPECT_TRUE(sheet.mIncludeOriginalFilenameDelimiterTextField->isEnabled());
    CMediaAssetProcessSettings collected;
    sheet.collectUIToSettings(&collected);
    // 0x10 for naming by number and nothing for row 0; the 0x100 given at set-up is gone.
    EXPECT_EQ(collected.mExportRegionsSettings.mOptions, 0x10u);
    EXPECT_FLOAT_EQ(collected.mExportRegionsSettings.mAutoRegionSettings.mThreshold, 0.5f);
    EXPECT_TRUE(collected.mExportRegionsSettings.mIncludeOriginalFilename);
    // The delimiter was never typed: it is kept from set-up, although its field started out
    // disabled.
    EXPECT_EQ(collected.mExportRegionsSettings.mOriginalFilenameDelimiter, CString("-"));
    EXPECT_EQ(collected.mExportRegionsSettings.mText, CString("Take "));
    // The block's times are at the output's rate.
    EXPECT_EQ(collected.mExportRegionsSettings.mAutoRegionSettings.mPreRollDur.getSecondCount(), 0.5f);

    sheet.mExportOptionsMatrix->button(1)->click();
    sheet.mRegionNamingMatrix->button(0)->click();
    EXPECT_TRUE(sheet.mAutoRegionSettingsTitleTextField->isEnabled());
    EXPECT_TRUE(block.mThresholdSlider->isEnabled());
    uitest::saveGrab(&sheet, "automatic");
    expectTabReachesEveryControl(&sheet, sheet.mExportOptionsMatrix->button(0));
    sheet.collectUIToSettings(&collected);
    // Row 1 gives 0x01, and naming row 0 gives nothing. The same settings held 0x10 from the first
    // collect, so this also shows the word being replaced and not added to.
    EXPECT_EQ(collected.mExportRegionsSettings.mOptions, 0x01u);
}

TEST_F(ExportSettingsSheets, LoopsIdentifierRowAndTheDelimiterWithTheIncludeBox)
{
    CMediaAssetProcessSettings settings;
    CExportLoopsSettings& loops = settings.mExportLoopsSettings;
    // The low digit 1 selects row 1. The 0x30 above it must not come back when the sheet is
    // collected.
    loops.mOptions = 0x31; // by number, with bits above
    loops.mText = CString("Loop ");
    ExportLoopsSettingsWindow sheet;
    sheet.setupUIWithSettings(&settings);
    sheet.show();
    EXPECT_EQ(sheet.mLoopIdentifierMatrix->selectedRow(), 1);
    // Neither the include box nor the "_" delimiter is set by this test, so both are what the
    // settings start with.
    EXPECT_TRUE(sheet.mIncludeOriginalFilenameCheckBox->isChecked());
    EXPECT_TRUE(sheet.mIncludeOriginalFilenameDelimiterTextField->isEnabled());
    EXPECT_EQ(sheet.mIncludeOriginalFilenameDelimiterTextField->text(), "_");
    uitest::saveGrab(&sheet, "loops");
    expectTabReachesEveryControl(&sheet, sheet.mIncludeOriginalFilenameCheckBox);

    sheet.mIncludeOriginalFilenameCheckBox->click();
    EXPECT_FALSE(sheet.mIncludeOriginalFilenameDelimiterTextField->isEnabled());
    sheet.mLoopIdentifierMatrix->button(0)->click();
    sheet.mTextTextField->setText("Bar");
    sheet.collectUIToSettings(&settings);
    // Row 0 gives zero, and the sheet was collected into the very settings that held 0x31, so the
    // upper bits were cleared as well.
    EXPECT_EQ(loops.mOptions, 0u);
    EXPECT_FALSE(loops.mIncludeOriginalFilename);
    EXPECT_EQ(loops.mText, CString("Bar"));
}

// Each case opens its sheet from the panel, accepts it with Return, and checks that the right
// window came up and that the panel then reported exactly one change.
TEST_F(ExportSettingsSheets, ThePortionButtonsOfThePanelOpenTheSheets)
{
    SHost host;
    MediaAssetProcessSettingsViewController& panel = host.panel();
    // Drops whatever the host gathered while the panel was set up, so the first case counts only
    // its own code.
    host.takeCodes();
    const struct
    {
        const char* mName;
        std::function<void()> mOpen;
        const char* mWindow;
    } cases[] = {
        {"portion", [&] { panel.portionExportSpecifiedPortionSettings(nullptr); },
         "ExportSpecifiedPortionSettingsWindow"},
        {"regions", [&] { panel.portionExportRegionsSettings(nullptr); }, "ExportRegionsSettingsWindow"},
        {"loops", [&] { panel.portionExportLoopsSettings(nullptr); }, "ExportLoopsSettingsWindow"},
        {"tails", [&] { panel.pluginsExtendAudioToKeepTailsSettings(nullptr); },
         "ExtendAudioToKeepTailsSettingsWindow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        // Starts empty for each case, so a sheet that did not open cannot pass on the name left by
        // the one before.
        QString opened;
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            // Each sheet's object name is the name of its window class, which is what the cases
            // list.
            opened = dialog->objectName();
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        c.mOpen();
        EXPECT_EQ(opened, c.mWindow);
        // Taking the codes also empties the list, so each case expects one and not a growing
        // number.
        EXPECT_EQ(host.takeCodes().size(), 1u);
    }
}
