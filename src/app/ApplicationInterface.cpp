/*
 * Supplies the engine's interface hooks with Qt bodies: a modal warning box, the system beep and
 * raising the application's windows. getHooks fills the table with these functions and the log
 * window's two reporters; installHooks hands that table to the application object, then installs
 * the jobs' own hooks. The functions here keep no state between calls.
 */
#include "app/ApplicationInterface.h"

#include "app/LogWindowController.h"
#include "framework/CMacOSApplication.h"
#include "panels/JobInterfaceHooks.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>

namespace {

QString sQString(const CString& text)
{
    std::string utf8 = text.getUTF8String();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// An alert for a warning or an error: application-modal, with one default button, returning once
// dismissed. The engine calls it on the main thread only.
void sShowAlert(const CString& title, const CString& message, const CString& iconPath)
{
    QMessageBox box;
    box.setObjectName("applicationAlert");
    HYAlert::setup(box, HYAlert::kStyleWarning, sQString(title), sQString(message),
                   {CStringsTable::getString("ApplicationInterface", "alertOKButtonTitle")}, std::nullopt,
                   {});
    QPixmap icon(sQString(iconPath));
    // A path that loads no image gives a null pixmap, and the box then stays as setup left it.
    if (!icon.isNull())
        box.setIconPixmap(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    CPresenter::runModal(&box);
}

void sPlayAlertSound()
{
    QApplication::beep();
}

// The window to end in front is the active one, or the first visible one when none is active.
// Returns false when no top-level widget is visible.
bool sActivate(bool allWindows, bool)
{
    QWidget* front = QApplication::activeWindow();
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            windows.append(widget);
    if (windows.isEmpty())
        return false;
    if (front == nullptr)
        front = windows.first();
    // The others go up first, so that the front window, raised last, ends above them.
    if (allWindows)
        for (QWidget* window : windows)
            if (window != front)
                window->raise();
    front->raise();
    front->activateWindow();
    return true;
}

} // namespace

namespace ApplicationInterface {

SApplicationInterfaceHooks getHooks()
{
    SApplicationInterfaceHooks hooks;
    hooks.mShowAlert = sShowAlert;
    hooks.mLogWindowReportWarning = logWindowReportWarning;
    hooks.mLogWindowReportError = logWindowReportError;
    hooks.mPlayAlertSound = sPlayAlertSound;
    hooks.mActivate = sActivate;
    return hooks;
}

void installHooks()
{
    CMacOSApplication::setInterfaceHooks(getHooks());
    JobInterface::installHooks();
}

} // namespace ApplicationInterface
