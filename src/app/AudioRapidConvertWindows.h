// The two windows of a rapid conversion. The settings window holds the process-settings panel over the
// run's own settings record, with Process and Cancel; it is shown before the import only when the file
// action asks for it. The progress window is up from the start of the import to the end of processing: the
// preset the settings equal, the message line, the current source and destination names, a bar for the
// item and one for the run, Pause, Resume and Stop, and a details area (closed at every start) that lists
// the settings as text. Both only display and pass their buttons on; the controller runs the jobs.
#pragma once

#include "panels/JobProgressWindows.h"
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "views/HYWindow.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <array>
#include <functional>

class CEvent;
class CMediaAssetProcessSettings;
class CString;

class AudioRapidConvertSettingsWindow : public HYWindow
{
public:
    explicit AudioRapidConvertSettingsWindow(QWidget* parent = nullptr);
    ~AudioRapidConvertSettingsWindow() override;

    // The panel edits the record in place: it must outlive the window's use of it.
    void setupWithMediaAssetProcessSettings(CMediaAssetProcessSettings* settings);

    MediaAssetProcessSettingsViewController* mediaAssetProcessSettingsViewController() const
    {
        return mMediaAssetProcessSettingsViewController;
    }
    QWidget* settingsParentView() const { return mSettingsParentView; }
    QPushButton* processButton() const { return mProcessButton; }
    QPushButton* cancelButton() const { return mCancelButton; }

    // Process (also Return) and Cancel (also Escape and the close box).
    std::function<void()> mOnProcess;
    std::function<void()> mOnCancel;

protected:
    void reject() override;

private:
    QPointer<MediaAssetProcessSettingsViewController> mMediaAssetProcessSettingsViewController;
    QPointer<QWidget> mSettingsParentView;
    QPointer<QPushButton> mProcessButton;
    QPointer<QPushButton> mCancelButton;
};

class AudioRapidConvertProcessProgressWindow : public HYWindow
{
public:
    // The height the details area adds when open.
    static constexpr int kDetailsHeight = 240;

    // Built with its details open; the set-up closes them.
    explicit AudioRapidConvertProcessProgressWindow(QWidget* parent = nullptr);

    // The bars reset (the overall one indeterminate), the matching preset's name, the details closed and
    // filled, the running state.
    void setupWithMediaAssetProcessSettings(const CMediaAssetProcessSettings* settings);
    void updateProcessingMessage(const CString* text);
    // The processor's progress event ('Pro3').
    void updateUIFromEvent(const CEvent& event);
    void processorDidPause();
    void processorDidResume();

    // Opens or closes the details area, the window growing or shrinking by kDetailsHeight with its top
    // edge in place; nothing when the area is that way already.
    void setDetailsOpen(bool open, bool animate);
    bool detailsOpen() const { return mDetailsOpen; }

    QLabel* processingMessageTextField() const { return mProcessingMessageTextField; }
    QLabel* sourceFilesTextField() const { return mSourceFilesTextField; }
    QLabel* destinationFilesTextField() const { return mDestinationFilesTextField; }
    HYProgressIndicator* assetProgressIndicator() const { return mAssetProgressIndicator; }
    HYProgressIndicator* overallProgressIndicator() const { return mOverallProgressIndicator; }
    QLabel* presetTextField() const { return mPresetTextField; }
    QToolButton* detailsDisclosureTriangle() const { return mDetailsDisclosureTriangle; }
    QWidget* detailsView() const { return mDetailsView; }
    QPushButton* pauseButton() const { return mPauseButton; }
    QPushButton* resumeButton() const { return mResumeButton; }
    QPushButton* stopButton() const { return mStopButton; }

    // The details fields in display order, with the description item each shows.
    static constexpr std::array<unsigned, 10> kDetailsItems = {0, 1, 2, 3, 4, 6, 7, 12, 8, 11};
    static constexpr std::array<const char*, 10> kDetailsFieldNames = {
        "mDetailsDestinationTextField",       "mDetailsFolderStructureTextField",
        "mDetailsNamingOptionTextField",      "mDetailsFilenameLimitTextField",
        "mDetailsOpenWithAppTextField",       "mDetailsAudioSettingsTextField",
        "mDetailsNormalizeSettingsTextField", "mDetailsMetadataTextField",
        "mDetailsVideoSettingsTextField",     "mDetailsPluginPipelineTextField"};
    QLabel* detailsTextField(size_t index) const { return mDetailsTextFields[index]; }

    // Escape and the close box: the controller stops whatever runs.
    std::function<void()> mOnStop;

protected:
    void reject() override;

private:
    QPointer<QLabel> mProcessingMessageTextField;
    QPointer<QLabel> mSourceFilesTextField;
    QPointer<QLabel> mDestinationFilesTextField;
    QPointer<HYProgressIndicator> mAssetProgressIndicator;
    QPointer<HYProgressIndicator> mOverallProgressIndicator;
    QPointer<QLabel> mPresetTextField;
    QPointer<QToolButton> mDetailsDisclosureTriangle;
    QPointer<QWidget> mDetailsView;
    std::array<QPointer<QLabel>, 10> mDetailsTextFields;
    QPointer<QLabel> mDetailsVideoSettingsTitleTextField;
    QPointer<QLabel> mDetailsPluginPipelineTitleTextField;
    QPointer<QPushButton> mPauseButton;
    QPointer<QPushButton> mResumeButton;
    QPointer<QPushButton> mStopButton;
    bool mDetailsOpen = true;
};
