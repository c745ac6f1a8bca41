// The sheet a convert window and a rapid-convert window show while their importer walks folders and
// identifies files: the file being looked at, its type and duration, the format of its first audio and
// first video track, and the number of files handled so far, with Pause and Resume buttons. The sheets
// only display; the owner window gets the importer's progress events ('Imp5') and the buttons' actions.
#pragma once

#include "views/HYWindow.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

class CEvent;
class CMediaAsset;

class ImportProgressSheet : public HYWindow
{
public:
    // An asset just identified, with the event that carried it.
    void updateUIFromMediaAsset(CMediaAsset* asset, const CEvent& event);
    // The importer's text alone (reading a folder): the other fields but the count are emptied.
    void updateUIFromEvent(const CEvent& event);
    // The importer's progress event ('Imp5'): the asset it carries, or its text alone.
    void updateUIFromImporterProgress(const CEvent& event);
    void importerDidPause();
    void importerDidResume();

    QLabel* fileFilenamesTextField() const { return mFileFilenamesTextField; }
    QLabel* fileFileTypeTextField() const { return mFileFileTypeTextField; }
    QLabel* fileDuration() const { return mFileDurationTextField; }
    QLabel* audioCodecTypeTextField() const { return mAudioCodecTypeTextField; }
    QLabel* audioBitDepthTextField() const { return mAudioBitDepthTextField; }
    QLabel* audioSampleRateTextField() const { return mAudioSampleRateTextField; }
    QLabel* audioChannelsTextField() const { return mAudioChannelsTextField; }
    QLabel* videoCodecTypeTextField() const { return mVideoCodecTypeTextField; }
    QLabel* videoFrameSizeTextField() const { return mVideoFrameSizeTextField; }
    QLabel* videoFramerateTextField() const { return mVideoFramerateTextField; }
    QLabel* totalFilesProcessedTextField() const { return mTotalFilesProcessedTextField; }
    QPushButton* pauseButton() const { return mPauseButton; }
    QPushButton* resumeButton() const { return mResumeButton; }

protected:
    ImportProgressSheet(QWidget* parent, const char* objectName);
    void setCount(const CEvent& event);
    // Every field but the file names and the count.
    void clearDetails();

    QPointer<QLabel> mFileFilenamesTextField;
    QPointer<QLabel> mFileFileTypeTextField;
    QPointer<QLabel> mFileDurationTextField;
    QPointer<QLabel> mAudioCodecTypeTextField;
    QPointer<QLabel> mAudioBitDepthTextField;
    QPointer<QLabel> mAudioSampleRateTextField;
    QPointer<QLabel> mAudioChannelsTextField;
    QPointer<QLabel> mVideoCodecTypeTextField;
    QPointer<QLabel> mVideoFrameSizeTextField;
    QPointer<QLabel> mVideoFramerateTextField;
    QPointer<QLabel> mTotalFilesProcessedTextField;
    QPointer<QPushButton> mPauseButton;
    QPointer<QPushButton> mResumeButton;
};

// The convert window's: every field emptied before each import.
class AudioConvertAudioVideoImportProgressSheet : public ImportProgressSheet
{
public:
    explicit AudioConvertAudioVideoImportProgressSheet(QWidget* parent = nullptr);
    // Every text empty, the count "0", the running state.
    void resetUI();
};

// The rapid-convert window's: only the buttons are set before its one import.
class AudioRapidConvertImportProgressSheet : public ImportProgressSheet
{
public:
    explicit AudioRapidConvertImportProgressSheet(QWidget* parent = nullptr);
    // Pause shown, Resume hidden; the texts stay.
    void setupUI();
};
