/*
 * Keeps the session controllers, the plain windows and the running rapid conversions in three
 * lists, and acts as the delegate of the controllers it lists. A session window enters through
 * addAndShow, however it was made, and leaves through sessionWindowControllerClose, which puts its
 * deletion off until the event loop runs again. What is still listed at the end is deleted by the
 * destructor. The shell learns of these steps through the listeners; each is optional, and one
 * that is not set simply misses its call.
 */
#include "app/SessionWindows.h"

#include "app/AppDelegate.h"
#include "app/SearchWindowController.h"
#include "app/SearchWindowLaunch.h"
#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "jobs/session/CAudioConvertSession.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

const QString kTable("HYAppDelegate");

// How far a window is moved from the one it would cover.
constexpr int kCascadeOffset = 22;

// Goes through UTF-8, so that a path with characters outside ASCII keeps them.
CString sCString(const QString& text)
{
    return CString(text.toUtf8().toStdString());
}

// The window's top-left corner, from where a window covering it is cascaded: right and down, kept on the
// screen's available area, so that a window at the edge stays where it is.
QPoint sCascadedOrigin(QWidget* window, const QPoint& from)
{
    QPoint origin = from + QPoint(kCascadeOffset, kCascadeOffset);
    QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return origin;
    QRect available = screen->availableGeometry();
    QSize size = window->geometry().size();
    // The inner limit keeps the right edge on the screen, the outer one the left edge, which wins
    // when the window is wider than the screen. QRect::right() is one less than left plus width,
    // hence the + 1: on an area from 0 to 1919, a window 800 wide goes no further right than 1120,
    // so one cascaded from 1110 lands on 1120 and not 1132.
    origin.setX(std::max(available.left(), std::min(origin.x(), available.right() + 1 - size.width())));
    origin.setY(std::max(available.top(), std::min(origin.y(), available.bottom() + 1 - size.height())));
    return origin;
}

} // namespace

SessionWindows::SessionWindows(QObject* parent) : QObject(parent) {}

SessionWindows::~SessionWindows()
{
    // The delegate is cleared before each delete, so that a controller can't call back into this
    // object and change the list while it is being walked.
    for (AudioRapidConvertWindowController* controller : mRapidConvertControllers) {
        controller->setDelegate(nullptr);
        delete controller;
    }
    for (SessionWindowController* controller : mControllers) {
        controller->setDelegate(nullptr);
        delete controller;
    }
    // A plain window that has closed has deleted itself and left a null QPointer here; deleting
    // null does nothing.
    for (const QPointer<QWidget>& window : mPlainWindows)
        delete window.data();
}

void SessionWindows::presentReadError(ResultCode error)
{
    QString description = QString::fromStdString(getErrorDescription(error).getUTF8String());
    HYAlert::showAppModal(
        HYAlert::kStyleCritical, description, QString(),
        HYAlert::splitButtonTitles(CStringsTable::getString(kTable, "presentErrorButtonTitles")),
        std::nullopt, {});
}

// The window made falls into one of three cases: a controller the launch still holds and now hands
// over, a controller reached through the window itself, or no session controller at all. The first
// two are listed through addSessionWindowController; the last is kept as a plain window and shown
// here.
QWidget* SessionWindows::createSearchWindowControllerWithFileOrNil(const QString& sessionPath)
{
    const SLaunchSeams& seams = getLaunchSeams();
    QWidget* window = seams.mMakeSearchWindow ? seams.mMakeSearchWindow(sessionPath)
                                              : SearchWindowLaunch::makeSearchWindow(sessionPath);
    // Cleared before the result is looked at, so even a failed attempt to open a search window
    // keeps the process from ending with its last rapid conversion.
    mExitUponCompletionOfRapidConvert = false;
    if (window == nullptr)
        return nullptr;
    // A window the launch made is listed here from now on: this list owns its controller and is told of
    // its close, so that it goes once, with the other session windows.
    if (SearchWindowController* released = SearchWindowLaunch::releaseController(window)) {
        addSessionWindowController(released);
        return window;
    }
    if (SessionWindowController* controller = controllerOfWindow(window)) {
        addSessionWindowController(controller);
        return window;
    }
    // The list holds a QPointer because the window deletes itself on close, without telling this
    // object. The entry then turns null and stays in the list, so whoever walks plainWindows()
    // must test each one.
    mPlainWindows.emplace_back(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (mListeners.mPlainWindowAdded)
        mListeners.mPlainWindowAdded(window);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// An empty path gives a new session; otherwise the session is made from the file at that POSIX
// path. The controller takes the session over.
AudioConvertWindowController*
SessionWindows::createAudioConvertWindowControllerWithFileOrNil(const QString& sessionPath)
{
    mExitUponCompletionOfRapidConvert = false;
    std::unique_ptr<CAudioConvertSession> session =
        sessionPath.isEmpty() ? std::make_unique<CAudioConvertSession>()
                              : std::make_unique<CAudioConvertSession>(
                                    CFileX(CURLX(sCString(sessionPath), false, CURLX::kPathStylePOSIX)));
    ResultCode error = 0;
    // The constructor reports a failed read through the error, not by an exception, so a
    // controller exists even then. It is deleted before it was ever listed, and no listener hears
    // of it.
    auto* controller = new AudioConvertWindowController(std::move(session), &error);
    if (error != 0) {
        delete controller;
        presentReadError(error);
        return nullptr;
    }
    addAndShow(controller);
    return controller;
}

// A controller already listed is left alone: a second entry would make the destructor delete it
// twice.
void SessionWindows::addSessionWindowController(SessionWindowController* controller)
{
    if (std::find(mControllers.begin(), mControllers.end(), controller) != mControllers.end())
        return;
    addAndShow(controller);
}

// The common way in for session windows. The caller must have made sure that the controller is not
// listed yet; from here on the list owns it.
void SessionWindows::addAndShow(SessionWindowController* controller)
{
    mExitUponCompletionOfRapidConvert = false;
    // The delegate and the list entry come before the window is shown, so that whatever the
    // controller reports while showing finds it listed. The listener is called before that too, so
    // the menus it sets up are there when a hidden window first appears.
    controller->setDelegate(this);
    mControllers.push_back(controller);
    if (mListeners.mWindowAdded)
        mListeners.mWindowAdded(controller);
    if (!controller->sessionWindow()->isVisible())
        controller->showWindow();
    else {
        // A window that is already visible does not go through showWindow, so it is placed and
        // brought to the front here.
        sessionWindowControllerAdjustWindowOriginIfNecessary(controller);
        controller->sessionWindow()->raise();
        controller->sessionWindow()->activateWindow();
    }
}

bool SessionWindows::haveASearchWindowController() const
{
    // A listed controller that is not a convert controller counts as a search window. Plain
    // windows are not looked at.
    return std::any_of(mControllers.begin(), mControllers.end(), [](SessionWindowController* controller) {
        return dynamic_cast<AudioConvertWindowController*>(controller) == nullptr;
    });
}

// Compares the file each session holds now, in opening order, and answers the first match.
SessionWindowController* SessionWindows::sessionWindowControllerForSessionFile(const CFileX& file) const
{
    for (SessionWindowController* controller : mControllers)
        if (controller->session()->getFile() == file)
            return controller;
    return nullptr;
}

AudioConvertWindowController* SessionWindows::lastAudioConvertWindowController() const
{
    // New controllers are added at the back, so walking backwards meets the latest convert window
    // first.
    for (auto it = mControllers.rbegin(); it != mControllers.rend(); ++it)
        if (auto* convert = dynamic_cast<AudioConvertWindowController*>(*it))
            return convert;
    return nullptr;
}

// Climbs from the widget to its top-level window. The answer is null for a null widget, for a
// window that is not an HYWindow and for one whose controller is of another kind.
SessionWindowController* SessionWindows::controllerOfWindow(QWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    auto* window = dynamic_cast<HYWindow*>(widget->window());
    if (window == nullptr)
        return nullptr;
    return dynamic_cast<SessionWindowController*>(window->windowController());
}

SessionWindowController* SessionWindows::activeSessionWindowController() const
{
    SessionWindowController* controller = controllerOfWindow(QApplication::activeWindow());
    // Covers two cases at once: no active session window, as null is never listed, and a session
    // window that this list does not hold.
    if (std::find(mControllers.begin(), mControllers.end(), controller) == mControllers.end())
        return nullptr;
    return controller;
}

// Moves the window down and right until its corner is free. With others at (100, 100) and (122,
// 122), a window at (100, 100) goes first to (122, 122) and then to (144, 144), if the screen has
// room. Only equal corners count; windows that merely overlap are left as they are.
void SessionWindows::sessionWindowControllerAdjustWindowOriginIfNecessary(SessionWindowController* controller)
{
    // Origins are the frames' top-left corners (pos), which a window not yet shown has as well.
    QWidget* window = controller->sessionWindow();
    QPoint origin = window->pos();
    // Each move may land on another window: look again from the first, until no other window shares the
    // origin or the screen's edge leaves the window where it was.
    for (bool moved = true; moved;) {
        moved = false;
        for (SessionWindowController* other : mControllers) {
            if ((other == controller) || (other->sessionWindow()->pos() != origin))
                continue;
            window->move(sCascadedOrigin(window, other->sessionWindow()->pos()));
            QPoint now = window->pos();
            // The position is read back after the move, and only a real change starts another
            // search. A window held by the screen's edge keeps its origin and ends the loop.
            if (now != origin) {
                origin = now;
                moved = true;
            }
            break;
        }
    }
}

// A controller that is not listed is ignored, so a second report of the same close neither deletes
// it again nor tells the listener twice.
void SessionWindows::sessionWindowControllerClose(SessionWindowController* controller)
{
    auto found = std::find(mControllers.begin(), mControllers.end(), controller);
    if (found == mControllers.end())
        return;
    mControllers.erase(found);
    controller->setDelegate(nullptr);
    // Told from inside the controller's own close: it goes once that has returned.
    controller->deleteLater();
    // The controller is already off the list here but not yet deleted, so the listener may still
    // use the pointer during this call and must not keep it.
    if (mListeners.mWindowClosed)
        mListeners.mWindowClosed(controller);
}

// The window stays listed; only the listener is told.
void SessionWindows::sessionWindowControllerCancelledClose(SessionWindowController* controller)
{
    if (mListeners.mWindowCancelledClose)
        mListeners.mWindowCancelledClose(controller);
}

// Nothing is opened here: the drop is passed on as file action 3 together with the window it fell
// on.
void SessionWindows::audioConvertWindowControllerReceivedURLs(AudioConvertWindowController* controller,
                                                              const QList<QUrl>& urls)
{
    if (mListeners.mReceivedURLs)
        mListeners.mReceivedURLs(3, urls, controller);
}

// The answer is false whatever the assets, as for a search window.
bool SessionWindows::audioConvertWindowControllerOpenMediaAssetsInWaveformEditor(
    AudioConvertWindowController*, const CMediaAssetArray&)
{
    return false;
}

void SessionWindows::searchWindowControllerReceivedURLs(const QList<QUrl>& urls)
{
    // File action 1 names no convert window, hence the null.
    if (mListeners.mReceivedURLs)
        mListeners.mReceivedURLs(1, urls, nullptr);
}

void SessionWindows::searchWindowControllerReceivedURLs(SearchWindowController*, const QList<QUrl>& urls)
{
    searchWindowControllerReceivedURLs(urls);
}

// No waveform editor is installed on this system: the assets stay with the window.
bool SessionWindows::searchWindowControllerOpenMediaAssetsInWaveformEditor(SearchWindowController*,
                                                                           const CMediaAssetArray&)
{
    return false;
}

// Leaves the exit flag as it is, unlike the making of a session window. The controller belongs to
// the list until it reports that it has finished.
AudioRapidConvertWindowController* SessionWindows::newAudioRapidConvertWindowController()
{
    auto* controller = new AudioRapidConvertWindowController();
    // Set and listed before the windows are loaded, so that a finish reported during loading is
    // recognised and not ignored as coming from an unlisted controller.
    controller->setDelegate(this);
    mRapidConvertControllers.push_back(controller);
    controller->loadWindows();
    if (mListeners.mRapidConvertWindowAdded)
        mListeners.mRapidConvertWindowAdded(controller);
    return controller;
}

// Takes the conversion off the list first, so that a repeated report does nothing, and defers its
// deletion because the controller is still in the middle of this call.
void SessionWindows::audioRapidConvertWindowControllerFinished(AudioRapidConvertWindowController* controller)
{
    auto found = std::find(mRapidConvertControllers.begin(), mRapidConvertControllers.end(), controller);
    if (found == mRapidConvertControllers.end())
        return;
    mRapidConvertControllers.erase(found);
    controller->setDelegate(nullptr);
    controller->deleteLater();
    // Queued, so that the listener, which may end the application, runs after the controller's
    // call has returned. With this object as the context, Qt drops the call if the list is
    // destroyed before then.
    if (mRapidConvertControllers.empty() && mListeners.mLastRapidConvertFinished)
        QMetaObject::invokeMethod(
            this, [this]() { mListeners.mLastRapidConvertFinished(); }, Qt::QueuedConnection);
}
