// The media-info inspector of the search and convert windows. The window hands it the selected media
// infos (audio tracks, video tracks or assets); it installs the one view that fits (no selection, a mixed
// selection, the track summaries or the media-assets view) over its own view and forwards updates. It
// passes the General pane's "reveal" question and action up to its listener, and keeps the program's
// multiple-values text that the General pane shows for assets of different libraries.
#pragma once

#include "framework/CDictionaryX.h"
#include "views/HYViewController.h"
#include "views/MediaInfoMediaAssetsView.h"
#include "views/MediaInfoView.h"

#include <QPointer>

class MediaInfosViewController;

class MediaInfosViewControllerListener
{
public:
    virtual ~MediaInfosViewControllerListener() = default;
    virtual bool mediaInfosViewControllerValidateRevealInFinder(MediaInfosViewController* controller) = 0;
    virtual void mediaInfosViewControllerRevealInFinder(MediaInfosViewController* controller) = 0;
};

// Posted (no sender) after the preferences were saved; the inspector's neighbours re-read theirs.
inline constexpr const char* kMediaInfosViewControllerPreferencesWereUpdatedNotification =
    "mediaInfosViewControllerPreferencesWereUpdatedNotification";

class MediaInfosViewController : public HYViewController, public MediaInfoMediaAssetsViewListener
{
public:
    // Makes the view and the five views it switches between, and shows the empty selection.
    explicit MediaInfosViewController(QObject* parent = nullptr);
    ~MediaInfosViewController() override;

    static void preferencesWereUpdated();
    // Loaded from the strings table when the first controller is made.
    static const QString& multipleValuesText();

    void setupWithHYMetadataRegistry(CHYMetadataRegistry* registry,
                                     const TPtrArray<const SMetadataFamily*>& metadataFamilies,
                                     UInt32 displayOptions);
    // Installs the view for the infos' kind and shows them; a kind it does not know is logged and
    // changes nothing.
    void setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos);
    void currentMediaInfosUpdated();

    CDictionaryX UISettings() const { return CDictionaryX(); }
    void setUISettings(const CDictionaryX&) {}

    MediaInfosViewControllerListener* listener() const { return mListener; }
    void setListener(MediaInfosViewControllerListener* listener) { mListener = listener; }

    MediaInfoView* mediaInfoNoSelectionView() const { return mNoSelectionView; }
    MediaInfoView* mediaInfoVariedSelectionView() const { return mVariedSelectionView; }
    MediaInfoAudioTracksView* mediaInfoAudioTracksView() const { return mAudioTracksView; }
    MediaInfoVideoTracksView* mediaInfoVideoTracksView() const { return mVideoTracksView; }
    MediaInfoMediaAssetsView* mediaInfoMediaAssetsView() const { return mMediaAssetsView; }
    MediaInfoView* currentMediaInfoView() const { return mCurrentMediaInfoView; }

    // MediaInfoMediaAssetsViewListener
    bool mediaInfoMediaAssetsViewValidateRevealInFinder(MediaInfoMediaAssetsView* view) override;
    void mediaInfoMediaAssetsViewRevealInFinder(MediaInfoMediaAssetsView* view) override;

private:
    void preferencesWereUpdatedNotification() {}
    void install(MediaInfoView* view);

    MediaInfosViewControllerListener* mListener = nullptr;
    QPointer<MediaInfoView> mNoSelectionView;
    QPointer<MediaInfoView> mVariedSelectionView;
    QPointer<MediaInfoAudioTracksView> mAudioTracksView;
    QPointer<MediaInfoVideoTracksView> mVideoTracksView;
    QPointer<MediaInfoMediaAssetsView> mMediaAssetsView;
    QPointer<MediaInfoView> mCurrentMediaInfoView;
};
