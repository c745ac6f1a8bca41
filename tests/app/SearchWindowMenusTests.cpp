// The search window's commands as a person reaches them: the source list's commands and the asset
// commands stand in the window's menu bar, Delete in the asset list removes the selected assets, and the
// asset list's contextual menu carries the commands on the selection. Items are chosen from their open
// menus with the keyboard, keys are pressed in the lists, and the database and the session are checked
// afterwards; the database asks its questions through its real alerts.
#include "SearchWindowMenusTestSupport.h"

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
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

using namespace searchwindowtest;

namespace {

// Works through one window in four stages: sets, bins, searches, library. Later stages reuse what
// earlier ones left, such as the favourites set that fills the bin, so their order matters.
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
    // Opened only to read the title the item has while a set is selected. Escape closes the menu
    // again, because choose() below opens it afresh.
    QAction* duplicate = openMenuAt(controller, "mbDuplicateSet");
    EXPECT_EQ(duplicate->text(),
              CStringsTable::getString(HYSearchMasterOutlineView::kStringsTable, "duplicateMediaAssetSet"));
    QTest::keyClick(MenuAdditions::menuOfItem(duplicate), Qt::Key_Escape);
    // Taken after newSet(), so the count already includes Favourites: it must rise by one with the
    // copy and fall back to this number once the copy is removed.
    const UInt32 setsBefore = CDatabase::getNumMediaAssetSets();
    ASSERT_TRUE(choose(controller, "mbDuplicateSet"));
    ASSERT_EQ(CDatabase::getNumMediaAssetSets(), setsBefore + 1);
    // The command hands back no pointer, so the copy is looked up by its name. The lookup goes
    // through the whole list and does not rely on where the new set is placed.
    CMediaAssetSet* copy = nullptr;
    for (UInt32 index = 0; index < CDatabase::getNumMediaAssetSets(); index++)
        if (CDatabase::getMediaAssetSetAtIndex(index)->getName() == CString("Favourites copy"))
            copy = CDatabase::getMediaAssetSetAtIndex(index);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getNumMediaAssets(), 2u);
    selectSources(controller, {copy});
    // Scripts a click on alertButton0, which goes ahead. With an empty script answerDialog() would
    // press button 1 and the set would stay.
    mAnswers = {0};
    ASSERT_TRUE(choose(controller, "mbRemoveSet"));
    // Alerts are counted from the start of the test, so this also shows that duplicating the set
    // asked nothing.
    EXPECT_EQ(mAlerts.size(), 1u);
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), setsBefore);

    // Bins: a new bin, whose name is edited at once; emptying all bins is only offered while one holds
    // something.
    const UInt32 binsBefore = session->getMediaAssetBinCount();
    ASSERT_TRUE(choose(controller, "mbNewBin"));
    EXPECT_EQ(session->getMediaAssetBinCount(), binsBefore + 1);
    // The key goes to whichever widget has the focus, here the editor of the new bin's name.
    // Escape ends the editing before the next menu is opened.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The bins are all still empty, so the item is disabled; choose() then closes the menu with
    // Escape and returns false.
    EXPECT_FALSE(choose(controller, "mbEmptyAllBins"));
    // Fills the bin through the session, without the menu, so that the same item can be tried
    // again in its enabled state.
    session->addMediaAssetsToCurrentBin(favourites->getMediaAssets());
    ASSERT_TRUE(choose(controller, "mbEmptyAllBins"));
    EXPECT_EQ(session->getCurrentMediaAssetBin()->getNumMediaAssets(), 0u);

    // Searches: every recent search goes.
    search(controller, QStringLiteral("rain"));
    search(controller, QStringLiteral("thunder"));
    // Makes sure there are two searches to remove; without this the zero below could come from
    // searches that were never recorded.
    ASSERT_EQ(session->getRecentSearchCount(), 2u);
    ASSERT_TRUE(choose(controller, "mbRemoveAllRecentSearches"));
    EXPECT_EQ(session->getRecentSearchCount(), 0u);

    // Library: removing it asks, and Cancel keeps it.
    selectSources(controller, {library()});
    // Button 1 is Cancel here. It is also what an empty script would press, but the explicit
    // answer shows that the library stays because the question was declined.
    mAnswers = {1};
    ASSERT_TRUE(choose(controller, "mbRemoveLibrary"));
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 1u);
    mAnswers = {0};
    ASSERT_TRUE(choose(controller, "mbRemoveLibrary"));
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 0u);
    // The library has just left the database, so the fixture must not go on holding a pointer to
    // it.
    mLibrary = nullptr;
}

// Runs one command from four kinds of source. Each case puts the same two assets in the library, a
// set and the current bin, removes Rain.wav through one of them, and then checks what became of it
// in the others.
TEST_F(SearchWindowMenusTest, RemoveAssetTakesTheSelectedAssetsOutOfWhatTheSourceListShows)
{
    // The library cases count two alerts, so the confirmation is switched on here instead of being
    // left to whatever value the preference has.
    CPreferences::set(kDisplayConfirmRemoveAssetAlertPref, SInt32(1));
    struct SCase
    {
        const char* mName;
        // What the source list selects: the set, the current bin, the library or a recent search.
        enum { kSet, kBin, kLibrary, kRecentSearch } mSource;
        // How the command is given: the Assets menu, Delete or Backspace in the asset list, the list's
        // contextual menu.
        enum { kMenu, kDeleteKey, kBackspaceKey, kContextualMenu } mTrigger;
        // Key in the source list's strings table. The item keeps its object name, removeAsset, but
        // its title follows the kind of source selected.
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
        // The windows go before the database whose objects they show. The alerts are cleared too,
        // because the checks at the end count them for one case alone.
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
        // Fills the bin with both assets in every case, so that a removal from the set or the
        // recent search has another holder in which a wrong removal would show.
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
        // The search text "ai" occurs in Rain.wav but not in Thunder.wav, so the recent search
        // lists one asset where the other sources list two.
        const std::set<std::string> listed = (test.mSource == SCase::kRecentSearch)
                                                 ? std::set<std::string>{"Rain.wav"}
                                                 : std::set<std::string>{"Rain.wav", "Thunder.wav"};
        ASSERT_EQ(names(controller.mediaAssetsOutlineView()->allMediaAssets()), listed);
        select(controller, {rain});
        // The pointer is kept after the menu closes: the contextual menu case compares its own
        // title with this one.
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
            // Queued before the event is sent, because a menu that runs its own event loop would
            // hold up sendEvent() until it closes. The lambda captures this iteration's locals by
            // reference, so it has to run before the iteration ends.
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
            // Item views receive mouse positions through their viewport, so the event goes there,
            // with the row's centre in viewport coordinates and again in global ones.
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
            // Still two: taking Rain.wav out of the set must not touch the bin that holds it as
            // well.
            EXPECT_EQ(bin->getNumMediaAssets(), 2u);
            break;
        case SCase::kBin:
            EXPECT_EQ(names(bin->getMediaAssets()), std::set<std::string>{"Thunder.wav"});
            EXPECT_EQ(set->getNumMediaAssets(), 2u);
            break;
        case SCase::kRecentSearch:
            // The search made in this case is the last in the list. It had found Rain.wav alone,
            // so removing that leaves it with none.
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
            // One alert for each scripted answer: the removal itself, then the file.
            EXPECT_EQ(mAlerts.size(), 2u);
            break;
        }
        // The scripted answers would have accepted an unexpected question without a trace in the
        // result, so the recorded alerts are what shows that none was asked.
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
    // Gives a stray Delete something to act on: with no asset selected, the test would pass even
    // if the key reached the asset command.
    select(controller, {rain});
    controller.searchMasterOutlineView()->setFocus();
    QTest::keyClick(controller.searchMasterOutlineView(), Qt::Key_Delete);
    uitest::pumpFor(0.05);
    EXPECT_EQ(set->getNumMediaAssets(), 1u);
    // The script is empty, so an alert would have been answered with button 1 and the asset might
    // have stayed. The count above cannot show that; this can.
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
    // Lists the entries in menu order without separators. A submenu is recorded under its menu's
    // object name with a prefix, which tells it apart from a plain command.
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
    // Declared outside the lambda, which fills it while the menu is open; the comparison comes
    // after the menu has closed.
    std::map<std::string, bool> enabled;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(uitest::pumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_EQ(shown, menu);
        uitest::saveGrab(shown, "contextual-menu");
        // The states are read before Return is pressed, since adding Rain.wav to the bin changes
        // what the commands depend on.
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
    // The test never calls select(), so this selection can only have come from the right click.
    EXPECT_EQ(names(list->selectedMediaAssets()), std::set<std::string>{"Rain.wav"});
    // Removing from the current bin is the one disabled command, because the bin was still empty
    // when the menu opened.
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

// Covers both kinds of missing file, each alone and together with a present one. The triggers are
// spread so that either kind is tried once by menu and once by Delete.
TEST_F(SearchWindowMenusTest, RemoveAssetTakesAnAssetWhoseFileIsMissingOutOfTheDatabase)
{
    CPreferences::set(kDisplayConfirmRemoveAssetAlertPref, SInt32(1));
    struct SCase
    {
        const char* mName;
        // The file went before the window opened (the database knows it missing), or since.
        bool mKnownMissing;
        // A present asset is removed along with it.
        bool mWithPresent;
        bool mByDeleteKey;
    };
    const SCase cases[] = {
        {"known missing, by menu", true, false, false},
        {"gone since, by Delete", false, false, true},
        {"known missing with a present one, by Delete", true, true, true},
        {"gone since with a present one, by menu", false, true, false},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        startCaseAfresh();
        // The last argument is false for a file known to be missing and true otherwise.
        CMediaAsset* gone = addAsset("Gone.wav", 'NONE', !test.mKnownMissing);
        CMediaAsset* rain = addAsset("Rain.wav");
        addAsset("Thunder.wav");
        // Serves both kinds of case, as std::filesystem::remove() just returns false when there is
        // no such file.
        std::filesystem::remove(libraryPath("Gone.wav"));
        SearchWindowController& controller = makeMenuWindow();
        selectSources(controller, {library()});
        if (test.mWithPresent)
            select(controller, {gone, rain});
        else
            select(controller, {gone});

        // Remove, then (for the present file only) keep it.
        mAnswers = {0, 0};
        if (test.mByDeleteKey) {
            HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Delete);
        } else {
            ASSERT_TRUE(choose(controller, "removeAsset"));
        }
        uitest::pumpFor(0.05);
        // Waits until no sheet is left on the window, so that the checks below do not run while a
        // question is still open.
        EXPECT_TRUE(uitest::pumpUntil([&] { return !CPresenter::hasSheet(controller.sessionWindow()); }));

        // With the present asset selected too, Gone.wav and Rain.wav both go and one name is left;
        // otherwise Gone.wav goes alone and two are left.
        const std::set<std::string> left = test.mWithPresent ? std::set<std::string>{"Thunder.wav"}
                                                             : std::set<std::string>{"Rain.wav", "Thunder.wav"};
        EXPECT_EQ(names(library()->getAllMediaAssets()), left);
        EXPECT_EQ(names(controller.mediaAssetsOutlineView()->allMediaAssets()), left);
        // Asked once whether to remove; whether to keep the files only for a file there is.
        EXPECT_EQ(mAlerts.size(), test.mWithPresent ? 2u : 1u);
        // The removal must not bring up a complaint about the missing file, even in place of an
        // expected question, which the count alone would not reveal.
        for (const std::string& text : mAlerts)
            EXPECT_EQ(text.find("cannot be found"), std::string::npos) << text;
        // Holds in all four cases: either Rain.wav was not selected, or it was removed and the
        // second answer kept its file.
        EXPECT_TRUE(std::filesystem::exists(libraryPath("Rain.wav")));
    }
}
