// The process entry: the log first, then the interface's loop, on which the delegate runs the launch.
#include "app/AppDelegate.h"
#include "app/AppShell.h"
#include "app/FileActions.h"
#include "app/LaunchWiring.h"
#include "framework/CHYApplication.h"
#include "platform/SingleInstance.h"
#include "toolbox/CLogFile.h"
#include "views/CStringsTable.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>
#include <filesystem>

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
    // Given as it is: the toolkit's Quit has no key on some platforms.
    quit->setShortcut(QKeySequence("Ctrl+Q"));
    // The application's quit walk takes it over.
    quit->setObjectName("quit");
    QMenu* windowMenu = menuBar->addMenu(CStringsTable::getString(table, "windowMenuTitle"));
    windowMenu->addAction("<COLORWINDOW>");
    windowMenu->addAction("<LOGWINDOW>");
    return menuBar;
}

// The modifier flags of opened files from the keys held now: Alt stands for the option key and Ctrl for
// the command key. Only X11 tells; elsewhere none are seen.
uint64_t sModifierFlags()
{
    Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    uint64_t flags = 0;
    if (modifiers & Qt::AltModifier)
        flags |= platform::kOptionKeyModifierFlag;
    if (modifiers & Qt::ControlModifier)
        flags |= platform::kCommandKeyModifierFlag;
    return flags;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);

    // What this launch was asked to do; Qt has taken its own options from the arguments.
    QStringList qtArguments = QApplication::arguments();
    std::vector<std::string> arguments;
    for (qsizetype index = 1; index < qtArguments.size(); index++)
        arguments.push_back(qtArguments[index].toStdString());
    std::error_code error;
    platform::SCommandLineResult commandLine = platform::parseInstanceCommandLine(
        arguments, std::filesystem::current_path(error).string(), sModifierFlags());
    if (!commandLine.mRequest) {
        std::fprintf(stderr, "brindlewood: %s\n", commandLine.mError.c_str());
        return 2;
    }

    // A running instance takes the batch, and this launch ends before it touches the log or the database.
    std::unique_ptr<platform::InstanceServer> server;
    std::string serverError;
    AppShell* shell = nullptr;
    {
        platform::InstanceLock lock;
        std::string handOverError;
        switch (platform::handOverToRunningInstance(*commandLine.mRequest, &handOverError)) {
        case platform::EHandOverResult::kHandedOver:
            return 0;
        case platform::EHandOverResult::kFailed:
            std::fprintf(stderr, "brindlewood: %s\n", handOverError.c_str());
            return 1;
        case platform::EHandOverResult::kNoInstance:
            break;
        }
        server = platform::InstanceServer::listen(
            [&shell](const platform::SInstanceRequest& request) {
                if (shell != nullptr)
                    shell->fileActions().requestArrived(request);
            },
            [](const std::string& reason) {
                LogWarning(CString("Refused a request from another launch: ") + CString(reason),
                           CString("receiving a request"));
            },
            &serverError);
    }

    CHYApplication::startLog();
    if (server == nullptr)
        LogWarning(CString("Every launch runs on its own: ") + CString(serverError),
                   CString("listening for later launches"));

    installLaunchWiring();
    QMenuBar* mainMenu = sMakeMainMenu();
    BRAppDelegate delegate(mainMenu);
    AppShell appShell(&delegate, mainMenu);
    shell = &appShell;
    appShell.install();
    appShell.setInstanceServer(std::move(server));
    // Launch holds it until it is complete.
    appShell.fileActions().requestArrived(*commandLine.mRequest);
    QTimer::singleShot(0, &delegate, [&]() {
        if (!delegate.applicationDidFinishLaunching())
            // Declined licence: the program ends with status 0 before any window opens.
            application.exit(0);
    });
    int result = application.exec();
    // Calls still queued for the loop run now, while the application is whole: the application's
    // destructor would discard them with Qt's event lock held, and a discarded release of a window
    // deletes widgets, which take that lock again.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shell = nullptr;
    delete mainMenu;
    return result;
}
