// The sheets of the panel's processing steps, each editing one part of the panel's settings record:
// the normalising level, the forced sample rate and how audio is extended to keep plug-in tails. Each is
// filled from the record before it runs and writes back only after OK.
#pragma once

#include "panels/ProcessSettingsSheetSupport.h"

#include <memory>

class RadioButtonGroup;

class CFileMediaInfo;
class MediaFileFormatUIHelper;
class QLabel;
class QLineEdit;

class NormalizeSettingsWindow : public processsheets::SettingsSheetWindow
{
    Q_OBJECT
public:
    NormalizeSettingsWindow();

    void setupUIWithSettings(const CMediaAssetProcessSettings* settings) override;
    void collectUIToSettings(CMediaAssetProcessSettings* settings) override;

    // Row + 1 is the method: peaks, RMS.
    processsheets::RadioMatrix* mMethodMatrix = nullptr;
    // The level aimed at: the slider's, or the lowest, average or highest level of the items.
    RadioButtonGroup* mLevelRadioButtonGroup = nullptr;
    QSlider* mLevelSpecificValueSlider = nullptr;
    // The slider's level in decibels and in percent: shown, not typed.
    QLabel* mLevelSpecificValueDBTextField = nullptr;
    QLabel* mLevelSpecificValuePercentTextField = nullptr;

    Q_INVOKABLE void levelRadioButtonGroupChanged(QObject* sender);
    void methodChanged();
    void levelSpecificValueSliderChanged();

private:
    SInt32 selectedMethod() const;
};

class ForceSampleRateSettingsWindow : public processsheets::SettingsSheetWindow
{
public:
    ForceSampleRateSettingsWindow();
    ~ForceSampleRateSettingsWindow() override;

    void setupUIWithSettings(const CMediaAssetProcessSettings* settings) override;
    void collectUIToSettings(CMediaAssetProcessSettings* settings) override;

    // Row 0 forces the rate before sample-rate conversion, row 1 after it.
    processsheets::RadioMatrix* mMatrix = nullptr;
    MediaFileFormatUIHelper* mPreSRCFileFormatUIHelper = nullptr;
    MediaFileFormatUIHelper* mPostSRCFileFormatUIHelper = nullptr;
    HYPopUpButton* mPreSRCSampleRatePopUpButton = nullptr;
    HYPopUpButton* mPostSRCSampleRatePopUpButton = nullptr;

    const CFileMediaInfo* preSRCFileMediaInfo() const { return mPreSRCFileMediaInfo.get(); }
    const CFileMediaInfo* postSRCFileMediaInfo() const { return mPostSRCFileMediaInfo.get(); }

private:
    // Formats of the sheet's own whose only use is the rate of their one track: each pop-up edits one.
    std::unique_ptr<CFileMediaInfo> mPreSRCFileMediaInfo;
    std::unique_ptr<CFileMediaInfo> mPostSRCFileMediaInfo;
};

class ExtendAudioToKeepTailsSettingsWindow : public processsheets::SettingsSheetWindow
{
public:
    ExtendAudioToKeepTailsSettingsWindow();

    void setupUIWithSettings(const CMediaAssetProcessSettings* settings) override;
    void collectUIToSettings(CMediaAssetProcessSettings* settings) override;
    void updateUI();

    // Row 1 extends the audio until it falls silent.
    processsheets::RadioMatrix* mModeMatrix = nullptr;
    QLabel* mDetectSilenceSilenceThresholdTitleTextField = nullptr;
    QSlider* mDetectSilenceSilenceThresholdSlider = nullptr;
    QLabel* mDetectSilenceSilenceThresholdSliderMinTextField = nullptr;
    QLabel* mDetectSilenceSilenceThresholdSliderMaxTextField = nullptr;
    QLineEdit* mDetectSilenceSilenceThresholdDBTextField = nullptr;
    QLineEdit* mDetectSilenceSilenceThresholdPercentTextField = nullptr;
    QLabel* mDetectSilenceMinimumSilenceDurationTitleTextField = nullptr;
    QSlider* mDetectSilenceMinimumSilenceDurationSlider = nullptr;
    QLabel* mDetectSilenceMinimumSilenceDurationSliderMinTextField = nullptr;
    QLabel* mDetectSilenceMinimumSilenceDurationSliderMaxTextField = nullptr;
    QLineEdit* mDetectSilenceMinimumSilenceDurationTextField = nullptr;

    void silenceThresholdDBTextFieldChanged();
    void silenceThresholdPercentTextFieldChanged();
    void minimumSilenceDurationTextFieldChanged();

private:
    Float32 mSampleRate = 44100.0f;
    UInt32 mCurrentTimeInfoFlags = 0;
};
