// What the files of the source-list model share: its record, the events to the view and the lookups in
// the tree.
#pragma once

#include "jobs/session/CSearchSession.h"
#include "jobs/sourcelist/CSearchMasterListCore.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"

#include <cstdint>
#include <vector>

// An asset list being collected, each asset once: a table of the assets taken beside the list, so that
// skipping the ones already there costs the same for 100,000 assets as for ten. The table is open
// addressing over the pointers themselves, which a search collects over the whole database every time.
class CMediaAssetCollector
{
public:
    void add(CMediaAsset* asset)
    {
        takeWhole();
        if (insert(asset))
            mAssets.add(asset);
    }
    void add(const CMediaAssetArray& assets)
    {
        takeWhole();
        // Room for them all at once: growing step by step would place every pointer again and again.
        reserve(mCount + assets.getCount());
        for (UInt32 i = 0; i < assets.getCount(); i++)
            add(assets[i]);
    }
    // The assets of one collection, which holds each asset once: taken first, they are the list as they
    // stand, and the table is made only when more come (a search of one library takes just its list).
    void addCollection(const CMediaAssetArray& assets)
    {
        if ((mAssets.getCount() == 0) && !mWhole) {
            mAssets = assets;
            mWhole = assets.getCount() > 0;
            return;
        }
        add(assets);
    }
    const CMediaAssetArray& getAssets() const { return mAssets; }

private:
    // The list taken whole goes into the table before anything else is added.
    void takeWhole()
    {
        if (!mWhole)
            return;
        mWhole = false;
        reserve(mAssets.getCount());
        for (UInt32 i = 0; i < mAssets.getCount(); i++)
            (void)insert(mAssets[i]);
    }

    // The table stays at most half full.
    void reserve(size_t count)
    {
        size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        if (size <= mTable.size())
            return;
        std::vector<const CMediaAsset*> old(size, nullptr);
        old.swap(mTable);
        for (const CMediaAsset* asset : old)
            if (asset != nullptr)
                mTable[slot(asset)] = asset;
    }
    // The slot of the asset, or the free slot where it would go.
    size_t slot(const CMediaAsset* asset) const
    {
        const size_t mask = mTable.size() - 1;
        size_t index = size_t((reinterpret_cast<uintptr_t>(asset) >> 4) * 0x9E3779B97F4A7C15ull) & mask;
        while ((mTable[index] != nullptr) && (mTable[index] != asset))
            index = (index + 1) & mask;
        return index;
    }
    bool insert(const CMediaAsset* asset)
    {
        if (2 * (mCount + 1) > mTable.size())
            reserve(mCount + 1);
        size_t index = slot(asset);
        if (mTable[index] != nullptr)
            return false;
        mTable[index] = asset;
        mCount++;
        return true;
    }

    CMediaAssetArray mAssets;
    std::vector<const CMediaAsset*> mTable;
    size_t mCount = 0;
    // mAssets is one collection's list, not yet in the table.
    bool mWhole = false;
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
