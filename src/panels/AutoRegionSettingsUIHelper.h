// The block of controls that edits one record of automatic-region settings: whether regions are made from
// the silences of a file (replacing those it has), the threshold in decibels and percent, the minimum
// silence, the pre- and post-roll, the fades at the region ends, and how the regions are named (names
// imported from one column of a TAB-separated file, or a prefix, content and suffix).
//
// The block builds its controls into a view its host places; a host may drop any outlet (set it to null),
// and the block then neither shows nor collects that value. While the host disables the block only its
// create check box's state and the naming matrix stay as they are; everything else is disabled.
#pragma once

#include "jobs/settings/RegionNamesFile.h"
#include "panels/ProcessSettingsSheetSupport.h"

#include <QObject>

class CAutoRegionSettings;
class CFileX;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;

class AutoRegionSettingsUIHelper : public QObject
{
public:
    explicit AutoRegionSettingsUIHelper(QObject* parent = nullptr);

    // The view of the block's controls, made on first call in the parent.
    QWidget* makeView(QWidget* parent);

    // Fills the controls; gives the record the sample rate.
    void setupUIWithSettings(CAutoRegionSettings* settings, Float32 sampleRate, UInt32 timeInfoFlags);
    // Writes every value whose control is connected.
    void collectUIToSettings(CAutoRegionSettings* settings);
    void setEnabled(bool enabled);
    void updateUI();

    void preRollTextFieldChanged();
    void fadeInTextFieldChanged();
    void postRollTextFieldChanged();
    void fadeOutTextFieldChanged();
    void minimumSilenceDurationTextFieldChanged();
    void thresholdDBTextFieldChanged();
    void thresholdPercentTextFieldChanged();
    // Asks for a names file, then for the field position to take the names from.
    void chooseFile();
    // The second half of chooseFile: the rows of the file, and the names of the position chosen. An
    // unreadable file or a cancelled choice changes nothing.
    void importRegionNamesFromFile(CFileX& file);

    const TNArray<CString>& regionNames() const { return mRegionNamesArray; }

    QCheckBox* mCreateRegionsCheckBox = nullptr;
    QCheckBox* mReplaceCurrentRegionsCheckBox = nullptr;
    QLabel* mPreRollTitleTextField = nullptr;
    QSlider* mPreRollSlider = nullptr;
    QLabel* mPreRollSliderMinTextField = nullptr;
    QLabel* mPreRollSliderMaxTextField = nullptr;
    QLineEdit* mPreRollTextField = nullptr;
    QCheckBox* mFadeInCheckBox = nullptr;
    QSlider* mFadeInSlider = nullptr;
    QLabel* mFadeInSliderMinTextField = nullptr;
    QLabel* mFadeInSliderMaxTextField = nullptr;
    QLineEdit* mFadeInTextField = nullptr;
    HYPopUpButton* mFadeInPopUpButton = nullptr;
    QLabel* mThresholdTitleTextField = nullptr;
    QSlider* mThresholdSlider = nullptr;
    QLabel* mThresholdSliderMinTextField = nullptr;
    QLabel* mThresholdSliderMaxTextField = nullptr;
    QLineEdit* mThresholdDBTextField = nullptr;
    QLineEdit* mThresholdPercentTextField = nullptr;
    QLabel* mPostRollTitleTextField = nullptr;
    QSlider* mPostRollSlider = nullptr;
    QLabel* mPostRollSliderMinTextField = nullptr;
    QLabel* mPostRollSliderMaxTextField = nullptr;
    QLineEdit* mPostRollTextField = nullptr;
    QCheckBox* mFadeOutCheckBox = nullptr;
    QSlider* mFadeOutSlider = nullptr;
    QLabel* mFadeOutSliderMinTextField = nullptr;
    QLabel* mFadeOutSliderMaxTextField = nullptr;
    QLineEdit* mFadeOutTextField = nullptr;
    HYPopUpButton* mFadeOutPopUpButton = nullptr;
    QLabel* mMinimumSilenceDurationTitleTextField = nullptr;
    QSlider* mMinimumSilenceDurationSlider = nullptr;
    QLabel* mMinimumSilenceDurationSliderMinTextField = nullptr;
    QLabel* mMinimumSilenceDurationSliderMaxTextField = nullptr;
    QLineEdit* mMinimumSilenceDurationTextField = nullptr;
    // Row 0 imported names, row 1 names built from the parts below.
    processsheets::RadioMatrix* mRegionNamingMatrix = nullptr;
    QPushButton* mRegionNamingImportChooseFileButton = nullptr;
    // How many names were imported: shown, not typed.
    QLabel* mRegionNamingImportTextField = nullptr;
    // In each part's matrix row 1 takes the text of the field beside it.
    QLabel* mRegionNamingAutoNamePrefixTitleTextField = nullptr;
    processsheets::RadioMatrix* mRegionNamingAutoNamePrefixMatrix = nullptr;
    QLineEdit* mRegionNamingAutoNamePrefixTextField = nullptr;
    QLabel* mRegionNamingAutoNameContentTitleTextField = nullptr;
    processsheets::RadioMatrix* mRegionNamingAutoNameContentMatrix = nullptr;
    QLineEdit* mRegionNamingAutoNameContentTextField = nullptr;
    QLabel* mRegionNamingAutoNameSuffixTitleTextField = nullptr;
    processsheets::RadioMatrix* mRegionNamingAutoNameSuffixMatrix = nullptr;
    QLineEdit* mRegionNamingAutoNameSuffixTextField = nullptr;

private:
    // A duration row: its slider set from the typed text.
    void durationTextChanged(QSlider* slider, QLineEdit* field);

    QWidget* mView = nullptr;
    bool mEnabled = true;
    Float32 mSampleRate = 44100.0f;
    UInt32 mCurrentTimeInfoFlags = 0;
    TNArray<CString> mRegionNamesArray;
};

// The window in which a person picks the field position of an imported names file: the file's lines are
// the columns of its table (at most 20 shown), the field positions its rows, one chosen in the matrix.
class ARSUIHRegionNamingImportQueryWindow : public processsheets::SheetWindow
{
public:
    static constexpr int kShownRowCount = 20;
    static constexpr int kShownColumnCount = 20;
    static constexpr int kColumnWidth = 155;

    ARSUIHRegionNamingImportQueryWindow();

    void setupWithItemsArray(const CRegionNameRows& rows);
    // The chosen position; -1 for none.
    int selectedPosition() const;

    processsheets::RadioMatrix* mMatrix = nullptr;
    QTableWidget* mTableView = nullptr;

private:
    CRegionNameRows mItemsArray;
};
