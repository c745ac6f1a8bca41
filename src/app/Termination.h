// How the application quits. With no unsaved session, no copy or conversion running and a database that
// needs no saving it ends at once. Otherwise the quit is deferred: with two or more unsaved sessions the user
// is asked first (go through the windows, cancel, or quit at once discarding the sessions); then each session
// window with unsaved changes asks about them in turn; then, when windows are copying or converting files
// (a rapid conversion's too), the user is asked once whether to stop those jobs, which are stopped as their
// Stop buttons stop them only once the quit is certain; background analysis stops and the database is saved;
// only then are the windows closed and the application ended. A cancel at any question ends the quit and
// leaves every window open as it was, its jobs going on. A database that could not be
// saved is asked about as a session is: saved again, left unsaved, or the quit cancelled.
//
// Qt has no deferred answer to a quit request: the states below stand in for it, and the walk goes on from
// the answers of the windows' questions.
#pragma once

#include "app/SessionWindowController.h"
#include "toolbox/Types.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class SessionWindows;

class Termination : public QObject
{
public:
    enum EState {
        kNone,
        // The quit waits for its question or walk to start.
        kDeferred,
        // The session windows are asked about one by one, then the database is saved and they close.
        kWalking,
        kRepliedYes,
        kRepliedNo,
    };

    // The answers of the count question, by button index.
    enum : UInt32 { kReviewWindows = 0, kCancelQuit = 1, kQuitAtOnce = 2 };
    // The answers of the question about a database that could not be saved.
    enum : UInt32 { kSaveDatabase = 0, kCancelSavingDatabase = 1, kDoNotSaveDatabase = 2 };
    // The answers of the question about the copies and conversions that are running.
    enum : UInt32 { kStopJobs = 0, kCancelStopJobs = 1 };

    struct SHooks
    {
        // Ends the process's loop. Default: QCoreApplication::exit(0).
        std::function<void()> mQuit;
        // Defaults: the database's own.
        std::function<bool()> mDatabaseNeedsSaving;
        // False when the database keeps changes that the save could not write.
        std::function<bool()> mStopBackgroundAnalysisAndSaveDatabase;
        // After a quit cancelled once the analysis had stopped.
        std::function<void()> mResumeBackgroundAnalysis;
    };

    Termination(SessionWindows& windows, SHooks hooks, QObject* parent = nullptr);

    // A quit request (the Quit command, the last window closing, the desktop session ending). A request
    // while a quit runs is ignored.
    void applicationShouldTerminate();
    bool applicationShouldTerminateInProgress() const { return mApplicationShouldTerminate; }
    EState state() const { return mState; }

    // From the session windows: one has closed (when it was being asked about, the walk goes on without
    // it) or a close of the user's was cancelled (the quit ends).
    void sessionWindowControllerClosed(SessionWindowController* controller);
    void sessionWindowControllerCancelledClose();

private:
    void timerProc(UInt32 count);
    // Asks the next window whose changes are not answered for yet, or finishes the walk.
    void processNextItem();
    bool isAnswered(SessionWindowController* controller) const;
    bool hasRunningJobs() const;
    // Asks whether the copies and conversions that run may be stopped and stops them; false when the user
    // cancelled the quit.
    bool stopJobs();
    // Saves the database, asking again while it can't be saved; false when the user cancelled the quit.
    bool saveDatabase();
    // The database saved, every window is closed without asking and the application ends.
    void finishWalk();
    void reply(bool terminate);

    SessionWindows& mWindows;
    SHooks mHooks;
    bool mApplicationShouldTerminate = false;
    bool mClosingWindows = false;
    EState mState = kNone;
    // The windows whose changes were saved or given up in this walk, and the one being asked about;
    // either may be closed meanwhile.
    std::vector<QPointer<SessionWindowController>> mAnswered;
    QPointer<SessionWindowController> mAsked;
    // Counts the questions, so that the answer of one the walk no longer waits for is dropped.
    UInt64 mQuestion = 0;
};
