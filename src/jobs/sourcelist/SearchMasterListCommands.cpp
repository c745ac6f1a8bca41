// The source list's commands (new, duplicate, empty, remove) and which of its menu actions are enabled.
#include "framework/CEventRegistry.h"
#include "jobs/sourcelist/CSearchMasterListCoreInternals.h"
#include "library/CDatabase.h"

#include <vector>

namespace {

// A null collection counts as empty, so callers can pass the session's current bin without testing
// it first.
bool sHoldsAssets(const CMediaAssetCollection* collection)
{
    return (collection != nullptr) && (collection->getNumMediaAssets() > 0);
}

// Copies the pointers, in their order, because the session's removals from bins and searches are
// handed a std::vector where the selection getters return a TPtrArray. The objects themselves are
// not copied.
template <typename T> std::vector<T*> sVector(const TPtrArray<T*>& array)
{
    std::vector<T*> objects;
    for (UInt32 i = 0; i < array.getCount(); i++)
        objects.push_back(array[i]);
    return objects;
}

} // namespace

// The set is created without a name and without assets, and its item is looked up straight
// afterwards, which relies on the database's event having been handled by the time
// newMediaAssetSet returns. A null parentItem, or one of another type, gives a set at the top
// level.
void CSearchMasterListCore::newRegularSet(CSMLItem* parentItem)
{
    // Only a regular set takes child sets.
    CMediaAssetSet* parent = nullptr;
    if ((parentItem != nullptr) && (parentItem->getType() == kSMLItemTypeSet))
        parent = static_cast<CSMLItemSet*>(parentItem)->getSet();
    // The database's 'SeAd' makes the item.
    CMediaAssetSet* set = CDatabase::newMediaAssetSet(CString(), parent, CMediaAssetArray());
    // The parent opens before the editing starts, since a row below a collapsed item is not
    // visible.
    if (parent != nullptr)
        mInternals->sendExpandItem(parentItem);
    if (CSMLItem* item = mInternals->findSetItem(set))
        mInternals->sendEditItem(item);
}

// All copies are made before the first one is announced, so a receiver that changes the tree or
// the selection does not do so during the walk over items. Items that are neither sets nor smart
// sets are passed over.
void CSearchMasterListCore::duplicateSets(const CSMLItemList& items)
{
    TPtrArray<CMediaAssetSet*> copies;
    for (UInt32 i = 0; i < items.getCount(); i++) {
        UInt32 type = items[i]->getType();
        if ((type == kSMLItemTypeSet) || (type == kSMLItemTypeSmartSet))
            copies.add(
                CDatabase::duplicateMediaAssetSet(static_cast<CMediaAssetSet*>(items[i]->getObject())));
    }
    // One event serves all copies: its set parameter is replaced before each sending.
    CEvent event(kEventClassCustom, kMediaAssetSetAddedEventKind);
    for (UInt32 i = 0; i < copies.getCount(); i++) {
        event.setObjectParameter(kMediaAssetSetParameter, copies[i]);
        CEventRegistry::sendEvent(event);
    }
}

// Works like newRegularSet, except that bins hang straight under their heading, so there is no
// parent to expand.
void CSearchMasterListCore::newBin()
{
    // The session's 'SS01' makes the item.
    CMediaAssetBin* bin = mInternals->mSession->newMediaAssetBin(CString());
    if (CSMLItem* item = mInternals->findBinItem(bin))
        mInternals->sendEditItem(item);
}

// Replaces the whole selection. If the current bin has no item the selection ends up empty, and
// recomputeSelection then sends an empty asset list. Unlike setSelectedItems, this also sends the
// selection event, since the change starts here.
void CSearchMasterListCore::selectCurrentBin()
{
    CSearchMasterListCoreInternals& in = *mInternals;
    in.mSelected.removeAll();
    if (CSMLItem* item = in.findBinItem(in.mSession->getCurrentMediaAssetBin()))
        in.mSelected.add(item);
    in.markModified();
    in.sendSelectionChanged();
    in.recomputeSelection();
}

// The bin must not be null. Its row is redrawn only when visible.
void CSearchMasterListCore::emptyBin(CMediaAssetBin* bin)
{
    CSearchMasterListCoreInternals& in = *mInternals;
    bin->removeAllMediaAssets();
    in.markModified();
    CSMLItem* item = in.findBinItem(bin);
    if ((item != nullptr) && in.isVisible(item))
        in.sendRowChanged(item);
    // Only a selected bin contributes to the shown assets. For another one the list stays as it is
    // and the bins event is enough.
    if ((item != nullptr) && in.isSelected(item))
        in.recomputeSelection();
    else
        in.sendBinsChanged();
}

// Remembers whether any emptied bin was selected and recomputes once after the loop: with five
// bins, two of them selected, there are five removals but one new asset list.
void CSearchMasterListCore::emptyAllBins()
{
    CSearchMasterListCoreInternals& in = *mInternals;
    bool selected = false;
    for (UInt32 i = 0; i < in.mSession->getMediaAssetBinCount(); i++) {
        CMediaAssetBin* bin = in.mSession->getMediaAssetBinAt(i);
        bin->removeAllMediaAssets();
        if (CSMLItem* item = in.findBinItem(bin)) {
            if (in.isVisible(item))
                in.sendRowChanged(item);
            selected = selected || in.isSelected(item);
        }
    }
    in.markModified();
    if (selected)
        in.recomputeSelection();
    else
        in.sendBinsChanged();
}

// Removes each bin's item first and the bin itself second, because the item is found through the
// bin. The events for the heading follow once, after the loop.
void CSearchMasterListCore::removeBins(const TPtrArray<CMediaAssetBin*>& bins)
{
    CSearchMasterListCoreInternals& in = *mInternals;
    bool selected = false;
    // The bin count is read again on each pass. If all of three bins are handed in, the first two
    // go and the third is kept, the count being 1 by then.
    for (UInt32 i = 0; i < bins.getCount(); i++) {
        CMediaAssetBin* bin = bins[i];
        // The session keeps its last bin (it always has a current one) and refuses bins not its own;
        // their items stay.
        if (!in.mSession->containsMediaAssetBin(bin) || (in.mSession->getMediaAssetBinCount() <= 1))
            continue;
        if (CSMLItem* item = in.findBinItem(bin)) {
            // Asked before removeItem, which takes the item out of the selection as well.
            selected = selected || in.isSelected(item);
            in.removeItem(item, &in.mBins);
        }
        (void)in.mSession->removeMediaAssetBin(bin);
    }
    in.sendChildrenChanged(&in.mBins);
    // A removal can change both the current bin and the number of bins, from which the check and
    // choice flags are derived.
    in.refreshBinItems(true);
    if (selected)
        in.recomputeSelection();
    else
        in.sendBinsChanged();
}

// Same order as in removeBins, but the last search may go too. A search without an item is still
// removed from the session.
void CSearchMasterListCore::removeRecentSearches(const TPtrArray<CMediaAssetRecentSearch*>& recentSearches)
{
    CSearchMasterListCoreInternals& in = *mInternals;
    bool selected = false;
    for (UInt32 i = 0; i < recentSearches.getCount(); i++) {
        CMediaAssetRecentSearch* search = recentSearches[i];
        if (CSMLItem* item = in.findRecentSearchItem(search)) {
            selected = selected || in.isSelected(item);
            in.removeItem(item, &in.mRecentSearches);
        }
        (void)in.mSession->removeRecentSearch(search);
    }
    in.sendChildrenChanged(&in.mRecentSearches);
    if (selected)
        in.recomputeSelection();
}

void CSearchMasterListCore::removeAllRecentSearches()
{
    // The pointers are gathered first, since the session's list shrinks while removeRecentSearches
    // runs and an index into it would skip entries.
    TPtrArray<CMediaAssetRecentSearch*> searches;
    for (UInt32 i = 0; i < mInternals->mSession->getRecentSearchCount(); i++)
        searches.add(mInternals->mSession->getRecentSearchAt(i));
    removeRecentSearches(searches);
}

// A selected library takes precedence: the assets then leave the database, and selected sets, bins
// and searches are not handled separately. Otherwise each selected kind loses them in turn.
// Selected smart sets are ignored.
void CSearchMasterListCore::removeMediaAssetsFromSelection(const CMediaAssetArray& assets)
{
    // A copy of the list: the removals are announced, and a receiver may replace the very array the view
    // handed in (the shown assets) while the removal still walks it.
    CMediaAssetArray removed(assets, nullptr, nullptr);
    if (getSelectedLibraries().getCount() > 0) {
        // The bins and recent searches lose them through the session's handling of 'AsRm'.
        (void)CDatabase::removeMediaAssets(removed, true);
        return;
    }
    // All three lists are taken before the first removal, because a receiver of its events may
    // change the selection.
    TPtrArray<CMediaAssetSet*> sets = getSelectedSets();
    TPtrArray<CMediaAssetBin*> bins = getSelectedBins();
    TPtrArray<CMediaAssetRecentSearch*> searches = getSelectedRecentSearches();
    if (sets.getCount() > 0)
        CDatabase::removeMediaAssetsFromSets(removed, sets);
    if (bins.getCount() > 0)
        mInternals->mSession->removeMediaAssetsFromBins(removed, sVector(bins));
    if (searches.getCount() > 0)
        mInternals->mSession->removeMediaAssetsFromRecentSearches(removed, sVector(searches));
}

// Answers from the counts of the last recomputeSelection. Comparing a kind's count with the total
// T checks that nothing else is selected: two libraries and one set give L = 2 and T = 3, so
// removing libraries is disabled.
bool CSearchMasterListCore::isMenuBarActionEnabled(UInt32 action, bool* plural) const
{
    const SSearchMasterListCounts& c = mInternals->mCounts;
    CSearchSession* session = mInternals->mSession;
    UInt32 L = c.mLibraries, S = c.mSets, M = c.mSmartSets, B = c.mBins, R = c.mRecentSearches, T = c.mAll;
    bool isPlural = false;
    bool enabled = true;
    switch (action) {
    case kMenuBarActionUpdateLibrary:
    case kMenuBarActionRemoveLibrary:
        enabled = (L > 0) && (L == T);
        isPlural = L > 1;
        break;
    case kMenuBarActionReconnectLibrary: {
        // From the menu bar only a top-level library can be reconnected.
        TPtrArray<CMediaAssetLibrary*> libraries = getSelectedLibraries();
        // The list's own count is tested before libraries[0] is read, so an empty list is not
        // indexed.
        enabled =
            (L == 1) && (T == 1) && (libraries.getCount() == 1) && (libraries[0]->getParent() == nullptr);
        break;
    }
    case kMenuBarActionRenameLibrary:
        enabled = (L == 1) && (T == 1);
        break;
    case kMenuBarActionEditSmartSet:
        enabled = (M == 1) && (T == 1);
        break;
    case kMenuBarActionRenameSet:
        enabled = (S + M == 1) && (T == 1);
        break;
    case kMenuBarActionDuplicateSet:
    case kMenuBarActionRemoveSet:
        // Sets and smart sets count together here: one set and two smart sets give 3 == T, enabled
        // and plural.
        enabled = (S + M > 0) && (S + M == T);
        isPlural = S + M > 1;
        break;
    case kMenuBarActionShowCurrentBin:
    case kMenuBarActionEmptyCurrentBin:
        enabled = sHoldsAssets(session->getCurrentMediaAssetBin());
        break;
    case kMenuBarActionEmptyAllBins:
        enabled = false;
        for (UInt32 i = 0; !enabled && (i < session->getMediaAssetBinCount()); i++)
            enabled = sHoldsAssets(session->getMediaAssetBinAt(i));
        break;
    case kMenuBarActionRenameBin:
        enabled = (B == 1) && (T == 1);
        break;
    case kMenuBarActionRemoveBin:
        // At least one bin has to remain, as in removeBins: with three bins in the session,
        // selecting all three disables the action.
        enabled = (B > 0) && (B == T) && (B < session->getMediaAssetBinCount());
        isPlural = B > 1;
        break;
    case kMenuBarActionRemoveRecentSearch:
        enabled = (R > 0) && (R == T);
        isPlural = R > 1;
        break;
    case kMenuBarActionRemoveAllRecentSearches:
        enabled = session->getRecentSearchCount() > 0;
        break;
    default:
        // New set, new smart set, new bin and actions the list does not know.
        break;
    }
    if (plural != nullptr)
        *plural = isPlural;
    return enabled;
}

// Differs from the menu bar version in three ways: plural depends on the total alone, sets and
// smart sets have separate actions that do not mix, and an unknown action is disabled instead of
// enabled.
bool CSearchMasterListCore::isContextualMenuActionEnabled(UInt32 action, bool* plural) const
{
    const SSearchMasterListCounts& c = mInternals->mCounts;
    CSearchSession* session = mInternals->mSession;
    UInt32 L = c.mLibraries, S = c.mSets, M = c.mSmartSets, B = c.mBins, R = c.mRecentSearches, T = c.mAll;
    if (plural != nullptr)
        *plural = T > 1;
    auto selectedBinHoldsAssets = [&] {
        TPtrArray<CMediaAssetBin*> bins = getSelectedBins();
        return (bins.getCount() == 1) && sHoldsAssets(bins[0]);
    };
    switch (action) {
    case kContextualActionUpdateLibrary:
    case kContextualActionRemoveLibrary:
        return (T > 0) && (T == L);
    case kContextualActionReconnectLibrary:
    case kContextualActionRenameLibrary:
        return (T == 1) && (L == 1);
    case kContextualActionNewRegularSet:
    case kContextualActionNewSmartSet:
    case kContextualActionNewBin:
        return true;
    case kContextualActionNewChildRegularSet:
    case kContextualActionRenameRegularSet:
        return (T == 1) && (S == 1);
    case kContextualActionDuplicateRegularSet:
    case kContextualActionRemoveRegularSet:
        return (T > 0) && (T == S);
    case kContextualActionEditSmartSet:
    case kContextualActionRenameSmartSet:
        return (T == 1) && (M == 1);
    case kContextualActionDuplicateSmartSet:
    case kContextualActionRemoveSmartSet:
        return (T > 0) && (T == M);
    case kContextualActionShowCurrentBin:
    case kContextualActionEmptyCurrentBin:
        return sHoldsAssets(session->getCurrentMediaAssetBin());
    case kContextualActionShowBin:
    case kContextualActionEmptyBin:
        return (T == 1) && (B == 1) && selectedBinHoldsAssets();
    case kContextualActionEmptyAllBins:
        for (UInt32 i = 0; i < session->getMediaAssetBinCount(); i++)
            if (sHoldsAssets(session->getMediaAssetBinAt(i)))
                return true;
        return false;
    case kContextualActionRenameBin:
        return (T == 1) && (B == 1);
    case kContextualActionRemoveBin:
        return (T > 0) && (T == B) && (T < session->getMediaAssetBinCount());
    case kContextualActionRemoveRecentSearch:
        return (T > 0) && (T == R);
    case kContextualActionRemoveAllRecentSearches:
        return session->getRecentSearchCount() > 0;
    default:
        return false;
    }
}

// Picks the title by the same precedence as removeMediaAssetsFromSelection. One set and two recent
// searches give F = 3, which equals neither S nor B, so the title speaks of collections. The title
// is written even when the answer is false.
bool CSearchMasterListCore::getRemoveMediaAssetsAction(UInt32 assetCount, UInt32* kind) const
{
    const SSearchMasterListCounts& c = mInternals->mCounts;
    UInt32 L = c.mLibraries, S = c.mSets, B = c.mBins, R = c.mRecentSearches;
    UInt32 F = S + B + R;
    UInt32 title;
    if (L > 0)
        title = kRemoveMediaAssetsFromDatabase;
    else if (F == 0)
        title = kRemoveMediaAssets;
    else if (F == S)
        title = (S == 1) ? kRemoveMediaAssetsFromSet : kRemoveMediaAssetsFromSets;
    else if (F == B)
        title = (B == 1) ? kRemoveMediaAssetsFromBin : kRemoveMediaAssetsFromBins;
    else if (S + B > 0)
        title = kRemoveMediaAssetsFromCollections;
    else
        title = (R == 1) ? kRemoveMediaAssetsFromRecentSearch : kRemoveMediaAssetsFromRecentSearches;
    if (kind != nullptr)
        *kind = title;
    // Smart sets do not count: their assets follow their rules.
    return (assetCount != 0) && (L + S + B + R > 0);
}
