/*
 * Builds the inspector panes for the selected assets and fills them from one record per asset. A
 * record caches the asset's first file and that file's track counts, so the panes work from that
 * snapshot until it is reset. An update turns the records into a list of metadata value providers,
 * the assets themselves for the general pane and single tracks for the track panes, and the field
 * texts are derived from that list. The general pane also keeps a display mode and a
 * multiple-values text, which its next update reads.
 */
#include "views/MediaInfoMediaAssetsPanes.h"

#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataRegistry.h"
#include "views/HYPathControl.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Goes through UTF-8 because QString::fromStdString decodes its bytes as UTF-8, so non-ASCII names
// and paths survive.
QString sQString(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

} // namespace

// --- MediaInfoMediaAssetsViewMediaAssetInfo ---

MediaInfoMediaAssetsViewMediaAssetInfo::MediaInfoMediaAssetsViewMediaAssetInfo(CMediaAsset* mediaAsset)
    : mMediaAsset(mediaAsset)
{
    // The initialiser list has already stored the asset, which reset() reads.
    reset();
}

// The cached pointer and counts do not follow later changes to the asset's files, so this has to
// run again after such a change and before a pane is updated from the record.
void MediaInfoMediaAssetsViewMediaAssetInfo::reset()
{
    // Cleared before the early return, so that an asset that has lost its files does not keep the
    // old file and counts.
    mRepresentativeFileMediaInfo = nullptr;
    mAudioTrackCount = 0;
    mVideoTrackCount = 0;
    if (mMediaAsset == nullptr || mMediaAsset->getNumFileMediaInfos() == 0)
        return;
    // The first file speaks for the whole asset: tracks found only in a later file are not
    // counted.
    mRepresentativeFileMediaInfo = mMediaAsset->getFileMediaInfoAtIndex(0);
    mAudioTrackCount = mRepresentativeFileMediaInfo->getNumAudioTrackMediaInfos();
    mVideoTrackCount = mRepresentativeFileMediaInfo->getNumVideoTrackMediaInfos();
}

CMediaAssetArray mediaAssetsOfMediaAssetInfos(const MediaInfoMediaAssetInfos& infos)
{
    // One entry per info, duplicates included, so index i means the same asset in both lists.
    CMediaAssetArray assets(UInt32(infos.size()));
    for (const MediaInfoMediaAssetsViewMediaAssetInfo& info : infos)
        assets.add(info.mediaAsset());
    return assets;
}

// --- MediaInfoMediaAssetsGeneralPaneView ---

MediaInfoMediaAssetsGeneralPaneView::MediaInfoMediaAssetsGeneralPaneView(QWidget* parent)
    : MediaInfoMediaAssetsPaneView(parent), mLibraryTitleTextField(new QLabel(this)),
      mLibraryTextField(newMediaInfoValueField("libraryTextField", this)),
      mLibraryPathTitleTextField(new QLabel(this)), mLibraryPathControl(new HYPathControl(this)),
      mLibraryPathTextField(newMediaInfoValueField("libraryPathTextField", this)),
      mFilenamesTextField(newMediaInfoValueField("filenamesTextField", this)),
      mFileTypeTextField(newMediaInfoValueField("fileTypeTextField", this)),
      mDurationTextField(newMediaInfoValueField("durationTextField", this)),
      mBitrateTextField(newMediaInfoValueField("bitrateTextField", this)),
      mDataForkSizeTextField(newMediaInfoValueField("dataForkSizeTextField", this)),
      mResourceForkSizeTextField(newMediaInfoValueField("resourceForkSizeTextField", this)),
      mCreationDateTextField(newMediaInfoValueField("creationDateTextField", this)),
      mModificationDateTextField(newMediaInfoValueField("modificationDateTextField", this)),
      mSpotlightCommentsTextField(new QLineEdit(this)),
      mRevealInFinderButton(new QPushButton(mediaInfoViewText("revealInFinderButtonTitle"), this))
{
    setObjectName("mediaInfoMediaAssetsGeneralPaneView");
    mLibraryTitleTextField->setObjectName("libraryTitleTextField");
    mLibraryPathTitleTextField->setObjectName("libraryPathTitleTextField");
    mLibraryPathControl->setObjectName("libraryPathControl");
    mSpotlightCommentsTextField->setObjectName("spotlightCommentsTextField");
    mRevealInFinderButton->setObjectName("revealInFinderButton");

    QVBoxLayout* layout = new QVBoxLayout(this);
    QFormLayout* form = new QFormLayout;
    // Set explicitly because the default growth policy depends on the platform's style; here the
    // fields take the spare width everywhere.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(mLibraryTitleTextField, mLibraryTextField);
    // The path control and the text that stands in for it share one row: one of them is shown.
    QHBoxLayout* pathRow = new QHBoxLayout;
    pathRow->setContentsMargins(0, 0, 0, 0);
    // Both get the same stretch, and a hidden widget takes no room in a layout, so whichever is
    // visible fills the row.
    pathRow->addWidget(mLibraryPathControl, 1);
    pathRow->addWidget(mLibraryPathTextField, 1);
    form->addRow(mLibraryPathTitleTextField, pathRow);
    addMediaInfoFieldRow(form, "filenamesLabel", mFilenamesTextField);
    addMediaInfoFieldRow(form, "fileTypeLabel", mFileTypeTextField);
    addMediaInfoFieldRow(form, "durationLabel", mDurationTextField);
    addMediaInfoFieldRow(form, "bitrateLabel", mBitrateTextField);
    addMediaInfoFieldRow(form, "dataForkSizeLabel", mDataForkSizeTextField);
    addMediaInfoFieldRow(form, "resourceForkSizeLabel", mResourceForkSizeTextField);
    addMediaInfoFieldRow(form, "creationDateLabel", mCreationDateTextField);
    addMediaInfoFieldRow(form, "modificationDateLabel", mModificationDateTextField);
    addMediaInfoFieldRow(form, "spotlightCommentsLabel", mSpotlightCommentsTextField);
    layout->addLayout(form);
    QHBoxLayout* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(mRevealInFinderButton);
    layout->addLayout(buttonRow);
    layout->addStretch(1);
    // Starts with the path control showing, so the two are not visible side by side before the
    // first update.
    mLibraryPathTextField->hide();
    // Gives the two library titles their first text; their labels were created empty.
    setDisplayOptions(0);
}

// Titles change at once, but the library's name field depends on the mode too and is rewritten
// only by the next update, so set the options before updating.
void MediaInfoMediaAssetsGeneralPaneView::setDisplayOptions(UInt32 options)
{
    // Only bit 0 counts: options 0 or 2 give library mode, 1 or 3 folder mode.
    mShowMediaAssetLibrary = !(options & kDisplayOptionFolderMode);
    mLibraryTitleTextField->setText(mediaInfoViewText(
        mShowMediaAssetLibrary ? "showMediaAssetLibraryLibraryTitle" : "showMediaAssetFolderLibraryTitle"));
    mLibraryPathTitleTextField->setText(mediaInfoViewText(mShowMediaAssetLibrary
                                                              ? "showMediaAssetLibraryLibraryPathTitle"
                                                              : "showMediaAssetFolderLibraryPathTitle"));
}

void MediaInfoMediaAssetsGeneralPaneView::updateWithMediaAssetInfosArray(
    const MediaInfoMediaAssetInfos& infos, const CHYMetadataRegistry* registry, bool enableRevealInFinder)
{
    // Ends as the library common to all assets, or null. The first asset sets the candidate and
    // the first one that differs clears it: libraries A, A, B stop at the third with null. An
    // empty list, or assets that all report no library, also leave null and take the
    // multiple-values branch below.
    CMediaAssetLibrary* library = nullptr;
    for (size_t i = 0; i < infos.size(); i++) {
        CMediaAssetLibrary* assetLibrary = infos[i].mediaAsset()->getMediaAssetLibrary();
        if (i == 0) {
            library = assetLibrary;
        } else if (assetLibrary != library) {
            library = nullptr;
            break;
        }
    }

    if (library != nullptr) {
        const CFolderX& folder = library->getLocation();
        mLibraryTextField->setText(mShowMediaAssetLibrary
                                       ? sQString(library->getPathString(nullptr, true, CString("/")))
                                       : sQString(folder.getName()));
        // fromLocalFile takes the path literally, so a folder name containing # or ? is not split
        // into URL parts.
        mLibraryPathControl->setURL(QUrl::fromLocalFile(sQString(folder.getPath())));
        mLibraryPathControl->show();
        mLibraryPathTextField->hide();
    } else {
        mLibraryTextField->setText(mMultipleValuesText);
        mLibraryPathControl->hide();
        mLibraryPathTextField->setText(mMultipleValuesText);
        mLibraryPathTextField->show();
    }

    CMediaAssetArray assets = mediaAssetsOfMediaAssetInfos(infos);
    TPtrArray<const CMetadataValueProvider*> providers(UInt32(infos.size()));
    for (UInt32 i = 0; i < assets.getCount(); i++)
        providers.add(static_cast<const CMetadataValueProvider*>(assets[i]));
    // Each field is paired with the four-character code of the metadata item it shows; a new field
    // needs its pair here as well as its row in the constructor.
    const std::pair<QLineEdit*, UInt32> fields[] = {
        {mFilenamesTextField, 'FlNm'},    {mFileTypeTextField, 'FlTy'},
        {mDurationTextField, 'Dura'},     {mBitrateTextField, 'BtRt'},
        {mDataForkSizeTextField, 'FIda'}, {mResourceForkSizeTextField, 'FIrs'},
        {mCreationDateTextField, 'FlCD'}, {mModificationDateTextField, 'FlMD'},
    };
    for (const auto& [field, itemID] : fields)
        field->setText(mediaInfoCommonValueText(registry, itemID, providers));
    // Differing comments show the multiple-values text as a placeholder, not as text: typed into, the
    // field would otherwise give every asset that text with the typing added.
    QString comments = mediaInfoCommonValueText(registry, 'FlFC', providers);
    // The count guards against a lone asset whose own comment happens to equal the placeholder:
    // that is a real value and stays editable text.
    bool differ = (providers.getCount() > 1) &&
                  (comments ==
                   QString::fromStdString(CMetadataRegistry::getMultipleValuesPlaceholder().getUTF8String()));
    // Cleared when the comments agree, or the placeholder of an earlier selection would reappear
    // once the user empties the field.
    mSpotlightCommentsTextField->setPlaceholderText(differ ? comments : QString());
    // QLineEdit paints its placeholder only while the text is empty, hence the empty text when
    // comments differ. setText emits textChanged but not textEdited, which lets a listener tell
    // this refill from typing.
    mSpotlightCommentsTextField->setText(differ ? QString() : comments);
    mRevealInFinderButton->setEnabled(enableRevealInFinder);
}

// --- Track panes ---

MediaInfoMediaAssetsTrackPaneView::MediaInfoMediaAssetsTrackPaneView(QWidget* parent)
    : MediaInfoMediaAssetsPaneView(parent), mMessageTextField(new QLabel(this)), mForm(new QFormLayout)
{
    mMessageTextField->setObjectName("messageTextField");
    mMessageTextField->setWordWrap(true);
    // The palette is changed on a copy and set back, since palette() returns a const reference.
    QPalette palette = mMessageTextField->palette();
    palette.setColor(QPalette::WindowText, Qt::darkGray);
    mMessageTextField->setPalette(palette);
    mMessageTextField->hide();
    mForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    mForm->setLabelAlignment(Qt::AlignRight);
    QVBoxLayout* layout = new QVBoxLayout(this);
    // The form is created without a parent; adding it here hands it to the pane's layout. Derived
    // constructors fill it afterwards, so their rows still appear above the message.
    layout->addLayout(mForm);
    layout->addWidget(mMessageTextField);
    layout->addStretch(1);
}

void MediaInfoMediaAssetsTrackPaneView::updateMessage(bool someAssetLacksTrack, const char* messageFormatKey,
                                                      UInt32 index)
{
    // Track indexes count from 0 and the message from 1: index 0 reads as track 1. The text is set
    // even when the label stays hidden.
    mMessageTextField->setText(mediaInfoViewText(messageFormatKey).arg(index + 1));
    mMessageTextField->setVisible(someAssetLacksTrack);
}

MediaInfoMediaAssetsAudioTrackPaneView::MediaInfoMediaAssetsAudioTrackPaneView(QWidget* parent)
    : MediaInfoMediaAssetsTrackPaneView(parent)
{
    setObjectName("mediaInfoMediaAssetsAudioTrackPaneView");
    mFields.setUp(this, form());
}

void MediaInfoMediaAssetsAudioTrackPaneView::updateWithMediaAssetInfosArray(
    const MediaInfoMediaAssetInfos& infos, const CHYMetadataRegistry* registry, UInt32 audioTrackIndex)
{
    TPtrArray<const CMetadataValueProvider*> providers;
    bool someAssetLacksTrack = false;
    for (const MediaInfoMediaAssetsViewMediaAssetInfo& info : infos) {
        // An asset without files has a count of 0 and fails this test for every index, so its null
        // file is never dereferenced. With 2 tracks, index 1 passes and index 2 does not.
        if (info.audioTrackCount() > audioTrackIndex)
            providers.add(static_cast<const CMetadataValueProvider*>(
                info.representativeFileMediaInfo()->getAudioTrackMediaInfoAtIndex(audioTrackIndex)));
        else
            someAssetLacksTrack = true;
    }
    updateMessage(someAssetLacksTrack, "audioTracksMessageFormat", audioTrackIndex);
    // Also runs with an empty list, when no asset has a track at this index.
    mFields.update(registry, providers);
}

MediaInfoMediaAssetsVideoTrackPaneView::MediaInfoMediaAssetsVideoTrackPaneView(QWidget* parent)
    : MediaInfoMediaAssetsTrackPaneView(parent)
{
    setObjectName("mediaInfoMediaAssetsVideoTrackPaneView");
    // The base constructor has already run, so form() is valid here.
    mFields.setUp(this, form());
}

// Works as the audio pane does, on the video counts. With counts 1, 0 and 2 at index 0, two tracks
// are gathered and the message is shown for the asset in the middle; at index 1 only the third
// asset contributes. An empty selection gathers nothing and hides the message.
void MediaInfoMediaAssetsVideoTrackPaneView::updateWithMediaAssetInfosArray(
    const MediaInfoMediaAssetInfos& infos, const CHYMetadataRegistry* registry, UInt32 videoTrackIndex)
{
    TPtrArray<const CMetadataValueProvider*> providers;
    bool someAssetLacksTrack = false;
    for (const MediaInfoMediaAssetsViewMediaAssetInfo& info : infos) {
        if (info.videoTrackCount() > videoTrackIndex)
            providers.add(static_cast<const CMetadataValueProvider*>(
                info.representativeFileMediaInfo()->getVideoTrackMediaInfoAtIndex(videoTrackIndex)));
        else
            someAssetLacksTrack = true;
    }
    updateMessage(someAssetLacksTrack, "videoTracksMessageFormat", videoTrackIndex);
    mFields.update(registry, providers);
}
