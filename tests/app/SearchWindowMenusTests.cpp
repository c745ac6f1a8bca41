// The search window's commands as a person reaches them: the source list's commands and the asset
// commands stand in the window's menu bar, Delete in the asset list removes the selected assets, and the
// asset list's contextual menu carries the commands on the selection. Items are chosen from their open
// menus with the keyboard, keys are pressed in the lists, and the database and the session are checked
// afterwards; the database asks its questions through its real alerts.
#include "SearchWindowTestSupport.h"

#include "app/AppMenus.h"
#include "app/DatabaseInterface.h"
#include "app/SessionWindows.h"
#include "jobs/sourcelist/CSMLItem.h"
#include "jobs/sourcelist/CSearchMasterListCore.h"
#include "library/CDatabaseUI.h"
#include "library/CMediaAssetSet.h"
#include "toolbox/CPreferences.h"
#include "views/MenuAdditions.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <iterator>

using namespace searchwindowtest;

namespace {

class SearchWindowMenusTest : public SearchWindowTest
{
protected:
    void SetUp() override
    {
        SearchWindowTest::SetUp();
        mSavedHooks = CDatabaseUI::getInterfaceHooks();
        DatabaseInterface::installHooks();
        mMenus = std::make_unique<AppMenus>(mShellWindows, AppMenus::SCommands());
        // The database's questions: each alert answered with the next button of the script (Remove, Keep
        // Files, …), its text recorded.
        CPresenter::setScriptedAnswerer([this](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (box == nullptr) {
                dialog->reject();
                return;
            }
            mAlerts.push_back(box->text().toStdString());
            const int button = mAnswers.empty() ? 1 : mAnswers.front();
            if (!mAnswers.empty())
                mAnswers.erase(mAnswers.begin());
            QTest::mouseClick(box->findChild<QPushButton*>("alertButton" + QString::number(button)),
                              Qt::LeftButton);
        });
    }
    void TearDown() override
    {
        mMenus.reset();
        CDatabaseUI::setInterfaceHooks(mSavedHooks);
        SearchWindowTest::TearDown();
    }

    // The window with the application's menus, as the application makes it.
    SearchWindowController& makeMenuWindow()
    {
        SearchWindowController& controller = makeWindow();
        mMenus->installMenuBar(&controller);
        return controller;
    }

    static QAction* menuBarItem(SearchWindowController& controller, const char* action)
    {
        auto* bar = controller.sessionWindow()->findChild<QMenuBar*>("sessionWindowMenuBar");
        for (QAction* item : bar->findChildren<QAction*>())
            if (item->objectName() == QLatin1String(action))
                return item;
        return nullptr;
    }

    // Opens the menu that holds the item, as a click on its title would, and reads the item's state.
    static QAction* openMenuAt(SearchWindowController& controller, const char* action)
    {
        QAction* item = menuBarItem(controller, action);
        EXPECT_NE(item, nullptr) << action;
        if (item == nullptr)
            return nullptr;
        QMenu* menu = MenuAdditions::menuOfItem(item);
        menu->popup(controller.sessionWindow()->mapToGlobal(QPoint(10, 10)));
        EXPECT_TRUE(uitest::pumpUntil([menu] { return menu->isVisible(); }));
        return item;
    }

    // Chooses the item from its open menu with the arrow keys' result and Return; false when it is
    // disabled (the menu is closed again with Escape).
    static bool choose(SearchWindowController& controller, const char* action)
    {
        QAction* item = openMenuAt(controller, action);
        if (item == nullptr)
            return false;
        QMenu* menu = MenuAdditions::menuOfItem(item);
        const bool enabled = item->isEnabled();
        if (enabled) {
            menu->setActiveAction(item);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
        uitest::pumpFor(0.02);
        return enabled;
    }

    // Selects the source-list rows of the objects (libraries, sets, bins, recent searches), as a click
    // and Ctrl-clicks would.
    static void selectSources(SearchWindowController& controller, const std::vector<const void*>& objects)
    {
        HYSearchMasterOutlineView* sources = controller.searchMasterOutlineView();
        sources->expandAll();
        QItemSelection selection;
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int row = 0; row < sources->model()->rowCount(parent); row++) {
                QModelIndex index = sources->model()->index(row, 0, parent);
                CSMLItem* item = sources->itemAtIndex(index);
                if ((item != nullptr) &&
                    (std::find(objects.begin(), objects.end(), item->getObject()) != objects.end()))
                    selection.select(index, index.siblingAtColumn(sources->model()->columnCount() - 1));
                walk(index);
            }
        };
        walk(QModelIndex());
        ASSERT_EQ(UInt32(selection.size()), objects.size());
        sources->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        uitest::pumpFor(0.02);
    }

    // A set of the database holding the assets.
    static CMediaAssetSet* newSet(const char* name, const std::vector<CMediaAsset*>& assets)
    {
        CMediaAssetArray array;
        for (CMediaAsset* asset : assets)
            array.add(asset);
        return CDatabase::newMediaAssetSet(CString(name), nullptr, array);
    }

    SessionWindows mShellWindows;
    std::unique_ptr<AppMenus> mMenus;
    SDatabaseInterfaceHooks mSavedHooks;
    std::vector<int> mAnswers;
    std::vector<std::string> mAlerts;
};

TEST_F(SearchWindowMenusTest, TheSourceListsCommandsStandInTheMenuBarAndActOnItsSelection)
{
    CMediaAsset* rain = addAsset("Rain.wav");
    CMediaAsset* thunder = addAsset("Thunder.wav");
    CMediaAssetSet* favourites = newSet("Favourites", {rain, thunder});
    SearchWindowController& controller = makeMenuWindow();
    CSearchSession* session = controller.searchSession();

    // Every command of the source list has its item, in a menu of its own kind.
    for (const QString& action : SearchWindowCommandRules::sourceListActions())
        EXPECT_NE(menuBarItem(controller, action.toLatin1().constData()), nullptr) << action.toStdString();
    for (const char* action : {"renameAsset", "addMediaAssetsToCurrentBin", "removeMediaAssetsFromCurrentBin",
                               "addMediaAssetsToNewSet", "revealInFinder", "exportAssetListAsCSV"})
        EXPECT_NE(menuBarItem(controller, action), nullptr) << action;
    // The convert window's commands are not offered here.
    EXPECT_EQ(menuBarItem(controller, "importFilesFolders"), nullptr);

    // Sets: duplicate the selected set, then remove the copy (the database asks first).
    selectSources(controller, {favourites});
    QAction* duplicate = openMenuAt(controller, "mbDuplicateSet");
    EXPECT_EQ(duplicate->text(),
              CStringsTable::getString(HYSearchMasterOutlineView::kStringsTable, "duplicateMediaAssetSet"));
    QTest::keyClick(MenuAdditions::menuOfItem(duplicate), Qt::Key_Escape);
    const UInt32 setsBefore = CDatabase::getNumMediaAssetSets();
    ASSERT_TRUE(choose(controller, "mbDuplicateSet"));
    ASSERT_EQ(CDatabase::getNumMediaAssetSets(), setsBefore + 1);
    CMediaAssetSet* copy = nullptr;
    for (UInt32 index = 0; index < CDatabase::getNumMediaAssetSets(); index++)
        if (CDatabase::getMediaAssetSetAtIndex(index)->getName() == CString("Favourites copy"))
            copy = CDatabase::getMediaAssetSetAtIndex(index);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getNumMediaAssets(), 2u);
    selectSources(controller, {copy});
    mAnswers = {0};
    ASSERT_TRUE(choose(controller, "mbRemoveSet"));
    EXPECT_EQ(mAlerts.size(), 1u);
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), setsBefore);

    // Bins: a new bin, whose name is edited at once; emptying all bins is only offered while one holds
    // something.
    const UInt32 binsBefore = session->getMediaAssetBinCount();
    ASSERT_TRUE(choose(controller, "mbNewBin"));
    EXPECT_EQ(session->getMediaAssetBinCount(), binsBefore + 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(choose(controller, "mbEmptyAllBins"));
    session->addMediaAssetsToCurrentBin(favourites->getMediaAssets());
    ASSERT_TRUE(choose(controller, "mbEmptyAllBins"));
    EXPECT_EQ(session->getCurrentMediaAssetBin()->getNumMediaAssets(), 0u);

    // Searches: every recent search goes.
    search(controller, QStringLiteral("rain"));
    search(controller, QStringLiteral("thunder"));
    ASSERT_EQ(session->getRecentSearchCount(), 2u);
    ASSERT_TRUE(choose(controller, "mbRemoveAllRecentSearches"));
    EXPECT_EQ(session->getRecentSearchCount(), 0u);

    // Library: removing it asks, and Cancel keeps it.
    selectSources(controller, {library()});
    mAnswers = {1};
    ASSERT_TRUE(choose(controller, "mbRemoveLibrary"));
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 1u);
    mAnswers = {0};
    ASSERT_TRUE(choose(controller, "mbRemoveLibrary"));
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 0u);
    mLibrary = nullptr;
}

TEST_F(SearchWindowMenusTest, RemoveAssetTakesTheSelectedAssetsOutOfWhatTheSourceListShows)
{
    CPreferences::set(kDisplayConfirmRemoveAssetAlertPref, SInt32(1));
    struct SCase
    {
        const char* mName;
        // What the source list selects: the set, the current bin, the library or a recent search.
        enum { kSet, kBin, kLibrary, kRecentSearch } mSource;
        // How the command is given: the Assets menu, Delete or Backspace in the asset list, the list's
        // contextual menu.
        enum { kMenu, kDeleteKey, kBackspaceKey, kContextualMenu } mTrigger;
        const char* mTitleKey;
    };
    const SCase cases[] = {
        {"set by menu", SCase::kSet, SCase::kMenu, "removeMediaAssetFromSet"},
        {"bin by Delete", SCase::kBin, SCase::kDeleteKey, "removeMediaAssetFromBin"},
        {"recent search by Backspace", SCase::kRecentSearch, SCase::kBackspaceKey,
         "removeMediaAssetFromRecentSearch"},
        {"library by contextual menu", SCase::kLibrary, SCase::kContextualMenu,
         "removeMediaAssetFromDatabase"},
        {"library by Delete", SCase::kLibrary, SCase::kDeleteKey, "removeMediaAssetFromDatabase"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        mWindows.clear();
        CDatabase::resetForTesting();
        mLibrary = nullptr;
        mAlerts.clear();
        CMediaAsset* rain = addAsset("Rain.wav");
        CMediaAsset* thunder = addAsset("Thunder.wav");
        CMediaAssetSet* set = newSet("Favourites", {rain, thunder});
        SearchWindowController& controller = makeMenuWindow();
        CSearchSession* session = controller.searchSession();
        CMediaAssetBin* bin = session->getCurrentMediaAssetBin();
        ASSERT_NE(bin, nullptr);
        session->addMediaAssetsToCurrentBin(set->getMediaAssets());

        switch (test.mSource) {
        case SCase::kSet:
            selectSources(controller, {set});
            break;
        case SCase::kBin:
            selectSources(controller, {bin});
            break;
        case SCase::kLibrary:
            selectSources(controller, {library()});
            break;
        case SCase::kRecentSearch:
            // The new recent search is selected and shows what it found.
            search(controller, QStringLiteral("ai"));
            break;
        }
        const std::set<std::string> listed = (test.mSource == SCase::kRecentSearch)
                                                 ? std::set<std::string>{"Rain.wav"}
                                                 : std::set<std::string>{"Rain.wav", "Thunder.wav"};
        ASSERT_EQ(names(controller.mediaAssetsOutlineView()->allMediaAssets()), listed);
        select(controller, {rain});
        QAction* item = openMenuAt(controller, "removeAsset");
        EXPECT_TRUE(item->isEnabled());
        EXPECT_EQ(item->text(),
                  CStringsTable::getString(HYSearchMasterOutlineView::kStringsTable, test.mTitleKey));
        QTest::keyClick(MenuAdditions::menuOfItem(item), Qt::Key_Escape);

        // Removing from the database asks twice: remove, then keep the file.
        mAnswers = {0, 0};
        HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
        switch (test.mTrigger) {
        case SCase::kMenu:
            ASSERT_TRUE(choose(controller, "removeAsset"));
            break;
        case SCase::kDeleteKey:
        case SCase::kBackspaceKey:
            list->setFocus();
            QTest::keyClick(list, test.mTrigger == SCase::kDeleteKey ? Qt::Key_Delete : Qt::Key_Backspace);
            break;
        case SCase::kContextualMenu: {
            const QPoint row = list->visualRect(list->indexForMediaAsset(rain)).center();
            QTimer::singleShot(0, [&] {
                ASSERT_TRUE(uitest::pumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
                EXPECT_EQ(menu, controller.mediaAssetsOutlineViewNormalContextualMenu());
                for (QAction* each : menu->actions())
                    if (each->objectName() == SearchWindowCommandRules::kRemoveAssetAction) {
                        EXPECT_EQ(each->text(), item->text());
                        menu->setActiveAction(each);
                    }
                QTest::keyClick(menu, Qt::Key_Return);
            });
            QContextMenuEvent click(QContextMenuEvent::Mouse, row, list->viewport()->mapToGlobal(row));
            QApplication::sendEvent(list->viewport(), &click);
            break;
        }
        }
        uitest::pumpFor(0.05);

        // Only the selected asset left, and only what the source list shows.
        switch (test.mSource) {
        case SCase::kSet:
            EXPECT_EQ(names(set->getMediaAssets()), std::set<std::string>{"Thunder.wav"});
            EXPECT_EQ(bin->getNumMediaAssets(), 2u);
            break;
        case SCase::kBin:
            EXPECT_EQ(names(bin->getMediaAssets()), std::set<std::string>{"Thunder.wav"});
            EXPECT_EQ(set->getNumMediaAssets(), 2u);
            break;
        case SCase::kRecentSearch:
            EXPECT_EQ(session->getRecentSearchAt(session->getRecentSearchCount() - 1)->getNumMediaAssets(),
                      0u);
            EXPECT_EQ(set->getNumMediaAssets(), 2u);
            break;
        case SCase::kLibrary:
            // Gone from the database, and so from the set and the bin; its file stays.
            EXPECT_EQ(names(library()->getAllMediaAssets()), std::set<std::string>{"Thunder.wav"});
            EXPECT_EQ(names(set->getMediaAssets()), std::set<std::string>{"Thunder.wav"});
            EXPECT_EQ(names(bin->getMediaAssets()), std::set<std::string>{"Thunder.wav"});
            EXPECT_TRUE(std::filesystem::exists(libraryPath("Rain.wav")));
            EXPECT_EQ(mAlerts.size(), 2u);
            break;
        }
        if (test.mSource != SCase::kLibrary) {
            EXPECT_TRUE(mAlerts.empty());
        }
        EXPECT_EQ(names(list->allMediaAssets()).count("Rain.wav"), 0u);
    }
}

TEST_F(SearchWindowMenusTest, DeleteInTheSourceListLeavesTheAssetsAlone)
{
    CMediaAsset* rain = addAsset("Rain.wav");
    CMediaAssetSet* set = newSet("Favourites", {rain});
    SearchWindowController& controller = makeMenuWindow();
    selectSources(controller, {set});
    select(controller, {rain});
    controller.searchMasterOutlineView()->setFocus();
    QTest::keyClick(controller.searchMasterOutlineView(), Qt::Key_Delete);
    uitest::pumpFor(0.05);
    EXPECT_EQ(set->getNumMediaAssets(), 1u);
    EXPECT_TRUE(mAlerts.empty());
}

TEST_F(SearchWindowMenusTest, TheAssetListsContextualMenuCarriesTheCommandsOnTheSelection)
{
    CMediaAsset* rain = addAsset("Rain.wav");
    addAsset("Thunder.wav");
    SearchWindowController& controller = makeMenuWindow();
    selectSources(controller, {library()});
    HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
    QMenu* menu = controller.mediaAssetsOutlineViewNormalContextualMenu();
    std::vector<std::string> items;
    for (QAction* item : menu->actions())
        if (!item->isSeparator())
            items.push_back(item->menu() != nullptr ? "submenu " + item->menu()->objectName().toStdString()
                                                    : item->objectName().toStdString());
    EXPECT_EQ(items,
              (std::vector<std::string>{
                  "revealInFinder", "submenu mediaAssetsOutlineViewNormalContextualMenuOpenWithMenu",
                  "renameAsset", "removeAsset", "addMediaAssetsToCurrentBin",
                  "removeMediaAssetsFromCurrentBin", "addMediaAssetsToNewSet", "exportAssetListAsCSV"}));

    // A right click on a row selects it; the menu validates against that selection.
    const QPoint row = list->visualRect(list->indexForMediaAsset(rain)).center();
    std::map<std::string, bool> enabled;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(uitest::pumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_EQ(shown, menu);
        uitest::saveGrab(shown, "contextual-menu");
        for (QAction* item : shown->actions())
            if (!item->isSeparator() && (item->menu() == nullptr))
                enabled[item->objectName().toStdString()] = item->isEnabled();
        for (QAction* item : shown->actions())
            if (item->objectName() == SearchWindowCommandRules::kAddToCurrentBinAction)
                shown->setActiveAction(item);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, row, list->viewport()->mapToGlobal(row));
    QApplication::sendEvent(list->viewport(), &click);
    uitest::pumpFor(0.05);
    EXPECT_EQ(names(list->selectedMediaAssets()), std::set<std::string>{"Rain.wav"});
    EXPECT_EQ(enabled, (std::map<std::string, bool>{{"revealInFinder", true},
                                                    {"renameAsset", true},
                                                    {"removeAsset", true},
                                                    {"addMediaAssetsToCurrentBin", true},
                                                    {"removeMediaAssetsFromCurrentBin", false},
                                                    {"addMediaAssetsToNewSet", true},
                                                    {"exportAssetListAsCSV", true}}));
    EXPECT_EQ(names(controller.searchSession()->getCurrentMediaAssetBin()->getMediaAssets()),
              std::set<std::string>{"Rain.wav"});
}

} // namespace

TEST_F(SearchWindowMenusTest, RenameAssetRenamesTheFileOfTheSelectedAsset)
{
    struct SCase
    {
        const char* mName;
        const char* mTyped;
        // The name the asset and its file have afterwards; the old one when the rename is refused.
        const char* mResult;
    };
    const SCase cases[] = {
        {"a new name", "Drizzle.wav", "Drizzle.wav"},
        // Another file of the folder is never replaced.
        {"the name of another file", "Thunder.wav", "Rain.wav"},
        {"a name holding a folder", "../Drizzle.wav", "Rain.wav"},
        {"no name", "", "Rain.wav"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        mWindows.clear();
        CDatabase::resetForTesting();
        std::filesystem::remove_all(mFolder + "/Sounds");
        mLibrary = nullptr;
        mAlerts.clear();
        CMediaAsset* rain = addAsset("Rain.wav");
        addAsset("Thunder.wav");
        SearchWindowController& controller = makeMenuWindow();
        selectSources(controller, {library()});
        select(controller, {rain});

        HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
        // The item is offered for the selection; it is then triggered as its menu does, with the window
        // active again (a popup that closes under the offscreen platform leaves no window active, and an
        // editor closes with its window's activation).
        QAction* item = openMenuAt(controller, "renameAsset");
        ASSERT_TRUE(item->isEnabled());
        QTest::keyClick(MenuAdditions::menuOfItem(item), Qt::Key_Escape);
        QWidget* window = controller.sessionWindow();
        // The platform's word that the popup went (no window active) arrives later than the popup goes.
        (void)uitest::pumpUntil([window] { return QApplication::activeWindow() != window; }, 0.5);
        window->activateWindow();
        ASSERT_TRUE(uitest::pumpUntil([window] { return QApplication::activeWindow() == window; }));
        item->trigger();
        ASSERT_TRUE(uitest::pumpUntil([list] { return list->isEditing(); }));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), "Rain.wav");
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, QString::fromUtf8(test.mTyped));
        mAnswers = {0};
        QTest::keyClick(editor, Qt::Key_Return);
        uitest::pumpFor(0.05);
        // A name the file can't take is said on the window, not dropped in silence; an emptied one is
        // simply taken back.
        const bool renamed = std::string(test.mResult) != "Rain.wav";
        if (!renamed && (*test.mTyped != '\0')) {
            // Answered with its only button, OK.
            ASSERT_TRUE(uitest::pumpUntil([this] { return !mAlerts.empty(); }));
            EXPECT_NE(mAlerts.front().find("Rain.wav"), std::string::npos) << mAlerts.front();
            EXPECT_TRUE(uitest::pumpUntil([window] { return !CPresenter::hasSheet(window); }));
        } else {
            EXPECT_TRUE(mAlerts.empty());
            EXPECT_FALSE(CPresenter::hasSheet(window));
        }

        EXPECT_EQ(rain->getFileMediaInfoAtIndex(0)->getFilename(), CString(test.mResult));
        EXPECT_TRUE(std::filesystem::exists(libraryPath(test.mResult)));
        EXPECT_TRUE(std::filesystem::exists(libraryPath("Thunder.wav")));
        std::ifstream thunder(libraryPath("Thunder.wav"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(thunder), {}), "the sound of Thunder.wav");
        EXPECT_EQ(std::filesystem::exists(libraryPath("Rain.wav")), !renamed);
        EXPECT_FALSE(std::filesystem::exists(mFolder + "/Drizzle.wav"));
        EXPECT_EQ(names(list->allMediaAssets()), (std::set<std::string>{test.mResult, "Thunder.wav"}));
    }
}
