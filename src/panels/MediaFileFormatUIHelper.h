// The controller behind the pop-ups with which a person chooses an output format: file type, codec, bit
// depth, sample rate and channels, with a settings button beside the file type and the codec. It edits one
// file media info in place (its type and file settings, and the codec, bits, rate, channel map and codec
// settings of its single audio track); the lists come from the media file registry and the codec records
// of each writable type. The owner makes the controls, sets the outlets (any pop-up may be absent), and
// calls setup; after every change made here the listener is told.
//
// Item tags carry the values: file type and codec items are indexes into the registry's lists; bits the bit
// depth, channels the 16-bit channel map and the sample rate the rate in Hz, each with 0 for unchanged;
// the sample rate also -1 to -4 for the source-relative rates and kOtherSampleRateTag for "Other…".
#pragma once

#include "framework/CDictionaryX.h"
#include "toolbox/CData.h"
#include "toolbox/Types.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class CAudioCodecEncodingSettings;
class CAudioTrackMediaInfo;
class CString;
class CFileMediaInfo;
class CMediaFileWriteInfo;
class HYPopUpButton;
class MediaFileFormatUIHelper;
class QAbstractButton;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

class MediaFileFormatUIHelperListener
{
public:
    virtual ~MediaFileFormatUIHelperListener() = default;
    virtual void mediaFileFormatUIHelperFileMediaInfoChanged(MediaFileFormatUIHelper* helper) = 0;
};

class MediaFileFormatUIHelper : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kOtherSampleRateTag = -50;

    explicit MediaFileFormatUIHelper(QObject* parent = nullptr);
    ~MediaFileFormatUIHelper() override;

    // Outlets; set before setup.
    HYPopUpButton* mFileTypePopUpButton = nullptr;
    QPushButton* mFileTypeSettingsButton = nullptr;
    HYPopUpButton* mCodecPopUpButton = nullptr;
    QPushButton* mCodecSettingsButton = nullptr;
    HYPopUpButton* mBitDepthPopUpButton = nullptr;
    HYPopUpButton* mSampleRatePopUpButton = nullptr;
    QLineEdit* mSampleRateTextField = nullptr;
    HYPopUpButton* mChannelsPopUpButton = nullptr;
    // Not owned; may be none.
    MediaFileFormatUIHelperListener* mListener = nullptr;

    // The info must have exactly one audio track and outlive the controller's use; builds the pop-ups in
    // the order file type, codec, bits, sample rate, channels.
    void setupWithFileMediaInfo(CFileMediaInfo* fileMediaInfo, bool allowUnchangedBits,
                                bool allowUnchangedSampleRate, bool allowPullUpPullDownSampleRates,
                                bool allowUnchangedChannels);
    // The owner changed the info by other means (a preset, a reset): rebuilds the pop-ups.
    void informFileMediaInfoChanged();

    // The settings of the file types not chosen now, kept with the owner's state so that they outlive the
    // window: each type's format settings, codec and codec settings as they were when it was left.
    CDictionaryX UISettings() const;
    void setUISettings(const CDictionaryX& settings);

    bool allowUnchangedBits() const { return mAllowUnchangedBits; }
    bool allowUnchangedSampleRate() const { return mAllowUnchangedSampleRate; }
    bool allowPullUpPullDownSampleRates() const { return mAllowPullUpPullDownSampleRates; }
    bool allowUnchangedChannels() const { return mAllowUnchangedChannels; }
    CMediaFileWriteInfo* currentFileInfo() const { return mCurrentFileInfo; }
    CAudioCodecEncodingSettings* currentAudioCodecEncodingSettings() const
    {
        return mCurrentAudioCodecEncodingSettings;
    }

    // The other-rate sheet and its controls (made on first need).
    QDialog* sampleRateOtherSheet();
    QLineEdit* sampleRateOtherSampleRateTextField();
    QLabel* sampleRateOtherMessageTextField();
    QPushButton* sampleRateOtherOKButton();

    // Actions; the sender of sampleRateChanged is the chosen item.
    Q_INVOKABLE void fileTypeChanged(QObject* sender);
    Q_INVOKABLE void fileTypeSettings(QObject* sender);
    Q_INVOKABLE void codecChanged(QObject* sender);
    Q_INVOKABLE void codecSettings(QObject* sender);
    Q_INVOKABLE void bitDepthChanged(QObject* sender);
    Q_INVOKABLE void sampleRateChanged(QObject* sender);
    Q_INVOKABLE void channelsChanged(QObject* sender);
    Q_INVOKABLE void sampleRateOtherSheetOK(QObject* sender);
    Q_INVOKABLE void sampleRateOtherSheetCancel(QObject* sender);
    void controlTextDidChange();

private:
    void setupFileTypePopUpButton();
    void setupAudioCodecPopUpButton();
    void setupAudioBitsPopUpButton();
    void setupAudioSampleRatePopUpButton();
    void setupAudioChannelsPopUpButton();
    // The bits and channels pop-ups: the unchanged items when offered, then the codec's values; selects the
    // current value. Answers the first item's tag when the current value was not offered (the caller
    // stores it in the track), else -1.
    qint64 setupValuePopUp(HYPopUpButton* popUp, bool offerUnchanged, QMenu* const* unchangedMenu,
                           const QByteArray& action, UInt32 count,
                           const std::function<qint64(UInt32, CString*)>& valueAtIndex, qint64 current);
    // A bit depth the previous codec imposed (it offered no unchanged item, only its one nominal depth)
    // was never chosen: after a change of codec it is unchanged again wherever the owner offers that.
    void releaseImposedBits(const CAudioCodecEncodingSettings* previous);
    void updateSampleRateTextField();
    void loadResourcesIfNotLoaded();
    void getFileSettings(bool useCurrent, bool displayUI);
    void getAudioCodecSettings(bool useCurrent, bool displayUI);
    void takeAudioTrack();
    // Keeps the chosen type's settings, and gives a type chosen again those it had when it was left.
    void rememberCurrentFileType();
    void restoreRememberedSettings(const CMediaFileWriteInfo& info);
    void tellListener();
    void connectPopUps();

    bool mAllowUnchangedBits = false;
    bool mAllowUnchangedSampleRate = false;
    bool mAllowPullUpPullDownSampleRates = false;
    bool mAllowUnchangedChannels = false;
    CFileMediaInfo* mFileMediaInfo = nullptr;
    CAudioTrackMediaInfo* mAudioTrackMediaInfo = nullptr;
    CMediaFileWriteInfo* mCurrentFileInfo = nullptr;
    CAudioCodecEncodingSettings* mCurrentAudioCodecEncodingSettings = nullptr;
    QString mAdjustSourceString;
    bool mAdjustSourceStringLoaded = false;

    // The item templates.
    QMenu* mBitsUnchangedMenu = nullptr;
    QMenu* mSampleRateUnchangedMenu = nullptr;
    QMenu* mSampleRatePullUpDownStandardMenu = nullptr;
    QMenu* mSampleRatePullUpDownExtendedMenu = nullptr;
    QMenu* mSampleRateOtherMenu = nullptr;
    QMenu* mChannelsUnchangedMenu = nullptr;
    std::unique_ptr<QDialog> mSampleRateOtherSheet;
    QLineEdit* mSampleRateOtherSampleRateTextField = nullptr;
    QLabel* mSampleRateOtherMessageTextField = nullptr;
    QPushButton* mSampleRateOtherOKButton = nullptr;
    bool mConnected = false;

    // A type's settings as they stood when another type was chosen.
    struct SFileTypeSettings
    {
        CData mFileSettings;
        UInt32 mCodecTypeID = 0;
        CData mCodecSettings;
    };
    std::map<UInt32, SFileTypeSettings> mFileTypeSettings;
};
