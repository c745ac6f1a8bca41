// The inspector's view of a set of media assets: a pop-up of panes (General, one per audio track index,
// one per video track index, one per metadata family) over the pane chosen. The panes are made once and
// swapped in and out of the pane parent; only the chosen one is in it.
#pragma once

#include "views/MediaInfoMediaAssetsPanes.h"
#include "views/MediaInfoMetadataPane.h"
#include "views/MediaInfoView.h"

#include <QPointer>

#include <vector>

class HYPopUpButton;
class MediaInfoMediaAssetsView;

class MediaInfoMediaAssetsViewListener
{
public:
    virtual ~MediaInfoMediaAssetsViewListener() = default;
    virtual bool mediaInfoMediaAssetsViewValidateRevealInFinder(MediaInfoMediaAssetsView* view) = 0;
    virtual void mediaInfoMediaAssetsViewRevealInFinder(MediaInfoMediaAssetsView* view) = 0;
};

class MediaInfoMediaAssetsView : public MediaInfoView
{
public:
    // Pane codes: the kind in the high 32 bits, the track or family index in the low 32 bits.
    enum : UInt32 {
        kPaneKindGeneral = 'Gene',
        kPaneKindAudioTrack = 'Audi',
        kPaneKindVideoTrack = 'Vide',
        kPaneKindMetadata = 'Meta',
    };
    static UInt64 paneCode(UInt32 kind, UInt32 index) { return (UInt64(kind) << 32) | index; }

    explicit MediaInfoMediaAssetsView(QWidget* parent = nullptr);
    ~MediaInfoMediaAssetsView() override;

    // Once per window: the registry, the families offered as panes and the General pane's options.
    void setupWithHYMetadataRegistry(CHYMetadataRegistry* registry,
                                     const TPtrArray<const SMetadataFamily*>& metadataFamilies,
                                     UInt32 displayOptions);
    // The assets among the infos, in order.
    void setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos) override;
    // Rebuilds the pop-up for the assets and shows the chosen pane again (General when it is gone).
    void currentMediaInfosUpdated() override;
    // Shows the pane of the pop-up's selected item.
    void popUpButtonChanged();
    void revealInFinder();

    MediaInfoMediaAssetsViewListener* listener() const { return mListener; }
    void setListener(MediaInfoMediaAssetsViewListener* listener) { mListener = listener; }
    // The text of the General pane's library fields for assets of different libraries.
    void setMultipleValuesText(const QString& text);

    HYPopUpButton* popUpButton() const { return mPopUpButton; }
    QWidget* paneParentView() const { return mPaneParentView; }
    MediaInfoMediaAssetsGeneralPaneView* mediaInfoMediaAssetsGeneralPaneView() const { return mGeneralPane; }
    MediaInfoMediaAssetsAudioTrackPaneView* mediaInfoMediaAssetsAudioTrackPaneView() const
    {
        return mAudioTrackPane;
    }
    MediaInfoMediaAssetsVideoTrackPaneView* mediaInfoMediaAssetsVideoTrackPaneView() const
    {
        return mVideoTrackPane;
    }
    MediaInfoMediaAssetsMetadataPaneView* mediaInfoMediaAssetsMetadataPaneView() const
    {
        return mMetadataPane;
    }
    // The pane codes of the pop-up's items, in order.
    const std::vector<UInt64>& paneViewInfos() const { return mPaneViewInfosArray; }
    const MediaInfoMediaAssetInfos& mediaAssetInfos() const { return mMediaAssetInfosArray; }
    UInt64 audioTrackCount() const { return mAudioTrackCount; }
    UInt64 videoTrackCount() const { return mVideoTrackCount; }

private:
    // A keystroke in the General pane's comments field: the text goes to every selected asset.
    void controlTextDidChange(const QString& text);
    void installPane(MediaInfoMediaAssetsPaneView* pane);

    bool mIgnoreUpdate = false;
    CHYMetadataRegistry* mHYMetadataRegistry = nullptr;
    MediaInfoMediaAssetsViewListener* mListener = nullptr;
    MediaInfoMediaAssetInfos mMediaAssetInfosArray;
    std::vector<UInt64> mPaneViewInfosArray;
    UInt64 mAudioTrackCount = 0;
    UInt64 mVideoTrackCount = 0;
    TPtrArray<const SMetadataFamily*> mMetadataFamilies;
    HYPopUpButton* mPopUpButton;
    QWidget* mPaneParentView;
    // Owned by this view: each is in the pane parent or detached.
    QPointer<MediaInfoMediaAssetsGeneralPaneView> mGeneralPane;
    QPointer<MediaInfoMediaAssetsAudioTrackPaneView> mAudioTrackPane;
    QPointer<MediaInfoMediaAssetsVideoTrackPaneView> mVideoTrackPane;
    QPointer<MediaInfoMediaAssetsMetadataPaneView> mMetadataPane;
};
