// Making, editing, moving, copying and removing sets, and keeping smart sets current.
#include "library/CDatabase.h"
#include "library/CDatabaseInternal.h"
#include "library/CDatabaseUI.h"
#include "library/CMetadataRegistry.h"
#include "toolbox/Assertion.h"

using namespace database;

namespace {

// Wraps the one asset in a one-element provider list and runs the registry's list filter over it:
// the asset is selected exactly when the filtered list is not empty.
bool sSmartSetSelects(const CMetadataRegistry& registry, UInt8 inclusionMethod, const CArray& compareInfos,
                      CMediaAsset* asset)
{
    TPtrArray<const CMetadataValueProvider*> providers;
    providers.add(static_cast<const CMetadataValueProvider*>(asset));
    (void)registry;
    return !CMetadataRegistry::filterProviders(providers, inclusionMethod, compareInfos).isEmpty();
}

// Empties the set and fills it with every asset of the database that its rules select.
void sRefillSmartSet(CMediaAssetSet* set)
{
    // Emptying first drops the assets that no longer match after the rules were edited; adding
    // alone would leave them in the set.
    set->removeAllMediaAssets();
    set->addMediaAssets(CMediaAssetArray(CDatabase::getAllMediaAssets(), set->getSmartItemSet(),
                                         CDatabase::getMetadataRegistry()));
}

} // namespace

void CDatabase::removeAllMediaAssetSets()
{
    // Works on a copy of the list, because the state's own list is emptied before the sets are
    // deleted. The order matters: events go out while the set pointers are still valid, then the
    // list is cleared, and only then are the sets freed, so the list never holds freed sets.
    AssertMainThread();
    SDatabaseState& state = sState();
    TPtrArray<CMediaAssetSet*> sets = state.mSets;
    for (UInt32 i = 0; i < sets.getCount(); i++)
        sendMediaAssetSetEvent(kMediaAssetSetRemovedEventKind, sets[i]);
    state.mSets.removeAll();
    for (UInt32 i = 0; i < sets.getCount(); i++)
        delete sets[i];
}

// Puts the set in the state's list, which is meant for sets without a parent; sends no event, so
// callers announce the set themselves.
void CDatabase::addMediaAssetSet(CMediaAssetSet* set)
{
    AssertMainThread();
    sState().mSets.add(set, true);
}

// Works down recursively through all sets below this one. Each visited set gets its own updated
// event, even when it held none of the assets.
void CDatabase::removeMediaAssetsFromSetTree(CMediaAssetSet* set, const CMediaAssetArray& assets)
{
    AssertMainThread();
    set->removeMediaAssets(assets);
    sendMediaAssetSetEvent(kMediaAssetSetUpdatedEventKind, set);
    for (UInt32 i = 0; i < set->getNumChildren(); i++)
        removeMediaAssetsFromSetTree(set->getChildAtIndex(i), assets);
}

// Tests only the given assets against the rules, instead of refilling each smart set from the
// whole database as sRefillSmartSet does.
void CDatabase::updateSmartMediaAssetSets(const CMediaAssetArray& assets)
{
    AssertMainThread();
    const CHYMetadataRegistry& registry = getMetadataRegistry();
    TPtrArray<CMediaAssetSet*> sets = sState().mSets;
    for (UInt32 i = 0; i < sets.getCount(); i++) {
        CMediaAssetSet* set = sets[i];
        if (!set->isSmartSet())
            continue;
        const CSmartItemSet& rules = set->getSmartItemSet();
        // Built once per set, since the rules stay the same for all assets tested in the inner
        // loop.
        TNArray<CMetadataItemValueCompareInfo> compareInfos =
            registry.newMetadataItemValueCompareInfos(rules.getRules());
        bool changed = false;
        for (UInt32 j = 0; j < assets.getCount(); j++) {
            CMediaAsset* asset = assets[j];
            bool selected = sSmartSetSelects(registry, rules.getInclusionMethod(), compareInfos, asset);
            bool contained = set->containsMediaAsset(asset);
            // Only a difference between the rules and the present content leads to a change. An
            // asset that is selected and contained, or neither, is left alone.
            if (selected && !contained) {
                set->addMediaAssets(CMediaAssetArray(asset, false));
                changed = true;
            } else if (!selected && contained) {
                set->removeMediaAssets(CMediaAssetArray(asset, false));
                changed = true;
            }
        }
        // One event covers all changes to the set: if one asset came in and two went out,
        // listeners hear once, and not at all if nothing changed.
        if (changed)
            sendMediaAssetSetEvent(kMediaAssetSetUpdatedEventKind, set);
    }
}

CMediaAssetSet* CDatabase::newMediaAssetSetFromUser(const CMediaAssetArray& assets)
{
    AssertMainThread();
    CString name;
    // Null stands for the top level, and remains the choice if the hook does not set a parent.
    CMediaAssetSet* parent = nullptr;
    if (!CDatabaseUI::getNewMediaAssetSetName(name, parent))
        return nullptr;
    return newMediaAssetSet(name, parent, assets);
}

// The caller names the parent, or passes null for the top level. Name and assets are filled in
// before the added event, so listeners meet a finished set.
CMediaAssetSet* CDatabase::newMediaAssetSet(const CString& name, CMediaAssetSet* parent,
                                            const CMediaAssetArray& assets)
{
    AssertMainThread();
    auto* set = new CMediaAssetSet(parent, 0, CDictionaryX());
    set->setName(name);
    set->addMediaAssets(assets);
    // Only a set without a parent goes in the state's list; any other belongs to the parent handed
    // to its constructor.
    if (parent == nullptr)
        addMediaAssetSet(set);
    sendMediaAssetSetEvent(kMediaAssetSetAddedEventKind, set);
    return set;
}

CMediaAssetSet* CDatabase::newSmartMediaAssetSet()
{
    AssertMainThread();
    auto* set = new CMediaAssetSet(nullptr, CMediaAssetSet::kFlagNewSmartSet, CDictionaryX());
    // Until it is added to the list, the set belongs to this function alone. A cancelled editor,
    // or a missing hook, therefore deletes it here, with no event because nobody has heard of it.
    if (!CDatabaseUI::editSmartMediaAssetSet(set)) {
        delete set;
        return nullptr;
    }
    addMediaAssetSet(set);
    // The rules exist only after the editor returns, so the set is filled now, before the event
    // announces it.
    sRefillSmartSet(set);
    sendMediaAssetSetEvent(kMediaAssetSetAddedEventKind, set);
    return set;
}

// The editor works on the set in place. When it returns false the content is not refilled and no
// event is sent.
bool CDatabase::editSmartMediaAssetSet(CMediaAssetSet* set)
{
    AssertMainThread();
    if (!CDatabaseUI::editSmartMediaAssetSet(set))
        return false;
    sRefillSmartSet(set);
    sendMediaAssetSetEvent(kMediaAssetSetUpdatedEventKind, set);
    return true;
}

// Moves a set below newParent, or to the top level when that is null. Example: top-level A holds B
// and C, and A is moved into B. B and C first become top-level sets, then A goes below B, so no
// cycle arises. A refused move returns false before anything has changed.
bool CDatabase::moveMediaAssetSet(CMediaAssetSet* set, CMediaAssetSet* newParent)
{
    AssertMainThread();
    SDatabaseState& state = sState();
    // Noted before any change, since the steps below alter the list it is read from.
    bool isTopLevel = state.mSets.contains(set);
    // A top-level set hands its children to the top level first, so only the set itself is out of
    // bounds then; otherwise its whole subtree is.
    if (isTopLevel ? (newParent == set) : (newParent != nullptr && newParent->isSetOrDescendantOf(set))) {
        logWarning(CString("A set cannot be moved into itself or one of its own sets: ") + set->getName(),
                   CString("moving a set"), __FILE__, __func__, __LINE__);
        return false;
    }
    if (isTopLevel) {
        // Takes index 0 each time because setParent takes the child away from this set and the
        // next one moves up; counting an index upwards would skip children.
        while (set->getNumChildren() > 0) {
            CMediaAssetSet* child = set->getChildAtIndex(0);
            sendMediaAssetSetEvent(kMediaAssetSetRemovedEventKind, child);
            child->setParent(nullptr);
            addMediaAssetSet(child);
            sendMediaAssetSetEvent(kMediaAssetSetAddedEventKind, child);
        }
        state.mSets.remove(set);
    }
    // The removed event goes out while the set still has its old parent, the added event once it
    // has the new one.
    sendMediaAssetSetEvent(kMediaAssetSetRemovedEventKind, set);
    set->setParent(newParent);
    if (newParent == nullptr)
        addMediaAssetSet(set);
    sendMediaAssetSetEvent(kMediaAssetSetAddedEventKind, set);
    return true;
}

CMediaAssetSet* CDatabase::duplicateMediaAssetSet(CMediaAssetSet* set)
{
    AssertMainThread();
    auto* copy = new CMediaAssetSet(*set, set->getName() + CString(" copy"));
    // The copy is placed beside the original, below the same parent or at the top level. A set
    // "Jazz" gives "Jazz copy"; the name is not checked against other sets.
    if (set->getParent() != nullptr)
        copy->setParent(set->getParent());
    else
        addMediaAssetSet(copy);
    return copy;
}

void CDatabase::removeMediaAssetSet(CMediaAssetSet* set)
{
    AssertMainThread();
    removeMediaAssetSets(TPtrArray<CMediaAssetSet*>{set});
}

void CDatabase::removeMediaAssetSets(const TPtrArray<CMediaAssetSet*>& sets)
{
    AssertMainThread();
    SDatabaseState& state = sState();
    // A set listed twice or below another listed set is deleted with it; deleting it again would free it
    // twice.
    TPtrArray<CMediaAssetSet*> remaining;
    for (UInt32 i = 0; i < sets.getCount(); i++) {
        CMediaAssetSet* set = sets[i];
        bool coveredByAncestor = false;
        // Starts at the parent, not at the set itself, which is in the list and would always count
        // as covered. The search uses the full list rather than the remaining one, so order does
        // not matter: with B below A, both {A, B} and {B, A} leave only A.
        for (CMediaAssetSet* node = set->getParent(); node != nullptr && !coveredByAncestor;
             node = node->getParent())
            coveredByAncestor = sets.contains(node);
        if (!coveredByAncestor)
            remaining.add(set, true);
    }
    // Deleting starts only after the pass above is complete, because that pass follows parent
    // pointers that must still be valid.
    for (UInt32 i = 0; i < remaining.getCount(); i++) {
        CMediaAssetSet* set = remaining[i];
        // Leaves the list before it is freed; the event comes before the delete because it carries
        // the pointer.
        state.mSets.remove(set);
        sendMediaAssetSetEvent(kMediaAssetSetRemovedEventKind, set);
        delete set;
    }
}

void CDatabase::addMediaAssetsToSet(const CMediaAssetArray& assets, CMediaAssetSet* set)
{
    AssertMainThread();
    set->addMediaAssets(assets);
    sendMediaAssetSetEvent(kMediaAssetSetUpdatedEventKind, set);
}

// Touches only the sets listed, not the sets below them, unlike removeMediaAssetsFromSetTree. Each
// listed set gets an updated event whether or not it held any of the assets.
void CDatabase::removeMediaAssetsFromSets(const CMediaAssetArray& assets,
                                          const TPtrArray<CMediaAssetSet*>& sets)
{
    AssertMainThread();
    for (UInt32 i = 0; i < sets.getCount(); i++) {
        sets[i]->removeMediaAssets(assets);
        sendMediaAssetSetEvent(kMediaAssetSetUpdatedEventKind, sets[i]);
    }
}
