/*
 * Opens search windows and keeps their controllers alive. A window starts as a session, which goes
 * into a controller; if that reports no read error, one process-wide owner takes the controller,
 * becomes its delegate, and the window is shown. Callers then hold only the widget, and the other
 * functions find the controller again by comparing window pointers. A controller leaves the owner
 * by discard, by release to a caller, or by a queued removal after its window reports its close.
 */
#include "app/SearchWindowLaunch.h"

#include "app/SearchWindowController.h"
#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "jobs/session/CSearchSession.h"
#include "panels/PanelTexts.h"
#include "toolbox/CLogFile.h"

#include <QApplication>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Owns the controllers of the open search windows; a closed window's controller goes on a later turn of
// the loop, as the close is reported from inside its own handling.
class CSearchWindowOwner : public SessionWindowControllerDelegate
{
public:
    SearchWindowController* adopt(std::unique_ptr<SearchWindowController> controller)
    {
        // The delegate is set before the window is shown, so a close reported by the window
        // reaches this owner.
        controller->setDelegate(this);
        mControllers.push_back(std::move(controller));
        return mControllers.back().get();
    }

    SearchWindowController* controllerOfWindow(const QWidget* window) const
    {
        for (const auto& controller : mControllers)
            if (controller->sessionWindow() == window)
                return controller.get();
        return nullptr;
    }

    SearchWindowController* release(const QWidget* window)
    {
        auto found = std::find_if(mControllers.begin(), mControllers.end(), [window](const auto& controller) {
            return controller->sessionWindow() == window;
        });
        if (found == mControllers.end())
            return nullptr;
        // The unique_ptr gives up the controller before its slot is erased; erasing first would
        // delete the controller the caller is about to receive. Its delegate is cleared because
        // this owner no longer answers for it.
        SearchWindowController* released = found->release();
        mControllers.erase(found);
        released->setDelegate(nullptr);
        return released;
    }

    // Answers whether the window was one of the controllers', which is then gone with it.
    bool discard(const QWidget* window)
    {
        auto found = std::find_if(mControllers.begin(), mControllers.end(), [window](const auto& controller) {
            return controller->sessionWindow() == window;
        });
        if (found == mControllers.end())
            return false;
        mControllers.erase(found);
        return true;
    }

    void sessionWindowControllerAdjustWindowOriginIfNecessary(SessionWindowController*) override {}
    void sessionWindowControllerCancelledClose(SessionWindowController*) override {}
    void sessionWindowControllerClose(SessionWindowController* closed) override
    {
        // Kept until then, so that a discard meanwhile still finds it.
        QMetaObject::invokeMethod(
            qApp,
            [this, closed] {
                // The captured pointer is only compared, not followed: by this turn a discard may
                // have deleted the controller or a release handed it on, and then nothing is found
                // and nothing happens.
                auto found =
                    std::find_if(mControllers.begin(), mControllers.end(),
                                 [closed](const auto& controller) { return controller.get() == closed; });
                if (found != mControllers.end())
                    mControllers.erase(found);
            },
            Qt::QueuedConnection);
    }

private:
    std::vector<std::unique_ptr<SearchWindowController>> mControllers;
};

CSearchWindowOwner& sOwner()
{
    // Held by a pointer that is never deleted, so controllers still open at exit are not destroyed
    // during static destruction.
    static CSearchWindowOwner* owner = new CSearchWindowOwner;
    return *owner;
}

} // namespace

QWidget* SearchWindowLaunch::makeSearchWindow(const QString& sessionPath)
{
    std::unique_ptr<CSearchSession> session =
        sessionPath.isEmpty() ? std::make_unique<CSearchSession>()
                              : std::make_unique<CSearchSession>(
                                    CFileX(CURLX(toCString(sessionPath), false, CURLX::kPathStylePOSIX)));
    ResultCode readError = 0;
    auto controller = std::make_unique<SearchWindowController>(std::move(session), &readError);
    // The local unique_ptr still owns the controller here, so returning deletes it before any
    // window was shown or adopted.
    if (readError != 0) {
        LogErrorCode(readError,
                     CString("the search session file could not be read: ") + toCString(sessionPath));
        return nullptr;
    }
    SearchWindowController* kept = sOwner().adopt(std::move(controller));
    kept->showWindow();
    return kept->sessionWindow();
}

void SearchWindowLaunch::discardWindow(QWidget* window)
{
    // A null window is ignored; the plain delete runs only when no controller was found for the
    // widget.
    if ((window != nullptr) && !sOwner().discard(window))
        delete window;
}

SearchWindowController* SearchWindowLaunch::controllerOfWindow(const QWidget* window)
{
    return sOwner().controllerOfWindow(window);
}

SearchWindowController* SearchWindowLaunch::releaseController(const QWidget* window)
{
    return sOwner().release(window);
}
