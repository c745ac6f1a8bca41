#include "app/Termination.h"

#include "app/SessionWindows.h"
#include "library/CDatabase.h"
#include "views/HYAlert.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

const QString kTable("HYAppDelegate");

} // namespace

Termination::Termination(SessionWindows& windows, SHooks hooks, QObject* parent)
    : QObject(parent), mWindows(windows), mHooks(std::move(hooks))
{
    if (!mHooks.mQuit)
        mHooks.mQuit = []() { QCoreApplication::exit(0); };
    if (!mHooks.mDatabaseNeedsSaving)
        mHooks.mDatabaseNeedsSaving = []() { return CDatabase::needsSaving(); };
    if (!mHooks.mStopBackgroundAnalysisAndSaveDatabase)
        mHooks.mStopBackgroundAnalysisAndSaveDatabase = []() {
            CDatabase::stopBackgroundAnalysis();
            CDatabase::save();
            // The process ends only once the file is in place.
            CDatabase::waitUntilIdle();
        };
}

void Termination::applicationShouldTerminate()
{
    if (mApplicationShouldTerminate)
        return;
    mApplicationShouldTerminate = true;
    UInt32 count = 0;
    for (SessionWindowController* controller : mWindows.sessionWindowControllers())
        if (controller->needToSaveSession())
            count++;
    if ((count == 0) && !mHooks.mDatabaseNeedsSaving()) {
        reply(true);
        return;
    }
    mState = kDeferred;
    // From the loop, as a deferred answer would come: the request's caller returns first.
    QTimer::singleShot(0, this, [this, count]() { timerProc(count); });
}

void Termination::timerProc(UInt32 count)
{
    if (mState != kDeferred)
        return;
    if (count <= 1) {
        processNextItem();
        return;
    }
    UInt32 answer = HYAlert::showAppModal(HYAlert::kStyleInformational,
                                          SAlertKeys{kTable, "applicationShouldTerminateMessageText",
                                                     "applicationShouldTerminateInfoText",
                                                     "applicationShouldTerminateButtonTitles", std::nullopt},
                                          {{"<SESSIONCOUNT>", QString::number(count)}});
    switch (answer) {
    case kReviewWindows:
        processNextItem();
        break;
    case kQuitAtOnce:
        quitDiscardingSessions();
        break;
    default:
        reply(false);
        break;
    }
}

void Termination::processNextItem()
{
    if (!mApplicationShouldTerminate)
        return;
    mState = kWalking;
    const std::vector<SessionWindowController*>& controllers = mWindows.sessionWindowControllers();
    if (!controllers.empty()) {
        // Its own question, then sessionWindowControllerClosed or sessionWindowControllerCancelledClose.
        controllers.front()->closeWindow();
        return;
    }
    finishWalk();
}

void Termination::quitDiscardingSessions()
{
    mState = kWalking;
    mDiscarding = true;
    // Only the sessions' changes are given up; the database is still saved.
    while (!mWindows.sessionWindowControllers().empty())
        mWindows.sessionWindowControllers().front()->doClose();
    mDiscarding = false;
    finishWalk();
}

void Termination::finishWalk()
{
    for (const QPointer<QWidget>& window : mWindows.plainWindows())
        if (!window.isNull())
            window->close();
    mHooks.mStopBackgroundAnalysisAndSaveDatabase();
    reply(true);
}

void Termination::sessionWindowControllerClosed()
{
    if (!mApplicationShouldTerminate || mDiscarding || (mState != kWalking))
        return;
    // On the next turn: the closed controller is still returning from its close.
    QTimer::singleShot(0, this, [this]() { processNextItem(); });
}

void Termination::sessionWindowControllerCancelledClose()
{
    if (mApplicationShouldTerminate)
        reply(false);
}

void Termination::reply(bool terminate)
{
    if (!terminate) {
        mApplicationShouldTerminate = false;
        mState = kRepliedNo;
        return;
    }
    mState = kRepliedYes;
    mHooks.mQuit();
}
