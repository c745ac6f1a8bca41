// The sheets that say how part of each source is exported: a specified portion with its fades, its
// regions (with the automatic-region settings) or its loops, and how those outputs are named. Each is
// filled from the panel's settings record before it runs and writes back only after OK; collecting
// replaces each record's whole option word.
#pragma once

#include "jobs/settings/CProcessSubSettings.h"
#include "panels/AutoRegionSettingsUIHelper.h"
#include "panels/ProcessSettingsSheetSupport.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class ExportSpecifiedPortionSettingsWindow : public processsheets::SettingsSheetWindow
{
public:
    ExportSpecifiedPortionSettingsWindow();

    void setupUIWithSettings(const CMediaAssetProcessSettings* settings) override;
    void collectUIToSettings(CMediaAssetProcessSettings* settings) override;
    void updateUI();

    // Row + 1: the first duration, the duration from the start, the last duration.
    processsheets::RadioMatrix* mPortionMatrix = nullptr;
    QLineEdit* mDurationTextField = nullptr;
    QLabel* mPortionMiddleStartTitleTextField = nullptr;
    QLineEdit* mPortionMiddleStartTextField = nullptr;
    QCheckBox* mFadeInCheckBox = nullptr;
    QSlider* mFadeInSlider = nullptr;
    QLabel* mFadeInSliderMinTextField = nullptr;
    QLabel* mFadeInSliderMaxTextField = nullptr;
    QLineEdit* mFadeInTextField = nullptr;
    HYPopUpButton* mFadeInPopUpButton = nullptr;
    QCheckBox* mFadeOutCheckBox = nullptr;
    QSlider* mFadeOutSlider = nullptr;
    QLabel* mFadeOutSliderMinTextField = nullptr;
    QLabel* mFadeOutSliderMaxTextField = nullptr;
    QLineEdit* mFadeOutTextField = nullptr;
    HYPopUpButton* mFadeOutPopUpButton = nullptr;

    void durationTimeChanged();
    void portionStartTimeChanged();
    void fadeInTimeChanged();
    void fadeOutTimeChanged();

private:
    double secondsOf(const QLineEdit* field) const;

    Float32 mSampleRate = 44100.0f;
    UInt32 mCurrentTimeInfoFlags = 0;
};

class ExportRegionsSettingsWindow : public processsheets::SettingsSheetWindow
{
public:
    ExportRegionsSettingsWindow();

    void setupUIWithSettings(const CMediaAssetProcessSettings* settings) override;
    void collectUIToSettings(CMediaAssetProcessSettings* settings) override;

    // Row 0 exports the regions the sources have; the other row makes them with the block below first.
    processsheets::RadioMatrix* mExportOptionsMatrix = nullptr;
    // Row 0 names each output by its region's name, row 1 by its number.
    processsheets::RadioMatrix* mRegionNamingMatrix = nullptr;
    QCheckBox* mIncludeOriginalFilenameCheckBox = nullptr;
    QLineEdit* mIncludeOriginalFilenameDelimiterTextField = nullptr;
    QLineEdit* mTextTextField = nullptr;
    QLabel* mAutoRegionSettingsTitleTextField = nullptr;
    AutoRegionSettingsUIHelper* mAutoRegionSettingsUIHelper = nullptr;

    void exportOptionsChanged();
    void includeOriginalFilenameChanged();

private:
    // The automatic-region record the block shows, kept from set-up to collect.
    CAutoRegionSettings mAutoRegionSettings;
};

class ExportLoopsSettingsWindow : public processsheets::SettingsSheetWindow
{
public:
    ExportLoopsSettingsWindow();

    void setupUIWithSettings(const CMediaAssetProcessSettings* settings) override;
    void collectUIToSettings(CMediaAssetProcessSettings* settings) override;

    // Row 0 names each output by its loop's name, row 1 by its number.
    processsheets::RadioMatrix* mLoopIdentifierMatrix = nullptr;
    QCheckBox* mIncludeOriginalFilenameCheckBox = nullptr;
    QLineEdit* mIncludeOriginalFilenameDelimiterTextField = nullptr;
    QLineEdit* mTextTextField = nullptr;

    void includeOriginalFilenameChanged();
};
