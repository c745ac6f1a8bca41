/*
 * Builds the job progress sheets and turns each report of a running job into label texts and bar
 * positions. The two job windows share a base that creates the widgets and resets them, while the
 * analysis window builds the same kind of layout on its own. A sheet starts from resetUI with its
 * overall bar indeterminate; reports then fill the labels and, once there is a total to measure
 * against, make that bar determinate. Control flows back only through the buttons: reject clicks
 * Stop, and whoever is connected to that button ends the job and closes the sheet.
 */
#include "panels/JobProgressWindows.h"

#include "framework/CEvent.h"
#include "framework/CTimeInfo.h"
#include "jobs/copier/CMediaAssetCopier.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "views/CStringsTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A null text becomes a null QString, so a label given a missing parameter is emptied instead of
// keeping the name from the previous report.
QString sQ(const CString* text)
{
    return (text != nullptr) ? QString::fromStdString(text->getUTF8String()) : QString();
}

// Type and size go to getParameter together and have to describe the same integer; the cast
// narrows the result to the 32 bits asked for.
UInt32 sUInt32(const CEvent& event, OSType key)
{
    return static_cast<UInt32>(event.getParameter(key, kEventParameterTypeUInt32, sizeof(UInt32)));
}

UInt64 sUInt64(const CEvent& event, OSType key)
{
    return event.getParameter(key, kEventParameterTypeUInt64, sizeof(UInt64));
}

// The cast is unchecked, so the key must name a parameter that holds a CTimeInfo. A missing time
// counts as 0 seconds, and as a maximum that gives an empty bar.
double sSeconds(const CEvent& event, OSType key)
{
    auto* time = static_cast<const CTimeInfo*>(event.getObjectParameter(key));
    return (time != nullptr) ? time->getSecondCount() : 0.0;
}

QLabel* sField(QWidget* parent, const char* name)
{
    auto* field = new QLabel(parent);
    field->setObjectName(QString::fromLatin1(name));
    // The constructors measure the window while the labels are still empty; this floor keeps them
    // wide enough for the names that arrive later.
    field->setMinimumWidth(360);
    // File names are shown literally. With Qt's automatic format, a name containing something like
    // <b> could be taken for markup.
    field->setTextFormat(Qt::PlainText);
    return field;
}

HYProgressIndicator* sBar(QWidget* parent, const char* name)
{
    auto* bar = new HYProgressIndicator(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setUsesThreadedAnimation(false);
    return bar;
}

QPushButton* sButton(QWidget* parent, const QString& title, const char* name)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Qt makes push buttons in a dialog auto-default, and Return could then press one of them.
    // With this off, Return does not pause or stop a job by that route.
    button->setAutoDefault(false);
    return button;
}

// Message, names, bars, and the buttons at the bottom right.
void sLayOut(QWidget* window, const std::vector<QWidget*>& rows, QPushButton* pause, QPushButton* resume,
             QPushButton* stop)
{
    auto* layout = new QVBoxLayout(window);
    for (QWidget* row : rows)
        layout->addWidget(row);
    auto* buttons = new QHBoxLayout();
    // The stretch comes before the buttons and takes the spare width, which pushes them to the
    // right edge.
    buttons->addStretch(1);
    buttons->addWidget(pause);
    buttons->addWidget(resume);
    buttons->addWidget(stop);
    layout->addLayout(buttons);
    // Pause and Resume are neighbours in the tab order, and since the hidden one is skipped, Tab
    // leads from whichever is showing to Stop.
    window->setTabOrder(pause, resume);
    window->setTabOrder(resume, stop);
}

// A sheet that went away on Escape would leave its job running unseen, and the job's next report would
// bring it back: Escape is the sheet's Stop, as on every other progress window.
void sPressStop(QPushButton* stop)
{
    // A disabled Stop makes Escape do nothing, and so does one whose window is not on screen.
    // click() emits the same signal as a mouse press, so the owner's connected action runs
    // unchanged.
    if ((stop != nullptr) && stop->isVisible() && stop->isEnabled())
        stop->click();
}

} // namespace

HYProgressIndicator::HYProgressIndicator(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    refresh();
}

// Maximum and value may be set in either order, because both are kept and refresh computes the
// fraction anew after each call.
void HYProgressIndicator::setMaxValue(double maximum)
{
    mMaximum = maximum;
    refresh();
}

void HYProgressIndicator::setDoubleValue(double value)
{
    mValue = value;
    refresh();
}

void HYProgressIndicator::setIndeterminate(bool indeterminate)
{
    mIndeterminate = indeterminate;
    refresh();
}

void HYProgressIndicator::refresh()
{
    // A range of 0 to 0 is how QProgressBar is told to show a busy bar. The kept numbers are
    // untouched, and the next refresh in determinate mode draws them.
    if (mIndeterminate) {
        setRange(0, 0);
        return;
    }
    setRange(0, kScale);
    // A maximum of 0 gives an empty bar rather than a division by zero, and a value beyond its
    // maximum stops at full. For example 6,000,000,000 of 8,000,000,000 bytes, both too large for
    // an int, gives 0.75 and so the position 75000.
    double fraction = (mMaximum > 0.0) ? std::clamp(mValue / mMaximum, 0.0, 1.0) : 0.0;
    setValue(static_cast<int>(std::lround(fraction * kScale)));
}

// mTable is set in the initialiser list because the title and the button titles below are already
// looked up through getString.
JobProgressWindow::JobProgressWindow(QWidget* parent, const QString& table, const char* objectName)
    : HYWindow(parent), mTable(table)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(getString("progressWindowTitle"));
    mProcessingMessageTextField = sField(this, "mProcessingMessageTextField");
    mSourceFilesTextField = sField(this, "mSourceFilesTextField");
    mDestinationFilesTextField = sField(this, "mDestinationFilesTextField");
    mAssetProgressIndicator = sBar(this, "mAssetProgressIndicator");
    mOverallProgressIndicator = sBar(this, "mOverallProgressIndicator");
    mPauseButton = sButton(this, getString("pauseButtonTitle"), "mPauseButton");
    mResumeButton = sButton(this, getString("resumeButtonTitle"), "mResumeButton");
    mStopButton = sButton(this, getString("stopButtonTitle"), "mStopButton");
    QFont bold = mProcessingMessageTextField->font();
    bold.setBold(true);
    mProcessingMessageTextField->setFont(bold);
    sLayOut(this,
            {mProcessingMessageTextField, mSourceFilesTextField, mDestinationFilesTextField,
             mAssetProgressIndicator, mOverallProgressIndicator},
            mPauseButton, mResumeButton, mStopButton);
    // The reset must follow the creation of every widget it touches, and it precedes the resize so
    // that the hidden Resume button does not count in the size hint.
    resetUI();
    resize(460, sizeHint().height());
}

QString JobProgressWindow::getString(const char* key) const
{
    return CStringsTable::getString(mTable, QString::fromLatin1(key));
}

// The maxima of the previous run stay in the bars; that does not show, since a value of 0 gives an
// empty bar against whatever maximum is left.
void JobProgressWindow::resetUI()
{
    mProcessingMessageTextField->clear();
    mSourceFilesTextField->clear();
    mDestinationFilesTextField->clear();
    mAssetProgressIndicator->setDoubleValue(0.0);
    mOverallProgressIndicator->setDoubleValue(0.0);
    mOverallProgressIndicator->setIndeterminate(true);
    showPaused(false);
}

// Replaces the message alone. The next progress event writes its own message over it, so this
// suits texts shown between reports.
void JobProgressWindow::updateUIProgressMessage(const QString& text)
{
    mProcessingMessageTextField->setText(text);
}

// The base class's reject is deliberately not called: the sheet stays up until its owner closes
// it, even after Stop was clicked.
void JobProgressWindow::reject()
{
    sPressStop(mStopButton);
}

// Pause and Resume are swapped as a pair, so one of them is offered at a time. Just the display
// changes; the job is not told anything here.
void JobProgressWindow::showPaused(bool paused)
{
    mPauseButton->setVisible(!paused);
    mResumeButton->setVisible(paused);
}

MediaAssetProcessorProgressWindow::MediaAssetProcessorProgressWindow(QWidget* parent)
    : JobProgressWindow(parent, QStringLiteral("MediaAssetProcessorUI"), "MediaAssetProcessorProgressWindow")
{
}

// The drawing is left to a free function that takes the widgets as arguments, so fields of another
// window can be filled from the same event.
void MediaAssetProcessorProgressWindow::updateUIFromEvent(const CEvent& event)
{
    showProcessorProgress(event, getString("statusMessageTextFormat"), mProcessingMessageTextField,
                          mSourceFilesTextField, mDestinationFilesTextField, mAssetProgressIndicator,
                          mOverallProgressIndicator);
}

void showProcessorProgress(const CEvent& event, const QString& messageFormat, QLabel* message, QLabel* source,
                           QLabel* destination, HYProgressIndicator* item, HYProgressIndicator* overall)
{
    UInt32 index = sUInt32(event, kProcessorItemIndexParameter);
    UInt32 count = sUInt32(event, kProcessorItemCountParameter);
    auto* phase = static_cast<const CString*>(event.getObjectParameter(kProcessorPhaseTextParameter));
    // The index counts from 0, so index 2 of 5 is shown as 3 and 5. The phase is substituted last,
    // so a percent sign followed by a digit inside it is not taken for a place marker.
    message->setText(messageFormat.arg(index + 1).arg(count).arg(sQ(phase)));
    source->setText(
        sQ(static_cast<const CString*>(event.getObjectParameter(kProcessorItemDescriptionParameter))));
    destination->setText(
        sQ(static_cast<const CString*>(event.getObjectParameter(kProcessorOutputNamesParameter))));
    item->setMaxValue(sSeconds(event, kProcessorItemDurationParameter));
    item->setDoubleValue(sSeconds(event, kProcessorPositionParameter));
    // Until the processor has counted its assets the run's bar keeps showing activity.
    if (count != 0) {
        // The bar then stays determinate until resetUI, and later reports merely move it.
        overall->setIndeterminate(false);
        overall->setMaxValue(sSeconds(event, kProcessorTotalParameter));
        overall->setDoubleValue(sSeconds(event, kProcessorDoneParameter));
    }
}

MediaAssetCopierProgressWindow::MediaAssetCopierProgressWindow(QWidget* parent)
    : JobProgressWindow(parent, QStringLiteral("MediaAssetCopierUI"), "MediaAssetCopierProgressWindow")
{
}

void MediaAssetCopierProgressWindow::updateUIFromEvent(const CEvent& event)
{
    // The number of files done is also the zero-based index of the current one: with 3 of 10 done
    // the message shows 4 and 10.
    UInt32 index = sUInt32(event, kCopierFilesDoneParameter);
    UInt32 count = sUInt32(event, kCopierTotalFilesParameter);
    mProcessingMessageTextField->setText(getString("statusMessageTextFormat").arg(index + 1).arg(count));
    mSourceFilesTextField->setText(
        sQ(static_cast<const CString*>(event.getObjectParameter(kCopierSourceNameParameter))));
    mDestinationFilesTextField->setText(
        sQ(static_cast<const CString*>(event.getObjectParameter(kCopierDestinationNameParameter))));
    mAssetProgressIndicator->setMaxValue(static_cast<double>(sUInt64(event, kCopierFileSizeParameter)));
    mAssetProgressIndicator->setDoubleValue(
        static_cast<double>(sUInt64(event, kCopierFileBytesDoneParameter)));
    if (count != 0) {
        // The overall bar advances by bytes, not by files, so one large file moves it further than
        // many small ones.
        mOverallProgressIndicator->setIndeterminate(false);
        mOverallProgressIndicator->setMaxValue(
            static_cast<double>(sUInt64(event, kCopierTotalBytesParameter)));
        mOverallProgressIndicator->setDoubleValue(
            static_cast<double>(sUInt64(event, kCopierBytesDoneParameter)));
    }
}

MediaAssetPlayerAnalysisProgressWindow::MediaAssetPlayerAnalysisProgressWindow(QWidget* parent)
    : HYWindow(parent)
{
    setObjectName(QStringLiteral("MediaAssetPlayerAnalysisProgressWindow"));
    // This window has no base class holding a table name, so the lambda binds the lookups to the
    // player's strings.
    auto text = [](const char* key) {
        return CStringsTable::getString(QStringLiteral("MediaAssetPlayerUI"), QString::fromLatin1(key));
    };
    setWindowTitle(text("analysisWindowTitle"));
    mAnalyzingMessageTextField = sField(this, "mAnalyzingMessageTextField");
    mSourceAssetTextField = sField(this, "mSourceAssetTextField");
    mAssetProgressIndicator = sBar(this, "mAssetProgressIndicator");
    mOverallProgressIndicator = sBar(this, "mOverallProgressIndicator");
    mPauseButton = sButton(this, text("pauseButtonTitle"), "mPauseButton");
    mResumeButton = sButton(this, text("resumeButtonTitle"), "mResumeButton");
    mStopButton = sButton(this, text("stopButtonTitle"), "mStopButton");
    QFont bold = mAnalyzingMessageTextField->font();
    bold.setBold(true);
    mAnalyzingMessageTextField->setFont(bold);
    sLayOut(this,
            {mAnalyzingMessageTextField, mSourceAssetTextField, mAssetProgressIndicator,
             mOverallProgressIndicator},
            mPauseButton, mResumeButton, mStopButton);
    resetUI();
    resize(460, sizeHint().height());
}

void MediaAssetPlayerAnalysisProgressWindow::updateUIWithCurrentAssetIndex(
    UInt32 index, UInt32 count, const QString& currentAssetName, const CTimeInfo& currentAssetTime,
    const CTimeInfo& totalAssetTime, const CTimeInfo& currentOverallTime, const CTimeInfo& totalOverallTime)
{
    // The index is shown as it is passed, without the 1 the other two windows add. The caller has
    // to count from 1: 1 and 4 read "Analyzing file 1 of 4...".
    mAnalyzingMessageTextField->setText(QStringLiteral("Analyzing file %1 of %2...").arg(index).arg(count));
    mSourceAssetTextField->setText(currentAssetName);
    mAssetProgressIndicator->setMaxValue(totalAssetTime.getSecondCount());
    mAssetProgressIndicator->setDoubleValue(currentAssetTime.getSecondCount());
    // Left indeterminate the overall bar would never show the values it is given.
    mOverallProgressIndicator->setIndeterminate(false);
    mOverallProgressIndicator->setMaxValue(totalOverallTime.getSecondCount());
    mOverallProgressIndicator->setDoubleValue(currentOverallTime.getSecondCount());
}

void MediaAssetPlayerAnalysisProgressWindow::reject()
{
    sPressStop(mStopButton);
}

void MediaAssetPlayerAnalysisProgressWindow::resetUI()
{
    mAnalyzingMessageTextField->clear();
    mSourceAssetTextField->clear();
    mAssetProgressIndicator->setDoubleValue(0.0);
    mOverallProgressIndicator->setDoubleValue(0.0);
    mOverallProgressIndicator->setIndeterminate(true);
    // Going through the resume method brings Pause back if the previous run was left paused.
    playbackAnalysisDidResume();
}

void MediaAssetPlayerAnalysisProgressWindow::playbackAnalysisDidPause()
{
    mPauseButton->setVisible(false);
    mResumeButton->setVisible(true);
}

void MediaAssetPlayerAnalysisProgressWindow::playbackAnalysisDidResume()
{
    mPauseButton->setVisible(true);
    mResumeButton->setVisible(false);
}
