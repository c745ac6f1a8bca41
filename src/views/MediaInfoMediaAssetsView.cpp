/*
 * Shows the selected media assets through one of four reusable panes, picked in a pop-up whose
 * items run parallel to a list of 64-bit pane codes. setMediaInfos only stores new assets;
 * currentMediaInfosUpdated must follow to recount tracks, rebuild the pop-up and end in
 * popUpButtonChanged, which decodes the chosen code, installs the pane and fills it. A pick by the
 * user enters at popUpButtonChanged too. Typing in the comments field goes the other way, into the
 * assets, with mIgnoreUpdate holding off the rebuild meanwhile.
 */
#include "views/MediaInfoMediaAssetsView.h"

#include "library/CMetadataRegistry.h"
#include "views/MenuAdditions.h"

#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

MediaInfoMediaAssetsView::MediaInfoMediaAssetsView(QWidget* parent)
    : MediaInfoView(parent), mPopUpButton(new HYPopUpButton(this)), mPaneParentView(new QWidget(this)),
      mGeneralPane(new MediaInfoMediaAssetsGeneralPaneView),
      mAudioTrackPane(new MediaInfoMediaAssetsAudioTrackPaneView),
      mVideoTrackPane(new MediaInfoMediaAssetsVideoTrackPaneView),
      mMetadataPane(new MediaInfoMediaAssetsMetadataPaneView)
{
    setObjectName("mediaInfoMediaAssetsView");
    mPopUpButton->setObjectName("popUpButton");
    mPaneParentView->setObjectName("paneParentView");
    QVBoxLayout* paneLayout = new QVBoxLayout(mPaneParentView);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->addWidget(mPopUpButton);
    layout->addWidget(mPaneParentView, 1);
    QObject::connect(mPopUpButton, &HYPopUpButton::itemChosen, this,
                     [this](QAction*) { popUpButtonChanged(); });
    QObject::connect(mGeneralPane->revealInFinderButton(), &QPushButton::clicked, this,
                     [this] { revealInFinder(); });
    // Only the user's typing: the pane's own updates set the text without this signal.
    QObject::connect(mGeneralPane->spotlightCommentsTextField(), &QLineEdit::textEdited, this,
                     [this](const QString& text) { controlTextDidChange(text); });
}

MediaInfoMediaAssetsView::~MediaInfoMediaAssetsView()
{
    // The pane in the pane parent goes with it; the detached ones are deleted here.
    MediaInfoMediaAssetsPaneView* panes[] = {mGeneralPane, mAudioTrackPane, mVideoTrackPane, mMetadataPane};
    // This runs before QWidget deletes the children, so the attached pane is still alive and must
    // be skipped here; a QPointer reads null if its pane was already destroyed.
    for (MediaInfoMediaAssetsPaneView* pane : panes)
        if (pane != nullptr && pane->parentWidget() != mPaneParentView)
            delete pane;
}

void MediaInfoMediaAssetsView::setupWithHYMetadataRegistry(
    CHYMetadataRegistry* registry, const TPtrArray<const SMetadataFamily*>& metadataFamilies,
    UInt32 displayOptions)
{
    mHYMetadataRegistry = registry;
    // Starting from an empty array keeps a second call from appending to the earlier families.
    // Only the pointers are copied, so the families must outlive their use here; the pop-up shows
    // them after the next currentMediaInfosUpdated.
    mMetadataFamilies = TPtrArray<const SMetadataFamily*>();
    for (UInt32 i = 0; i < metadataFamilies.getCount(); i++)
        mMetadataFamilies.add(metadataFamilies[i]);
    mGeneralPane->setDisplayOptions(displayOptions);
}

void MediaInfoMediaAssetsView::setMultipleValuesText(const QString& text)
{
    mGeneralPane->setMultipleValuesText(text);
}

void MediaInfoMediaAssetsView::setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos)
{
    mMediaAssetInfosArray.clear();
    for (UInt32 i = 0; i < mediaInfos.getCount(); i++)
        if (auto* asset = dynamic_cast<CMediaAsset*>(mediaInfos[i]))
            mMediaAssetInfosArray.emplace_back(asset);
}

void MediaInfoMediaAssetsView::currentMediaInfosUpdated()
{
    if (mIgnoreUpdate)
        return;
    // The choice is remembered as a code, not a position, because the number of audio items ahead
    // of it may change. With two audio tracks, Video 1 sits at index 3 (General, Audio 1, Audio 2,
    // Video 1); with one it sits at index 2, and its code still finds it.
    bool hadPanes = !mPaneViewInfosArray.empty();
    UInt64 chosenCode = 0;
    int selectedIndex = mPopUpButton->indexOfSelectedItem();
    if (hadPanes && selectedIndex >= 0 && size_t(selectedIndex) < mPaneViewInfosArray.size())
        chosenCode = mPaneViewInfosArray[size_t(selectedIndex)];

    mAudioTrackCount = 0;
    mVideoTrackCount = 0;
    // The counts are the largest of any asset, not the sum: assets with 1 and 3 audio tracks give
    // three audio panes.
    for (MediaInfoMediaAssetsViewMediaAssetInfo& info : mMediaAssetInfosArray) {
        info.reset();
        mAudioTrackCount = std::max<UInt64>(mAudioTrackCount, info.audioTrackCount());
        mVideoTrackCount = std::max<UInt64>(mVideoTrackCount, info.videoTrackCount());
    }

    mPaneViewInfosArray.clear();
    // clear() deletes the actions the menu owns, so the selected one is let go first.
    mPopUpButton->selectItem(nullptr);
    mPopUpButton->popUpMenu()->clear();
    // Each call adds one action and one code, which keeps pop-up index i and
    // mPaneViewInfosArray[i] on the same pane.
    auto addItem = [this](const QString& title, UInt64 code) {
        QAction* item = new QAction(title, mPopUpButton->popUpMenu());
        item->setData(QVariant::fromValue<quint64>(code));
        mPopUpButton->addItem(item);
        mPaneViewInfosArray.push_back(code);
    };
    addItem(mediaInfoViewText("generalPaneTitle"), paneCode(kPaneKindGeneral, 0));
    for (UInt32 i = 0; i < mAudioTrackCount; i++)
        addItem(mediaInfoViewText("audioTrackPaneTitleFormat").arg(i + 1), paneCode(kPaneKindAudioTrack, i));
    for (UInt32 i = 0; i < mVideoTrackCount; i++)
        addItem(mediaInfoViewText("videoTrackPaneTitleFormat").arg(i + 1), paneCode(kPaneKindVideoTrack, i));
    for (UInt32 i = 0; i < mMetadataFamilies.getCount(); i++)
        addItem(QString::fromStdString(mMetadataFamilies[i]->mName.getUTF8String()),
                paneCode(kPaneKindMetadata, i));

    // A code no longer offered, or a first update, falls back to index 0, the General pane.
    auto found = std::find(mPaneViewInfosArray.begin(), mPaneViewInfosArray.end(), chosenCode);
    mPopUpButton->selectItemAtIndex(
        (hadPanes && found != mPaneViewInfosArray.end()) ? int(found - mPaneViewInfosArray.begin()) : 0);
    popUpButtonChanged();
}

void MediaInfoMediaAssetsView::installPane(MediaInfoMediaAssetsPaneView* pane)
{
    // The others leave first, so the layout never holds two panes. A pane already in place is
    // neither removed nor added again.
    MediaInfoMediaAssetsPaneView* panes[] = {mGeneralPane, mAudioTrackPane, mVideoTrackPane, mMetadataPane};
    for (MediaInfoMediaAssetsPaneView* other : panes)
        if (other != pane && other->parentWidget() != nullptr) {
            mPaneParentView->layout()->removeWidget(other);
            other->setParent(nullptr);
        }
    if (pane->parentWidget() == nullptr) {
        pane->setParent(mPaneParentView);
        pane->setGeometry(mPaneParentView->rect());
        mPaneParentView->layout()->addWidget(pane);
        // setParent hides a widget, so it has to be shown again.
        pane->show();
    }
}

void MediaInfoMediaAssetsView::popUpButtonChanged()
{
    int index = mPopUpButton->indexOfSelectedItem();
    if (index < 0 || size_t(index) >= mPaneViewInfosArray.size())
        return;
    // For the second audio track the code is paneCode(kPaneKindAudioTrack, 1): the shift gives
    // back the kind, the mask gives 1.
    UInt64 code = mPaneViewInfosArray[size_t(index)];
    UInt32 kind = UInt32(code >> 32);
    UInt32 paneIndex = UInt32(code & 0xFFFFFFFF);
    // The metadata rows are about to change or leave: an edit in progress on them ends first.
    mMetadataPane->endEditing();
    switch (kind) {
    case kPaneKindGeneral:
        installPane(mGeneralPane);
        mGeneralPane->updateWithMediaAssetInfosArray(
            mMediaAssetInfosArray, mHYMetadataRegistry,
            (mListener != nullptr) && mListener->mediaInfoMediaAssetsViewValidateRevealInFinder(this));
        break;
    case kPaneKindAudioTrack:
        installPane(mAudioTrackPane);
        mAudioTrackPane->updateWithMediaAssetInfosArray(mMediaAssetInfosArray, mHYMetadataRegistry,
                                                        paneIndex);
        break;
    case kPaneKindVideoTrack:
        installPane(mVideoTrackPane);
        mVideoTrackPane->updateWithMediaAssetInfosArray(mMediaAssetInfosArray, mHYMetadataRegistry,
                                                        paneIndex);
        break;
    case kPaneKindMetadata:
        // setupWithHYMetadataRegistry can replace the families while the pop-up still holds codes
        // for the earlier ones, so the index is checked before use; on a miss the pane on show
        // stays.
        if (paneIndex >= mMetadataFamilies.getCount())
            return;
        installPane(mMetadataPane);
        mMetadataPane->updateWithMediaAssetInfosArray(mMediaAssetInfosArray, mHYMetadataRegistry,
                                                      *mMetadataFamilies[paneIndex]);
        break;
    default:
        return;
    }
}

void MediaInfoMediaAssetsView::revealInFinder()
{
    if (mListener != nullptr)
        mListener->mediaInfoMediaAssetsViewRevealInFinder(this);
}

void MediaInfoMediaAssetsView::controlTextDidChange(const QString& text)
{
    CMediaAssetArray assets = mediaAssetsOfMediaAssetInfos(mMediaAssetInfosArray);
    CString comment(text.toStdString());
    // Each keystroke writes the whole text, so the assets end up with the same comment whatever
    // they held before; an emptied field writes an empty string.
    for (UInt32 i = 0; i < assets.getCount(); i++)
        assets[i]->setString('FlFC', comment);
    // The event makes the window refresh the inspector, which would rebuild the field being typed in.
    mIgnoreUpdate = true;
    assets.postMediaAssetsUpdated(this);
    mIgnoreUpdate = false;
}
