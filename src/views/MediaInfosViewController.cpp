/*
 * Switches one host widget between five views according to the types of the selected media infos.
 * A new selection picks a view, install swaps it into the host's layout, and the view then
 * receives the infos and refreshes its texts. Only the installed view is a child of the host; the
 * others stay parentless and are kept for reuse, which is why the destructor treats the two groups
 * differently. The multiple-values text is shared by all controllers and loaded once.
 */
#include "views/MediaInfosViewController.h"

#include "toolbox/CLogFile.h"
#include "toolbox/CNotificationCenter.h"

#include <QVBoxLayout>

namespace {

bool sMultipleValuesTextLoaded = false;

QString& sMultipleValuesText()
{
    static QString text;
    return text;
}

} // namespace

MediaInfosViewController::MediaInfosViewController(QObject* parent) : HYViewController(parent)
{
    // Later controllers reuse the text loaded by the first one. Before any controller exists,
    // multipleValuesText returns an empty string.
    if (!sMultipleValuesTextLoaded) {
        sMultipleValuesText() = mediaInfoViewText("multipleValues");
        sMultipleValuesTextLoaded = true;
    }

    QWidget* view = new QWidget;
    view->setObjectName("mediaInfosView");
    QVBoxLayout* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    setView(view);

    mNoSelectionView = new MediaInfoView(mediaInfoViewText("noSelectionText"), nullptr);
    mNoSelectionView->setObjectName("mediaInfoNoSelectionView");
    mVariedSelectionView = new MediaInfoView(mediaInfoViewText("variedSelectionText"), nullptr);
    mVariedSelectionView->setObjectName("mediaInfoVariedSelectionView");
    mAudioTracksView = new MediaInfoAudioTracksView;
    mVideoTracksView = new MediaInfoVideoTracksView;
    mMediaAssetsView = new MediaInfoMediaAssetsView;
    mMediaAssetsView->setListener(this);
    mMediaAssetsView->setMultipleValuesText(sMultipleValuesText());

    // Has to follow the creation of the views, because the empty selection installs
    // mNoSelectionView at once.
    setMediaInfos(TPtrArray<CMediaInfo*>());
    addNotificationObserverForName(
        CString(kMediaInfosViewControllerPreferencesWereUpdatedNotification), nullptr,
        [this](const CString&, const void*, void*) { preferencesWereUpdatedNotification(); });
}

MediaInfosViewController::~MediaInfosViewController()
{
    // The installed view goes with the controller's view; the detached ones are deleted here.
    QWidget* own = view();
    // The QPointers read as null for views that are already gone, so nothing is deleted twice.
    // With audio tracks showing, the other four views are deleted here and mAudioTracksView is
    // left to its parent.
    MediaInfoView* views[] = {mNoSelectionView, mVariedSelectionView, mAudioTracksView, mVideoTracksView,
                              mMediaAssetsView};
    for (MediaInfoView* each : views)
        if (each != nullptr && (own == nullptr || each->parentWidget() != own))
            delete each;
    // A view no window took over is the controller's.
    if (own != nullptr && own->parentWidget() == nullptr)
        delete own;
}

// Static, so the caller needs no controller: the notification goes through the standard centre,
// where each controller registered itself.
void MediaInfosViewController::preferencesWereUpdated()
{
    CNotificationCenter::getStandard().postNotification(
        CString(kMediaInfosViewControllerPreferencesWereUpdatedNotification), nullptr, nullptr);
}

const QString& MediaInfosViewController::multipleValuesText()
{
    return sMultipleValuesText();
}

void MediaInfosViewController::setupWithHYMetadataRegistry(
    CHYMetadataRegistry* registry, const TPtrArray<const SMetadataFamily*>& metadataFamilies,
    UInt32 displayOptions)
{
    mAudioTracksView->setupWithHYMetadataRegistry(registry);
    mVideoTracksView->setupWithHYMetadataRegistry(registry);
    mMediaAssetsView->setupWithHYMetadataRegistry(registry, metadataFamilies, displayOptions);
}

void MediaInfosViewController::setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos)
{
    MediaInfoView* chosen = nullptr;
    // Tested first because the type check below reads element 0. The elements themselves must not
    // be null.
    if (mediaInfos.getCount() == 0) {
        chosen = mNoSelectionView;
    } else {
        UInt32 typeID = mediaInfos[0]->getTypeID();
        bool alike = true;
        // Stops at the first type that differs: 'CAMI', 'CAMI', 'CVMI' ends at index 2 and picks
        // the varied view. A mixed selection never reaches the switch, so an unknown type in it is
        // not logged.
        for (UInt32 i = 1; i < mediaInfos.getCount() && alike; i++)
            alike = (mediaInfos[i]->getTypeID() == typeID);
        if (!alike) {
            chosen = mVariedSelectionView;
        } else {
            switch (typeID) {
            case 'CAMI':
                chosen = mAudioTracksView;
                break;
            case 'CVMI':
                chosen = mVideoTracksView;
                break;
            case 'MeAs':
                chosen = mMediaAssetsView;
                break;
            default:
                LogError(CString("Unknown media type ") + CString::forOSType(typeID, true), CString());
                return;
            }
        }
    }
    // The order matters: the infos must go to the newly installed view, and its texts are computed
    // from the infos it has just stored. When the view stays the same, install returns early and
    // the two calls still refresh it.
    install(chosen);
    mCurrentMediaInfoView->setMediaInfos(mediaInfos);
    mCurrentMediaInfoView->currentMediaInfosUpdated();
}

void MediaInfosViewController::install(MediaInfoView* chosen)
{
    if (chosen == mCurrentMediaInfoView)
        return;
    QWidget* own = view();
    if (mCurrentMediaInfoView != nullptr) {
        if (own != nullptr)
            own->layout()->removeWidget(mCurrentMediaInfoView);
        // Without a parent the old view is hidden and survives the host, ready to be installed
        // again.
        mCurrentMediaInfoView->setParent(nullptr);
    }
    mCurrentMediaInfoView = chosen;
    chosen->setGeometry(own != nullptr ? own->rect() : QRect());
    if (own != nullptr) {
        chosen->setParent(own);
        own->layout()->addWidget(chosen);
        // setParent hides a widget, so the view has to be shown again explicitly.
        chosen->show();
    }
}

void MediaInfosViewController::currentMediaInfosUpdated()
{
    if (mCurrentMediaInfoView != nullptr)
        mCurrentMediaInfoView->currentMediaInfosUpdated();
}

bool MediaInfosViewController::mediaInfoMediaAssetsViewValidateRevealInFinder(MediaInfoMediaAssetsView*)
{
    return (mListener != nullptr) && mListener->mediaInfosViewControllerValidateRevealInFinder(this);
}

void MediaInfosViewController::mediaInfoMediaAssetsViewRevealInFinder(MediaInfoMediaAssetsView*)
{
    if (mListener != nullptr)
        mListener->mediaInfosViewControllerRevealInFinder(this);
}
