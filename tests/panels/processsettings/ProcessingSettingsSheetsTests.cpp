// The sheets of the panel's processing steps: normalising, the forced sample rate and the plug-in tails,
// through their set-up and collect calls and through the panel's buttons.
#include "SheetTestSupport.h"
#include "jobs/settings/CMediaAssetProcessSettingsPreset.h"
#include "panels/ProcessingSettingsSheets.h"
#include "views/RadioButtonGroup.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

using namespace processsettingstest;
using namespace processsheets;
using Panel = MediaAssetProcessSettingsViewController;
using ProcessingSettingsSheets = ProcessSettingsPanelTest;

TEST_F(ProcessingSettingsSheets, NormalizeShowsTheLevelAndDisablesItForTheItemsLevels)
{
    CMediaAssetProcessSettings settings;
    settings.mNormalizeSettings.mMethod = CNormalizeSettings::kMethodRMS;
    settings.mNormalizeSettings.mTargetLevel = 0.5f;
    NormalizeSettingsWindow sheet;
    sheet.setupUIWithSettings(&settings);
    sheet.show();
    EXPECT_EQ(sheet.mMethodMatrix->selectedRow(), 1);
    EXPECT_DOUBLE_EQ(realSliderMaximum(sheet.mLevelSpecificValueSlider), 1.0);
    EXPECT_EQ(sheet.mLevelSpecificValueDBTextField->text(), "-6.0dB");
    EXPECT_EQ(sheet.mLevelSpecificValuePercentTextField->text(), "50.0%");
    EXPECT_TRUE(sheet.mLevelSpecificValueSlider->isEnabled());
    uitest::saveGrab(&sheet, "specific");
    expectTabReachesEveryControl(&sheet, sheet.mMethodMatrix->button(0));

    // The lowest, average and highest levels: the slider and its fields are off, yet the slider's level is
    // still collected.
    for (int source = 1; source <= 3; ++source) {
        SCOPED_TRACE(source);
        sheet.mLevelRadioButtonGroup->radioButton(source)->click();
        EXPECT_FALSE(sheet.mLevelSpecificValueSlider->isEnabled());
        EXPECT_FALSE(sheet.mLevelSpecificValueDBTextField->isEnabled());
        EXPECT_FALSE(sheet.mLevelSpecificValuePercentTextField->isEnabled());
        setRealSliderValue(sheet.mLevelSpecificValueSlider, 0.25);
        CMediaAssetProcessSettings collected;
        sheet.collectUIToSettings(&collected);
        EXPECT_EQ(collected.mNormalizeSettings.mSource, source);
        EXPECT_FLOAT_EQ(collected.mNormalizeSettings.mTargetLevel, 0.25f);
        EXPECT_EQ(collected.mNormalizeSettings.mMethod, CNormalizeSettings::kMethodRMS);
    }
    uitest::saveGrab(&sheet, "highest");
    sheet.mMethodMatrix->button(0)->click();
    EXPECT_EQ(sheet.mLevelSpecificValueDBTextField->text(), "-12.0dB");
    CMediaAssetProcessSettings collected;
    sheet.collectUIToSettings(&collected);
    EXPECT_EQ(collected.mNormalizeSettings.mMethod, CNormalizeSettings::kMethodPeak);
}

TEST_F(ProcessingSettingsSheets, LevelsSurviveTheSliderStepsBothWays)
{
    // The slider's steps are fine enough that each level reads back as the same texts.
    const struct
    {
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
        EXPECT_NEAR(collected.mNormalizeSettings.mTargetLevel, c.mLevel, 0.5e-4);
    }
}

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
            EXPECT_EQ(MenuAdditions::tag(popUp->selectedItem()), 22050);
            // No "unchanged" item; the pull-up and pull-down rates are offered.
            EXPECT_EQ(itemWithTag(popUp->popUpMenu(), 0), nullptr);
            EXPECT_NE(itemWithTag(popUp->popUpMenu(), 47952), nullptr);
        }
        sheet.mMatrix->button(c.mRow)->click();
        HYPopUpButton* picked =
            c.mPickInPre ? sheet.mPreSRCSampleRatePopUpButton : sheet.mPostSRCSampleRatePopUpButton;
        QAction* item = itemWithTag(picked->popUpMenu(), 48000);
        ASSERT_NE(item, nullptr);
        item->trigger();
        if (c.mRow == 1 && !c.mPickInPre)
            uitest::saveGrab(&sheet, "post");
        sheet.collectUIToSettings(&settings);
        EXPECT_EQ(settings.mForceSampleRateOption, c.mRow);
        EXPECT_EQ(settings.mForceSampleRateSampleRate, c.mExpected);
    }
    ForceSampleRateSettingsWindow sheet;
    CMediaAssetProcessSettings settings;
    sheet.setupUIWithSettings(&settings);
    sheet.show();
    expectTabReachesEveryControl(&sheet, sheet.mMatrix->button(0));
}

TEST_F(ProcessingSettingsSheets, TailsReadsTypedLevelsAndDurationsAndKeepsThemWhileOff)
{
    CMediaAssetProcessSettings settings;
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
    EXPECT_EQ(sheet.mDetectSilenceMinimumSilenceDurationSliderMinTextField->text(), timeTextOf(0, 48000));
    EXPECT_EQ(sheet.mDetectSilenceMinimumSilenceDurationSliderMaxTextField->text(), timeTextOf(5, 48000));
    EXPECT_EQ(sheet.mDetectSilenceMinimumSilenceDurationTextField->text(), timeTextOf(2, 48000));
    EXPECT_EQ(sheet.mDetectSilenceSilenceThresholdDBTextField->text(), "-20.0dB");
    uitest::saveGrab(&sheet, "detect");
    expectTabReachesEveryControl(&sheet, sheet.mModeMatrix->button(0));

    struct STyped
    {
        QLineEdit* mField;
        const char* mText;
        float mThreshold;
        const char* mDecibels;
        const char* mPercent;
    };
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
        type(t.mField, t.mText);
        EXPECT_NEAR(realSliderValue(sheet.mDetectSilenceSilenceThresholdSlider), t.mThreshold, 1e-4);
        EXPECT_EQ(sheet.mDetectSilenceSilenceThresholdDBTextField->text(), QString::fromUtf8(t.mDecibels));
        EXPECT_EQ(sheet.mDetectSilenceSilenceThresholdPercentTextField->text(), t.mPercent);
    }
    type(sheet.mDetectSilenceSilenceThresholdDBTextField, "-6");

    // A duration typed as text moves the slider and is rewritten from it.
    type(sheet.mDetectSilenceMinimumSilenceDurationTextField, timeTextOf(3, 48000));
    EXPECT_NEAR(realSliderValue(sheet.mDetectSilenceMinimumSilenceDurationSlider), 3, 1e-3);
    EXPECT_EQ(sheet.mDetectSilenceMinimumSilenceDurationTextField->text(), timeTextOf(3, 48000));
    // Past the slider's end: the end.
    type(sheet.mDetectSilenceMinimumSilenceDurationTextField, timeTextOf(9, 48000));
    EXPECT_EQ(sheet.mDetectSilenceMinimumSilenceDurationTextField->text(), timeTextOf(5, 48000));
    setRealSliderValue(sheet.mDetectSilenceMinimumSilenceDurationSlider, 3.25);

    // Mode 0: every detect-silence control is off, the values are still collected.
    sheet.mModeMatrix->button(0)->click();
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

TEST_F(ProcessingSettingsSheets, ThePanelsButtonsOpenTheSheetsAndOnlyOKWrites)
{
    SHost host;
    Panel& panel = host.panel();
    host.mSettings.mNormalizeEnabled = true;
    host.mSettings.mNormalizeSettings.mTargetLevel = 0.5f;
    panel.updateUI();
    host.takeCodes();

    // Cancel after a change: nothing changes, nothing is told.
    QString shownLevel;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        auto* sheet = dynamic_cast<NormalizeSettingsWindow*>(dialog);
        ASSERT_NE(sheet, nullptr);
        shownLevel = sheet->mLevelSpecificValueDBTextField->text();
        setRealSliderValue(sheet->mLevelSpecificValueSlider, 0.1);
        sheet->mCancelButton->click();
    });
    panel.mAudioProNormalizeSettingsButton->click();
    EXPECT_EQ(shownLevel, "-6.0dB");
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
    EXPECT_EQ(host.takeCodes(), std::vector<UInt32>{2});

    // A rate picked and then cancelled changes nothing.
    host.mSettings.mForceSampleRateEnabled = true;
    panel.updateUI();
    host.takeCodes();
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        auto* sheet = dynamic_cast<ForceSampleRateSettingsWindow*>(dialog);
        ASSERT_NE(sheet, nullptr);
        itemWithTag(sheet->mPreSRCSampleRatePopUpButton->popUpMenu(), 48000)->trigger();
        QTest::keyClick(sheet, Qt::Key_Escape);
    });
    panel.mAudioProForceSampleRateSettingsButton->click();
    EXPECT_EQ(host.mSettings.mForceSampleRateSampleRate, 44100.0f);
    EXPECT_TRUE(host.takeCodes().empty());
}

TEST_F(ProcessingSettingsSheets, APresetWithoutAnAudioTrackIsNotOffered)
{
    // Presets come from the stored preferences: one whose output lost its track cannot be applied, as
    // the output-format pop-ups edit exactly one track.
    CMediaAssetProcessSettingsPreset* broken = CMediaAssetProcessSettingsPreset::createPreset();
    broken->setName(CString("No track"));
    CMediaAssetProcessSettings settings;
    settings.mFileMediaInfo.setFileTypeID('AIFF');
    broken->setSettings(settings);
    CMediaAssetProcessSettingsPreset* whole = CMediaAssetProcessSettingsPreset::createPreset();
    whole->setName(CString("Whole"));
    setOutputType(settings, 'WAVE');
    whole->setSettings(settings);

    SHost host;
    EXPECT_EQ(panelstest::titles(host.panel().mMainPresetPopUpButton), (QStringList{"No Preset", "Whole"}));
    panelstest::SFormatWindow::choose(host.panel().mMainPresetPopUpButton, 1);
    EXPECT_EQ(host.mSettings.mFileMediaInfo.getFileTypeID(), UInt32('WAVE'));
    EXPECT_EQ(host.mSettings.mFileMediaInfo.getNumAudioTrackMediaInfos(), 1u);
}
