/*
 * Builds a menu bar for each session window, refreshes its items as their menus open and runs the
 * command behind an item when it fires. An item carries two things that steer it: its object name,
 * which is the action to run, and a tag. A tagged item belongs to the window's controller, which
 * validates and performs it; an untagged one is checked and dispatched here, to the callbacks in
 * mCommands, the session windows or the database. Opening a menu leads through activeControllerFor
 * to menuNeedsUpdate, while a click or shortcut leads to performMenuItem, which validates again.
 * Commands that need files run a modal open panel first and pass the chosen paths on as URLs.
 */
#include "app/AppMenus.h"

#include "app/AudioConvertWindowController.h"
#include "app/FileActions.h"
#include "app/SearchWindowCommandRules.h"
#include "app/SearchWindowController.h"
#include "app/SessionWindows.h"
#include "framework/CFolderX.h"
#include "framework/CRecentItemsRegistry.h"
#include "framework/CURLX.h"
#include "jobs/session/CAudioConvertSession.h"
#include "jobs/session/CSearchSession.h"
#include "jobs/session/CSession.h"
#include "library/CDatabase.h"
#include "library/COpenWithApplicationsRegistry.h"
#include "toolbox/CLogFile.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/MenuAdditions.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSortFilterProxyModel>

namespace {

// The action names of the items.
constexpr const char* kOpenRecentMenu = "openRecentSessionsMenu";
constexpr const char* kOpenRecentItem = "openRecentSession";
constexpr const char* kClearOpenRecent = "clearOpenRecentSessions";
// Shared by makeMenuBar, validateMenuItem and performMenuItem. The three match on the text, so a
// spelling that differed in one of them would leave the item enabled without libraries, or firing
// with no effect.
constexpr const char* kDatabaseImportMetadata = "databaseImportMetadata";
constexpr const char* kDatabaseExportDatabase = "databaseExportDatabase";
// A window item standing for the main menu's item of the same position (the log and colour windows).
constexpr const char* kMainMenuWindowItem = "mainMenuWindowItem";
// Dynamic property holding the zero-based position of the mirrored item within the main menu's
// menu.
constexpr const char* kMainMenuItemIndex = "mainMenuItemIndex";

// Goes through UTF-8, as sQString does on the way back, so that paths with non-ASCII characters
// are not narrowed to a local encoding.
CString sCString(const QString& text)
{
    return CString(text.toUtf8().toStdString());
}

QString sQString(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

// Hides what the open panel's mode does not offer. Folders always show, so that the user can go into them.
class COpenPanelFilter : public QSortFilterProxyModel
{
public:
    // The mode is fixed for the life of the filter, and the parent owns it; makeOpenPanel passes
    // the panel, so the two are deleted together.
    COpenPanelFilter(UInt64 mode, QObject* parent) : QSortFilterProxyModel(parent), mMode(mode) {}

protected:
    // The row and parent are the source model's, not the filtered ones. Column 0 is enough, since
    // the path is the same for the whole row.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
        // Without a file system model there is no path to judge, so the row stays visible rather
        // than the list going empty.
        if (model == nullptr)
            return true;
        return AppMenus::shouldEnableURL(mMode, model->filePath(model->index(row, 0, parent)));
    }

private:
    UInt64 mMode;
};

// Qt's open dialog takes either files or folders; the database import takes both: a folder chosen and
// confirmed is taken as it is instead of being opened.
class CFilesAndFoldersPanel : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    // QDialog::accept closes the panel directly, skipping QFileDialog::accept, which would step
    // into a chosen folder. With "/data" shown, choosing "/data/music" closes the panel with that
    // folder; if the only selection is "/data" itself, the usual handling runs. The skipped call
    // is also the one that emits filesSelected, so callers must read selectedFiles afterwards, as
    // sRunOpenPanel does.
    void accept() override
    {
        QStringList chosen = selectedFiles();
        // Starts false for an empty selection, because the loop below would otherwise leave it
        // true with nothing chosen. A single missing path also makes it false, and Qt's own
        // handling of unknown names then applies.
        bool allExist = !chosen.isEmpty();
        for (const QString& path : chosen)
            allExist = allExist && QFileInfo::exists(path);
        // A single folder that is the one shown is opened further, as usual.
        if (allExist && !((chosen.size() == 1) &&
                          (QFileInfo(chosen.first()).absoluteFilePath() == directory().absolutePath()))) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

// Keeps the order of the paths. The folder flag is read from the disk at this moment, so a path
// that has vanished since it was listed is passed on as a file.
std::vector<CURLX> sURLsOf(const QStringList& paths)
{
    std::vector<CURLX> urls;
    for (const QString& path : paths)
        urls.emplace_back(sCString(path), QFileInfo(path).isDir(), CURLX::kPathStylePOSIX);
    return urls;
}

// Takes over the panel and deletes it, so a caller must finish setting it up beforehand and not
// touch it afterwards. The result is empty when the user cancels.
QStringList sRunOpenPanel(QFileDialog* panel)
{
    QStringList chosen;
    if (CPresenter::runModal(panel) == QDialog::Accepted)
        chosen = panel->selectedFiles();
    // The selection has been copied out by now; it cannot be read once the panel is gone.
    delete panel;
    return chosen;
}

} // namespace

AppMenus::AppMenus(SessionWindows& windows, SCommands commands, QObject* parent)
    : QObject(parent), mWindows(windows), mCommands(std::move(commands))
{
}

// Decides by mode whether the open panel shows a path. Folders pass in each mode; a mode that is
// neither of the two named here is treated as the choice of an application. A plain text file
// without execute permission is therefore hidden in that last case.
bool AppMenus::shouldEnableURL(UInt64 mode, const QString& path)
{
    QFileInfo info(path);
    if ((mode == kShowAllFiles) || info.isDir())
        return true;
    if (mode == kShowFoldersAndSessionFiles) {
        // The suffix is the part after the last dot, without the dot: "a.b.c" gives "c", and a
        // name with no dot gives an empty string.
        CString extension = sCString(info.suffix());
        return CSearchSession::isSessionFileExtension(extension) ||
               CAudioConvertSession::isSessionFileExtension(extension);
    }
    // On Linux an application is an executable file.
    return info.isFile() && info.isExecutable();
}

// Everything that differs by command is derived from the stem: "openSession" gives the object name
// "openSessionPanel" and the string keys "openSessionTitle" and "openSessionPrompt". A new stem
// needs both strings in the delegate's table. The file mode is left for the caller to set before
// running the panel.
QFileDialog* AppMenus::makeOpenPanel(QWidget* parent, UInt64 mode, const QString& stem)
{
    QFileDialog* panel =
        (mode == kShowAllFiles) ? new CFilesAndFoldersPanel(parent) : new QFileDialog(parent);
    // Has to come before the proxy model is set: a native dialog ignores proxy models, and the row
    // filter would have no effect.
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setObjectName(stem + "Panel");
    panel->setWindowTitle(CStringsTable::getString(kDelegateStringsTable, stem + "Title"));
    panel->setLabelText(QFileDialog::Accept,
                        CStringsTable::getString(kDelegateStringsTable, stem + "Prompt"));
    panel->setProxyModel(new COpenPanelFilter(mode, panel));
    return panel;
}

// The key doubles as the menu's object name, which stays the same whatever language the title is
// shown in.
QMenu* AppMenus::addMenu(QMenuBar* bar, const QString& titleKey)
{
    QMenu* menu = bar->addMenu(CStringsTable::getString(kStringsTable, titleKey));
    menu->setObjectName(titleKey);
    // The controller is looked up at each opening and not when the menu is built, because the
    // window in front may have changed in between.
    connect(menu, &QMenu::aboutToShow, this,
            [this, menu]() { menuNeedsUpdate(menu, activeControllerFor(menu)); });
    // Closed, the items take their shortcuts again: each is checked when it fires.
    connect(menu, &QMenu::aboutToHide, menu, [menu]() {
        // A disabled action does not react to its shortcut. If Save was greyed out when the menu
        // last opened, Ctrl+S would stay dead after the document changed; enabling it here lets
        // performMenuItem decide at the moment of the key press. Items without a shortcut keep
        // their state until the next opening.
        for (QAction* item : menu->actions())
            if (!item->shortcut().isEmpty())
                item->setEnabled(true);
    });
    return menu;
}

// The action becomes the object name on which validateMenuItem and performMenuItem match, so it
// must be spelled as they or the window's controller expect. A non-zero tag routes the item to
// that controller instead of to this class.
QAction* AppMenus::addItem(QMenu* menu, const char* action, const QString& titleKey,
                           const QKeySequence& shortcut, qint64 tag)
{
    QAction* item = menu->addAction(CStringsTable::getString(kStringsTable, titleKey));
    item->setObjectName(action);
    item->setShortcut(shortcut);
    MenuAdditions::setTag(item, tag);
    connect(item, &QAction::triggered, this, [this, item]() { performMenuItem(item); });
    return item;
}

// Only builds the bar as a child of the window; installMenuBar places it. The controller may be
// null, as for a job's sheet: both casts below then fail, and neither the search nor the convert
// menus are added.
QMenuBar* AppMenus::makeMenuBar(QWidget* window, SessionWindowController* controller)
{
    auto* bar = new QMenuBar(window);
    // installMenuBar searches for this name to tell whether the window already has its bar.
    bar->setObjectName("sessionWindowMenuBar");

    // The keys are given as they are: a standard key of the toolkit is empty where the desktop defines
    // none (Save As and Preferences on a plain X11 session), and Close differs between platforms.
    QMenu* application = addMenu(bar, "applicationMenuTitle");
    addItem(application, "showAboutWindow", "aboutMenuItemTitle", QKeySequence());
    addItem(application, "showPreferencesWindow", "preferencesMenuItemTitle", QKeySequence("Ctrl+,"));
    QAction* install = addItem(application, "installFinderContextualMenuPlugin",
                               "installFinderContextualMenuPluginMenuItemTitle", QKeySequence());
    // Hidden as launch hides the main menu's: nothing is installed on this system.
    install->setVisible(false);
    application->addSeparator();
    addItem(application, "quit", "quitMenuItemTitle", QKeySequence("Ctrl+Q"));

    QMenu* file = addMenu(bar, "fileMenuTitle");
    addItem(file, "createNewSearchSession", "newSearchSessionMenuItemTitle", QKeySequence("Ctrl+N"));
    addItem(file, "createNewAudioConvertSession", "newConvertSessionMenuItemTitle",
            QKeySequence("Ctrl+Shift+N"));
    addItem(file, "openSession", "openSessionMenuItemTitle", QKeySequence("Ctrl+O"));
    QMenu* recent = file->addMenu(CStringsTable::getString(kStringsTable, "openRecentMenuTitle"));
    recent->setObjectName(kOpenRecentMenu);
    // This submenu comes from QMenu::addMenu and not from the addMenu of this class, so
    // menuNeedsUpdate is not connected to it; its own rebuild sets the state of its items.
    connect(recent, &QMenu::aboutToShow, this, [this, recent]() { updateOpenRecentSessionsMenu(recent); });
    // Filled once now as well, so that the submenu has its content before it is first opened.
    updateOpenRecentSessionsMenu(recent);
    file->addSeparator();
    // The three items down to Save As are tagged: the session window validates and performs them,
    // and they are disabled when no session window is active.
    addItem(file, SessionWindowController::kCloseWindowAction, "closeMenuItemTitle", QKeySequence("Ctrl+W"),
            kSessionWindowTag);
    addItem(file, SessionWindowController::kSaveSessionAction, "saveMenuItemTitle", QKeySequence("Ctrl+S"),
            kSessionWindowTag);
    addItem(file, SessionWindowController::kSaveSessionAsAction, "saveAsMenuItemTitle",
            QKeySequence("Ctrl+Shift+S"), kSessionWindowTag);
    file->addSeparator();
    addItem(file, "addOpenWithApplication", "addOpenWithApplicationMenuItemTitle", QKeySequence());

    // Each kind of session window has its own commands.
    if (dynamic_cast<SearchWindowController*>(controller) != nullptr)
        addSearchWindowMenus(bar);
    else if (dynamic_cast<AudioConvertWindowController*>(controller) != nullptr)
        addConvertWindowMenus(bar);

    QMenu* database = addMenu(bar, "databaseMenuTitle");
    addItem(database, "databaseImportFoldersFiles", "databaseImportFoldersFilesMenuItemTitle",
            QKeySequence("Ctrl+Shift+I"));
    addItem(database, "databaseImportDatabase", "databaseImportDatabaseMenuItemTitle", QKeySequence());
    addItem(database, kDatabaseImportMetadata, "databaseImportMetadataMenuItemTitle", QKeySequence());
    addItem(database, "databaseImportITunesLibrary", "databaseImportITunesLibraryMenuItemTitle",
            QKeySequence());
    database->addSeparator();
    addItem(database, kDatabaseExportDatabase, "databaseExportDatabaseMenuItemTitle", QKeySequence());

    QMenu* windowMenu = addMenu(bar, "windowMenuTitle");
    // The log and colour windows' items, standing for the main menu's, which their controllers keep: each
    // reads and shows as its item does now and whenever that one changes.
    if (!mCommands.mMainMenu.isNull())
        for (QAction* mainMenuAction : mCommands.mMainMenu->actions())
            if ((mainMenuAction->menu() != nullptr) &&
                (mainMenuAction->menu() != mCommands.mMainMenu->actions().first()->menu())) {
                // The list is a snapshot: an item added to the main menu's menu later does not
                // appear in bars already built.
                const QList<QAction*> items = mainMenuAction->menu()->actions();
                for (qsizetype index = 0; index < items.size(); index++) {
                    QAction* item = windowMenu->addAction(items[index]->text());
                    item->setObjectName(kMainMenuWindowItem);
                    item->setProperty(kMainMenuItemIndex, QVariant::fromValue(qint64(index)));
                    // The main menu may be destroyed before this window, so its item is held
                    // through a guarded pointer that both lambdas test before use.
                    QPointer<QAction> source = items[index];
                    auto follow = [item, source]() {
                        if (source.isNull())
                            return;
                        item->setText(source->text());
                        item->setVisible(source->isVisible());
                        item->setEnabled(source->isEnabled());
                    };
                    // Copies the present state once; the connection below reports later changes
                    // only.
                    follow();
                    // The window's item is the context object, so the connection ends with it and
                    // cannot write to a deleted item.
                    connect(source, &QAction::changed, item, follow);
                    // These items do not come from addItem and so bypass performMenuItem; the main
                    // menu's item runs its own handler.
                    connect(item, &QAction::triggered, this, [source]() {
                        if (!source.isNull())
                            source->trigger();
                    });
                }
                // Stops after the first menu that is not the application menu. With a main menu of
                // Application, Window and a third one, only the items of Window are mirrored.
                break;
            }

    QMenu* help = addMenu(bar, "helpMenuTitle");
    // No pages of the maker exist to open and no address to send feedback to: those commands are not
    // offered, and the menu, left with nothing in it, is not shown either.
    for (auto [action, key] : {std::pair{"goToHelpCenter", "helpCenterMenuItemTitle"},
                               std::pair{"goToHalcyraOnline", "halcyraOnlineMenuItemTitle"},
                               std::pair{"viewUsersGuide", "usersGuideMenuItemTitle"},
                               std::pair{"viewWhatsNew", "whatsNewMenuItemTitle"},
                               std::pair{"sendFeedbackToHalcyra", "sendFeedbackMenuItemTitle"}})
        addItem(help, action, key, QKeySequence())->setVisible(false);
    // The title in the bar is the menu's own action, so hiding that action removes the whole menu
    // from view.
    help->menuAction()->setVisible(false);
    return bar;
}

// All items here are tagged and go to the convert window's controller. Ctrl+R is also used in the
// search window's menus, but a bar gets only one of the two sets, so the shortcut stays
// unambiguous within it.
void AppMenus::addConvertWindowMenus(QMenuBar* bar)
{
    QMenu* session = addMenu(bar, "sessionMenuTitle");
    addItem(session, AudioConvertWindowController::kImportFilesFoldersAction,
            "importFilesFoldersMenuItemTitle", QKeySequence("Ctrl+I"), kSessionWindowTag);
    addItem(session, AudioConvertWindowController::kImportMetadataAction, "importMetadataMenuItemTitle",
            QKeySequence(), kSessionWindowTag);
    addItem(session, AudioConvertWindowController::kRemoveAssetsFromSessionAction,
            "removeAssetsFromSessionMenuItemTitle", QKeySequence(), kSessionWindowTag);
    addItem(session, AudioConvertWindowController::kRevealInFinderAction, "revealInFinderMenuItemTitle",
            QKeySequence("Ctrl+R"), kSessionWindowTag);
    addItem(session, AudioConvertWindowController::kExportAssetListAsCSVAction,
            "exportAssetListAsCSVMenuItemTitle", QKeySequence(), kSessionWindowTag);
}

void AppMenus::addSearchWindowMenus(QMenuBar* bar)
{
    namespace Rules = SearchWindowCommandRules;
    // The source list's commands, by the kind of item they act on; the list validates, retitles and runs
    // them for its own selection.
    struct SItem
    {
        // A null action stands for a separator, and its title key is then not read.
        const char* mAction;
        const char* mTitleKey;
    };
    // Items made this way get no shortcut. The menu is returned so that a caller can go on to add
    // items that need one.
    auto addMenuOf = [this, bar](const QString& titleKey, std::initializer_list<SItem> items) {
        QMenu* menu = addMenu(bar, titleKey);
        for (const SItem& item : items) {
            if (item.mAction == nullptr)
                menu->addSeparator();
            else
                addItem(menu, item.mAction, item.mTitleKey, QKeySequence(), kSessionWindowTag);
        }
        return menu;
    };
    addMenuOf("libraryMenuTitle", {{"mbUpdateLibrary", "updateLibraryMenuItemTitle"},
                                   {"mbReconnectLibrary", "reconnectLibraryMenuItemTitle"},
                                   {"mbRenameLibrary", "renameLibraryMenuItemTitle"},
                                   {nullptr, nullptr},
                                   {"mbRemoveLibrary", "removeLibraryMenuItemTitle"}});
    addMenuOf("setsMenuTitle", {{"mbNewSet", "newSetMenuItemTitle"},
                                {"mbNewSmartSet", "newSmartSetMenuItemTitle"},
                                {"mbEditSmartSet", "editSmartSetMenuItemTitle"},
                                {nullptr, nullptr},
                                {"mbRenameSet", "renameSetMenuItemTitle"},
                                {"mbDuplicateSet", "duplicateSetMenuItemTitle"},
                                {nullptr, nullptr},
                                {"mbRemoveSet", "removeSetMenuItemTitle"}});
    addMenuOf("binsMenuTitle", {{"mbNewBin", "newBinMenuItemTitle"},
                                {"mbShowCurrentBin", "showCurrentBinMenuItemTitle"},
                                {nullptr, nullptr},
                                {"mbEmptyCurrentBin", "emptyCurrentBinMenuItemTitle"},
                                {"mbEmptyAllBins", "emptyAllBinsMenuItemTitle"},
                                {nullptr, nullptr},
                                {"mbRenameBin", "renameBinMenuItemTitle"},
                                {"mbRemoveBin", "removeBinMenuItemTitle"}});
    addMenuOf("recentSearchesMenuTitle",
              {{"mbRemoveRecentSearch", "removeRecentSearchMenuItemTitle"},
               {"mbRemoveAllRecentSearches", "removeAllRecentSearchesMenuItemTitle"}});
    // The commands on the assets selected in the asset list.
    QMenu* assets = addMenuOf("assetsMenuTitle",
                              {{Rules::kRenameAssetAction, "renameAssetMenuItemTitle"},
                               {"removeAsset", "removeAssetMenuItemTitle"},
                               {nullptr, nullptr},
                               {Rules::kAddToCurrentBinAction, "addToCurrentBinMenuItemTitle"},
                               {Rules::kRemoveFromCurrentBinAction, "removeFromCurrentBinMenuItemTitle"},
                               {Rules::kAddToNewSetAction, "addToNewSetMenuItemTitle"},
                               {nullptr, nullptr}});
    // Added separately from the list above because of its shortcut. The null entry that ends the
    // list has already placed the separator before it.
    addItem(assets, Rules::kRevealInFinderAction, "revealInFinderMenuItemTitle", QKeySequence("Ctrl+R"),
            kSessionWindowTag);
    assets->addSeparator();
    addItem(assets, Rules::kExportAssetListAsCSVAction, "exportAssetListAsCSVMenuItemTitle", QKeySequence(),
            kSessionWindowTag);
}

// Covers the window and the job sheets that exist at the time of the call; a sheet made later
// needs a call of its own.
void AppMenus::installMenuBar(SessionWindowController* controller)
{
    installMenuBar(controller->sessionWindow(), controller);
    // A job's sheet blocks its window's menus while it is up: it has the application's own, without the
    // window's commands, which wait for the job.
    for (QWidget* sheet : controller->jobSheets())
        installMenuBar(sheet, nullptr);
}

void AppMenus::installMenuBar(QWidget* window)
{
    installMenuBar(window, SessionWindows::controllerOfWindow(window));
}

// Can be called repeatedly for the same window: the second call finds the bar and returns. Only
// direct children count, so a bar belonging to a window nested further down does not prevent this
// one from getting its own. A window that is not a main window and has no layout keeps the bar as
// a child that nothing positions.
void AppMenus::installMenuBar(QWidget* window, SessionWindowController* controller)
{
    if (window->findChild<QMenuBar*>("sessionWindowMenuBar", Qt::FindDirectChildrenOnly) != nullptr)
        return;
    QMenuBar* bar = makeMenuBar(window, controller);
    if (auto* mainWindow = qobject_cast<QMainWindow*>(window))
        mainWindow->setMenuBar(bar);
    else if (window->layout() != nullptr)
        window->layout()->setMenuBar(bar);
}

SessionWindowController* AppMenus::activeControllerFor(QMenu* menu) const
{
    // A window's own menu bar answers to that window, which is the one in front while it is used. Its menus
    // are the bar's children, also those a narrow bar shows in its overflow menu instead (which then holds
    // their items as its own submenus).
    for (QWidget* widget = menu; widget != nullptr; widget = widget->parentWidget())
        if (auto* bar = qobject_cast<QMenuBar*>(widget))
            if (SessionWindowController* controller = SessionWindows::controllerOfWindow(bar->window()))
                return controller;
    // Reached when no bar lies above the menu, or when the bar's window has no controller. The
    // result may be null, which callers must handle.
    return mWindows.activeSessionWindowController();
}

// Covers the untagged items only. Clearing needs at least one recent session, and metadata import
// and export need at least one library; other names are available at all times.
bool AppMenus::validateMenuItem(QAction* item)
{
    const QString action = item->objectName();
    if (action == kClearOpenRecent)
        return CRecentItemsRegistry::getItemCount(kSessionRecentItemsCategory) > 0;
    if ((action == kDatabaseImportMetadata) || (action == kDatabaseExportDatabase))
        return CDatabase::getNumMediaAssetLibraries() > 0;
    return true;
}

// Runs just before a menu shows. The active controller may be null, in which case tagged items are
// disabled and a tagged submenu stays empty.
void AppMenus::menuNeedsUpdate(QMenu* menu, SessionWindowController* active)
{
    QAction* superItem = MenuAdditions::superMenuItem(menu);
    // A tag on the item that opens this menu means the whole content belongs to the controller. It
    // is cleared first, since updateMenu would otherwise add to what the previous opening left
    // behind.
    if ((superItem != nullptr) && (MenuAdditions::tag(superItem) != 0)) {
        menu->clear();
        if (active != nullptr)
            active->updateMenu(menu, MenuAdditions::tag(superItem));
        return;
    }
    for (QAction* item : menu->actions()) {
        if (item->isSeparator() || (item->menu() != nullptr))
            continue;
        if (MenuAdditions::tag(item) != 0) {
            if (active != nullptr)
                active->validateMenuItem(item);
            else
                item->setEnabled(false);
            continue;
        }
        // Mirrored items already follow their source. validateMenuItem answers true for names it
        // does not know, so going on would enable an item whose source is disabled.
        if (item->objectName() == kMainMenuWindowItem)
            continue;
        item->setEnabled(validateMenuItem(item));
    }
}

void AppMenus::updateOpenRecentSessionsMenu(QMenu* menu)
{
    menu->clear();
    // The count drops the files that are gone first.
    UInt32 count = CRecentItemsRegistry::getItemCount(kSessionRecentItemsCategory);
    // The indices are valid only against the count just read, so the loop must follow that call.
    // With a count of 2 the menu holds items 0 and 1, a separator and the clear command; with 0 it
    // holds the disabled clear command alone.
    for (UInt32 index = 0; index < count; index++) {
        CFileX file = CRecentItemsRegistry::getItemFile(kSessionRecentItemsCategory, index);
        QString path = sQString(file.getURL().getFilesystemPath(CURLX::kPathStylePOSIX));
        QAction* item =
            menu->addAction(sQString(CRecentItemsRegistry::getItemName(kSessionRecentItemsCategory, index)));
        item->setObjectName(kOpenRecentItem);
        item->setData(path);
        item->setToolTip(path);
        // The handler keeps the path and not the index, because the order in the registry can
        // change between the filling of the menu and the click.
        connect(item, &QAction::triggered, this, [this, path]() {
            if (mCommands.mPerformAction)
                mCommands.mPerformAction(kFilesActionNone, sURLsOf({path}));
        });
    }
    if (count > 0)
        menu->addSeparator();
    QAction* clear = addItem(menu, kClearOpenRecent, "clearOpenRecentMenuItemTitle", QKeySequence());
    clear->setEnabled(count > 0);
}

// Answers false when the item is not available or no command has its name. An application command
// whose callback was not supplied still counts as performed, since run answers true either way.
bool AppMenus::performMenuItem(QAction* item)
{
    QMenu* menu = MenuAdditions::menuOfItem(item);
    SessionWindowController* active =
        (menu != nullptr) ? activeControllerFor(menu) : mWindows.activeSessionWindowController();
    // A shortcut fires without its menu opening: the item is checked now.
    bool enabled;
    if (MenuAdditions::tag(item) != 0)
        enabled = (active != nullptr) && active->validateMenuItem(item);
    else
        enabled = validateMenuItem(item);
    if (!enabled)
        return false;

    const QString action = item->objectName();
    // The controller cannot be null here: a tagged item without one was refused by the check
    // above.
    if (MenuAdditions::tag(item) != 0)
        return active->performAction(action);
    auto run = [](const std::function<void()>& command) {
        if (command)
            command();
        return true;
    };
    if (action == "quit")
        return run(mCommands.mQuit);
    if (action == "showAboutWindow")
        return run(mCommands.mShowAboutWindow);
    if (action == "showPreferencesWindow")
        return run(mCommands.mShowPreferencesWindow);
    if (action == "installFinderContextualMenuPlugin")
        return run(mCommands.mInstallFinderContextualMenuPlugin);
    // Commands carried out by this class, as opposed to the four above that are only passed on to
    // callbacks. A new untagged item needs an entry here, or it falls through to the final false.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"openSession", [this]() { openSession(); }},
        {kClearOpenRecent, [this]() { clearOpenRecentSessions(); }},
        {"createNewSearchSession", [this]() { createNewSearchSession(); }},
        {"createNewAudioConvertSession", [this]() { createNewAudioConvertSession(); }},
        {"addOpenWithApplication", [this]() { addOpenWithApplication(); }},
        {"databaseImportFoldersFiles", [this]() { databaseImportFoldersFiles(); }},
        {"databaseImportDatabase", &databaseImportDatabase},
        {kDatabaseImportMetadata, &databaseImportMetadata},
        {"databaseImportITunesLibrary", &databaseImportITunesLibrary},
        {kDatabaseExportDatabase, &databaseExportDatabase},
        {"sendFeedbackToHalcyra", &sendFeedbackToHalcyra},
    };
    for (const auto& [name, command] : commands)
        if (action == name)
            return run(command);
    return false;
}

// Shows the panel and passes the choice on with the given action. Cancelling does nothing, and
// neither does a choice when no mPerformAction was supplied.
void AppMenus::chooseFilesAndPerformAction(UInt64 mode, const QString& stem, UInt64 action)
{
    QFileDialog* panel = makeOpenPanel(nullptr, mode, stem);
    panel->setFileMode(QFileDialog::ExistingFiles);
    QStringList chosen = sRunOpenPanel(panel);
    if (!chosen.isEmpty() && mCommands.mPerformAction)
        mCommands.mPerformAction(action, sURLsOf(chosen));
}

void AppMenus::openSession()
{
    // Session files open; anything else chosen is left alone.
    chooseFilesAndPerformAction(kShowFoldersAndSessionFiles, "openSession", kFilesActionNone);
}

void AppMenus::clearOpenRecentSessions()
{
    // Only the registry changes here. The menu is left as it is, since the item now firing belongs
    // to it, and is rebuilt the next time it opens.
    CRecentItemsRegistry::clearCategory(kSessionRecentItemsCategory);
}

void AppMenus::createNewSearchSession()
{
    // The empty path stands for no file, so the window starts a new session.
    mWindows.createSearchWindowControllerWithFileOrNil(QString());
}

void AppMenus::createNewAudioConvertSession()
{
    // A new convert session goes straight on to its import command, so that the user is asked for
    // files at once. If no window could be made, nothing further happens.
    if (AudioConvertWindowController* controller =
            mWindows.createAudioConvertWindowControllerWithFileOrNil(QString()))
        controller->performAction(AudioConvertWindowController::kImportFilesFoldersAction);
}

void AppMenus::addOpenWithApplication()
{
    // This mode gets the plain file dialog, in which confirming a folder opens it, so folders
    // serve only for finding the way to an executable.
    QFileDialog* panel = makeOpenPanel(nullptr, kShowFoldersAndApplications, "addOpenWithApplication");
    panel->setFileMode(QFileDialog::ExistingFile);
    QStringList chosen = sRunOpenPanel(panel);
    if (!chosen.isEmpty())
        COpenWithApplicationsRegistry::addOpenWithApplication(
            CFolderX(CURLX(sCString(chosen.first()), false, CURLX::kPathStylePOSIX)));
}

void AppMenus::databaseImportFoldersFiles()
{
    // Showing all files selects the panel that accepts folders too. Choosing a folder and a sound
    // file yields two URLs, the first flagged as a folder.
    chooseFilesAndPerformAction(kShowAllFiles, "databaseImportFilesFolders", kFilesActionImportToDatabase);
}

// Needs no object, like the other commands below that pass straight to the database or the log;
// the table in performMenuItem takes their plain addresses.
void AppMenus::databaseImportDatabase()
{
    CDatabase::importDatabase();
}

void AppMenus::databaseImportMetadata()
{
    CDatabase::startMetadataImporter();
}

void AppMenus::databaseImportITunesLibrary()
{
    CDatabase::startITunesLibraryImport();
}

void AppMenus::databaseExportDatabase()
{
    CDatabase::exportDatabase();
}

void AppMenus::sendFeedbackToHalcyra()
{
    // Logging is the whole command; nothing is sent.
    logMessage(CString("Unable to send feedback to Halcyra..."));
}
