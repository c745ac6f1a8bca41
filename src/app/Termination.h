// How the application quits. With no unsaved session and a database that needs no saving it ends at once.
// Otherwise the quit is deferred: with two or more unsaved sessions the user is asked first (go through
// the windows, cancel, or quit at once discarding the sessions); then every session window is closed from
// the front of the list, each asking about its own changes, background analysis stops, the database is
// saved and the application ends. A cancel at the question or at any window's own question ends the quit
// and leaves the application running.
//
// Qt has no deferred answer to a quit request: the states below stand in for it, and the walk goes on from
// the session windows' close reports.
#pragma once

#include "toolbox/Types.h"

#include <QObject>

#include <functional>

class SessionWindows;

class Termination : public QObject
{
public:
    enum EState {
        kNone,
        // The quit waits for its question or walk to start.
        kDeferred,
        // Session windows are being closed one by one.
        kWalking,
        kRepliedYes,
        kRepliedNo,
    };

    // The answers of the count question, by button index.
    enum : UInt32 { kReviewWindows = 0, kCancelQuit = 1, kQuitAtOnce = 2 };

    struct SHooks
    {
        // Ends the process's loop. Default: QCoreApplication::exit(0).
        std::function<void()> mQuit;
        // Defaults: the database's own.
        std::function<bool()> mDatabaseNeedsSaving;
        std::function<void()> mStopBackgroundAnalysisAndSaveDatabase;
    };

    Termination(SessionWindows& windows, SHooks hooks, QObject* parent = nullptr);

    // A quit request (the Quit command, the last window closing, the desktop session ending). A request
    // while a quit runs is ignored.
    void applicationShouldTerminate();
    bool applicationShouldTerminateInProgress() const { return mApplicationShouldTerminate; }
    EState state() const { return mState; }

    // From the session windows: one has closed (the walk goes on) or a close was cancelled (the quit ends).
    void sessionWindowControllerClosed();
    void sessionWindowControllerCancelledClose();

private:
    void timerProc(UInt32 count);
    void processNextItem();
    // Closes every session window without asking, then ends as the walk does.
    void quitDiscardingSessions();
    void finishWalk();
    void reply(bool terminate);

    SessionWindows& mWindows;
    SHooks mHooks;
    bool mApplicationShouldTerminate = false;
    bool mDiscarding = false;
    EState mState = kNone;
};
