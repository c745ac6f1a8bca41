// The splash window that covers the loading of the database at launch: the version and notice texts, a
// progress bar and a status line. It runs its actions (background jobs) one after the other and closes
// when every action has finished and its minimum display time has passed, whichever comes last. Its texts
// are in the strings table "SplashScreenWindow".
#pragma once

#include "framework/CEventHandlerBridge.h"
#include "toolbox/CString.h"
#include "views/HYWindowController.h"

#include <QEventLoop>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class CEventLoopTimer;
class CThreadX;
class QLabel;
class QProgressBar;

class SplashScreenWindowController : public HYWindowController, public CEventHandlerBridgeTarget
{
public:
    // The clock the minimum display time is measured with: universal seconds. Tests pass their own.
    using Clock = std::function<Float64()>;

    SplashScreenWindowController();
    ~SplashScreenWindowController() override;

    void setCopyrightText(const CString& text);
    void setVersionText(const CString& text);
    void setMinimumDisplayTime(Float64 seconds) { mMinimumDisplayTime = seconds; }
    void setRequiresUserInteraction(bool required) { mRequiresUserInteraction = required; }
    void setClock(Clock clock) { mClock = std::move(clock); }

    // Takes the action over; the window becomes its event handler. Actions run in the order added.
    void addAction(CThreadX* action);
    // Shows the window when there is something to wait for: a minimum time, an action or the user.
    void show();
    // Runs the actions and waits, delivering the main loop's events, until both conditions are met; then
    // closes the window. Returns at once when there is nothing to wait for.
    void runModal();

    UInt64 handleEvent(const CEvent& event) override;

    QProgressBar* progressIndicator() const { return mProgressIndicator; }
    QLabel* progressTextField() const { return mProgressTextField; }
    // When the window was shown (clock seconds), 0 before.
    Float64 shownAtTime() const { return mShownAtTime; }

private:
    void startNextSplashAction();
    void endModal();
    Float64 now() const;

    QLabel* mProgressTitleTextField;
    QProgressBar* mProgressIndicator;
    QLabel* mProgressTextField;
    QLabel* mCopyrightTextField;
    QLabel* mVersionTextField;

    bool mAllDone = true;
    bool mRequiresUserInteraction = false;
    bool mElapsed = true;
    CEventHandlerBridge mEventHandlerBridge;
    CThreadX* mCurrentAction = nullptr;
    std::unique_ptr<CEventLoopTimer> mTimer;
    Float64 mMinimumDisplayTime = 0.0;
    Float64 mShownAtTime = 0.0;
    std::vector<std::unique_ptr<CThreadX>> mActions;
    UInt32 mActionCount = 0;
    Clock mClock;
    QPointer<QEventLoop> mModalLoop;
};
