// The sheets of the panel's processing steps: normalising, the forced sample rate and the plug-in tails,
// through their set-up and collect calls and through the panel's buttons.
#include "SheetTestSupport.h"
#include "jobs/naming/CNamingOption.h"
#include "jobs/settings/CMediaAssetProcessSettingsPreset.h"
#include "panels/AutoRegionSettingsUIHelper.h"
#include "panels/ExportSettingsSheets.h"
#include "panels/NamingOptionsViewController.h"
#include "panels/PresetSheets.h"
#include "panels/ProcessingSettingsSheets.h"
#include "views/RadioButtonGroup.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

using namespace processsettingstest;
using namespace processsheets;
using Panel = MediaAssetProcessSettingsViewController;
using ProcessingSettingsSheets = ProcessSettingsPanelTest;

// The sheet is filled from settings, changed through its controls and collected into fresh
// settings objects, so what is collected comes from the controls rather than from the settings it
// was filled from.
TEST_F(ProcessingSettingsSheets, NormalizeShowsTheLevelAndDisablesItForTheItemsLevels)
{
    CMediaAssetProcessSettings settings;
    settings.mNormalizeSettings.mMethod = CNormalizeSettings::kMethodRMS;
    settings.mNormalizeSettings.mTargetLevel = 0.5f;
    NormalizeSettingsWindow sheet;
    sheet.setupUIWithSettings(&settings);
    sheet.show();
    // The row number stands for the method: row 1 shows kMethodRMS here, and row 0, clicked near
    // the end, is collected as kMethodPeak. Reordering the rows would break both checks.
    EXPECT_EQ(sheet.mMethodMatrix->selectedRow(), 1);
    EXPECT_DOUBLE_EQ(realSliderMaximum(sheet.mLevelSpecificValueSlider), 1.0);
    // The slider holds a linear level, and both texts derive from it: 20 * log10(0.5) = -6.02,
    // shown as -6.0dB, and 0.5 * 100 as 50.0%.
    EXPECT_EQ(sheet.mLevelSpecificValueDBTextField->text(), "-6.0dB");
    EXPECT_EQ(sheet.mLevelSpecificValuePercentTextField->text(), "50.0%");
    EXPECT_TRUE(sheet.mLevelSpecificValueSlider->isEnabled());
    uitest::saveGrab(&sheet, "specific");
    // This has to run after show() and while the specific level is chosen, because the helper
    // checks only widgets that are visible and enabled; a disabled slider would drop out of the
    // check.
    expectTabReachesEveryControl(&sheet, sheet.mMethodMatrix->button(0));

    // The lowest, average and highest levels: the slider and its fields are off, yet the slider's level is
    // still collected.
    for (int source = 1; source <= 3; ++source) {
        SCOPED_TRACE(source);
        // The button's index is expected back as mSource below, so the order of the radio buttons
        // and the values of the source constants must stay in step; index 3 is
        // kSourceHighestLevel.
        sheet.mLevelRadioButtonGroup->radioButton(source)->click();
        EXPECT_FALSE(sheet.mLevelSpecificValueSlider->isEnabled());
        EXPECT_FALSE(sheet.mLevelSpecificValueDBTextField->isEnabled());
        EXPECT_FALSE(sheet.mLevelSpecificValuePercentTextField->isEnabled());
        // A disabled slider refuses the user's input but can still be set by code. 0.25 differs
        // from the 0.5 of the set-up, so the first pass shows that the collected level is the
        // slider's present one.
        setRealSliderValue(sheet.mLevelSpecificValueSlider, 0.25);
        CMediaAssetProcessSettings collected;
        sheet.collectUIToSettings(&collected);
        EXPECT_EQ(collected.mNormalizeSettings.mSource, source);
        EXPECT_FLOAT_EQ(collected.mNormalizeSettings.mTargetLevel, 0.25f);
        EXPECT_EQ(collected.mNormalizeSettings.mMethod, CNormalizeSettings::kMethodRMS);
    }
    uitest::saveGrab(&sheet, "highest");
    // The loop leaves the slider at 0.25, so the text must still read 20 * log10(0.25) = -12.04,
    // shown as -12.0dB: changing the method leaves the level alone.
    sheet.mMethodMatrix->button(0)->click();
    EXPECT_EQ(sheet.mLevelSpecificValueDBTextField->text(), "-12.0dB");
    CMediaAssetProcessSettings collected;
    sheet.collectUIToSettings(&collected);
    EXPECT_EQ(collected.mNormalizeSettings.mMethod, CNormalizeSettings::kMethodPeak);
}

// Each level goes from the settings to the slider, from there to the two texts, and back into
// settings. One sheet serves all the cases, so each set-up must also replace what the case before
// it left.
TEST_F(ProcessingSettingsSheets, LevelsSurviveTheSliderStepsBothWays)
{
    // The slider's steps are fine enough that each level reads back as the same texts.
    const struct
    {
        // The cases include both ends: 1.0 is full scale, and 0.0 has no finite logarithm and is
        // shown as -∞dB. 0.501187 is 10^(-6/20), the level of exactly -6 dB, which differs from
        // 0.5 only in the percent text.
        float mLevel;
        const char* mDecibels;
        const char* mPercent;
    } cases[] = {{1.0f, "0.0dB", "100.0%"},   {0.501187f, "-6.0dB", "50.1%"}, {0.1f, "-20.0dB", "10.0%"},
                 {0.001f, "-60.0dB", "0.1%"}, {0.0f, "-∞dB", "0.0%"},         {0.25f, "-12.0dB", "25.0%"}};
    NormalizeSettingsWindow sheet;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mLevel);
        CMediaAssetProcessSettings settings;
        settings.mNormalizeSettings.mTargetLevel = c.mLevel;
        sheet.setupUIWithSettings(&settings);
        EXPECT_EQ(sheet.mLevelSpecificValueDBTextField->text(), QString::fromUtf8(c.mDecibels));
        EXPECT_EQ(sheet.mLevelSpecificValuePercentTextField->text(), c.mPercent);
        CMediaAssetProcessSettings collected;
        sheet.collectUIToSettings(&collected);
        // The percent text has one decimal, a step of 0.001 in level. The tolerance of 0.00005 is
        // a twentieth of that, so even the 0.001 case cannot pass after slipping to zero.
        EXPECT_NEAR(collected.mNormalizeSettings.mTargetLevel, c.mLevel, 0.5e-4);
    }
}

// Each case picks 48000 in one pop-up while one row is chosen. The pick counts only if it was made
// in the chosen row's own pop-up; otherwise the stored 22050 must come back.
TEST_F(ProcessingSettingsSheets, ForcedRateTakesOnlyThePopUpOfTheChosenRow)
{
    struct SCase
    {
        const char* mName;
        int mRow;
        bool mPickInPre;
        Float32 mExpected;
    };
    const SCase cases[] = {
        {"row 0, pre pop-up", 0, true, 48000.0f},
        {"row 0, post pop-up", 0, false, 22050.0f},
        {"row 1, pre pop-up", 1, true, 22050.0f},
        {"row 1, post pop-up", 1, false, 48000.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMediaAssetProcessSettings settings;
        settings.mForceSampleRateSampleRate = 22050.0f;
        // The sheet opens on the other row, so the click further down really has to change the
        // choice: for row 0 the stored option is 1, and the other way round.
        settings.mForceSampleRateOption = 1 - c.mRow;
        ForceSampleRateSettingsWindow sheet;
        sheet.setupUIWithSettings(&settings);
        sheet.show();
        // The private formats: AIFF, one uncompressed track at the stored rate.
        for (const CFileMediaInfo* info : {sheet.preSRCFileMediaInfo(), sheet.postSRCFileMediaInfo()}) {
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->getFileTypeID(), UInt32('AIFF'));
            ASSERT_EQ(info->getNumAudioTrackMediaInfos(), 1u);
            EXPECT_EQ(info->getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID(), UInt32('NONE'));
        }
        for (HYPopUpButton* popUp :
             {sheet.mPreSRCSampleRatePopUpButton, sheet.mPostSRCSampleRatePopUpButton}) {
            // Both pop-ups start at the stored rate whichever row is chosen. That is why a pick in
            // the wrong pop-up still gives 22050: the chosen row's pop-up has not moved.
            EXPECT_EQ(MenuAdditions::tag(popUp->selectedItem()), 22050);
            // No "unchanged" item; the pull-up and pull-down rates are offered.
            EXPECT_EQ(itemWithTag(popUp->popUpMenu(), 0), nullptr);
            // The tag is the rate in whole hertz: 48000 / 1.001 = 47952.05, hence 47952.
            // itemWithTag also searches submenus, so the check above means that tag 0 occurs
            // nowhere in the menu.
            EXPECT_NE(itemWithTag(popUp->popUpMenu(), 47952), nullptr);
        }
        sheet.mMatrix->button(c.mRow)->click();
        HYPopUpButton* picked =
            c.mPickInPre ? sheet.mPreSRCSampleRatePopUpButton : sheet.mPostSRCSampleRatePopUpButton;
        QAction* item = itemWithTag(picked->popUpMenu(), 48000);
        ASSERT_NE(item, nullptr);
        // Triggering the item directly needs no open menu, so a case can also pick in the pop-up
        // of the row that is not chosen.
        item->trigger();
        if (c.mRow == 1 && !c.mPickInPre)
            uitest::saveGrab(&sheet, "post");
        sheet.collectUIToSettings(&settings);
        EXPECT_EQ(settings.mForceSampleRateOption, c.mRow);
        // Comparing floats exactly is fine here, since whole rates such as 22050 and 48000 have
        // exact float values.
        EXPECT_EQ(settings.mForceSampleRateSampleRate, c.mExpected);
    }
    // A fresh sheet on default settings is used for the Tab check, so that it doesn't depend on
    // the row and the picks of the last case.
    ForceSampleRateSettingsWindow sheet;
    CMediaAssetProcessSettings settings;
    sheet.setupUIWithSettings(&settings);
    sheet.show();
    expectTabReachesEveryControl(&sheet, sheet.mMatrix->button(0));
}

TEST_F(ProcessingSettingsSheets, TailsReadsTypedLevelsAndDurationsAndKeepsThemWhileOff)
{
    CMediaAssetProcessSettings settings;
    // The output type must be set first: this is what gives the output its audio track, and the
    // next line reaches for track 0.
    setOutputType(settings, 'AIFF');
    settings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->setSampleRate(48000);
    settings.mExtendAudioForTailsSettings.mMode = 1;
    settings.mExtendAudioForTailsSettings.mSilenceThreshold = 0.1f;
    settings.mExtendAudioForTailsSettings.mMinSilenceDur = CTimeInfo(2.0f);
    ExtendAudioToKeepTailsSettingsWindow sheet;
    sheet.setupUIWithSettings(&settings);
    sheet.show();
    EXPECT_EQ(sheet.mDetectSilenceSilenceThresholdSliderMinTextField->text(),
              QString::fromUtf8("-∞dB / 0.0%"));
    EXPECT_EQ(sheet.mDetectSilenceSilenceThresholdSliderMaxTextField->text(), "0.0dB / 100.0%");
    // timeTextOf puts the given rate on the time before formatting it, so it needs the track's
    // 48000 here; its default is 44100. The slider runs from 0 to 5 seconds.
    EXPECT_EQ(sheet.mDetectSilenceMinimumSilenceDurationSliderMinTextField->text(), timeTextOf(0, 48000));
    EXPECT_EQ(sheet.mDetectSilenceMinimumSilenceDurationSliderMaxTextField->text(), timeTextOf(5, 48000));
    EXPECT_EQ(sheet.mDetectSilenceMinimumSilenceDurationTextField->text(), timeTextOf(2, 48000));
    EXPECT_EQ(sheet.mDetectSilenceSilenceThresholdDBTextField->text(), "-20.0dB");
    uitest::saveGrab(&sheet, "detect");
    expectTabReachesEveryControl(&sheet, sheet.mModeMatrix->button(0));

    // One entry and what it must lead to: the slider's level and the texts of both fields, since
    // typing in either field rewrites the two of them.
    struct STyped
    {
        QLineEdit* mField;
        const char* mText;
        float mThreshold;
        const char* mDecibels;
        const char* mPercent;
    };
    // A bare number takes the unit of its field: -6 in the decibel field is 10^(-6/20) = 0.5012,
    // and 50 in the percent field is 0.5. A typed percent sign overrides the field, so 25% in the
    // decibel field gives 0.25. +12 dB would be 3.98 and is held at 1.0.
    const STyped typed[] = {
        {sheet.mDetectSilenceSilenceThresholdDBTextField, "-6", 0.5012f, "-6.0dB", "50.1%"},
        {sheet.mDetectSilenceSilenceThresholdPercentTextField, "50", 0.5f, "-6.0dB", "50.0%"},
        {sheet.mDetectSilenceSilenceThresholdDBTextField, "25%", 0.25f, "-12.0dB", "25.0%"},
        // Above full scale and nonsense land on the slider's ends.
        {sheet.mDetectSilenceSilenceThresholdDBTextField, "+12", 1.0f, "0.0dB", "100.0%"},
        {sheet.mDetectSilenceSilenceThresholdPercentTextField, "-40", 0.0f, "-∞dB", "0.0%"},
    };
    for (const STyped& t : typed) {
        SCOPED_TRACE(t.mText);
        // type() emits editingFinished itself, because setText() alone doesn't, and the sheet
        // takes an entry over only when it ends.
        type(t.mField, t.mText);
        EXPECT_NEAR(realSliderValue(sheet.mDetectSilenceSilenceThresholdSlider), t.mThreshold, 1e-4);
        EXPECT_EQ(sheet.mDetectSilenceSilenceThresholdDBTextField->text(), QString::fromUtf8(t.mDecibels));
        EXPECT_EQ(sheet.mDetectSilenceSilenceThresholdPercentTextField->text(), t.mPercent);
    }
    // The last case left the threshold at 0. This puts it back to 0.501187, the value the collect
    // at the end of the test expects.
    type(sheet.mDetectSilenceSilenceThresholdDBTextField, "-6");

    // A duration typed as text moves the slider and is rewritten from it.
    type(sheet.mDetectSilenceMinimumSilenceDurationTextField, timeTextOf(3, 48000));
    EXPECT_NEAR(realSliderValue(sheet.mDetectSilenceMinimumSilenceDurationSlider), 3, 1e-3);
    EXPECT_EQ(sheet.mDetectSilenceMinimumSilenceDurationTextField->text(), timeTextOf(3, 48000));
    // Past the slider's end: the end.
    type(sheet.mDetectSilenceMinimumSilenceDurationTextField, timeTextOf(9, 48000));
    EXPECT_EQ(sheet.mDetectSilenceMinimumSilenceDurationTextField->text(), timeTextOf(5, 48000));
    // 3.25 is neither the 2 seconds of the set-up nor any duration typed above, so finding it in
    // the collected settings shows that it was read from the slider as it stands.
    setRealSliderValue(sheet.mDetectSilenceMinimumSilenceDurationSlider, 3.25);

    // Mode 0: every detect-silence control is off, the values are still collected.
    sheet.mModeMatrix->button(0)->click();
    // The titles and the labels at the sliders' ends must go off along with the sliders and
    // fields. A control added to this group belongs in the list too, as nothing here finds it by
    // itself.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             sheet.mDetectSilenceSilenceThresholdTitleTextField, sheet.mDetectSilenceSilenceThresholdSlider,
             sheet.mDetectSilenceSilenceThresholdSliderMinTextField,
             sheet.mDetectSilenceSilenceThresholdSliderMaxTextField,
             sheet.mDetectSilenceSilenceThresholdDBTextField,
             sheet.mDetectSilenceSilenceThresholdPercentTextField,
             sheet.mDetectSilenceMinimumSilenceDurationTitleTextField,
             sheet.mDetectSilenceMinimumSilenceDurationSlider,
             sheet.mDetectSilenceMinimumSilenceDurationSliderMinTextField,
             sheet.mDetectSilenceMinimumSilenceDurationSliderMaxTextField,
             sheet.mDetectSilenceMinimumSilenceDurationTextField})
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    uitest::saveGrab(&sheet, "reported");
    CMediaAssetProcessSettings collected;
    sheet.collectUIToSettings(&collected);
    EXPECT_EQ(collected.mExtendAudioForTailsSettings.mMode, 0);
    EXPECT_NEAR(collected.mExtendAudioForTailsSettings.mSilenceThreshold, 0.501187f, 1e-4);
    EXPECT_NEAR(collected.mExtendAudioForTailsSettings.mMinSilenceDur.getSecondCount(), 3.25f, 1e-3);
}

// The sheets run inside the button's click: the scripted answerer gets the opened dialog, acts on
// it and closes it, and the checks after the click see what reached the host's settings and which
// codes were told.
TEST_F(ProcessingSettingsSheets, ThePanelsButtonsOpenTheSheetsAndOnlyOKWrites)
{
    SHost host;
    Panel& panel = host.panel();
    host.mSettings.mNormalizeEnabled = true;
    host.mSettings.mNormalizeSettings.mTargetLevel = 0.5f;
    panel.updateUI();
    // Codes told while setting up are taken away here, so that the checks below see only what the
    // sheet causes.
    host.takeCodes();

    // Cancel after a change: nothing changes, nothing is told.
    QString shownLevel;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        auto* sheet = dynamic_cast<NormalizeSettingsWindow*>(dialog);
        // A failed ASSERT returns from the lambda only, not from the test, so the checks after the
        // click still run.
        ASSERT_NE(sheet, nullptr);
        shownLevel = sheet->mLevelSpecificValueDBTextField->text();
        setRealSliderValue(sheet->mLevelSpecificValueSlider, 0.1);
        sheet->mCancelButton->click();
    });
    panel.mAudioProNormalizeSettingsButton->click();
    EXPECT_EQ(shownLevel, "-6.0dB");
    // The stored 0.5 must be untouched, so it is compared exactly; a level written back through
    // the slider's steps might differ slightly.
    EXPECT_EQ(host.mSettings.mNormalizeSettings.mTargetLevel, 0.5f);
    EXPECT_TRUE(host.takeCodes().empty());

    // A level a preset set shows the next time the sheet opens; OK writes and tells code 2.
    host.mSettings.mNormalizeSettings.mTargetLevel = 0.25f;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        auto* sheet = dynamic_cast<NormalizeSettingsWindow*>(dialog);
        ASSERT_NE(sheet, nullptr);
        shownLevel = sheet->mLevelSpecificValueDBTextField->text();
        uitest::saveGrab(sheet, "from-the-panel");
        sheet->mLevelRadioButtonGroup->radioButton(3)->click();
        sheet->mOKButton->click();
    });
    panel.mAudioProNormalizeSettingsButton->click();
    EXPECT_EQ(shownLevel, "-12.0dB");
    EXPECT_EQ(host.mSettings.mNormalizeSettings.mSource, CNormalizeSettings::kSourceHighestLevel);
    // The vector must hold exactly one 2: OK tells the change once, although both the source and
    // the level are collected.
    EXPECT_EQ(host.takeCodes(), std::vector<UInt32>{2});

    // A rate picked and then cancelled changes nothing.
    host.mSettings.mForceSampleRateEnabled = true;
    panel.updateUI();
    host.takeCodes();
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        auto* sheet = dynamic_cast<ForceSampleRateSettingsWindow*>(dialog);
        ASSERT_NE(sheet, nullptr);
        itemWithTag(sheet->mPreSRCSampleRatePopUpButton->popUpMenu(), 48000)->trigger();
        // Escape must count as Cancel: the rate stays at its 44100 default and no code is told.
        QTest::keyClick(sheet, Qt::Key_Escape);
    });
    panel.mAudioProForceSampleRateSettingsButton->click();
    EXPECT_EQ(host.mSettings.mForceSampleRateSampleRate, 44100.0f);
    EXPECT_TRUE(host.takeCodes().empty());
}

// A field looks like what it does: every input box of the panel's sheets, the preset sheets and the naming
// option editor takes typing, and what only shows a value (the normalising level, the count of imported
// region names) is plain text that Tab passes over.
TEST_F(ProcessingSettingsSheets, EveryInputBoxTakesTypingAndShownValuesAreText)
{
    CMediaAssetProcessSettings settings;
    // In mode 0 the detect-silence controls are off; mode 1 shows the tails sheet with its fields
    // in use.
    settings.mExtendAudioForTailsSettings.mMode = 1;
    std::vector<std::unique_ptr<SettingsSheetWindow>> settingsSheets;
    settingsSheets.push_back(std::make_unique<NormalizeSettingsWindow>());
    settingsSheets.push_back(std::make_unique<ForceSampleRateSettingsWindow>());
    settingsSheets.push_back(std::make_unique<ExtendAudioToKeepTailsSettingsWindow>());
    settingsSheets.push_back(std::make_unique<ExportSpecifiedPortionSettingsWindow>());
    settingsSheets.push_back(std::make_unique<ExportRegionsSettingsWindow>());
    settingsSheets.push_back(std::make_unique<ExportLoopsSettingsWindow>());
    // These pointers own nothing: settingsSheets and the local windows keep the objects alive for
    // the whole test.
    std::vector<QWidget*> windows;
    for (const auto& sheet : settingsSheets) {
        sheet->setupUIWithSettings(&settings);
        windows.push_back(sheet.get());
    }
    NewPresetNameWindow presetName;
    ManagePresetsWindow managePresets;
    NamingOptionSettingsWindow namingOption;
    CNamingOption option;
    namingOption.setupWithNamingOption(&option);
    for (QWidget* window : std::initializer_list<QWidget*>{&presetName, &managePresets, &namingOption})
        windows.push_back(window);
    for (QWidget* window : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        for (QLineEdit* field : window->findChildren<QLineEdit*>())
            EXPECT_FALSE(field->isReadOnly()) << field->objectName().toStdString();
    }

    // The casts rely on the order of the push_backs above: index 0 is the normalising sheet and
    // index 4 the regions sheet. Inserting a sheet before them means changing these indexes.
    auto& normalize = static_cast<NormalizeSettingsWindow&>(*settingsSheets[0]);
    auto& regions = static_cast<ExportRegionsSettingsWindow&>(*settingsSheets[4]);
    for (QWidget* shown : std::initializer_list<QWidget*>{
             normalize.mLevelSpecificValueDBTextField, normalize.mLevelSpecificValuePercentTextField,
             regions.mAutoRegionSettingsUIHelper->mRegionNamingImportTextField}) {
        SCOPED_TRACE(shown->objectName().toStdString());
        EXPECT_NE(qobject_cast<QLabel*>(shown), nullptr);
        // TabFocus is one bit of the policy, and StrongFocus and WheelFocus contain it as well, so
        // the mask rules out all three.
        EXPECT_EQ(shown->focusPolicy() & Qt::TabFocus, 0);
    }
    EXPECT_EQ(normalize.mLevelSpecificValueDBTextField->text(), "0.0dB");
    uitest::saveGrab(&normalize, "shown-level");
    expectTabReachesEveryControl(&normalize, normalize.mMethodMatrix->button(0));
}

// The plug-in tails sheet through the panel: the threshold and the duration typed as a person types them
// (the old text selected, the new one typed, Tab or Return) move their sliders, and OK keeps what was typed.
TEST_F(ProcessingSettingsSheets, TypedTailValuesMoveTheirSlidersAndAreKept)
{
    SHost host;
    Panel& panel = host.panel();
    host.mSettings.mExtendAudioForTailsSettings.mMode = 1;
    host.mSettings.mExtendAudioForTailsSettings.mSilenceThreshold = 0.1f;
    panel.updateUI();
    host.takeCodes();
    // Ctrl+A selects the old text so that the first key replaces it; without it the new digits
    // would join the old ones. Real key events also let the field end the entry by itself, unlike
    // the type() helper.
    auto typeInto = [](QLineEdit* field, const QString& text, Qt::Key end) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, end);
    };
    // -1 lies outside the slider's range of 0 to 1, so the checks fail if the answerer never gets
    // as far as reading the slider.
    double afterDecibels = -1, afterPercent = -1;
    QString durationShown;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        auto* sheet = dynamic_cast<ExtendAudioToKeepTailsSettingsWindow*>(dialog);
        ASSERT_NE(sheet, nullptr);
        // Keys and focus go to the active window only.
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        typeInto(sheet->mDetectSilenceSilenceThresholdDBTextField, "-6", Qt::Key_Tab);
        afterDecibels = realSliderValue(sheet->mDetectSilenceSilenceThresholdSlider);
        typeInto(sheet->mDetectSilenceSilenceThresholdPercentTextField, "25", Qt::Key_Tab);
        afterPercent = realSliderValue(sheet->mDetectSilenceSilenceThresholdSlider);
        uitest::saveGrab(sheet, "typed-tails");
        // Return ends the entry and presses OK.
        typeInto(sheet->mDetectSilenceMinimumSilenceDurationTextField, timeTextOf(3), Qt::Key_Return);
        // Read after Return, so this is the text the sheet rewrote from the slider and not merely
        // the keys typed.
        durationShown = sheet->mDetectSilenceMinimumSilenceDurationTextField->text();
    });
    panel.pluginsExtendAudioToKeepTailsSettings(nullptr);
    EXPECT_NEAR(afterDecibels, 0.501187, 1e-4);
    EXPECT_NEAR(afterPercent, 0.25, 1e-4);
    EXPECT_EQ(durationShown, timeTextOf(3));
    // The percent entry came last, so its 0.25 is kept and not the 0.501187 of the decibel entry
    // before it.
    EXPECT_NEAR(host.mSettings.mExtendAudioForTailsSettings.mSilenceThreshold, 0.25f, 1e-4);
    EXPECT_NEAR(host.mSettings.mExtendAudioForTailsSettings.mMinSilenceDur.getSecondCount(), 3.0f, 1e-3);
    EXPECT_EQ(host.takeCodes(), std::vector<UInt32>{2});
}

TEST_F(ProcessingSettingsSheets, APresetWithoutAnAudioTrackIsNotOffered)
{
    // Presets come from the stored preferences: one whose output lost its track cannot be applied, as
    // the output-format pop-ups edit exactly one track.
    CMediaAssetProcessSettingsPreset* broken = CMediaAssetProcessSettingsPreset::createPreset();
    broken->setName(CString("No track"));
    CMediaAssetProcessSettings settings;
    // Only the file type is set, which adds no audio track; setOutputType, used for the second
    // preset, gives one.
    settings.mFileMediaInfo.setFileTypeID('AIFF');
    broken->setSettings(settings);
    CMediaAssetProcessSettingsPreset* whole = CMediaAssetProcessSettingsPreset::createPreset();
    whole->setName(CString("Whole"));
    setOutputType(settings, 'WAVE');
    whole->setSettings(settings);

    SHost host;
    EXPECT_EQ(panelstest::titles(host.panel().mMainPresetPopUpButton), (QStringList{"No Preset", "Whole"}));
    // Index 0 is "No Preset", so "Whole" is at 1 only because the trackless preset was left out;
    // the settings must then take over its type and its single track.
    panelstest::SFormatWindow::choose(host.panel().mMainPresetPopUpButton, 1);
    EXPECT_EQ(host.mSettings.mFileMediaInfo.getFileTypeID(), UInt32('WAVE'));
    EXPECT_EQ(host.mSettings.mFileMediaInfo.getNumAudioTrackMediaInfos(), 1u);
}
