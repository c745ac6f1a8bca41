// The settings windows of the encoders: FLAC, MP3 (LAME), Vorbis and AAC (Low Complexity and Low Delay).
// Each codec's procedure reads the encoder's settings record from the output track's codec settings (empty
// or unreadable: the defaults), shows the window when asked (kShowSettingsWindowModal), and stores the
// record back in its newest version, after Cancel too; mode 1 leaves the track alone.
//
// What a window shows is what the encoder gets: the pop-ups hold the bit rates the codec offers for the
// track's format, built when the window opens and freed with it. A stored rate that no item carries shows
// as the nearest listed rate (the lower on a tie) in the Vorbis and AAC windows, which OK then stores; the
// MP3 window shows its first item then, as the encoder corrects the rate for the format anyway.
//
// The panels install the procedures into the engine's settings-window table at launch
// (installCodecSettingsWindowHooks).
#pragma once

#include "library/CMediaInfo.h"
#include "media/settings/SettingsWindowHooks.h"
#include "toolbox/CArray.h"
#include "views/HYWindow.h"

#include <utility>
#include <vector>

class FileExtensionMatrix;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
struct CVorbisAudioCodecBitRangeMenuItem;
struct SFLACAudioCodecSettings;
class CAACAudioCodecEncodingSettings;

// The index of the rate in the ascending list: the equal one, else the nearest, the lower on a tie; -1 for
// an empty list.
int nearestBitRateIndex(const std::vector<SInt64>& rates, SInt64 rate);

// Window controls shared by the four: OK and Cancel.
class CodecSettingsWindow : public HYWindow
{
public:
    QPushButton* mOKButton = nullptr;
    QPushButton* mCancelButton = nullptr;

protected:
    explicit CodecSettingsWindow(const QString& nibName);
    // The OK and Cancel row, at the bottom of the layout.
    void addButtons(class QBoxLayout* layout);
};

class FLACAudioCodecSettingsWindow : public CodecSettingsWindow
{
public:
    FLACAudioCodecSettingsWindow();

    QCheckBox* mDoAdaptiveMidSideCheckBox = nullptr;
    QCheckBox* mDoExhaustiveModelSearchCheckBox = nullptr;
    QCheckBox* mDoMidSideCheckBox = nullptr;
    QSlider* mPresetSlider = nullptr;
    QComboBox* mBlockSizePopUpButton = nullptr; // item data: the block size
    QSlider* mLinearPredictionConstantOrderSlider = nullptr;
    QSlider* mMaximumResidualPartionOrderSlider = nullptr;
    QSlider* mMinimumResidualPartionOrderSlider = nullptr;

    // The preset slider alone, without applying the level's preset.
    void setPresetLevel(UInt32 level);
    // Every control but the preset slider.
    void setupUIWithSettings(const SFLACAudioCodecSettings& settings);
    // The preset of the slider's level replaces every parameter.
    void presetChanged();
    void minimumResidualPartitionOrderChanged();
    void maximumResidualPartitionOrderChanged();
    void midSideChanged();

    // The order an order slider stands for: the value set up from the record while nobody moved the
    // slider (a stored order above the slider's range shows at its top and is kept), else the slider's.
    UInt32 orderOfSlider(const QSlider* slider) const;

private:
    // Marks the slider's order as the slider's own value from now on.
    void sliderMoved(QSlider* slider);

    // While the controls are set from a record the actions keep still.
    bool mSettingUp = false;
    // The orders set up from the record, per order slider, until a person or a rule moves the slider.
    std::vector<std::pair<const QSlider*, UInt32>> mSetUpOrders;
};

class LAMEAudioCodecSettingsWindow : public CodecSettingsWindow
{
public:
    // The three bit-rate pop-ups hold the items in this order, so an index is the same rate in each.
    explicit LAMEAudioCodecSettingsWindow(TPtrArray<const CMediaInfoBitrateInfo*> items);

    QComboBox* mMethodPopUpButton = nullptr;
    QGroupBox* mBitrateBox = nullptr;
    QComboBox* mBitratePopUpButton = nullptr;
    QCheckBox* mBitrateMinimumEnabledCheckBox = nullptr;
    QComboBox* mBitrateMinimumPopUpButton = nullptr;
    QCheckBox* mBitrateMinimumStrictlyEnforcedCheckBox = nullptr;
    QCheckBox* mBitrateMaximumEnabledCheckBox = nullptr;
    QComboBox* mBitrateMaximumPopUpButton = nullptr;
    QCheckBox* mBitrateAllowSampleRateAdjustmentCheckBox = nullptr;
    QGroupBox* mQualityBox = nullptr;
    QSlider* mQualitySlider = nullptr; // 9 − quality: right is better
    QComboBox* mStereoModePopUpButton = nullptr;
    QCheckBox* mAudioIsCopyrightedCheckBox = nullptr;
    QCheckBox* mOriginalMaterialCheckBox = nullptr;
    QCheckBox* mEnforceStrictISOComplianceCheckBox = nullptr;

    const TPtrArray<const CMediaInfoBitrateInfo*>& bitRateItems() const { return mItems; }

    void methodChanged();
    void bitrateChanged();
    void minimumBitrateEnabledChanged();
    void minimumBitrateChanged();
    void maximumBitrateEnabledChanged();
    void maximumBitrateChanged();

private:
    TPtrArray<const CMediaInfoBitrateInfo*> mItems;
};

class VorbisAudioCodecSettingsWindow : public CodecSettingsWindow
{
public:
    // The items may be none: the format allows no managed bit rate.
    explicit VorbisAudioCodecSettingsWindow(TPtrArray<CVorbisAudioCodecBitRangeMenuItem*> items);

    FileExtensionMatrix* mEncodeBasedOnMatrix = nullptr; // row 0 average bit rate, row 1 quality
    QComboBox* mAverageBitratePopUpButton = nullptr;
    QWidget* mAverageBitrateMinMaxView = nullptr;
    QLabel* mAverageBitrateNotAvailableView = nullptr;
    QCheckBox* mAverageBitrateMinimumEnabledCheckBox = nullptr;
    QComboBox* mAverageBitrateMinimumPopUpButton = nullptr;
    QCheckBox* mAverageBitrateMaximumEnabledCheckBox = nullptr;
    QComboBox* mAverageBitrateMaximumPopUpButton = nullptr;
    QSlider* mQualitySlider = nullptr; // quality × 10
    QLabel* mQualitySliderLowestTextField = nullptr;
    QLabel* mQualitySliderHighestTextField = nullptr;

    const TPtrArray<CVorbisAudioCodecBitRangeMenuItem*>& bitRateItems() const { return mItems; }

    void encodeBasedOnChanged();
    void averageBitrateChanged();
    void averageBitrateMinimumEnabledChanged();
    void averageBitrateMinimumChanged();
    void averageBitrateMaximumEnabledChanged();
    void averageBitrateMaximumChanged();

private:
    TPtrArray<CVorbisAudioCodecBitRangeMenuItem*> mItems;
};

// The window of both AAC encoders; they differ in the bit rates they list.
class AACAudioCodecSettingsWindow : public CodecSettingsWindow
{
public:
    using BitRateList = TPtrArray<const CMediaInfoBitrateInfo*> (*)(const CAudioTrackMediaInfo& track,
                                                                    UInt32 bitRateControlMode);

    QComboBox* bitrateControlModePopUpButton = nullptr;
    // Shown in the constant and average modes: the encoder keeps to the bit rate on average in both.
    QLabel* averageBitRateNoteTextField = nullptr;
    QLabel* bitrateTitleTextField = nullptr;
    QComboBox* bitratePopUpButton = nullptr;
    QSlider* qualitySlider = nullptr;
    QLabel* qualitySliderLowestTextField = nullptr;
    QLabel* qualitySliderHighestTextField = nullptr;

    // Neither is owned; both outlive the window.
    void setup(CAACAudioCodecEncodingSettings* settings, const CAudioTrackMediaInfo* audioTrackMediaInfo);
    // The title and the list for the chosen mode, with the record's rate (or the nearest) selected; the
    // quality enabled where the encoder works to it.
    void updateUI();
    void retrieveSettingsFromUI();
    void bitrateControlModeChanged();
    void bitrateChanged();

    const TPtrArray<const CMediaInfoBitrateInfo*>& bitRateItems() const { return mItems; }

protected:
    AACAudioCodecSettingsWindow(const QString& nibName, BitRateList list);

    CAACAudioCodecEncodingSettings* mSettings = nullptr;
    const CAudioTrackMediaInfo* mAudioTrackMediaInfo = nullptr;

private:
    // The quality slider and its labels are enabled only where the encoder reads the quality.
    void updateQualityEnabled();

    BitRateList mList;
    TPtrArray<const CMediaInfoBitrateInfo*> mItems;
};

class AACLCAudioCodecSettingsWindow : public AACAudioCodecSettingsWindow
{
public:
    AACLCAudioCodecSettingsWindow();
};

class AACLDAudioCodecSettingsWindow : public AACAudioCodecSettingsWindow
{
public:
    AACLDAudioCodecSettingsWindow();
};

// The procedures of the codecs.
void showFLACAudioCodecSettings(const SCodecSettingsWindowContext& context, UInt32 mode);
void showLAMEAudioCodecSettings(const SCodecSettingsWindowContext& context, UInt32 mode);
void showVorbisAudioCodecSettings(const SCodecSettingsWindowContext& context, UInt32 mode);
// One procedure for 'mp4a' and 'aacl'; a track of another codec is left alone.
void showAACAudioCodecSettings(const SCodecSettingsWindowContext& context, UInt32 mode);

// Puts the four procedures into the engine's table, keeping its file entries.
void installCodecSettingsWindowHooks();
