// The process entry: the log first, then the interface's loop, on which the delegate runs the launch.
#include "app/AppDelegate.h"
#include "app/LaunchWiring.h"
#include "framework/CHYApplication.h"
#include "views/CStringsTable.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

// The one application object, made before main and destroyed at exit.
CHYApplication sApplication;

// The main menu: the application menu first, then the window menu with the placeholders that the log and
// colour windows take over at launch.
QMenuBar* sMakeMainMenu()
{
    const QString table("MainMenu");
    QMenuBar* menuBar = new QMenuBar();
    QMenu* applicationMenu = menuBar->addMenu(CStringsTable::getString(table, "applicationMenuTitle"));
    QAction* install = applicationMenu->addAction(
        CStringsTable::getString(table, "installFinderContextualMenuPluginMenuItemTitle"));
    install->setObjectName("installFinderContextualMenuPlugin");
    applicationMenu->addSeparator();
    QAction* quit = applicationMenu->addAction(CStringsTable::getString(table, "quitMenuItemTitle"));
    quit->setShortcut(QKeySequence::Quit);
    QObject::connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);
    QMenu* windowMenu = menuBar->addMenu(CStringsTable::getString(table, "windowMenuTitle"));
    windowMenu->addAction("<COLORWINDOW>");
    windowMenu->addAction("<LOGWINDOW>");
    return menuBar;
}

} // namespace

int main(int argc, char** argv)
{
    CHYApplication::startLog();
    QApplication application(argc, argv);

    installLaunchWiring();
    QMenuBar* mainMenu = sMakeMainMenu();
    BRAppDelegate delegate(mainMenu);
    // The licence, splash and question windows close during launch, before the first window is open:
    // their closing must not end the program.
    application.setQuitOnLastWindowClosed(false);
    QTimer::singleShot(0, &delegate, [&]() {
        if (!delegate.applicationDidFinishLaunching()) {
            // Declined licence: the program ends with status 0 before any window opens.
            application.exit(0);
            return;
        }
        application.setQuitOnLastWindowClosed(true);
    });
    int result = application.exec();
    delete mainMenu;
    return result;
}
