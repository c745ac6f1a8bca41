// The source list's selection and the assets it shows, the assets a search covers, and the order of
// siblings when the view sorts.
#include "jobs/sourcelist/CSearchMasterListCoreInternals.h"

namespace {

template <typename T> TPtrArray<T*> sSelectedObjects(const CSMLItemList& selected, UInt32 type)
{
    TPtrArray<T*> objects;
    for (UInt32 i = 0; i < selected.getCount(); i++)
        if (selected[i]->getType() == type)
            objects.add(static_cast<T*>(selected[i]->getObject()));
    return objects;
}

// The collection behind a library, set or smart set item.
const CMediaAssetCollection* sCollection(const CSMLItem* item)
{
    if (item->getType() == kSMLItemTypeLibrary)
        return static_cast<const CSMLItemLibrary*>(item)->getLibrary();
    return static_cast<const CMediaAssetSet*>(item->getObject());
}

// Depth first: the own assets of every searchable item of the subtrees.
void sCollectSearchable(const CSMLItemList& items, CMediaAssetCollector& collector)
{
    for (UInt32 i = 0; i < items.getCount(); i++) {
        if (items[i]->getCheckFlag() != 0)
            collector.addCollection(sCollection(items[i])->getMediaAssets());
        sCollectSearchable(items[i]->getChildren(), collector);
    }
}

// The set's own assets and those of every descendant set, as its collapsed row counts them.
void sCollectSetTree(const CMediaAssetSet* set, CMediaAssetCollector& collector)
{
    collector.addCollection(set->getMediaAssets());
    for (UInt32 i = 0; i < set->getNumChildren(); i++)
        sCollectSetTree(set->getChildAtIndex(i), collector);
}

SInt32 sCompareTexts(const CString& text1, const CString& text2, bool ascending)
{
    SInt32 result = text1.compareTo(text2, CString::kCompareFlagsSortDefault);
    return ascending ? result : -result;
}

} // namespace

void CSearchMasterListCoreInternals::recomputeSelection()
{
    mCounts = SSearchMasterListCounts();
    // Every asset is shown once, also when a library and one of its descendants are both selected: a
    // row shown twice would hand the same asset twice to whatever the user does with the rows.
    CMediaAssetCollector collector;
    for (UInt32 i = 0; i < mSelected.getCount(); i++) {
        CSMLItem* item = mSelected[i];
        switch (item->getType()) {
        case kSMLItemTypeLibrary: {
            mCounts.mLibraries++;
            CMediaAssetLibrary* library = static_cast<CSMLItemLibrary*>(item)->getLibrary();
            collector.add(item->isExpanded() ? library->getMediaAssets() : library->getAllMediaAssets());
            break;
        }
        case kSMLItemTypeSet: {
            mCounts.mSets++;
            CMediaAssetSet* set = static_cast<CSMLItemSet*>(item)->getSet();
            if (item->isExpanded())
                collector.addCollection(set->getMediaAssets());
            else
                sCollectSetTree(set, collector);
            break;
        }
        case kSMLItemTypeSmartSet:
            mCounts.mSmartSets++;
            collector.addCollection(static_cast<CSMLItemSmartSet*>(item)->getSet()->getMediaAssets());
            break;
        case kSMLItemTypeBin:
            mCounts.mBins++;
            collector.addCollection(static_cast<CSMLItemBin*>(item)->getBin()->getMediaAssets());
            break;
        case kSMLItemTypeRecentSearch:
            mCounts.mRecentSearches++;
            collector.addCollection(
                static_cast<CSMLItemRecentSearch*>(item)->getRecentSearch()->getMediaAssets());
            break;
        default:
            // Headings count nowhere.
            continue;
        }
        mCounts.mAll++;
    }
    markModified();

    CEvent event(kEventClassCustom, kSearchMasterListShowAssetsEventKind);
    event.setObjectParameter(kMediaAssetArrayEventParameter, &collector.getAssets());
    sendToListener(event);
}

void CSearchMasterListCore::setSelectedItems(const CSMLItemList& items)
{
    mInternals->mSelected.removeAll();
    for (UInt32 i = 0; i < items.getCount(); i++)
        mInternals->mSelected.add(items[i]);
    mInternals->markModified();
    mInternals->recomputeSelection();
}

const CSMLItemList& CSearchMasterListCore::getSelectedItems() const
{
    return mInternals->mSelected;
}

const SSearchMasterListCounts& CSearchMasterListCore::getSelectionCounts() const
{
    return mInternals->mCounts;
}

TPtrArray<CMediaAssetLibrary*> CSearchMasterListCore::getSelectedLibraries() const
{
    return sSelectedObjects<CMediaAssetLibrary>(mInternals->mSelected, kSMLItemTypeLibrary);
}

TPtrArray<CMediaAssetSet*> CSearchMasterListCore::getSelectedSets() const
{
    return sSelectedObjects<CMediaAssetSet>(mInternals->mSelected, kSMLItemTypeSet);
}

TPtrArray<CMediaAssetSet*> CSearchMasterListCore::getSelectedSmartSets() const
{
    return sSelectedObjects<CMediaAssetSet>(mInternals->mSelected, kSMLItemTypeSmartSet);
}

TPtrArray<CMediaAssetBin*> CSearchMasterListCore::getSelectedBins() const
{
    return sSelectedObjects<CMediaAssetBin>(mInternals->mSelected, kSMLItemTypeBin);
}

TPtrArray<CMediaAssetRecentSearch*> CSearchMasterListCore::getSelectedRecentSearches() const
{
    return sSelectedObjects<CMediaAssetRecentSearch>(mInternals->mSelected, kSMLItemTypeRecentSearch);
}

CMediaAssetArray CSearchMasterListCore::getSearchedMediaAssets() const
{
    // Each item counts by its own flag: a searchable item under an unsearchable parent still counts.
    CMediaAssetCollector collector;
    sCollectSearchable(mInternals->mLibraries.getChildren(), collector);
    sCollectSearchable(mInternals->mSets.getChildren(), collector);
    sCollectSearchable(mInternals->mSmartSets.getChildren(), collector);
    return collector.getAssets();
}

SInt32 CSearchMasterListCore::compareItems(UInt32 column, const CSMLItem* item1, const CSMLItem* item2,
                                           bool ascending) const
{
    if (item1->isHeading())
        return -1;
    switch (column) {
    case 0:
        return sCompareTexts(item1->getObjectValue(0), item2->getObjectValue(0), ascending);
    case 1: {
        // Searched before not searched, the current bin before the others, in either direction.
        UInt32 state1 = item1->getCheckState();
        UInt32 state2 = item2->getCheckState();
        if (state1 == kSMLItemCheckStateNone)
            return 0;
        if ((state1 == kSMLItemCheckStateSearched) && (state2 == kSMLItemCheckStateNotSearched))
            return -1;
        if ((state1 == kSMLItemCheckStateNotSearched) && (state2 == kSMLItemCheckStateSearched))
            return 1;
        if ((state1 == kSMLItemCheckStateCurrentBin) && (state2 == kSMLItemCheckStateOtherBin))
            return -1;
        if ((state1 == kSMLItemCheckStateOtherBin) && (state2 == kSMLItemCheckStateCurrentBin))
            return 1;
        return 0;
    }
    case 2:
        return sCompareTexts(item1->getComment(), item2->getComment(), ascending);
    case 3:
        return sCompareTexts(item1->getLocation(), item2->getLocation(), ascending);
    default:
        return 0;
    }
}
