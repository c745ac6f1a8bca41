// What the files of the source-list model share: its record, the events to the view and the lookups in
// the tree.
#pragma once

#include "jobs/session/CSearchSession.h"
#include "jobs/sourcelist/CSearchMasterListCore.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"

#include <unordered_set>

// An asset list being collected, each asset once: a set of the assets taken beside the list, so that
// skipping the ones already there costs the same for 100,000 assets as for ten.
class CMediaAssetCollector
{
public:
    void add(CMediaAsset* asset)
    {
        if (mSeen.insert(asset).second)
            mAssets.add(asset);
    }
    void add(const CMediaAssetArray& assets)
    {
        // Room for them all at once: growing the set step by step rehashes it over and over, which is
        // most of a search's collecting over a large database.
        mSeen.reserve(mSeen.size() + assets.getCount());
        for (UInt32 i = 0; i < assets.getCount(); i++)
            add(assets[i]);
    }
    const CMediaAssetArray& getAssets() const { return mAssets; }

private:
    CMediaAssetArray mAssets;
    std::unordered_set<const CMediaAsset*> mSeen;
};

class CSearchMasterListCoreInternals
{
public:
    CSearchMasterListCoreInternals(CEventHandler* listener, CSearchSession* session);

    // Events to the view's bridge; nothing without one.
    void sendToListener(const CEvent& event) const;
    void sendChildrenChanged(CSMLItem* item);
    void sendRowsChanged(const CSMLItemList& items);
    void sendRowChanged(CSMLItem* item);
    void sendEditItem(CSMLItem* item);
    void sendExpandItem(CSMLItem* item);
    void sendSelectionChanged();
    void sendBinsChanged();

    CSMLItemHeading* getHeading(UInt32 type);

    // Lookups by object identity along the objects' own parents; null when there is no item.
    CSMLItem* findLibraryItem(const CMediaAssetLibrary* library);
    CSMLItem* findSetItem(const CMediaAssetSet* set);
    CSMLItem* findBinItem(const CMediaAssetBin* bin);
    CSMLItem* findRecentSearchItem(const CMediaAssetRecentSearch* recentSearch);
    // The item's object's parent item, or the heading of its kind at the top; null for headings.
    CSMLItem* findParentItem(const CSMLItem* item);
    // The list holding the library's (or set's) item: the parent's children, or the heading's.
    CSMLItem* findLibraryParentItem(const CMediaAssetLibrary* library);
    CSMLItem* findSetParentItem(const CMediaAssetSet* set);
    // The item, made with its parent's when missing; parent is the item it hangs under.
    CSMLItem* findOrCreateLibraryItem(CMediaAssetLibrary* library, CSMLItem*& parent);
    CSMLItem* findOrCreateSetItem(CMediaAssetSet* set, CSMLItem*& parent);

    // Every item from the parent up to and including the heading is expanded; headings are never visible.
    bool isVisible(const CSMLItem* item);
    bool isSelected(const CSMLItem* item) const;
    // The item or one of its descendants is selected.
    bool isSubtreeSelected(const CSMLItem* item) const;
    // Takes the item out of its parent's children and of the selection (with its descendants, which go
    // with it) and deletes it.
    void removeItem(CSMLItem* item, CSMLItem* parent);

    // Check flags of the bin items from the session's current bin, choice flags from their number;
    // 'SMC2' with every bin item when asked.
    void refreshBinItems(bool send);
    void recomputeSelection();
    void markModified();

    CEventHandler* mListener;
    CSearchSession* mSession;
    CSMLItemHeading mLibraries;
    CSMLItemHeading mSets;
    CSMLItemHeading mSmartSets;
    CSMLItemHeading mBins;
    CSMLItemHeading mRecentSearches;
    CSMLItemList mRoot;
    CSMLItemList mSelected;
    SSearchMasterListCounts mCounts;
};

// Every item of the subtree below the item, depth first (the item itself not included).
void sAddDescendants(const CSMLItem* item, CSMLItemList& items);
