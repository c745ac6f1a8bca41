// The sort key of one asset's text for one item, kept from sort to sort: a list of thousands of assets
// sorted by their file names otherwise reads every name again, through the asset's files, at each refill.
//
// The key is what a sort by the item's text compares first (see CMetadataItem::getSortedOrder); it is made
// under one collation locale and is kept only for items whose texts change with the asset being told
// (CMetadataItem::isSortKeyKeepable). The asset forgets it when its own setters run, when a file of it is
// renamed or gains or loses tracks, when its files are replaced, and when an 'AsUp' names it (before any
// listener hears of the change), which covers values changed through its files. Main thread only: the
// sorts that keep keys run there.
#pragma once

#include "toolbox/Types.h"

#include <string>

class CMetadataItem;

struct SMediaAssetKeptSortKey
{
    // The item (by address and ID) and the collation locale the key was made for; none: nothing kept.
    const CMetadataItem* mItem = nullptr;
    UInt32 mItemID = 0;
    UInt32 mCollationGeneration = 0;
    // False when the text has no such key (the sort compares the texts themselves).
    bool mHasKey = false;
    // The key's first sixteen bytes as two numbers, which decide most pairs without reading the key.
    UInt64 mPrefix = 0;
    UInt64 mPrefix2 = 0;
    std::string mKey;

    bool isFor(const CMetadataItem* item, UInt32 itemID, UInt32 collationGeneration) const
    {
        return (mItem == item) && (item != nullptr) && (mItemID == itemID) &&
               (mCollationGeneration == collationGeneration);
    }
    void forget()
    {
        mItem = nullptr;
        mHasKey = false;
        mPrefix = 0;
        mPrefix2 = 0;
        mKey.clear();
    }
};
