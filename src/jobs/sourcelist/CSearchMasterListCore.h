// The model behind the search window's source list. It builds and owns the tree of source-list items
// (five headings over the database's libraries, sets and smart sets and the search session's bins and
// recent searches), answers every question the list view asks about an item, carries out the view's
// edits and commands, keeps the tree in step with the database and the session through their broadcasts,
// and tells the view what to redraw. It also keeps the list's selection, whose assets the window shows,
// and computes the searched assets: those of every library, set and smart set whose check box is on.
//
// The model talks to its view only through the view's event bridge, never through the event registry:
//   'SMC1' 'SMCi' item (null for the root), 'SMCa' its children: the children of this item changed
//   'SMC2' 'SMCa' items: these rows changed
//   'SMC3' 'SMCi' item: start editing this item's name
//   'SMC4' 'SMCa' items: expand these items
//   'SMC5' the model's selection changed: select its items
//   'SMC6' 'MeAA' assets (CMediaAssetArray): the assets of the selection, to be shown
//   'SMC7' bins changed while the selection's assets did not: refresh what is shown
// The parameters are pointers valid for the call only.
//
// Main thread only. The code lies in files by concern: CSearchMasterListCore.cpp (tree, item questions,
// edits, incoming events), SearchMasterListSelection.cpp (selection, searched assets, sorting) and
// SearchMasterListCommands.cpp (commands and action enabling).
#pragma once

#include "framework/CEvent.h"
#include "jobs/sourcelist/CSMLItem.h"
#include "library/CMediaAsset.h"

#include <vector>

class CMediaAssetBin;
class CMediaAssetLibrary;
class CMediaAssetRecentSearch;
class CMediaAssetSet;
class CSearchMasterListCoreInternals;
class CSearchSession;

// Events to the view's bridge, class 'Cust', and their parameters.
constexpr OSType kSearchMasterListChildrenChangedEventKind = 'SMC1';
constexpr OSType kSearchMasterListRowsChangedEventKind = 'SMC2';
constexpr OSType kSearchMasterListEditItemEventKind = 'SMC3';
constexpr OSType kSearchMasterListExpandItemsEventKind = 'SMC4';
constexpr OSType kSearchMasterListSelectionChangedEventKind = 'SMC5';
constexpr OSType kSearchMasterListShowAssetsEventKind = 'SMC6';
constexpr OSType kSearchMasterListBinsChangedEventKind = 'SMC7';
constexpr OSType kSearchMasterListItemParameter = 'SMCi';
constexpr OSType kSearchMasterListItemsParameter = 'SMCa';

// Menu-bar actions.
enum ESearchMasterListMenuBarAction : UInt32 {
    kMenuBarActionUpdateLibrary = 0,
    kMenuBarActionReconnectLibrary = 1,
    kMenuBarActionRenameLibrary = 2,
    kMenuBarActionRemoveLibrary = 3,
    kMenuBarActionNewSet = 4,
    kMenuBarActionNewSmartSet = 5,
    kMenuBarActionEditSmartSet = 6,
    kMenuBarActionRenameSet = 7,
    kMenuBarActionDuplicateSet = 8,
    kMenuBarActionRemoveSet = 9,
    kMenuBarActionNewBin = 10,
    kMenuBarActionShowCurrentBin = 11,
    kMenuBarActionEmptyCurrentBin = 12,
    kMenuBarActionEmptyAllBins = 13,
    kMenuBarActionRenameBin = 14,
    kMenuBarActionRemoveBin = 15,
    kMenuBarActionRemoveRecentSearch = 16,
    kMenuBarActionRemoveAllRecentSearches = 17,
};

// Contextual-menu actions.
enum ESearchMasterListContextualAction : UInt32 {
    kContextualActionUpdateLibrary = 0,
    kContextualActionReconnectLibrary = 1,
    kContextualActionRenameLibrary = 2,
    kContextualActionRemoveLibrary = 3,
    kContextualActionNewRegularSet = 4,
    kContextualActionNewChildRegularSet = 5,
    kContextualActionRenameRegularSet = 6,
    kContextualActionDuplicateRegularSet = 7,
    kContextualActionRemoveRegularSet = 8,
    kContextualActionNewSmartSet = 9,
    kContextualActionEditSmartSet = 10,
    kContextualActionRenameSmartSet = 11,
    kContextualActionDuplicateSmartSet = 12,
    kContextualActionRemoveSmartSet = 13,
    kContextualActionNewBin = 14,
    kContextualActionShowCurrentBin = 15,
    kContextualActionShowBin = 16,
    kContextualActionEmptyCurrentBin = 17,
    kContextualActionEmptyBin = 18,
    kContextualActionEmptyAllBins = 19,
    kContextualActionRenameBin = 20,
    kContextualActionRemoveBin = 21,
    kContextualActionRemoveRecentSearch = 22,
    kContextualActionRemoveAllRecentSearches = 23,
};

// Title kinds of the remove-assets action.
enum ERemoveMediaAssetsTitle : UInt32 {
    kRemoveMediaAssetsFromDatabase = 0,
    kRemoveMediaAssetsFromCollections = 1,
    kRemoveMediaAssetsFromSets = 2,
    kRemoveMediaAssetsFromSet = 3,
    kRemoveMediaAssetsFromBins = 4,
    kRemoveMediaAssetsFromBin = 5,
    kRemoveMediaAssetsFromRecentSearches = 6,
    kRemoveMediaAssetsFromRecentSearch = 7,
    kRemoveMediaAssets = 8,
};

// How many items of each kind the selection holds, as of its last recompute.
struct SSearchMasterListCounts
{
    UInt32 mLibraries = 0;
    UInt32 mSets = 0; // regular sets
    UInt32 mSmartSets = 0;
    UInt32 mBins = 0;
    UInt32 mRecentSearches = 0;
    UInt32 mAll = 0; // every selected item but headings
};

class CSearchMasterListCore : public CEventHandler
{
public:
    // Builds the tree over the database and the session, then listens to the database's and the
    // session's broadcasts. Neither the listener nor the session is owned.
    CSearchMasterListCore(CEventHandler* listener, CSearchSession* session);
    ~CSearchMasterListCore() override;

    UInt64 handleEvent(const CEvent& event) override;

    // 'SMC1' for the item, or for the root with null.
    void postItemsChanged(CSMLItem* item);

    // Questions about an item.
    UInt32 getItemType(const CSMLItem* item) const;
    void* getItemObject(const CSMLItem* item) const;
    bool isItemExpandable(const CSMLItem* item) const;
    bool isItemExpanded(const CSMLItem* item) const;
    CString getItemObjectValue(const CSMLItem* item, UInt32 mode, const CImageX** icon = nullptr,
                               UInt32* firstButton = nullptr, UInt32* secondButton = nullptr) const;
    bool isItemEditable(const CSMLItem* item) const;
    UInt32 getItemCheckState(const CSMLItem* item) const;
    CString getItemCheckToolTip(const CSMLItem* item) const;
    CString getItemComment(const CSMLItem* item) const;
    CString getItemLocation(const CSMLItem* item) const;
    UInt32 getItemAttribute(const CSMLItem* item) const;
    bool isItemSelectable(const CSMLItem* item) const;
    bool isHeadingItem(const CSMLItem* item) const;
    // The five headings, in order.
    const CSMLItemList& getRootItems() const;
    // The heading of a type (0, 2, 4, 6, 8), else null.
    CSMLItem* getHeadingItem(UInt32 type) const;

    // The view's edits.
    void setItemExpanded(CSMLItem* item, bool expanded);
    void renameItem(CSMLItem* item, const CString& text);
    void setItemComment(CSMLItem* item, const CString& text);
    void setItemCheckState(CSMLItem* item, UInt32 state);

    // The selection.
    void setSelectedItems(const CSMLItemList& items);
    const CSMLItemList& getSelectedItems() const;
    TPtrArray<CMediaAssetLibrary*> getSelectedLibraries() const;
    TPtrArray<CMediaAssetSet*> getSelectedSets() const;
    TPtrArray<CMediaAssetSet*> getSelectedSmartSets() const;
    TPtrArray<CMediaAssetBin*> getSelectedBins() const;
    TPtrArray<CMediaAssetRecentSearch*> getSelectedRecentSearches() const;
    const SSearchMasterListCounts& getSelectionCounts() const;

    // What a search covers: the own assets of every searchable library, then of every searchable set and
    // smart set, each asset once.
    CMediaAssetArray getSearchedMediaAssets() const;

    // Sorting siblings by a column (0 name, 1 check box, 2 comment, 3 location): −1, 0 or 1.
    SInt32 compareItems(UInt32 column, const CSMLItem* item1, const CSMLItem* item2, bool ascending) const;

    // The saved state of a heading's subtree; an empty dictionary for a number that names no heading.
    CDictionaryX getHeadingUISettings(UInt32 headingType) const;
    // Restores it; items saved as selected join the selection without a recompute. The view calls this
    // before it asks for the root.
    void setHeadingUISettings(UInt32 headingType, const CDictionaryX& settings);

    // Commands.
    // A new empty-named set under the set of the parent item (a top-level set without one); the view is
    // asked to edit its name.
    void newRegularSet(CSMLItem* parentItem);
    void duplicateSets(const CSMLItemList& items);
    void newBin();
    void selectCurrentBin();
    void emptyBin(CMediaAssetBin* bin);
    void emptyAllBins();
    void removeBins(const TPtrArray<CMediaAssetBin*>& bins);
    void removeRecentSearches(const TPtrArray<CMediaAssetRecentSearch*>& recentSearches);
    void removeAllRecentSearches();
    // From the database when a library is selected; otherwise from the selected sets, bins and recent
    // searches (smart sets keep theirs).
    void removeMediaAssetsFromSelection(const CMediaAssetArray& assets);

    // Action enabling; plural tells whether the title takes the plural.
    bool isMenuBarActionEnabled(UInt32 action, bool* plural = nullptr) const;
    bool isContextualMenuActionEnabled(UInt32 action, bool* plural = nullptr) const;
    // Enabled for a non-empty asset selection with a library, set, bin or recent search selected; kind is
    // an ERemoveMediaAssetsTitle.
    bool getRemoveMediaAssetsAction(UInt32 assetCount, UInt32* kind = nullptr) const;

private:
    CSearchMasterListCoreInternals* mInternals;
};
