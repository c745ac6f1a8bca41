/*
 * Builds the rows of labels and the row of buttons of an import window, and keeps the labels in
 * step with the importer's progress events. The constructor walks a table of rows, makes each
 * through addImportFieldRow and stores the label in the member that the table points to. After
 * that updateFromEvent unpacks an event and updateFromAsset turns the asset into texts and writes
 * them to those labels. The disc, track and index row is optional, so its two pointers may stay
 * null and are tested before use. Separately, broadcastImporterLibraryEvent translates an importer
 * event into one of the media asset library's kinds.
 */
#include "app/ImportedAssetFields.h"

#include "framework/CEvent.h"
#include "framework/CEventRegistry.h"
#include "framework/CTimeInfo.h"
#include "jobs/importer/ImportRecords.h"
#include "library/CAudioDisplaySettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CDatabase.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CVideoTrackMediaInfo.h"
#include "library/MediaFormatServices.h"
#include "panels/PanelTexts.h"
#include "views/CStringsTable.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The file comment, as the importer stores it.
constexpr UInt32 kFileCommentItemID = 'FlFC';

// The window is both the button's parent and the context of the connection: it deletes the button,
// and the action is no longer called once the window is gone. What the action captures must
// therefore live as long as the window.
QPushButton* sButton(QWidget* window, const QString& table, const char* titleKey, const char* name,
                     std::function<void()> action)
{
    QPushButton* button = new QPushButton(CStringsTable::getString(table, titleKey), window);
    button->setObjectName(name);
    // Qt makes push buttons in a dialog auto-default, so without this a focused one would answer
    // to Return.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, window, std::move(action));
    return button;
}

// Null for an asset without file infos, so the caller has to test the result.
const CFileMediaInfo* sFirstFile(const CMediaAsset& asset)
{
    return (asset.getNumFileMediaInfos() > 0) ? asset.getFileMediaInfoAtIndex(0) : nullptr;
}

} // namespace

QLabel* addImportFieldRow(QWidget* window, QGridLayout* grid, const QString& table, const char* titleKey,
                          const char* name, QLabel** titleOut)
{
    // Read before the widgets go in, so that title and value share one row and the next call lands
    // below them.
    int row = grid->rowCount();
    QLabel* title = new QLabel(CStringsTable::getString(table, titleKey), window);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel* value = new QLabel(window);
    value->setObjectName(name);
    // File names and comments come from outside: with QLabel's automatic format, a name such as
    // "<b>x</b>" would be shown as bold x instead of as it is written.
    value->setTextFormat(Qt::PlainText);
    // Ignored keeps the text's length out of the layout's width; since it also drops the lower
    // limit, the minimum width below keeps the column readable.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    value->setMinimumWidth(320);
    grid->addWidget(title, row, 0);
    grid->addWidget(value, row, 1);
    grid->setColumnStretch(1, 1);
    if (titleOut != nullptr)
        *titleOut = title;
    return value;
}

// The pointers returned don't own the buttons: the window does. Each callback is moved into the
// connection of its own button.
SImportButtons addImportButtons(QWidget* window, QBoxLayout* layout, const QString& table,
                                std::function<void()> pause, std::function<void()> resume,
                                std::function<void()> stop)
{
    SImportButtons buttons;
    buttons.mPause = sButton(window, table, "pauseButtonTitle", "mPauseButton", std::move(pause));
    buttons.mResume = sButton(window, table, "resumeButtonTitle", "mResumeButton", std::move(resume));
    buttons.mStop = sButton(window, table, "stopButtonTitle", "mStopButton", std::move(stop));
    // A hidden widget takes no room in a box layout, so Pause and Stop stand side by side until
    // Resume is shown between them.
    buttons.mResume->hide();
    QHBoxLayout* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(buttons.mPause);
    row->addWidget(buttons.mResume);
    row->addWidget(buttons.mStop);
    layout->addLayout(row);
    return buttons;
}

// Makes a new event rather than passing the importer's on: only the library goes along, under the
// parameter name that listeners to the media asset library events read.
void broadcastImporterLibraryEvent(const CEvent& event, const void* sender)
{
    // Removed is the fallback, not a tested case: an event of any kind other than finished or
    // updated goes out as a removal, so callers must pass only the importer's library events.
    OSType kind = kMediaAssetLibraryRemovedEventKind;
    if (event.getKind() == kImporterLibraryFinishedEventKind)
        kind = kMediaAssetLibraryAddedEventKind;
    else if (event.getKind() == kImporterLibraryUpdatedEventKind)
        kind = kMediaAssetLibraryUpdatedEventKind;
    CEvent broadcast(kEventClassCustom, kind);
    broadcast.setObjectParameter(kMediaAssetLibraryParameter,
                                 event.getObjectParameter(kImporterLibraryParameter));
    CEventRegistry::sendEvent(broadcast, sender);
}

// The order of the table is the order of the rows from top to bottom. A new field needs a line
// here, a member in the class and a text in updateFromAsset.
ImportedAssetFields::ImportedAssetFields(QWidget* window, QGridLayout* grid,
                                         const SImportedAssetFieldTitles& titles)
{
    // Pointers to members let one loop fill differently named fields; mTitle is null where the
    // title label needn't be kept.
    struct SRow
    {
        const char* mTitleKey;
        const char* mName;
        QLabel* ImportedAssetFields::*mField;
        QLabel* ImportedAssetFields::*mTitle;
    };
    const SRow rows[] = {
        {"fileFilenameTitle", "mFileFilenameTextField", &ImportedAssetFields::mFileFilenameTextField,
         nullptr},
        {"fileFileTypeTitle", "mFileFileTypeTextField", &ImportedAssetFields::mFileFileTypeTextField,
         nullptr},
        {"fileDurationTitle", "mFileDurationTextField", &ImportedAssetFields::mFileDurationTextField,
         nullptr},
        {"audioCodecTypeTitle", "mAudioCodecTypeTextField", &ImportedAssetFields::mAudioCodecTypeTextField,
         nullptr},
        {"audioBitDepthTitle", "mAudioBitDepthTextField", &ImportedAssetFields::mAudioBitDepthTextField,
         nullptr},
        {"audioSampleRateTitle", "mAudioSampleRateTextField", &ImportedAssetFields::mAudioSampleRateTextField,
         nullptr},
        {"audioChannelsTitle", "mAudioChannelsTextField", &ImportedAssetFields::mAudioChannelsTextField,
         nullptr},
        {"videoCodecTypeTitle", "mVideoCodecTypeTextField", &ImportedAssetFields::mVideoCodecTypeTextField,
         nullptr},
        {"videoFrameSizeTitle", "mVideoFrameSizeTextField", &ImportedAssetFields::mVideoFrameSizeTextField,
         nullptr},
        {"videoFramerateTitle", "mVideoFramerateTextField", &ImportedAssetFields::mVideoFramerateTextField,
         nullptr},
        {"databaseLibraryTitle", "mDatabaseLibraryTextField", &ImportedAssetFields::mDatabaseLibraryTextField,
         nullptr},
        {"databaseDiscTrackIndexTitle", "mDatabaseDiscTrackIndexTextField",
         &ImportedAssetFields::mDatabaseDiscTrackIndexTextField,
         &ImportedAssetFields::mDatabaseDiscTrackIndexTitleTextField},
        {"databaseSpotlightCommentsTitle", "mDatabaseSpotlightCommentsTextField",
         &ImportedAssetFields::mDatabaseSpotlightCommentsTextField,
         &ImportedAssetFields::mDatabaseSpotlightCommentsTitleTextField},
        {"totalAssetsProcessedTitle", "mTotalAssetsProcessedTextField",
         &ImportedAssetFields::mTotalAssetsProcessedTextField, nullptr},
    };
    for (const SRow& row : rows) {
        // The skipped row leaves its title and value members null, which updateFromAsset and
        // setDiscTrackIndexHidden rely on.
        if (!titles.mWithDiscTrackIndex &&
            (row.mField == &ImportedAssetFields::mDatabaseDiscTrackIndexTextField))
            continue;
        QLabel* title = nullptr;
        this->*row.mField = addImportFieldRow(window, grid, titles.mTable, row.mTitleKey, row.mName, &title);
        // The title's object name is derived from the value's: "mDatabaseDiscTrackIndexTextField"
        // gives "mDatabaseDiscTrackIndexTitleTextField", the same as its member.
        if (row.mTitle != nullptr) {
            // The title is hidden with its value, so it is an outlet too.
            this->*row.mTitle = title;
            title->setObjectName(QString(row.mName).replace("TextField", "TitleTextField"));
        }
    }
}

// A missing parameter is no error: without asset and text the fields are emptied, and without a
// count the total shows 0.
void ImportedAssetFields::updateFromEvent(const CEvent& event)
{
    const CMediaAsset* asset =
        event.hasParameter(kImporterAssetParameter)
            ? static_cast<const CMediaAsset*>(event.getObjectParameter(kImporterAssetParameter))
            : nullptr;
    QString text;
    // The text counts only when there is no asset, which includes an asset parameter that is
    // present but null.
    if ((asset == nullptr) && event.hasParameter(kImporterTextParameter)) {
        if (auto* string = static_cast<const CString*>(event.getObjectParameter(kImporterTextParameter)))
            text = toQString(*string);
    }
    quint32 count =
        event.hasParameter(kImporterFilesProcessedParameter)
            ? quint32(event.getParameter(kImporterFilesProcessedParameter, kEventParameterTypeUInt32, 4))
            : 0;
    updateFromAsset(asset, text, count);
}

// The texts start empty and are written out at the end whatever was found, so nothing of the
// previous file lingers. After a film, a file with sound only clears the codec, frame size and
// frame rate of the video.
void ImportedAssetFields::updateFromAsset(const CMediaAsset* asset, const QString& text, quint32 count)
{
    QString filename = text;
    QString fileType, duration, audioCodec, bitDepth, sampleRate, channels, videoCodec, frameSize, framerate;
    QString library, discTrackIndex, comment;
    if (asset != nullptr) {
        // Replaces the text passed in, even if the asset's own string is empty.
        filename = toQString(asset->getFilenamesString());
        // The duration follows the default units of the audio display settings, read anew at each
        // update.
        duration = toQString(asset->getDuration().getString(CAudioDisplaySettings::getTimeInfoFlagsForUnits(
            CAudioDisplaySettings::getDefaultHUnits(), false)));
        // Only the first file and its first tracks are described. Without a file info the type and
        // the track fields stay empty, while name, duration, library and comment are still filled.
        if (const CFileMediaInfo* file = sFirstFile(*asset)) {
            fileType = toQString(CMediaFormatServices::getFileTypeNameForID(file->getFileTypeID()));
            if (file->getNumAudioTrackMediaInfos() > 0) {
                const CAudioTrackMediaInfo* track = file->getAudioTrackMediaInfoAtIndex(0);
                audioCodec =
                    toQString(CMediaFormatServices::getAudioDecoderNameForID(track->getCodecTypeID()));
                bitDepth = toQString(track->getBitsAsString(false));
                sampleRate = toQString(track->getSampleRateAsString(true));
                channels = toQString(track->getChannelsAsString(false));
            }
            if (file->getNumVideoTrackMediaInfos() > 0) {
                const CVideoTrackMediaInfo* track = file->getVideoTrackMediaInfoAtIndex(0);
                videoCodec = toQString(CMediaFormatServices::getVideoCodecNameForID(
                    kMediaFileAnyReadInfoSelector, track->getCodecTypeID()));
                frameSize = toQString(track->getFrameSizeAsString(false));
                framerate = toQString(track->getFramerateAsString(true));
            }
        }
        // An asset may belong to no library; the field is then empty.
        if (const CMediaAssetLibrary* owner = asset->getMediaAssetLibrary())
            library = toQString(owner->getPathString(nullptr, true, CString()));
        discTrackIndex = toQString(asset->getString(kMediaAssetCDTrackIndexItemID));
        comment = toQString(asset->getString(kFileCommentItemID));
    }
    // QLabel leaves an equal text alone: the fields that stay the same from file to file cost nothing.
    mFileFilenameTextField->setText(filename);
    mFileFileTypeTextField->setText(fileType);
    mFileDurationTextField->setText(duration);
    mAudioCodecTypeTextField->setText(audioCodec);
    mAudioBitDepthTextField->setText(bitDepth);
    mAudioSampleRateTextField->setText(sampleRate);
    mAudioChannelsTextField->setText(channels);
    mVideoCodecTypeTextField->setText(videoCodec);
    mVideoFrameSizeTextField->setText(frameSize);
    mVideoFramerateTextField->setText(framerate);
    mDatabaseLibraryTextField->setText(library);
    // Null when the window was built with mWithDiscTrackIndex false.
    if (mDatabaseDiscTrackIndexTextField != nullptr)
        mDatabaseDiscTrackIndexTextField->setText(discTrackIndex);
    mDatabaseSpotlightCommentsTextField->setText(comment);
    // Written with or without an asset, so the total keeps counting while only a text is shown.
    mTotalAssetsProcessedTextField->setText(QString::number(count));
}

// Does nothing in a window built without this row. Hidden labels still receive their texts from
// updateFromAsset, so a row shown again is up to date.
void ImportedAssetFields::setDiscTrackIndexHidden(bool hidden)
{
    if (mDatabaseDiscTrackIndexTextField == nullptr)
        return;
    mDatabaseDiscTrackIndexTitleTextField->setHidden(hidden);
    mDatabaseDiscTrackIndexTextField->setHidden(hidden);
}

// Needs no null test: the constructor skips only the disc, track and index row.
void ImportedAssetFields::setSpotlightCommentsHidden(bool hidden)
{
    mDatabaseSpotlightCommentsTitleTextField->setHidden(hidden);
    mDatabaseSpotlightCommentsTextField->setHidden(hidden);
}
