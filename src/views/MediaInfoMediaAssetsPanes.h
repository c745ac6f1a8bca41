// The panes of the inspector's media-assets view that show one side of the selected assets: General (the
// library, the files, their sizes and dates, the comment kept with the files) and one pane per audio or
// video track index of the assets' first files. The Metadata pane lives in MediaInfoMetadataPane.h.
#pragma once

#include "library/CMediaAsset.h"
#include "views/MediaInfoView.h"

#include <QPushButton>
#include <QWidget>

#include <vector>

class CHYMetadataRegistry;
class HYPathControl;

// What the media-assets view keeps of one selected asset: the asset (not owned), its first file (or
// null) and that file's track counts.
class MediaInfoMediaAssetsViewMediaAssetInfo
{
public:
    explicit MediaInfoMediaAssetsViewMediaAssetInfo(CMediaAsset* mediaAsset);

    // Recomputes the file and the counts from the asset (null and 0, 0 without files).
    void reset();

    CMediaAsset* mediaAsset() const { return mMediaAsset; }
    CFileMediaInfo* representativeFileMediaInfo() const { return mRepresentativeFileMediaInfo; }
    UInt32 audioTrackCount() const { return mAudioTrackCount; }
    UInt32 videoTrackCount() const { return mVideoTrackCount; }

private:
    CMediaAsset* mMediaAsset;
    CFileMediaInfo* mRepresentativeFileMediaInfo = nullptr;
    UInt32 mAudioTrackCount = 0;
    UInt32 mVideoTrackCount = 0;
};

using MediaInfoMediaAssetInfos = std::vector<MediaInfoMediaAssetsViewMediaAssetInfo>;

// The assets of the infos, in order.
CMediaAssetArray mediaAssetsOfMediaAssetInfos(const MediaInfoMediaAssetInfos& infos);

class MediaInfoMediaAssetsPaneView : public QWidget
{
public:
    explicit MediaInfoMediaAssetsPaneView(QWidget* parent = nullptr) : QWidget(parent) {}
};

class MediaInfoMediaAssetsGeneralPaneView : public MediaInfoMediaAssetsPaneView
{
public:
    // Display option bit 0: the convert window's folder mode, else the search window's library mode.
    enum : UInt32 { kDisplayOptionFolderMode = 1 };

    explicit MediaInfoMediaAssetsGeneralPaneView(QWidget* parent = nullptr);

    void setDisplayOptions(UInt32 options);
    bool showMediaAssetLibrary() const { return mShowMediaAssetLibrary; }
    // The text of the library fields when the assets belong to different libraries.
    void setMultipleValuesText(const QString& text) { mMultipleValuesText = text; }
    void updateWithMediaAssetInfosArray(const MediaInfoMediaAssetInfos& infos,
                                        const CHYMetadataRegistry* registry, bool enableRevealInFinder);

    QLabel* libraryTitleTextField() const { return mLibraryTitleTextField; }
    QLineEdit* libraryTextField() const { return mLibraryTextField; }
    QLabel* libraryPathTitleTextField() const { return mLibraryPathTitleTextField; }
    HYPathControl* libraryPathControl() const { return mLibraryPathControl; }
    QLineEdit* libraryPathTextField() const { return mLibraryPathTextField; }
    QLineEdit* filenamesTextField() const { return mFilenamesTextField; }
    QLineEdit* fileTypeTextField() const { return mFileTypeTextField; }
    QLineEdit* durationTextField() const { return mDurationTextField; }
    QLineEdit* bitrateTextField() const { return mBitrateTextField; }
    QLineEdit* dataForkSizeTextField() const { return mDataForkSizeTextField; }
    QLineEdit* resourceForkSizeTextField() const { return mResourceForkSizeTextField; }
    QLineEdit* creationDateTextField() const { return mCreationDateTextField; }
    QLineEdit* modificationDateTextField() const { return mModificationDateTextField; }
    QLineEdit* spotlightCommentsTextField() const { return mSpotlightCommentsTextField; }
    QPushButton* revealInFinderButton() const { return mRevealInFinderButton; }

private:
    bool mShowMediaAssetLibrary = true;
    QString mMultipleValuesText;
    QLabel* mLibraryTitleTextField;
    QLineEdit* mLibraryTextField;
    QLabel* mLibraryPathTitleTextField;
    HYPathControl* mLibraryPathControl;
    QLineEdit* mLibraryPathTextField;
    QLineEdit* mFilenamesTextField;
    QLineEdit* mFileTypeTextField;
    QLineEdit* mDurationTextField;
    QLineEdit* mBitrateTextField;
    QLineEdit* mDataForkSizeTextField;
    QLineEdit* mResourceForkSizeTextField;
    QLineEdit* mCreationDateTextField;
    QLineEdit* mModificationDateTextField;
    QLineEdit* mSpotlightCommentsTextField;
    QPushButton* mRevealInFinderButton;
};

// One track index over the assets: the track at that index of each asset's first file that has it.
class MediaInfoMediaAssetsTrackPaneView : public MediaInfoMediaAssetsPaneView
{
public:
    QLabel* messageTextField() const { return mMessageTextField; }

protected:
    explicit MediaInfoMediaAssetsTrackPaneView(QWidget* parent);
    QFormLayout* form() const { return mForm; }
    // The message from the format, shown when some asset lacks the track.
    void updateMessage(bool someAssetLacksTrack, const char* messageFormatKey, UInt32 index);

private:
    QLabel* mMessageTextField;
    QFormLayout* mForm;
};

class MediaInfoMediaAssetsAudioTrackPaneView : public MediaInfoMediaAssetsTrackPaneView
{
public:
    explicit MediaInfoMediaAssetsAudioTrackPaneView(QWidget* parent = nullptr);

    void updateWithMediaAssetInfosArray(const MediaInfoMediaAssetInfos& infos,
                                        const CHYMetadataRegistry* registry, UInt32 audioTrackIndex);

    QLineEdit* codecTypeTextField() const { return mFields.mCodecType; }
    QLineEdit* bitDepthTextField() const { return mFields.mBitDepth; }
    QLineEdit* sampleRateTextField() const { return mFields.mSampleRate; }
    QLineEdit* channelsTextField() const { return mFields.mChannels; }
    QLineEdit* bitrateTextField() const { return mFields.mBitrate; }
    QLineEdit* durationTextField() const { return mFields.mDuration; }
    QLineEdit* peakValueTextField() const { return mFields.mPeakValue; }
    QLineEdit* rmsValueTextField() const { return mFields.mRMSValue; }

private:
    MediaInfoAudioTrackFields mFields;
};

class MediaInfoMediaAssetsVideoTrackPaneView : public MediaInfoMediaAssetsTrackPaneView
{
public:
    explicit MediaInfoMediaAssetsVideoTrackPaneView(QWidget* parent = nullptr);

    void updateWithMediaAssetInfosArray(const MediaInfoMediaAssetInfos& infos,
                                        const CHYMetadataRegistry* registry, UInt32 videoTrackIndex);

    QLineEdit* codecTypeTextField() const { return mFields.mCodecType; }
    QLineEdit* framerateTextField() const { return mFields.mFramerate; }
    QLineEdit* sizeTextField() const { return mFields.mSize; }
    QLineEdit* bitrateTextField() const { return mFields.mBitrate; }
    QLineEdit* durationTextField() const { return mFields.mDuration; }

private:
    MediaInfoVideoTrackFields mFields;
};
