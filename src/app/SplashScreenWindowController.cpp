/*
 * Shows a start-up window while a queue of thread jobs runs one after another. The order of use is
 * addAction for each job, then show, then runModal, which blocks in an event loop of its own. Each
 * job sends its progress and its end to handleEvent through the bridge; an end starts the next job
 * through startNextSplashAction. The loop ends once both the jobs are done (mAllDone) and the
 * minimum display time is over (mElapsed), whichever comes last.
 */
#include "app/SplashScreenWindowController.h"

#include "app/AppText.h"

#include "framework/CEventLoopTimer.h"
#include "framework/CNetworkThreads.h"
#include "framework/CThreadX.h"
#include "toolbox/Date.h"
#include "views/CStringsTable.h"
#include "views/HYWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

const QString kTable("SplashScreenWindow");

// The bar counts in thousandths of an action: a QProgressBar holds integers.
constexpr int kStepsPerAction = 1000;

} // namespace

SplashScreenWindowController::SplashScreenWindowController()
    : HYWindowController(new HYWindow(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)),
      mEventHandlerBridge(this)
{
    HYWindow* splash = window();
    splash->setObjectName("SplashScreenWindow");
    splash->setModal(true);

    mProgressTitleTextField = new QLabel(CStringsTable::getString(kTable, "progressTitle"), splash);
    mProgressTitleTextField->setObjectName("mProgressTitleTextField");
    QFont titleFont = mProgressTitleTextField->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2.0);
    titleFont.setBold(true);
    mProgressTitleTextField->setFont(titleFont);

    mProgressIndicator = new QProgressBar(splash);
    mProgressIndicator->setObjectName("mProgressIndicator");
    // Minimum and maximum both 0 make a QProgressBar show a busy animation; startNextSplashAction
    // sets the real range.
    mProgressIndicator->setMinimum(0);
    mProgressIndicator->setMaximum(0);
    mProgressIndicator->setTextVisible(false);

    mProgressTextField = new QLabel(splash);
    mProgressTextField->setObjectName("mProgressTextField");
    mCopyrightTextField = new QLabel(splash);
    mCopyrightTextField->setObjectName("mCopyrightTextField");
    mCopyrightTextField->setWordWrap(true);
    mVersionTextField = new QLabel(splash);
    mVersionTextField->setObjectName("mVersionTextField");

    QVBoxLayout* layout = new QVBoxLayout(splash);
    layout->setContentsMargins(24, 24, 24, 18);
    layout->addWidget(mProgressTitleTextField);
    layout->addWidget(mVersionTextField);
    layout->addStretch(1);
    layout->addWidget(mProgressIndicator);
    layout->addWidget(mProgressTextField);
    layout->addWidget(mCopyrightTextField);
    splash->setMinimumSize(460, 260);
}

SplashScreenWindowController::~SplashScreenWindowController()
{
    // The timer and the jobs hold a pointer to the event bridge, so they go while the bridge, a
    // member, still exists. The window goes last; its labels and bar are its children and go with
    // it.
    mTimer.reset();
    // A job still listed is stopped by its own destructor before it goes.
    mActions.clear();
    delete window();
}

// Uses the clock that was set, if there is one, else the system's time. The minimum display time
// is measured with it, but the timer itself runs on real time.
Float64 SplashScreenWindowController::now() const
{
    return mClock ? mClock() : getCurrentUniversalTime();
}

void SplashScreenWindowController::setCopyrightText(const CString& text)
{
    mCopyrightTextField->setText(appQString(text));
}

void SplashScreenWindowController::setVersionText(const CString& text)
{
    mVersionTextField->setText(appQString(text));
}

// Takes ownership of the job, which must not have been started yet: its handler is set here, and
// runModal starts the jobs in the order they were added. mActionCount is the total and does not
// fall when a job is removed, so the difference to the list's size is the number of jobs done.
void SplashScreenWindowController::addAction(CThreadX* action)
{
    action->setEventHandler(&mEventHandlerBridge);
    mAllDone = false;
    mActions.emplace_back(action);
    ++mActionCount;
}

void SplashScreenWindowController::show()
{
    // With no minimum time, no job and no need for the user there is nothing to wait for, and the
    // window never appears. runModal makes the same test, so the two agree.
    if ((mMinimumDisplayTime <= 0.0) && (mActionCount == 0) && !mRequiresUserInteraction)
        return;
    mShownAtTime = now();
    window()->adjustSize();
    window()->show();
}

void SplashScreenWindowController::runModal()
{
    if ((mMinimumDisplayTime <= 0.0) && (mActionCount == 0) && !mRequiresUserInteraction)
        return;

    // Only the time still missing is waited for: with a minimum of 3 seconds and 1.2 already spent
    // since show, the timer gets 1.8. If the time is already over it gets 0 and still fires
    // through the loop. Without a prior show, counting begins now.
    if (mMinimumDisplayTime > 0.0) {
        mElapsed = false;
        if (mShownAtTime == 0.0)
            mShownAtTime = now();
        Float64 remaining = mMinimumDisplayTime - (now() - mShownAtTime);
        mTimer = std::make_unique<CEventLoopTimer>(&mEventHandlerBridge, nullptr, true,
                                                   remaining > 0.0 ? remaining : 0.0);
    }

    startNextSplashAction();

    // The conditions may already be met (no action and a timer that has not fired cannot be): a loop
    // that would never be ended is not entered.
    if (!(mAllDone && mElapsed)) {
        QEventLoop loop;
        // The loop lives on this stack frame, so the pointer is valid only while exec runs and is
        // cleared right after it.
        mModalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        mModalLoop = nullptr;
    }
    mTimer.reset();
    window()->close();
}

// Does nothing when no modal loop is running, so it may be called at any time.
void SplashScreenWindowController::endModal()
{
    if (mModalLoop != nullptr)
        mModalLoop->quit();
}

// Called once by runModal to begin and then at the end of each job. It first destroys the finished
// job, then starts the one at the front of the list or marks the whole queue done.
void SplashScreenWindowController::startNextSplashAction()
{
    if (mCurrentAction != nullptr) {
        CThreadX* finished = mCurrentAction;
        // Cleared before the job is destroyed, so that mCurrentAction never points to a deleted
        // thread.
        mCurrentAction = nullptr;
        std::erase_if(mActions, [finished](const std::unique_ptr<CThreadX>& action) {
            return action.get() == finished;
        });
    }

    // With no jobs at all the maximum stays 0 and the bar keeps its busy animation.
    mProgressIndicator->setMaximum(int(mActionCount) * kStepsPerAction);
    if (!mActions.empty()) {
        mCurrentAction = mActions.front().get();
        // The job about to start is still listed, so it does not count as done: with 4 added and 3
        // listed the bar stands at 1000 of 4000.
        mProgressIndicator->setValue(int(mActionCount - UInt32(mActions.size())) * kStepsPerAction);
        mProgressTextField->setText(QString());
        // A job that can't start posts its end ('Thr2') itself, so the splash still moves on.
        (void)mCurrentAction->start();
    } else {
        mAllDone = true;
        mProgressIndicator->setValue(mProgressIndicator->maximum());
        mProgressTextField->setText(QString());
    }
}

// Takes the progress and end events of the current job and the timer's event, and answers 0 for
// them; others are left unhandled.
UInt64 SplashScreenWindowController::handleEvent(const CEvent& event)
{
    if (event.getClass() != kEventClassCustom)
        return kEventNotHandledResult;

    OSType kind = event.getKind();
    bool isProgress = (kind == kThreadProgressEventKind) || (kind == kStreamProgressEventKind);
    if (isProgress || (kind == kThreadFinishedEventKind)) {
        // An event of a job other than the current one is refused, so a late message can't move
        // the bar or end the wrong job.
        if ((mCurrentAction == nullptr) || (event.getObjectParameter(kThreadParameter) != mCurrentAction))
            return kEventNotHandledResult;
        if (isProgress) {
            Float32 progress = 0.0f;
            // A stream's progress counts only when its show parameter is 1. Otherwise the progress
            // stays 0 and the bar stands at the start of this job's share, while the status text
            // is still updated.
            bool hasProgress = (kind == kThreadProgressEventKind) ||
                               (event.getParameter(kStreamShowProgressParameter, kEventParameterTypeUInt32,
                                                   sizeof(UInt32)) == 1);
            if (hasProgress && event.hasParameter(kThreadProgressParameter))
                (void)event.getParameter(kThreadProgressParameter, kEventParameterTypeFloat32,
                                         sizeof(progress), &progress);
            // Jobs done plus the part of the current one: with 3 added, 2 listed and a progress of
            // 0.25 this is 1.25, so the bar goes to 1250 of 3000. Adding 0.5 rounds to the nearest
            // step.
            Float64 done = Float64(mActionCount - UInt32(mActions.size())) + Float64(progress);
            mProgressIndicator->setValue(int(done * kStepsPerAction + 0.5));
            const CString* status =
                static_cast<const CString*>(event.getObjectParameter(kThreadStatusParameter));
            mProgressTextField->setText(status != nullptr ? appQString(*status) : QString());
        } else {
            // This destroys the job that sent the event, so the event's thread must not be used
            // after it.
            startNextSplashAction();
            if (mAllDone && mElapsed)
                endModal();
        }
        return 0;
    }

    if (kind == kEventLoopTimerEventKind) {
        // If jobs are still running the loop goes on, and the end of the last one closes it.
        mElapsed = true;
        if (mAllDone)
            endModal();
        return 0;
    }
    return kEventNotHandledResult;
}
