#include "panels/ImportProgressSheets.h"

#include "framework/CEvent.h"
#include "jobs/importer/ImportRecords.h"
#include "library/CAudioDisplaySettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CVideoTrackMediaInfo.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "views/CStringsTable.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString sText(const char* key)
{
    return CStringsTable::getString(QStringLiteral("ImportProgressSheet"), QString::fromLatin1(key));
}

QString sQ(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

// The text without the unit suffix, when it has it.
QString sWithout(const QString& text, const QString& suffix)
{
    return text.endsWith(suffix) ? text.chopped(suffix.size()) : text;
}

} // namespace

ImportProgressSheet::ImportProgressSheet(QWidget* parent, const char* objectName) : HYWindow(parent)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(sText("windowTitle"));
    auto* form = new QFormLayout();
    auto field = [&](const char* name, const char* label) {
        auto* f = new QLabel(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setTextFormat(Qt::PlainText);
        f->setMinimumWidth(300);
        form->addRow(sText(label), f);
        return f;
    };
    mFileFilenamesTextField = field("mFileFilenamesTextField", "fileLabel");
    mFileFileTypeTextField = field("mFileFileTypeTextField", "fileTypeLabel");
    mFileDurationTextField = field("mFileDurationTextField", "durationLabel");
    mAudioCodecTypeTextField = field("mAudioCodecTypeTextField", "audioCodecLabel");
    mAudioBitDepthTextField = field("mAudioBitDepthTextField", "audioBitDepthLabel");
    mAudioSampleRateTextField = field("mAudioSampleRateTextField", "audioSampleRateLabel");
    mAudioChannelsTextField = field("mAudioChannelsTextField", "audioChannelsLabel");
    mVideoCodecTypeTextField = field("mVideoCodecTypeTextField", "videoCodecLabel");
    mVideoFrameSizeTextField = field("mVideoFrameSizeTextField", "videoFrameSizeLabel");
    mVideoFramerateTextField = field("mVideoFramerateTextField", "videoFramerateLabel");
    mTotalFilesProcessedTextField = field("mTotalFilesProcessedTextField", "filesProcessedLabel");
    mPauseButton = new QPushButton(sText("pauseButtonTitle"), this);
    mPauseButton->setObjectName(QStringLiteral("mPauseButton"));
    mResumeButton = new QPushButton(sText("resumeButtonTitle"), this);
    mResumeButton->setObjectName(QStringLiteral("mResumeButton"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(mPauseButton);
    buttons->addWidget(mResumeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(480, sizeHint().height());
}

void ImportProgressSheet::updateUIFromMediaAsset(CMediaAsset* asset, const CEvent& event)
{
    clearDetails();
    mFileFilenamesTextField->clear();
    if (asset != nullptr) {
        CFileMediaInfo* file =
            (asset->getNumFileMediaInfos() > 0) ? asset->getFileMediaInfoAtIndex(0) : nullptr;
        mFileFilenamesTextField->setText(sQ(asset->getFilenamesString()));
        UInt32 format =
            CAudioDisplaySettings::getTimeInfoFlagsForUnits(CAudioDisplaySettings::getDefaultHUnits(), false);
        mFileDurationTextField->setText(sQ(asset->getDuration().getString(format)));
        if (file != nullptr) {
            mFileFileTypeTextField->setText(
                sQ(CMediaFileRegistry::getFileTypeNameForID(file->getFileTypeID())));
            if (file->getNumAudioTrackMediaInfos() > 0) {
                const CAudioTrackMediaInfo* track = file->getAudioTrackMediaInfoAtIndex(0);
                mAudioCodecTypeTextField->setText(
                    sQ(CAudioCodecRegistry::getDecoderNameForID(track->getCodecTypeID())));
                mAudioBitDepthTextField->setText(
                    sWithout(sQ(track->getBitsAsString(true)), QStringLiteral(" bits")));
                mAudioSampleRateTextField->setText(sQ(track->getSampleRateAsString(true)));
                // A split multichannel set: one mono file per channel.
                UInt32 files = asset->getNumFileMediaInfos();
                mAudioChannelsTextField->setText((files == 1) ? sQ(track->getChannelsAsString(true))
                                                              : sQ(CAudioTrackMediaInfo::sChannelMapToString(
                                                                    static_cast<UInt16>(files), true)));
            }
            if (file->getNumVideoTrackMediaInfos() > 0) {
                const CVideoTrackMediaInfo* video = file->getVideoTrackMediaInfoAtIndex(0);
                mVideoCodecTypeTextField->setText(sQ(CMediaFileRegistry::getVideoCodecNameForID(
                    file->getFileTypeID(), video->getCodecTypeID())));
                mVideoFrameSizeTextField->setText(
                    sWithout(sQ(video->getFrameSizeAsString(true)), QStringLiteral(" pixels")));
                mVideoFramerateTextField->setText(sQ(video->getFramerateAsString(true)));
            }
        }
    }
    setCount(event);
}

void ImportProgressSheet::updateUIFromImporterProgress(const CEvent& event)
{
    if (auto* asset = static_cast<CMediaAsset*>(event.getObjectParameter(kImporterAssetParameter)))
        updateUIFromMediaAsset(asset, event);
    else
        updateUIFromEvent(event);
}

void ImportProgressSheet::updateUIFromEvent(const CEvent& event)
{
    auto* text = static_cast<const CString*>(event.getObjectParameter(kImporterTextParameter));
    mFileFilenamesTextField->setText((text != nullptr) ? sQ(*text) : QString());
    clearDetails();
    setCount(event);
}

void ImportProgressSheet::setCount(const CEvent& event)
{
    UInt32 count = static_cast<UInt32>(
        event.getParameter(kImporterFilesProcessedParameter, kEventParameterTypeUInt32, sizeof(UInt32)));
    mTotalFilesProcessedTextField->setText(QString::number(count));
}

void ImportProgressSheet::clearDetails()
{
    for (QLabel* field :
         {mFileFileTypeTextField.data(), mFileDurationTextField.data(), mAudioCodecTypeTextField.data(),
          mAudioBitDepthTextField.data(), mAudioSampleRateTextField.data(), mAudioChannelsTextField.data(),
          mVideoCodecTypeTextField.data(), mVideoFrameSizeTextField.data(), mVideoFramerateTextField.data()})
        field->clear();
}

void ImportProgressSheet::importerDidPause()
{
    mPauseButton->setVisible(false);
    mResumeButton->setVisible(true);
}

void ImportProgressSheet::importerDidResume()
{
    mPauseButton->setVisible(true);
    mResumeButton->setVisible(false);
}

AudioConvertAudioVideoImportProgressSheet::AudioConvertAudioVideoImportProgressSheet(QWidget* parent)
    : ImportProgressSheet(parent, "AudioConvertAudioVideoImportProgressSheet")
{
    resetUI();
}

void AudioConvertAudioVideoImportProgressSheet::resetUI()
{
    mFileFilenamesTextField->clear();
    clearDetails();
    mTotalFilesProcessedTextField->setText(QStringLiteral("0"));
    importerDidResume();
}

AudioRapidConvertImportProgressSheet::AudioRapidConvertImportProgressSheet(QWidget* parent)
    : ImportProgressSheet(parent, "AudioRapidConvertImportProgressSheet")
{
    // The texts a window shows before the first event.
    mFileFilenamesTextField->setText(sText("initialFileText"));
    mTotalFilesProcessedTextField->setText(QStringLiteral("0"));
    setupUI();
}

void AudioRapidConvertImportProgressSheet::setupUI()
{
    mPauseButton->setVisible(true);
    mResumeButton->setVisible(false);
}
