/*
 * Runs a document window around one session, from restoring its frame to saving and closing. A
 * close request is refused at first and queued to closeWindow, which pauses activity and asks
 * about unsaved changes; only a positive answer reaches doClose, which lets the next close event
 * through. Saving needs a file, so a session without one goes through the save panel, whose
 * callback carries on with the work. Answers therefore arrive through callbacks, often after the
 * calling method has returned. The session's events travel the other way, through the bridge to
 * handleEvent, and set the window's edited mark.
 */
#include "app/SessionWindowController.h"

#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace {

QString sQString(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

CString sCString(const QString& text)
{
    return CString(text.toStdString());
}

// The response codes of the unsaved-changes question, in the order of its buttons.
enum : UInt32 { kSaveResponse = 1000, kCancelResponse = 1001, kDoNotSaveResponse = 1002 };

// Null when the point lies on no screen, for instance because the monitor it was on is no longer
// connected; callers must check.
QScreen* sScreenContaining(const QPoint& point)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(point))
            return screen;
    return nullptr;
}

} // namespace

SessionWindow::SessionWindow(SessionWindowController* controller, QWidget* parent)
    : HYWindow(parent, Qt::Window), mController(controller)
{
    // A button that loses the focus gives the default back to the one the toolkit chose first. (Only a
    // button that is whole: one being deleted loses the focus too, while the window's tree is taken apart.)
    mFocusChanges = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (qobject_cast<QPushButton*>(old) != nullptr && old->window() == this)
            keepNoDefaultButton();
    });
}

SessionWindow::~SessionWindow()
{
    // The focus moves while the window's widgets are deleted, when this part of it is gone already.
    disconnect(mFocusChanges);
}

void SessionWindow::setVisible(bool visible)
{
    HYWindow::setVisible(visible);
    // The toolkit has chosen a default button while showing the window.
    if (visible)
        keepNoDefaultButton();
}

void SessionWindow::keepNoDefaultButton()
{
    QWidget* focus = QApplication::focusWidget();
    // The search is recursive, so it also finds buttons inside child dialogs; the window test
    // below leaves those out.
    for (QPushButton* button : findChildren<QPushButton*>())
        // The sheets are windows with default buttons of their own.
        if (button->window() == this && button != focus && button->isDefault())
            button->setDefault(false);
}

void SessionWindow::closeEvent(QCloseEvent* event)
{
    if (mCloseAllowed) {
        // The permission is good for one close only. Were it left set, a later close of a window
        // shown again would skip the question about unsaved changes.
        mCloseAllowed = false;
        // QWidget's own handling: QDialog's would reject, which a document window does not do.
        QWidget::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the window open until the question is answered. The controller is
    // the context object of the queued call, so Qt drops the call if the controller is destroyed
    // before the loop gets to it.
    event->ignore();
    // From the loop, not from inside this event: the close may end in the window's deletion.
    if (mController != nullptr)
        QMetaObject::invokeMethod(
            mController, [controller = mController] { controller->closeWindow(); }, Qt::QueuedConnection);
}

bool SessionWindow::validateOwnMenuItem(QAction*)
{
    // The controller alone decides.
    return false;
}

void SessionWindow::moveEvent(QMoveEvent* event)
{
    HYWindow::moveEvent(event);
    if (mController != nullptr)
        mController->windowDidMove();
}

void SessionWindow::resizeEvent(QResizeEvent* event)
{
    HYWindow::resizeEvent(event);
    if (mController != nullptr)
        mController->windowDidResize();
}

// The window receives the address of a controller that is still being constructed, so
// SessionWindow's constructor must only store the pointer. The members rely on their declaration
// order: the window exists before the bridge and the session, which lets handleEvent use it as
// soon as the listener is set.
SessionWindowController::SessionWindowController(std::unique_ptr<CSession> session,
                                                 ResultCode* outReadSessionFromFileError,
                                                 const SFloat32Pref& windowXPref,
                                                 const SFloat32Pref& windowYPref,
                                                 const SFloat32Pref& windowWidthPref,
                                                 const SFloat32Pref& windowHeightPref)
    : HYWindowController(new SessionWindow(this)), mWindow(static_cast<SessionWindow*>(window())),
      mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(this)), mSession(std::move(session))
{
    // Set before the file is read, so events can arrive during the read. Any delivered then run
    // this class's handleEvent, not an override, because the subclass has not been constructed
    // yet.
    mSession->setListener(mEventHandlerBridge.get());
    ResultCode result = 0;
    if (mSession->getFile().exists())
        result = mSession->readFromFile();
    if (outReadSessionFromFileError != nullptr)
        *outReadSessionFromFileError = result;
    mWindowXPref = windowXPref;
    mWindowYPref = windowYPref;
    mWindowWidthPref = windowWidthPref;
    mWindowHeightPref = windowHeightPref;
    updateWindowTitle();
}

SessionWindowController::~SessionWindowController()
{
    // The session's events must find no window from here on.
    mSession->setListener(nullptr);
    // The session was given a bare pointer to the bridge, so the bridge may go only after the
    // listener has been cleared.
    mEventHandlerBridge.reset();
    mSession.reset();
    delete mWindow;
}

void SessionWindowController::showWindow()
{
    QRect frame = mWindow->geometry();
    Float32 x = CPreferences::getFloat(mWindowXPref);
    Float32 y = CPreferences::getFloat(mWindowYPref);
    Float32 width = CPreferences::getFloat(mWindowWidthPref);
    Float32 height = CPreferences::getFloat(mWindowHeightPref);
    int left = std::isnan(x) ? frame.x() : int(std::lround(x));
    // Still the distance from the screen's top while the screen is looked for.
    int top = std::isnan(y) ? frame.y() : int(std::lround(y));
    // With a built width of 800, a stored 1000 widens the window to 1000, while a stored 700
    // leaves it at 800. The height follows the same rule independently.
    if (!std::isnan(width) && (width >= Float32(frame.width())))
        frame.setWidth(int(std::lround(width)));
    if (!std::isnan(height) && (height >= Float32(frame.height())))
        frame.setHeight(int(std::lround(height)));
    // Without a stored Y, top is already the built window's position on the whole desktop, so no
    // screen offset may be added.
    if (!std::isnan(y))
        if (QScreen* screen = sScreenContaining(QPoint(left, top)))
            top += screen->geometry().y();
    frame.moveTopLeft(QPoint(left, top));

    // Setting the geometry of a window already on the screen can trigger its move and resize
    // events. The flag keeps those from writing the restored frame back to the preferences as if
    // the user had chosen it.
    mRestoringFrame = true;
    mWindow->setGeometry(frame);
    mRestoringFrame = false;
    if (mDelegate != nullptr)
        mDelegate->sessionWindowControllerAdjustWindowOriginIfNecessary(this);
    // The views are finished before show, so the user does not see them being set up.
    finalizeSubviewSetup();
    mWindow->show();
    mWindow->raise();
    mWindow->activateWindow();
}

void SessionWindowController::windowDidMove()
{
    // Moves of a hidden window come from setting it up, not from the user, and must not replace
    // the stored position.
    if (mRestoringFrame || !mWindow->isVisible())
        return;
    // geometry() leaves out the title bar and borders, and showWindow restores with setGeometry,
    // which does too. Mixing in frameGeometry() would shift the window by the height of its title
    // bar each time it is reopened.
    QRect frame = mWindow->geometry();
    QScreen* screen = mWindow->screen();
    int screenTop = (screen != nullptr) ? screen->geometry().y() : 0;
    CPreferences::set(mWindowXPref, Float32(frame.x()));
    // On a screen whose top is at 1080, a window at 1180 is stored as 100.
    CPreferences::set(mWindowYPref, Float32(frame.y() - screenTop));
}

void SessionWindowController::windowDidResize()
{
    if (mRestoringFrame || !mWindow->isVisible())
        return;
    QRect frame = mWindow->geometry();
    CPreferences::set(mWindowWidthPref, Float32(frame.width()));
    CPreferences::set(mWindowHeightPref, Float32(frame.height()));
}

bool SessionWindowController::needToSaveSession()
{
    return mSession->isModified();
}

// Until a subclass overrides this, every save counts as failed, so choosing to save when closing
// leaves the window open.
bool SessionWindowController::saveAndReturnSuccess()
{
    return false;
}

// A subclass that adds actions has to answer for its own names and pass the others on to this
// method, since a name unknown here counts as disabled.
bool SessionWindowController::isActionEnabled(const QString& action, QAction* item)
{
    if (action == kCloseWindowAction) {
        if (item != nullptr)
            item->setText(CStringsTable::getString(kStringsTable, "closeWindowMenuItemTitle"));
        return true;
    }
    if (action == kSaveSessionAction)
        return mSession->isModified();
    if (action == kSaveSessionAsAction)
        return true;
    return false;
}

bool SessionWindowController::validateMenuItem(QAction* item)
{
    if (item == nullptr)
        return false;
    // An empty object name ends the test before isActionEnabled is asked, and the item is disabled
    // like one whose action is refused.
    bool enabled = !item->objectName().isEmpty() && isActionEnabled(item->objectName(), item);
    item->setEnabled(enabled);
    return enabled;
}

// The result says whether the name was recognised, not whether the action succeeded. Nothing here
// consults isActionEnabled, so saveSession runs even for an unmodified session if it is called
// directly.
bool SessionWindowController::performAction(const QString& action)
{
    if (action == kCloseWindowAction)
        closeWindow();
    else if (action == kSaveSessionAction)
        saveSession();
    else if (action == kSaveSessionAsAction)
        saveSessionAs();
    else
        return false;
    return true;
}

void SessionWindowController::closeWindow()
{
    // Pausing comes before the question, so what runs in the window is already stopped while the
    // user decides. On Cancel, askToSaveChanges resumes it before the delegate hears that the
    // close was abandoned.
    pauseActivity();
    askToSaveChanges([this](bool goOn) {
        if (goOn)
            doClose();
        else if (mDelegate != nullptr)
            mDelegate->sessionWindowControllerCancelledClose(this);
    });
}

void SessionWindowController::askToSaveChanges(const std::function<void(bool goOn)>& answered)
{
    // With nothing to save, the answer is given before this method returns; otherwise it comes
    // from the callback of the alert or the save panel. Callers have to work with both.
    if (!needToSaveSession()) {
        answered(true);
        return;
    }
    // Cancelled: the window goes on as it was. A save that failed leaves it open too, paused.
    auto cancelled = [this, answered]() {
        // This method never pauses anything itself. It undoes a pause made by the caller, as
        // closeWindow does, so resumeActivity must also cope with activity that was not paused.
        resumeActivity();
        answered(false);
    };
    AlertReplacements replacements = {{"<SESSIONNAME>", sQString(mSession->getName())}};
    HYAlert::showWindowModal(HYAlert::kStyleWarning, SAlertKeys::fromStem(kStringsTable, "askSaveChanges"),
                             replacements, mWindow, [this, answered, cancelled](UInt32 response, bool) {
                                 switch (response) {
                                 case kSaveResponse:
                                     if (mSession->getFile().exists()) {
                                         answered(saveAndReturnSuccess());
                                         return;
                                     }
                                     // Dismissing the save panel counts as cancelling the whole
                                     // question, not just the choice of a name: activity resumes
                                     // and the caller gets false.
                                     runSavePanel([this, answered, cancelled](const QString* path) {
                                         if (path == nullptr)
                                             cancelled();
                                         else
                                             answered(saveToFile(*path));
                                     });
                                     break;
                                 case kCancelResponse:
                                     cancelled();
                                     break;
                                 case kDoNotSaveResponse:
                                     answered(true);
                                     break;
                                 default:
                                     break;
                                 }
                             });
}

bool SessionWindowController::saveToFile(const QString& path)
{
    // A session file without its extension would not be recognised as one when opened later.
    QString named = pathWithSessionExtension(path, sQString(mSession->getFileExtension()));
    // The session must have its file before the save, because saveAndReturnSuccess takes no path
    // and writes to the session's current file.
    mSession->setFile(CFileX(CURLX(sCString(named), false, CURLX::kPathStylePOSIX)));
    return saveAndReturnSuccess();
}

void SessionWindowController::doClose()
{
    // close() delivers the close event before it returns, so the permission has to be in place
    // first; otherwise closeEvent would refuse and queue another closeWindow.
    mWindow->allowClose();
    mWindow->close();
    // Told last, so that nothing here touches the controller afterwards if the delegate deletes it
    // in response.
    if (mDelegate != nullptr)
        mDelegate->sessionWindowControllerClose(this);
}

void SessionWindowController::saveSession()
{
    if (mSession->getFile().exists())
        saveAndReturnSuccess();
    else
        saveSessionAs();
}

void SessionWindowController::saveSessionAs()
{
    // The title changes only after a successful save. The panel answers through this callback, so
    // saveSessionAs may return before a name has been chosen.
    runSavePanel([this](const QString* path) {
        if ((path != nullptr) && saveToFile(*path))
            updateWindowTitle();
    });
}

QString SessionWindowController::destinationToolTip(bool missing, const CFolderX& folder,
                                                    const QString& settingsTabTitle)
{
    if (!missing)
        return QString();
    // Both values go into one arg call, which replaces the placeholders in a single pass. With two
    // chained calls, a folder path containing "%2" would be taken for the second placeholder.
    return CStringsTable::getString(kStringsTable, "missingDestinationToolTipFormat")
        .arg(QString::fromStdString(folder.getPath().getUTF8String()), settingsTabTitle);
}

bool SessionWindowController::isDeleteKey(const QKeyEvent* event)
{
    // The forward-delete function key of the platform that sends it as a character.
    constexpr int kForwardDeleteCharacter = 0xF728;
    const int key = event->key();
    return (key == Qt::Key_Backspace) || (key == Qt::Key_Delete) || (key == kForwardDeleteCharacter);
}

QString SessionWindowController::pathWithSessionExtension(const QString& path, const QString& extension)
{
    CURLX url(sCString(path), false, CURLX::kPathStylePOSIX);
    // Any extension counts, not just the session's own. With the extension "abc", "Show" becomes
    // "Show.abc", while "Show.txt" stays as it is.
    if (!url.getFilesystemPathExtension().isEmpty())
        return path;
    return path + "." + extension;
}

QFileDialog* SessionWindowController::savePanel()
{
    QFileDialog* panel =
        CPresenter::makeFileDialog(mWindow, QString(), QFileDialog::AnyFile, QFileDialog::AcceptSave);
    panel->setObjectName("savePanel");
    // No file types are imposed: the name is taken as typed and completed by the caller.
    panel->selectFile(sQString(mSession->getSaveName()));
    return panel;
}

void SessionWindowController::runSavePanel(const std::function<void(const QString* path)>& chosen)
{
    QFileDialog* panel = savePanel();
    // The callback copies chosen, because the reference passed in may be gone by the time the user
    // answers. The path it hands on is a local variable, so the receiver must use or copy it
    // before returning.
    bool shown = CPresenter::showSheet(mWindow, panel, [panel, chosen](int result) {
        QString path;
        if ((result == QDialog::Accepted) && !panel->selectedFiles().isEmpty())
            path = panel->selectedFiles().first();
        // The panel is still finishing its own call at this point, so its deletion waits for the
        // event loop. The selected file has already been copied out.
        panel->deleteLater();
        chosen(path.isEmpty() ? nullptr : &path);
    });
    // A panel that could not be shown is reported like a cancelled one, so the caller still gets
    // its answer and a pending close does not hang.
    if (!shown) {
        delete panel;
        chosen(nullptr);
    }
}

void SessionWindowController::updateWindowTitle()
{
    // "[*]" is where Qt shows the edited mark.
    mWindow->setWindowTitle(sQString(mSession->getName()) + "[*]");
    if (mSession->getFile().exists())
        mWindow->setWindowFilePath(sQString(mSession->getFile().getURL().getFilesystemPath()));
}

UInt64 SessionWindowController::handleEvent(const CEvent& event)
{
    if ((event.getClass() != kEventClassCustom) || (event.getKind() != kSessionModifiedEventKind))
        return kEventNotHandledResult;
    // Only the value 1 sets the edited mark; any other value, or a parameter that cannot be read,
    // clears it. The event counts as handled in each case, even when the mark stays as it was.
    UInt32 modified = 0;
    if (event.getParameter(kSessionModifiedParameter, kEventParameterTypeUInt32, sizeof(modified),
                           &modified) != 0)
        modified = 0;
    // The session reports every change (an import, thousands a second): only a new state touches the window.
    if (mWindow->isWindowModified() != (modified == 1))
        mWindow->setWindowModified(modified == 1);
    return 0;
}
