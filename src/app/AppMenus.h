// The application's menus: one set in the menu bar of every session window (there is no menu bar shared
// by all windows here), with the commands of that kind of window: the convert window's Session menu, the
// search window's source-list (Library, Sets, Bins, Searches) and Assets menus. Items are named by their
// action (the QAction's object name) and validated when their menu opens and again when their shortcut
// fires: a disabled command does nothing. Keys are given as key sequences, never as the toolkit's
// standard keys, which some platforms leave empty.
//
// Items with a non-zero tag belong to the session window: the window's controller enables them, and
// without a session window in front they are disabled. A submenu whose item has a non-zero tag is filled
// by that controller each time it opens, and is empty without one.
//
// Open Recent lists the recent session files (those that still exist), newest first; its clear item is
// disabled while the list is empty.
#pragma once

#include "toolbox/Types.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class CURLX;
class QAction;
class QFileDialog;
class QMenu;
class QMenuBar;
class QWidget;
class SessionWindowController;
class SessionWindows;

class AppMenus : public QObject
{
public:
    static constexpr const char* kStringsTable = "AppMenus";
    static constexpr const char* kDelegateStringsTable = "HYAppDelegate";

    // The filters of the open panels.
    enum : UInt64 { kShowAllFiles = 0, kShowFoldersAndSessionFiles = 1, kShowFoldersAndApplications = 2 };

    // The tag of the items and submenus a session window enables and fills.
    static constexpr qint64 kSessionWindowTag = 1;

    // What the commands reach outside the menus.
    struct SCommands
    {
        std::function<void()> mQuit;
        std::function<void()> mShowAboutWindow;
        std::function<void()> mShowPreferencesWindow;
        std::function<void()> mInstallFinderContextualMenuPlugin;
        // Runs a file action on the URLs.
        std::function<void(UInt64 action, const std::vector<CURLX>& urls)> mPerformAction;
        // The main menu, whose log and colour items the windows' menus stand for. Not owned.
        QPointer<QMenuBar> mMainMenu;
    };

    AppMenus(SessionWindows& windows, SCommands commands, QObject* parent = nullptr);

    // A new menu bar with the whole set, for the window: the application's menus, and the commands of the
    // controller's kind of session window (none without a controller).
    QMenuBar* makeMenuBar(QWidget* window, SessionWindowController* controller = nullptr);
    // Puts a set into the session window's menu bar, and one without the window's commands into each of
    // its job sheets; also into a window that stands in for one.
    void installMenuBar(SessionWindowController* controller);
    void installMenuBar(QWidget* window);

    // Whether the item is enabled by its action, without a session window's say (tag 0 items).
    static bool validateMenuItem(QAction* item);
    // Validates the menu's items for the session window in front (null: none): see above.
    static void menuNeedsUpdate(QMenu* menu, SessionWindowController* active);
    // Rebuilds the Open Recent submenu from the recent session files.
    void updateOpenRecentSessionsMenu(QMenu* menu);

    // Whether an open panel in the mode shows the entry at the path.
    static bool shouldEnableURL(UInt64 mode, const QString& path);
    // A new open panel in the mode (the caller runs and deletes it).
    static QFileDialog* makeOpenPanel(QWidget* parent, UInt64 mode, const QString& stem);

    // The commands (the action names of their items).
    void openSession();
    void clearOpenRecentSessions();
    void createNewSearchSession();
    void createNewAudioConvertSession();
    void addOpenWithApplication();
    void databaseImportFoldersFiles();
    static void databaseImportDatabase();
    static void databaseImportMetadata();
    static void databaseImportITunesLibrary();
    static void databaseExportDatabase();
    static void sendFeedbackToHalcyra();

    // Runs the item's command when it validates; false when it does not (or names no command).
    bool performMenuItem(QAction* item);

private:
    void installMenuBar(QWidget* window, SessionWindowController* controller);
    // The convert window's Session menu; the search window's source-list and asset menus.
    void addConvertWindowMenus(QMenuBar* bar);
    void addSearchWindowMenus(QMenuBar* bar);
    // An open panel of the mode for several entries; what is chosen goes to the file action.
    void chooseFilesAndPerformAction(UInt64 mode, const QString& stem, UInt64 action);
    QMenu* addMenu(QMenuBar* bar, const QString& titleKey);
    QAction* addItem(QMenu* menu, const char* action, const QString& titleKey, const QKeySequence& shortcut,
                     qint64 tag = 0);
    // The controller the menus of the widget's window answer to.
    SessionWindowController* activeControllerFor(QMenu* menu) const;

    SessionWindows& mWindows;
    SCommands mCommands;
};
