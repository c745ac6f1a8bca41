// The source list's commands (menu bar, contextual menus, row buttons), its contextual menus, the
// double-click and its drag and drop.
#include "views/HYSearchMasterOutlineView.h"

#include "views/CStringsTable.h"
#include "views/InProcessDragData.h"
#include "views/TableViewAdditions.h"

#include "jobs/session/CSearchSession.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetSet.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>

namespace {

// Chooses which of the core's methods decides whether a command is enabled. kNone marks a command
// that belongs to neither numbered menu; isActionEnabled settles it by a separate path, from the
// selected assets.
enum class EMenu { kMenuBar, kContextual, kNone };

// What a command does, given the view.
using Command = void (*)(HYSearchMasterOutlineView& view, CSearchMasterListCore& model,
                         HYSearchMasterOutlineViewListener* listener);

// One row of the command table. It ties an action name to its enabling number, its optional titles
// and the function that runs it, so performAction and isActionEnabled work from the same entry.
struct SCommand
{
    // Compared with the object name of a QAction, so a menu item reaches its command only when its
    // object name is spelled exactly like this.
    const char* mAction;
    EMenu mMenu;
    // Counted separately for each menu: 5 is mbNewSmartSet in the menu bar but
    // cmNewChildRegularSet in the contextual menus. It therefore means something only together
    // with mMenu, and it is not read for kNone.
    UInt32 mNumber;
    // The title for one and for several; none when the menu's own title stays.
    const char* mTitleOne;
    // Must be set whenever mTitleOne is, because isActionEnabled tests only mTitleOne before it
    // picks one of the two.
    const char* mTitleSeveral;
    // performAction calls this without testing it, so each table row needs a function here. The
    // listener passed to it may be null, and the commands that use the listener test for that
    // themselves.
    Command mCommand;
};

// Turns an empty selection into a null pointer, so commands that work on a single object need only
// one test. With several objects selected, the ones after the first are ignored.
template <typename T> T* sFirst(const TPtrArray<T*>& array)
{
    return array.getCount() > 0 ? array[0] : nullptr;
}

// Hands over the whole selection as it stands, even an empty one. Updating is left to the
// listener; the core only supplies the list.
void sUpdateLibraries(HYSearchMasterOutlineView& view, CSearchMasterListCore& model,
                      HYSearchMasterOutlineViewListener* listener)
{
    if (listener != nullptr)
        listener->hySearchMasterOutlineViewUpdateMediaAssetLibraries(&view, model.getSelectedLibraries());
}

// Works on one library at a time: with three libraries selected, only the first is passed on, and
// with none the listener is not called.
void sReconnectLibrary(HYSearchMasterOutlineView& view, CSearchMasterListCore& model,
                       HYSearchMasterOutlineViewListener* listener)
{
    if (CMediaAssetLibrary* library = sFirst(model.getSelectedLibraries());
        library != nullptr && listener != nullptr)
        listener->hySearchMasterOutlineViewReconnectMediaAssetLibrary(&view, library);
}

void sRemoveLibraries(HYSearchMasterOutlineView& view, CSearchMasterListCore& model,
                      HYSearchMasterOutlineViewListener* listener)
{
    if (listener != nullptr)
        listener->hySearchMasterOutlineViewRemoveMediaAssetLibraries(&view, model.getSelectedLibraries());
}

// The menu bar's rename: the selected row.
void sRenameSelectedRow(HYSearchMasterOutlineView& view, CSearchMasterListCore&,
                        HYSearchMasterOutlineViewListener*)
{
    // Takes the row from the view's own selection and not from the core's selected items, which is
    // where sRenameFirstSelectedItem looks. Editing opens in column 0 of the first row.
    QModelIndexList rows = TableViewAdditions::selectedItems(&view);
    if (!rows.isEmpty())
        view.editColumn(0, rows.first(), nullptr);
}

// The contextual rename: the row of the model's first selected item, when it is shown.
void sRenameFirstSelectedItem(HYSearchMasterOutlineView& view, CSearchMasterListCore& model,
                              HYSearchMasterOutlineViewListener*)
{
    if (model.getSelectedItems().getCount() == 0)
        return;
    // The core can hold a selected item for which the view has no row. The index is then invalid
    // and no editor is opened.
    QModelIndex row = view.indexForItem(model.getSelectedItems()[0]);
    if (row.isValid())
        view.editColumn(0, row, nullptr);
}

void sNewSetFromListener(HYSearchMasterOutlineView& view, CSearchMasterListCore&,
                         HYSearchMasterOutlineViewListener* listener)
{
    if (listener != nullptr)
        listener->hySearchMasterOutlineViewNewMediaAssetSet(&view);
}

void sNewSmartSet(HYSearchMasterOutlineView& view, CSearchMasterListCore&,
                  HYSearchMasterOutlineViewListener* listener)
{
    if (listener != nullptr)
        listener->hySearchMasterOutlineViewNewMediaAssetSmartSet(&view);
}

void sEditSmartSet(HYSearchMasterOutlineView& view, CSearchMasterListCore& model,
                   HYSearchMasterOutlineViewListener* listener)
{
    // Editing takes one smart set, so the first selected one is used. An empty selection gives
    // null and the command does nothing.
    if (CMediaAssetSet* set = sFirst(model.getSelectedSmartSets()); set != nullptr && listener != nullptr)
        listener->hySearchMasterOutlineViewEditMediaAssetSmartSet(&view, set);
}

// Passes the selected items themselves instead of a list of one type, which lets the regular set
// and smart set entries of the table share this function.
void sDuplicateSets(HYSearchMasterOutlineView&, CSearchMasterListCore& model,
                    HYSearchMasterOutlineViewListener*)
{
    model.duplicateSets(model.getSelectedItems());
}

// The menu bar's removal falls back to the smart sets when no regular set is selected.
void sRemoveSetsOrSmartSets(HYSearchMasterOutlineView& view, CSearchMasterListCore& model,
                            HYSearchMasterOutlineViewListener* listener)
{
    // Regular sets win over smart sets: with one regular set and two smart sets selected, only the
    // regular set goes to the listener. If both lists are empty, the listener is not called at
    // all.
    TPtrArray<CMediaAssetSet*> sets = model.getSelectedSets();
    if (sets.getCount() == 0)
        sets = model.getSelectedSmartSets();
    if (listener != nullptr && sets.getCount() > 0)
        listener->hySearchMasterOutlineViewRemoveMediaAssetSets(&view, sets);
}

void sRemoveSets(HYSearchMasterOutlineView& view, CSearchMasterListCore& model,
                 HYSearchMasterOutlineViewListener* listener)
{
    if (listener != nullptr)
        listener->hySearchMasterOutlineViewRemoveMediaAssetSets(&view, model.getSelectedSets());
}

void sRemoveSmartSets(HYSearchMasterOutlineView& view, CSearchMasterListCore& model,
                      HYSearchMasterOutlineViewListener* listener)
{
    if (listener != nullptr)
        listener->hySearchMasterOutlineViewRemoveMediaAssetSets(&view, model.getSelectedSmartSets());
}

// The null argument means that no item is given as the parent, unlike sNewChildRegularSet, which
// passes the selected item.
void sNewRegularSet(HYSearchMasterOutlineView&, CSearchMasterListCore& model,
                    HYSearchMasterOutlineViewListener*)
{
    model.newRegularSet(nullptr);
}

void sNewChildRegularSet(HYSearchMasterOutlineView&, CSearchMasterListCore& model,
                         HYSearchMasterOutlineViewListener*)
{
    const CSMLItemList& selected = model.getSelectedItems();
    // Only the first selected item can become the parent. With nothing selected this makes the
    // same call as sNewRegularSet.
    model.newRegularSet(selected.getCount() > 0 ? selected[0] : nullptr);
}

void sNewBin(HYSearchMasterOutlineView&, CSearchMasterListCore& model, HYSearchMasterOutlineViewListener*)
{
    model.newBin();
}

// The menu bar's variant selects the current bin through the core. The contextual menu's command
// of nearly the same name, sShowCurrentBin, instead hands the bin's assets to the listener and
// leaves the selection alone.
void sSelectCurrentBin(HYSearchMasterOutlineView&, CSearchMasterListCore& model,
                       HYSearchMasterOutlineViewListener*)
{
    model.selectCurrentBin();
}

CSearchSession* sSession(HYSearchMasterOutlineView& view)
{
    return view.searchSession();
}

void sShowCurrentBin(HYSearchMasterOutlineView& view, CSearchMasterListCore&,
                     HYSearchMasterOutlineViewListener* listener)
{
    // Either the session or its current bin can be missing, so each is tested before use; the
    // listener is called only when there is a bin to show.
    CSearchSession* session = sSession(view);
    CMediaAssetBin* bin = session != nullptr ? session->getCurrentMediaAssetBin() : nullptr;
    if (bin != nullptr && listener != nullptr)
        listener->hySearchMasterOutlineViewShowMediaAssets(&view, bin->getMediaAssets());
}

void sShowBin(HYSearchMasterOutlineView& view, CSearchMasterListCore& model,
              HYSearchMasterOutlineViewListener* listener)
{
    if (CMediaAssetBin* bin = sFirst(model.getSelectedBins()); bin != nullptr && listener != nullptr)
        listener->hySearchMasterOutlineViewShowMediaAssets(&view, bin->getMediaAssets());
}

// Works on the session's current bin whatever is selected in the list, whereas sEmptyBin takes the
// first selected bin. Both go straight to the core, so they also work without a listener.
void sEmptyCurrentBin(HYSearchMasterOutlineView& view, CSearchMasterListCore& model,
                      HYSearchMasterOutlineViewListener*)
{
    CSearchSession* session = sSession(view);
    if (CMediaAssetBin* bin = session != nullptr ? session->getCurrentMediaAssetBin() : nullptr)
        model.emptyBin(bin);
}

void sEmptyBin(HYSearchMasterOutlineView&, CSearchMasterListCore& model, HYSearchMasterOutlineViewListener*)
{
    if (CMediaAssetBin* bin = sFirst(model.getSelectedBins()))
        model.emptyBin(bin);
}

void sEmptyAllBins(HYSearchMasterOutlineView&, CSearchMasterListCore& model,
                   HYSearchMasterOutlineViewListener*)
{
    model.emptyAllBins();
}

void sRemoveBins(HYSearchMasterOutlineView&, CSearchMasterListCore& model, HYSearchMasterOutlineViewListener*)
{
    model.removeBins(model.getSelectedBins());
}

void sRemoveRecentSearches(HYSearchMasterOutlineView&, CSearchMasterListCore& model,
                           HYSearchMasterOutlineViewListener*)
{
    model.removeRecentSearches(model.getSelectedRecentSearches());
}

void sRemoveAllRecentSearches(HYSearchMasterOutlineView&, CSearchMasterListCore& model,
                              HYSearchMasterOutlineViewListener*)
{
    model.removeAllRecentSearches();
}

// The listener knows which assets are selected, and the core takes them out of whatever is
// selected in this list. Without a listener there are no assets to name, so nothing happens.
void sRemoveAssets(HYSearchMasterOutlineView& view, CSearchMasterListCore& model,
                   HYSearchMasterOutlineViewListener* listener)
{
    if (listener != nullptr)
        model.removeMediaAssetsFromSelection(
            listener->hySearchMasterOutlineViewGetSelectedMediaAssets(&view));
}

constexpr EMenu kMB = EMenu::kMenuBar;
constexpr EMenu kCM = EMenu::kContextual;

// Several rows may share a function, but action names must be unique, because sCommand returns the
// first match. The numbers have to agree with those the core expects in isMenuBarActionEnabled and
// isContextualMenuActionEnabled; changing one here alone would enable an item by another command's
// rule.
const SCommand kCommands[] = {
    {"mbUpdateLibrary", kMB, 0, "updateMediaAssetLibrary", "updateMediaAssetLibraries", sUpdateLibraries},
    {"mbReconnectLibrary", kMB, 1, nullptr, nullptr, sReconnectLibrary},
    {"mbRenameLibrary", kMB, 2, nullptr, nullptr, sRenameSelectedRow},
    {"mbRemoveLibrary", kMB, 3, "removeMediaAssetLibrary", "removeMediaAssetLibraries", sRemoveLibraries},
    {"mbNewSet", kMB, 4, nullptr, nullptr, sNewSetFromListener},
    {"mbNewSmartSet", kMB, 5, nullptr, nullptr, sNewSmartSet},
    {"mbEditSmartSet", kMB, 6, nullptr, nullptr, sEditSmartSet},
    {"mbRenameSet", kMB, 7, nullptr, nullptr, sRenameSelectedRow},
    {"mbDuplicateSet", kMB, 8, "duplicateMediaAssetSet", "duplicateMediaAssetSets", sDuplicateSets},
    {"mbRemoveSet", kMB, 9, "removeMediaAssetSet", "removeMediaAssetSets", sRemoveSetsOrSmartSets},
    {"mbNewBin", kMB, 10, nullptr, nullptr, sNewBin},
    {"mbShowCurrentBin", kMB, 11, nullptr, nullptr, sSelectCurrentBin},
    {"mbEmptyCurrentBin", kMB, 12, nullptr, nullptr, sEmptyCurrentBin},
    {"mbEmptyAllBins", kMB, 13, nullptr, nullptr, sEmptyAllBins},
    {"mbRenameBin", kMB, 14, nullptr, nullptr, sRenameSelectedRow},
    {"mbRemoveBin", kMB, 15, "removeMediaAssetBin", "removeMediaAssetBins", sRemoveBins},
    {"mbRemoveRecentSearch", kMB, 16, "removeMediaAssetRecentSearch", "removeMediaAssetRecentSearches",
     sRemoveRecentSearches},
    {"mbRemoveAllRecentSearches", kMB, 17, nullptr, nullptr, sRemoveAllRecentSearches},
    {"cmUpdateLibrary", kCM, 0, "updateMediaAssetLibrary", "updateMediaAssetLibraries", sUpdateLibraries},
    {"cmReconnectLibrary", kCM, 1, nullptr, nullptr, sReconnectLibrary},
    {"cmRenameLibrary", kCM, 2, nullptr, nullptr, sRenameFirstSelectedItem},
    {"cmRemoveLibrary", kCM, 3, "removeMediaAssetLibrary", "removeMediaAssetLibraries", sRemoveLibraries},
    {"cmNewRegularSet", kCM, 4, nullptr, nullptr, sNewRegularSet},
    {"cmNewChildRegularSet", kCM, 5, nullptr, nullptr, sNewChildRegularSet},
    {"cmRenameRegularSet", kCM, 6, nullptr, nullptr, sRenameFirstSelectedItem},
    {"cmDuplicateRegularSet", kCM, 7, "duplicateMediaAssetSet", "duplicateMediaAssetSets", sDuplicateSets},
    {"cmRemoveRegularSet", kCM, 8, "removeMediaAssetSet", "removeMediaAssetSets", sRemoveSets},
    {"cmNewSmartSet", kCM, 9, nullptr, nullptr, sNewSmartSet},
    {"cmEditSmartSet", kCM, 10, nullptr, nullptr, sEditSmartSet},
    {"cmRenameSmartSet", kCM, 11, nullptr, nullptr, sRenameFirstSelectedItem},
    {"cmDuplicateSmartSet", kCM, 12, "duplicateMediaAssetSmartSet", "duplicateMediaAssetSmartSets",
     sDuplicateSets},
    {"cmRemoveSmartSet", kCM, 13, "removeMediaAssetSmartSet", "removeMediaAssetSmartSets", sRemoveSmartSets},
    {"cmNewBin", kCM, 14, nullptr, nullptr, sNewBin},
    {"cmShowCurrentBin", kCM, 15, nullptr, nullptr, sShowCurrentBin},
    {"cmShowBin", kCM, 16, nullptr, nullptr, sShowBin},
    {"cmEmptyCurrentBin", kCM, 17, nullptr, nullptr, sEmptyCurrentBin},
    {"cmEmptyBin", kCM, 18, nullptr, nullptr, sEmptyBin},
    {"cmEmptyAllBins", kCM, 19, nullptr, nullptr, sEmptyAllBins},
    {"cmRenameBin", kCM, 20, nullptr, nullptr, sRenameFirstSelectedItem},
    {"cmRemoveBin", kCM, 21, "removeMediaAssetBin", "removeMediaAssetBins", sRemoveBins},
    {"cmRemoveRecentSearch", kCM, 22, "removeMediaAssetRecentSearch", "removeMediaAssetRecentSearches",
     sRemoveRecentSearches},
    {"cmRemoveAllRecentSearches", kCM, 23, nullptr, nullptr, sRemoveAllRecentSearches},
    {"removeAsset", EMenu::kNone, 0, nullptr, nullptr, sRemoveAssets},
};

// The titles of removeAsset by the model's title kind: one asset, several.
const char* const kRemoveAssetTitles[][2] = {
    {"removeMediaAssetFromDatabase", "removeMediaAssetsFromDatabase"},
    {"removeMediaAssetFromCollections", "removeMediaAssetsFromCollections"},
    {"removeMediaAssetFromSets", "removeMediaAssetsFromSets"},
    {"removeMediaAssetFromSet", "removeMediaAssetsFromSet"},
    {"removeMediaAssetFromBins", "removeMediaAssetsFromBins"},
    {"removeMediaAssetFromBin", "removeMediaAssetsFromBin"},
    {"removeMediaAssetFromRecentSearches", "removeMediaAssetsFromRecentSearches"},
    {"removeMediaAssetFromRecentSearch", "removeMediaAssetsFromRecentSearch"},
    {"removeMediaAsset", "removeMediaAssets"},
};

// Compares the whole name, case included, and gives null for an unknown one. The result points
// into the constant table, so it stays valid and nobody has to release it.
const SCommand* sCommand(const QString& action)
{
    for (const SCommand& command : kCommands)
        if (action == QLatin1String(command.mAction))
            return &command;
    return nullptr;
}

// The objects of a drag made in this run, of the kind; none when foreign, damaged or empty.
template <typename T>
std::optional<std::vector<T*>> sDraggedObjects(const QMimeData* info, const QString& type,
                                               LiveObjects::Kind kind)
{
    // Bytes that cannot be resolved and a list that resolves to nothing both come back as nullopt.
    // Callers that get a value can therefore count on at least one object.
    std::optional<std::vector<T*>> objects = InProcessDragData::resolve<T>(info->data(type), kind);
    if (!objects || objects->empty())
        return std::nullopt;
    return objects;
}

} // namespace

// Runs a command by name, from a row button with its item or from a menu without one. The row
// button names are not in kCommands, so they are handled first and each of them returns; for the
// table's commands the item is ignored. Enabling is not tested here, so a caller that needs it
// must ask isActionEnabled beforehand.
void HYSearchMasterOutlineView::performAction(const QString& action, CSMLItem* item)
{
    if (!mSearchMasterListCore)
        return;
    CSearchMasterListCore& model = *mSearchMasterListCore;
    // Row buttons act on their own row whatever is selected, and are not subject to menu enabling.
    if (action == QLatin1String("itemActionUpdateLibrary")) {
        // The type has to be tested before the cast below, since static_cast does not check what
        // the item really holds.
        if (item != nullptr && mListener != nullptr && model.getItemType(item) == kSMLItemTypeLibrary) {
            // The listener takes a list, so the row's library is wrapped in a list of one. That
            // keeps other selected libraries out of the update.
            TPtrArray<CMediaAssetLibrary*> libraries;
            libraries.add(static_cast<CMediaAssetLibrary*>(model.getItemObject(item)));
            mListener->hySearchMasterOutlineViewUpdateMediaAssetLibraries(this, libraries);
        }
        return;
    }
    // Both bin buttons need the same checks and the same cast, so they share them and part only at
    // the last step.
    if (action == QLatin1String("itemActionClearBin") || action == QLatin1String("itemActionRemoveBin")) {
        if (item == nullptr || model.getItemType(item) != kSMLItemTypeBin)
            return;
        auto* bin = static_cast<CMediaAssetBin*>(model.getItemObject(item));
        if (action == QLatin1String("itemActionClearBin")) {
            model.emptyBin(bin);
        } else {
            // A list of one again: removeBins gets the bin of this row, not the selected bins that
            // sRemoveBins would pass.
            TPtrArray<CMediaAssetBin*> bins;
            bins.add(bin);
            model.removeBins(bins);
        }
        return;
    }
    if (action == QLatin1String("itemActionRemoveRecentSearch")) {
        if (item == nullptr || model.getItemType(item) != kSMLItemTypeRecentSearch)
            return;
        TPtrArray<CMediaAssetRecentSearch*> searches;
        searches.add(static_cast<CMediaAssetRecentSearch*>(model.getItemObject(item)));
        model.removeRecentSearches(searches);
        return;
    }
    // An unknown name finds no entry and is silently ignored.
    if (const SCommand* command = sCommand(action))
        command->mCommand(*this, model, mListener);
}

// Answers whether an action can run now and, on the way, sets the menu item's title to match the
// selection. The menu item may be null when only the answer is wanted. Unknown actions and a view
// without a core count as disabled.
bool HYSearchMasterOutlineView::isActionEnabled(const QString& action, QAction* menuItem)
{
    const SCommand* command = sCommand(action);
    if (command == nullptr || !mSearchMasterListCore)
        return false;
    if (command->mMenu == EMenu::kNone) {
        // Stays empty without a listener, so the core is then asked about zero assets.
        CMediaAssetArray assets;
        if (mListener != nullptr)
            assets = mListener->hySearchMasterOutlineViewGetSelectedMediaAssets(this);
        // The core picks the row of kRemoveAssetTitles through this number. The order of that
        // table must therefore follow the core's title kinds, and a number past its end leaves the
        // title unchanged.
        UInt32 kind = 0;
        bool enabled = mSearchMasterListCore->getRemoveMediaAssetsAction(assets.getCount(), &kind);
        if (kind < std::size(kRemoveAssetTitles))
            setMenuItemTitleWithResourceKey(menuItem,
                                            kRemoveAssetTitles[kind][assets.getCount() < 2 ? 0 : 1]);
        return enabled;
    }
    // Starts as singular, so the title for one is used unless the core reports several.
    bool plural = false;
    bool enabled = command->mMenu == EMenu::kMenuBar
                       ? mSearchMasterListCore->isMenuBarActionEnabled(command->mNumber, &plural)
                       : mSearchMasterListCore->isContextualMenuActionEnabled(command->mNumber, &plural);
    // Commands without a title pair keep the text the menu item already has. For the others the
    // title is set even when the command turns out disabled.
    if (command->mTitleOne != nullptr)
        setMenuItemTitleWithResourceKey(menuItem, plural ? command->mTitleSeveral : command->mTitleOne);
    return enabled;
}

// The object name of the menu item is the key to its command, so an item without a known name is
// greyed out.
bool HYSearchMasterOutlineView::validateMenuItem(QAction* menuItem)
{
    bool enabled = isActionEnabled(menuItem->objectName(), menuItem);
    menuItem->setEnabled(enabled);
    return enabled;
}

// Looks the key up in the view's strings table. Accepting a null item here spares isActionEnabled
// the test at both places where it sets a title.
void HYSearchMasterOutlineView::setMenuItemTitleWithResourceKey(QAction* menuItem, const char* key)
{
    if (menuItem != nullptr)
        menuItem->setText(CStringsTable::getString(kStringsTable, QString::fromLatin1(key)));
}

// --- Contextual menus ---

QMenu* HYSearchMasterOutlineView::wireMenu(QMenu* menu)
{
    // The property marks a menu that is already connected. Without it, a menu passed in twice
    // would run each command twice per click. A null menu is simply handed back.
    if (menu == nullptr || menu->property("hySearchMasterOutlineViewWired").toBool())
        return menu;
    menu->setProperty("hySearchMasterOutlineViewWired", true);
    // Validation happens each time the menu is about to open, so enabling and titles follow the
    // selection of that moment. Separators are skipped, as they have no command behind them.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                validateMenuItem(action);
    });
    // Only the name travels from the menu item to performAction, with no row. The command finds
    // its target in the selection, or in the session for the current bin.
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { performAction(action->objectName()); });
    return menu;
}

// Builds the six contextual menus and gives each to its setter. The menus are children of the
// given parent, which deletes them along with itself.
void HYSearchMasterOutlineView::installStandardContextualMenus(QWidget* parent)
{
    auto make = [&](const char* outlet, std::initializer_list<const char*> actions) {
        auto* menu = new QMenu(parent);
        menu->setObjectName(QString::fromLatin1(outlet));
        for (const char* name : actions) {
            // A null name in the list stands for a separator.
            if (name == nullptr) {
                menu->addSeparator();
                continue;
            }
            QAction* action =
                menu->addAction(CStringsTable::getString(kStringsTable, QString::fromLatin1(name)));
            // The same name serves as the key of the title and as the object name by which
            // validateMenuItem and performAction find the command. A name added to a list below
            // therefore needs a string and a row in kCommands.
            action->setObjectName(QString::fromLatin1(name));
        }
        return menu;
    };
    setMasterContextualMenu(
        make("masterContextualMenu",
             {"cmNewRegularSet", "cmNewSmartSet", "cmNewBin", nullptr, "cmShowCurrentBin",
              "cmEmptyCurrentBin", "cmEmptyAllBins", nullptr, "cmRemoveAllRecentSearches"}));
    setLibraryContextualMenu(make("libraryContextualMenu", {"cmUpdateLibrary", "cmReconnectLibrary", nullptr,
                                                            "cmRenameLibrary", nullptr, "cmRemoveLibrary"}));
    setSetContextualMenu(
        make("setContextualMenu", {"cmNewRegularSet", "cmNewChildRegularSet", nullptr, "cmRenameRegularSet",
                                   "cmDuplicateRegularSet", nullptr, "cmRemoveRegularSet"}));
    setSmartSetContextualMenu(
        make("smartSetContextualMenu", {"cmNewSmartSet", "cmEditSmartSet", nullptr, "cmRenameSmartSet",
                                        "cmDuplicateSmartSet", nullptr, "cmRemoveSmartSet"}));
    setBinContextualMenu(
        make("binContextualMenu", {"cmNewBin", "cmShowBin", "cmShowCurrentBin", nullptr, "cmRenameBin",
                                   "cmEmptyBin", "cmEmptyAllBins", nullptr, "cmRemoveBin"}));
    setRecentSearchContextualMenu(
        make("recentSearchContextualMenu", {"cmRemoveRecentSearch", "cmRemoveAllRecentSearches"}));
}

// Adjusts the selection to the click first and then returns the menu for the clicked kind, because
// the menu's commands are not told which row was clicked. The column plays no part.
QMenu* HYSearchMasterOutlineView::menuForTableColumn(int, const QModelIndex& item)
{
    CSMLItem* clicked = itemAtIndex(item);
    // A click on empty space or on a heading has no object to act on, so the selection is dropped
    // and the general menu is used.
    if (clicked == nullptr || !mSearchMasterListCore || mSearchMasterListCore->isHeadingItem(clicked)) {
        clearSelection();
        return mMasterContextualMenu;
    }
    UInt32 type = mSearchMasterListCore->getItemType(clicked);
    // Selection and current index are set by the row's first column, whichever column was clicked.
    QModelIndex row = item.siblingAtColumn(0);
    QModelIndexList rows;
    // With two sets and a bin selected, a click on one of the sets keeps both sets and drops the
    // bin. A click on a row outside the selection selects that row alone.
    if (selectionModel()->isRowSelected(row.row(), row.parent())) {
        // The selection keeps only the rows of the clicked kind.
        for (const QModelIndex& selected : TableViewAdditions::selectedItems(this))
            if (CSMLItem* selectedItem = itemAtIndex(selected);
                selectedItem != nullptr && mSearchMasterListCore->getItemType(selectedItem) == type)
                rows.append(selected);
    } else {
        rows.append(row);
    }
    QItemSelection selection;
    // Each range reaches to the last column, so that the whole row counts as selected and not just
    // one cell.
    for (const QModelIndex& selected : rows)
        selection.select(selected, selected.siblingAtColumn(mDataSource->columnCount() - 1));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The clicked row becomes the current one. NoUpdate matters here: the selection just made,
    // perhaps of several rows, must not be changed by it.
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    switch (type) {
    case kSMLItemTypeLibrary:
        return mLibraryContextualMenu;
    case kSMLItemTypeSet:
        return mSetContextualMenu;
    case kSMLItemTypeSmartSet:
        return mSmartSetContextualMenu;
    case kSMLItemTypeBin:
        return mBinContextualMenu;
    case kSMLItemTypeRecentSearch:
        return mRecentSearchContextualMenu;
    default:
        return mMasterContextualMenu;
    }
}

// A smart set opens for editing through the listener; other rows may start editing in place.
// Without a core, or off the rows, nothing happens.
void HYSearchMasterOutlineView::doubleClick(const QModelIndex& clicked, int column)
{
    CSMLItem* item = itemAtIndex(clicked);
    if (item == nullptr || !mSearchMasterListCore)
        return;
    if (mSearchMasterListCore->getItemType(item) == kSMLItemTypeSmartSet) {
        if (mListener != nullptr)
            mListener->hySearchMasterOutlineViewEditMediaAssetSmartSet(
                this, static_cast<CMediaAssetSet*>(mSearchMasterListCore->getItemObject(item)));
        // Returns even without a listener, so a double-click on a smart set never starts a rename.
        return;
    }
    // In-place editing needs both the view's double-click setting and the consent of the same
    // check used for ordinary edits. The clicked column is passed separately, while the index
    // always names the row by its first column.
    if (doubleClickAction() == 1 && outlineViewShouldEditTableColumn(this, column, clicked))
        editColumn(column, clicked.siblingAtColumn(0), nullptr);
}

// --- Drag and drop ---

void HYSearchMasterOutlineView::startDrag(Qt::DropActions)
{
    // A set moves through the database, never by the toolkit taking its row away after the drop.
    HYOutlineView::startDrag(Qt::CopyAction);
}

// Puts the dragged sets on the pasteboard as object pointers, which have meaning only within the
// running program; sDraggedObjects turns them back on the receiving side. Returning false means
// there is nothing to drag.
bool HYSearchMasterOutlineView::writeItems(OutlineViewDataSource*,
                                           const SOutlineViewDataSourceItem* const* items, int count,
                                           QMimeData* pasteboard)
{
    if (!mSearchMasterListCore)
        return false;
    std::vector<const void*> sets;
    for (int i = 0; i < count; i++) {
        auto* item = static_cast<CSMLItem*>(items[i]->mItem);
        // Only regular sets move; one other row stops the whole drag.
        if (item == nullptr || mSearchMasterListCore->getItemType(item) != kSMLItemTypeSet)
            return false;
        sets.push_back(mSearchMasterListCore->getItemObject(item));
    }
    // A call without items must not produce a drag, since the receiving side rejects an empty list
    // anyway.
    if (sets.empty())
        return false;
    pasteboard->setData(kMediaAssetSetDragType, InProcessDragData::encode(sets));
    return true;
}

bool HYSearchMasterOutlineView::isDropTargetAllowed(const SOutlineViewDataSourceItem* container,
                                                    int childIndex, CMediaAssetSet** targetSet) const
{
    *targetSet = nullptr;
    // Drops land on an item, never between rows.
    if (childIndex != -1)
        return false;
    // No container means the empty area of the list. It is allowed with a null target, which
    // acceptDrop handles as the top level for sets and as a request for a new set for assets.
    if (container == nullptr)
        return true;
    // Reads the core without testing it, so callers must have made sure that it exists, as
    // validateDrop does.
    auto* item = static_cast<CSMLItem*>(container->mItem);
    if (item == nullptr || mSearchMasterListCore->getItemType(item) != kSMLItemTypeSet)
        return false;
    *targetSet = static_cast<CMediaAssetSet*>(mSearchMasterListCore->getItemObject(item));
    // Only regular sets get this far; smart sets, bins, libraries and headings have been refused
    // above.
    return true;
}

// Decides while dragging whether a drop would be taken, without changing any data. acceptDrop
// calls it too, so a rule added here holds for both.
Qt::DropAction HYSearchMasterOutlineView::validateDrop(OutlineViewDataSource*, const QMimeData* info,
                                                       const SOutlineViewDataSourceItem* container,
                                                       int childIndex, const SOutlineViewDataSourceItem*)
{
    if (!mSearchMasterListCore || info == nullptr)
        return Qt::IgnoreAction;
    CMediaAssetSet* target = nullptr;
    // Sets are looked for before assets. If the data carries both formats, it is treated as sets,
    // and a failure there refuses the drop without trying the assets.
    if (info->hasFormat(kMediaAssetSetDragType)) {
        auto sets =
            sDraggedObjects<CMediaAssetSet>(info, kMediaAssetSetDragType, LiveObjects::Kind::kMediaAssetSet);
        // The check also fills in the target that the loop below compares with. A null target
        // passes that loop, as the top level lies under no set.
        if (!sets || !isDropTargetAllowed(container, childIndex, &target))
            return Qt::IgnoreAction;
        // A set under itself or its own descendant would make a cycle no tree walk gets out of.
        for (CMediaAssetSet* set : *sets)
            if (target != nullptr && target->isSetOrDescendantOf(set))
                return Qt::IgnoreAction;
        return Qt::CopyAction;
    }
    if (info->hasFormat(kMediaAssetDragType)) {
        auto assets = sDraggedObjects<CMediaAsset>(info, kMediaAssetDragType, LiveObjects::Kind::kMediaAsset);
        // Assets need no check for cycles, because an asset contains no sets.
        if (!assets || !isDropTargetAllowed(container, childIndex, &target))
            return Qt::IgnoreAction;
        return Qt::CopyAction;
    }
    return Qt::IgnoreAction;
}

bool HYSearchMasterOutlineView::acceptDrop(OutlineViewDataSource* dataSource, const QMimeData* info,
                                           const SOutlineViewDataSourceItem* container, int childIndex,
                                           const SOutlineViewDataSourceItem* child)
{
    // The same checks as while dragging: the drop may come without a validation before it.
    if (validateDrop(dataSource, info, container, childIndex, child) == Qt::IgnoreAction)
        return false;
    // Allowed was settled by the validation above, so this call is made only for the target it
    // delivers.
    CMediaAssetSet* target = nullptr;
    (void)isDropTargetAllowed(container, childIndex, &target);
    if (info->hasFormat(kMediaAssetSetDragType)) {
        // Resolved once more because validateDrop does not hand its list on. The validation has
        // just resolved the same data, which is why the result is used without a test.
        auto sets =
            sDraggedObjects<CMediaAssetSet>(info, kMediaAssetSetDragType, LiveObjects::Kind::kMediaAssetSet);
        // The sets are moved one by one under the same target. Moving one does not alter the
        // target's own ancestors, so the earlier cycle check holds for the rest of the list.
        for (CMediaAssetSet* set : *sets)
            (void)CDatabase::moveMediaAssetSet(set, target);
        return true;
    }
    auto assets = sDraggedObjects<CMediaAsset>(info, kMediaAssetDragType, LiveObjects::Kind::kMediaAsset);
    CMediaAssetArray array;
    for (CMediaAsset* asset : *assets)
        array.add(asset);
    // Dropping on the empty area makes a new set from the assets; dropping on a set adds them to
    // it.
    if (target == nullptr)
        (void)CDatabase::newMediaAssetSetFromUser(array);
    else
        CDatabase::addMediaAssetsToSet(array, target);
    return true;
}
