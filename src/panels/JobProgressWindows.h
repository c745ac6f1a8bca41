// The progress sheets of the jobs of a session window: the processor's (phase and item count, source and
// destination names, a bar for the item and one for the run, in seconds of audio), the copier's (the same
// layout, bars in bytes) and the player's normalise analysis (message, asset name, two bars in seconds).
// They only display: the owner window feeds them the job's events and connects their Pause, Resume and
// Stop buttons to its own actions.
#pragma once

#include "views/HYWindow.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

class CEvent;
class CTimeInfo;

// A bar whose maximum and value are any non-negative numbers (seconds, 64-bit byte counts): Qt's bars take
// ints, so the bar shows the fraction on a fixed scale and keeps the numbers it was given.
class HYProgressIndicator : public QProgressBar
{
public:
    explicit HYProgressIndicator(QWidget* parent = nullptr);

    void setMaxValue(double maximum);
    void setDoubleValue(double value);
    double maxValue() const { return mMaximum; }
    double doubleValue() const { return mValue; }
    // An indeterminate bar shows activity, not a fraction; its numbers are kept for when it is not.
    void setIndeterminate(bool indeterminate);
    bool isIndeterminate() const { return mIndeterminate; }
    // Qt's bars animate in the style; kept for the owners that ask it off.
    void setUsesThreadedAnimation(bool) {}

    // The scale the fraction is shown on.
    static constexpr int kScale = 100000;

private:
    void refresh();

    double mMaximum = 100.0;
    double mValue = 0.0;
    bool mIndeterminate = false;
};

// What the processor's and the copier's sheets share.
class JobProgressWindow : public HYWindow
{
public:
    QLabel* processingMessageTextField() const { return mProcessingMessageTextField; }
    QLabel* sourceFilesTextField() const { return mSourceFilesTextField; }
    QLabel* destinationFilesTextField() const { return mDestinationFilesTextField; }
    HYProgressIndicator* assetProgressIndicator() const { return mAssetProgressIndicator; }
    HYProgressIndicator* overallProgressIndicator() const { return mOverallProgressIndicator; }
    QPushButton* pauseButton() const { return mPauseButton; }
    QPushButton* resumeButton() const { return mResumeButton; }
    QPushButton* stopButton() const { return mStopButton; }

    // Empty texts, both bars at 0, the overall bar indeterminate, the running state.
    void resetUI();
    void updateUIProgressMessage(const QString& text);

    // Escape and the close button press Stop; the owner takes the sheet down when the job has ended. A
    // question asked during the run stands modally over the sheet (or the sheet is down while it is
    // asked), so the question's own Escape answers the question and never reaches this.
    void reject() override;

protected:
    JobProgressWindow(QWidget* parent, const QString& table, const char* objectName);
    void showPaused(bool paused);
    QString getString(const char* key) const;

    QString mTable;
    QPointer<QLabel> mProcessingMessageTextField;
    QPointer<QLabel> mSourceFilesTextField;
    QPointer<QLabel> mDestinationFilesTextField;
    QPointer<HYProgressIndicator> mAssetProgressIndicator;
    QPointer<HYProgressIndicator> mOverallProgressIndicator;
    QPointer<QPushButton> mPauseButton;
    QPointer<QPushButton> mResumeButton;
    QPointer<QPushButton> mStopButton;
};

class MediaAssetProcessorProgressWindow : public JobProgressWindow
{
public:
    explicit MediaAssetProcessorProgressWindow(QWidget* parent = nullptr);

    // The processor's progress event ('Pro3').
    void updateUIFromEvent(const CEvent& event);
    void processorDidPause() { showPaused(true); }
    void processorDidResume() { showPaused(false); }
};

// The processor's progress event ('Pro3') shown in a window's fields: the message formatted with the item's
// number, the count and the phase, the names, the item's bar and, once the count is known, the run's bar.
void showProcessorProgress(const CEvent& event, const QString& messageFormat, QLabel* message, QLabel* source,
                           QLabel* destination, HYProgressIndicator* item, HYProgressIndicator* overall);

class MediaAssetCopierProgressWindow : public JobProgressWindow
{
public:
    explicit MediaAssetCopierProgressWindow(QWidget* parent = nullptr);

    // The copier's progress event ('Cpy2').
    void updateUIFromEvent(const CEvent& event);
    void copierDidPause() { showPaused(true); }
    void copierDidResume() { showPaused(false); }
};

class MediaAssetPlayerAnalysisProgressWindow : public HYWindow
{
public:
    explicit MediaAssetPlayerAnalysisProgressWindow(QWidget* parent = nullptr);

    QLabel* analyzingMessageTextField() const { return mAnalyzingMessageTextField; }
    QLabel* sourceAssetTextField() const { return mSourceAssetTextField; }
    HYProgressIndicator* assetProgressIndicator() const { return mAssetProgressIndicator; }
    HYProgressIndicator* overallProgressIndicator() const { return mOverallProgressIndicator; }
    QPushButton* pauseButton() const { return mPauseButton; }
    QPushButton* resumeButton() const { return mResumeButton; }
    QPushButton* stopButton() const { return mStopButton; }

    // "Analyzing file <index> of <count>...", the asset's name, the item bar and the overall bar, which
    // turns determinate here so that the run's progress shows.
    void updateUIWithCurrentAssetIndex(UInt32 index, UInt32 count, const QString& currentAssetName,
                                       const CTimeInfo& currentAssetTime, const CTimeInfo& totalAssetTime,
                                       const CTimeInfo& currentOverallTime,
                                       const CTimeInfo& totalOverallTime);
    void resetUI();
    void playbackAnalysisDidPause();
    void playbackAnalysisDidResume();

    // Escape and the close button press Stop, as on the processor's and copier's sheets.
    void reject() override;

private:
    QPointer<QLabel> mAnalyzingMessageTextField;
    QPointer<QLabel> mSourceAssetTextField;
    QPointer<HYProgressIndicator> mAssetProgressIndicator;
    QPointer<HYProgressIndicator> mOverallProgressIndicator;
    QPointer<QPushButton> mPauseButton;
    QPointer<QPushButton> mResumeButton;
    QPointer<QPushButton> mStopButton;
};
