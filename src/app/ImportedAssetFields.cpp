#include "app/ImportedAssetFields.h"

#include "framework/CEvent.h"
#include "framework/CTimeInfo.h"
#include "jobs/importer/ImportRecords.h"
#include "library/CAudioDisplaySettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CVideoTrackMediaInfo.h"
#include "library/MediaFormatServices.h"
#include "panels/PanelTexts.h"
#include "views/CStringsTable.h"

#include <QGridLayout>
#include <QLabel>

namespace {

// The file comment, as the importer stores it.
constexpr UInt32 kFileCommentItemID = 'FlFC';

QLabel* sAddRow(QWidget* window, QGridLayout* grid, const SImportedAssetFieldTitles& titles,
                const char* titleKey, const char* name, QLabel** titleOut = nullptr)
{
    int row = grid->rowCount();
    QLabel* title = new QLabel(CStringsTable::getString(titles.mTable, titleKey), window);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel* value = new QLabel(window);
    value->setObjectName(name);
    value->setTextFormat(Qt::PlainText);
    // A long name is cut at the window's edge: the window never grows with the files it shows.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    value->setMinimumWidth(320);
    grid->addWidget(title, row, 0);
    grid->addWidget(value, row, 1);
    if (titleOut != nullptr)
        *titleOut = title;
    return value;
}

const CFileMediaInfo* sFirstFile(const CMediaAsset& asset)
{
    return (asset.getNumFileMediaInfos() > 0) ? asset.getFileMediaInfoAtIndex(0) : nullptr;
}

} // namespace

ImportedAssetFields::ImportedAssetFields(QWidget* window, QGridLayout* grid,
                                         const SImportedAssetFieldTitles& titles)
{
    mFileFilenameTextField = sAddRow(window, grid, titles, "fileFilenameTitle", "mFileFilenameTextField");
    mFileFileTypeTextField = sAddRow(window, grid, titles, "fileFileTypeTitle", "mFileFileTypeTextField");
    mFileDurationTextField = sAddRow(window, grid, titles, "fileDurationTitle", "mFileDurationTextField");
    mAudioCodecTypeTextField =
        sAddRow(window, grid, titles, "audioCodecTypeTitle", "mAudioCodecTypeTextField");
    mAudioBitDepthTextField = sAddRow(window, grid, titles, "audioBitDepthTitle", "mAudioBitDepthTextField");
    mAudioSampleRateTextField =
        sAddRow(window, grid, titles, "audioSampleRateTitle", "mAudioSampleRateTextField");
    mAudioChannelsTextField = sAddRow(window, grid, titles, "audioChannelsTitle", "mAudioChannelsTextField");
    mVideoCodecTypeTextField =
        sAddRow(window, grid, titles, "videoCodecTypeTitle", "mVideoCodecTypeTextField");
    mVideoFrameSizeTextField =
        sAddRow(window, grid, titles, "videoFrameSizeTitle", "mVideoFrameSizeTextField");
    mVideoFramerateTextField =
        sAddRow(window, grid, titles, "videoFramerateTitle", "mVideoFramerateTextField");
    mDatabaseLibraryTextField =
        sAddRow(window, grid, titles, "databaseLibraryTitle", "mDatabaseLibraryTextField");
    if (titles.mWithDiscTrackIndex) {
        mDatabaseDiscTrackIndexTextField =
            sAddRow(window, grid, titles, "databaseDiscTrackIndexTitle", "mDatabaseDiscTrackIndexTextField",
                    &mDatabaseDiscTrackIndexTitleTextField);
        mDatabaseDiscTrackIndexTitleTextField->setObjectName("mDatabaseDiscTrackIndexTitleTextField");
    }
    mDatabaseSpotlightCommentsTextField =
        sAddRow(window, grid, titles, "databaseSpotlightCommentsTitle", "mDatabaseSpotlightCommentsTextField",
                &mDatabaseSpotlightCommentsTitleTextField);
    mDatabaseSpotlightCommentsTitleTextField->setObjectName("mDatabaseSpotlightCommentsTitleTextField");
    mTotalAssetsProcessedTextField =
        sAddRow(window, grid, titles, "totalAssetsProcessedTitle", "mTotalAssetsProcessedTextField");
    grid->setColumnStretch(1, 1);
}

void ImportedAssetFields::updateFromEvent(const CEvent& event)
{
    const CMediaAsset* asset =
        event.hasParameter(kImporterAssetParameter)
            ? static_cast<const CMediaAsset*>(event.getObjectParameter(kImporterAssetParameter))
            : nullptr;
    QString text;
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

void ImportedAssetFields::updateFromAsset(const CMediaAsset* asset, const QString& text, quint32 count)
{
    QString filename = text;
    QString fileType, duration, audioCodec, bitDepth, sampleRate, channels, videoCodec, frameSize, framerate;
    QString library, discTrackIndex, comment;
    if (asset != nullptr) {
        filename = toQString(asset->getFilenamesString());
        duration = toQString(asset->getDuration().getString(CAudioDisplaySettings::getTimeInfoFlagsForUnits(
            CAudioDisplaySettings::getDefaultHUnits(), false)));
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
    if (mDatabaseDiscTrackIndexTextField != nullptr)
        mDatabaseDiscTrackIndexTextField->setText(discTrackIndex);
    mDatabaseSpotlightCommentsTextField->setText(comment);
    mTotalAssetsProcessedTextField->setText(QString::number(count));
}

void ImportedAssetFields::setDiscTrackIndexHidden(bool hidden)
{
    if (mDatabaseDiscTrackIndexTextField == nullptr)
        return;
    mDatabaseDiscTrackIndexTitleTextField->setHidden(hidden);
    mDatabaseDiscTrackIndexTextField->setHidden(hidden);
}

void ImportedAssetFields::setSpotlightCommentsHidden(bool hidden)
{
    mDatabaseSpotlightCommentsTitleTextField->setHidden(hidden);
    mDatabaseSpotlightCommentsTextField->setHidden(hidden);
}
