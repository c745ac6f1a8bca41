/*
 * Builds a window with two text lines, two progress bars and a pause and a resume button, and
 * switches it between its running and paused looks. The constructor makes the widgets, lays them
 * out and then calls resetUI, which ends in regionSpotterDidResume, so a new window and a reset
 * one start alike. The methods change only what is shown; none of them pauses or resumes a job.
 */
#include "app/RegionSpotterProgressWindow.h"

#include "panels/JobProgressWindows.h"
#include "views/CStringsTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString sText(const char* key)
{
    return CStringsTable::getString(QString::fromLatin1(RegionSpotterProgressWindow::kStringsTable),
                                    QString::fromLatin1(key));
}

template <typename T> T* sNamed(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

RegionSpotterProgressWindow::RegionSpotterProgressWindow(QWidget* parent) : HYWindow(parent)
{
    setObjectName(QStringLiteral("RegionSpotterProgressWindow"));
    setWindowTitle(sText("progressWindowTitle"));
    mPreparingMessageTextField = sNamed(new QLabel(this), "mPreparingMessageTextField");
    mSourceAssetTextField = sNamed(new QLabel(this), "mSourceAssetTextField");
    for (QLabel* field : {mPreparingMessageTextField.data(), mSourceAssetTextField.data()}) {
        // Plain text keeps a message or name that holds markup characters, such as "<b>", from
        // being read as rich text, which a QLabel would otherwise detect by itself.
        field->setTextFormat(Qt::PlainText);
        field->setMinimumWidth(360);
    }
    QFont bold = mPreparingMessageTextField->font();
    bold.setBold(true);
    mPreparingMessageTextField->setFont(bold);
    mAssetProgressIndicator = sNamed(new HYProgressIndicator(this), "mAssetProgressIndicator");
    mOverallProgressIndicator = sNamed(new HYProgressIndicator(this), "mOverallProgressIndicator");
    mPauseButton = sNamed(new QPushButton(sText("pauseButtonTitle"), this), "mPauseButton");
    mResumeButton = sNamed(new QPushButton(sText("resumeButtonTitle"), this), "mResumeButton");
    mPauseButton->setAutoDefault(false);
    mResumeButton->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mPreparingMessageTextField);
    layout->addWidget(mSourceAssetTextField);
    layout->addWidget(mAssetProgressIndicator);
    layout->addWidget(mOverallProgressIndicator);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(mPauseButton);
    buttons->addWidget(mResumeButton);
    layout->addLayout(buttons);
    setTabOrder(mPauseButton, mResumeButton);
    // Needs all six widgets to exist, since it uses their pointers unchecked. It runs before
    // sizeHint, so the height is measured with the resume button already hidden.
    resetUI();
    resize(460, sizeHint().height());
}

void RegionSpotterProgressWindow::updateUIPreparingMessage(const QString& text)
{
    mPreparingMessageTextField->setText(text);
}

void RegionSpotterProgressWindow::updateUIFromEvent(const CEvent&) {}

void RegionSpotterProgressWindow::resetUI()
{
    mPreparingMessageTextField->clear();
    mSourceAssetTextField->clear();
    for (HYProgressIndicator* bar : {mAssetProgressIndicator.data(), mOverallProgressIndicator.data()}) {
        bar->setDoubleValue(0.0);
        bar->setUsesThreadedAnimation(false);
    }
    // Only the overall bar is switched; the asset bar keeps the mode it has.
    mOverallProgressIndicator->setIndeterminate(true);
    regionSpotterDidResume();
}

// Swaps the buttons so that just one of the two shows; regionSpotterDidResume is the exact
// reverse, and calling either twice changes nothing more.
void RegionSpotterProgressWindow::regionSpotterDidPause()
{
    mPauseButton->setVisible(false);
    mResumeButton->setVisible(true);
}

void RegionSpotterProgressWindow::regionSpotterDidResume()
{
    mPauseButton->setVisible(true);
    mResumeButton->setVisible(false);
}
