/*
 * Stores metadata families and cloned metadata items under keys made from their IDs, records which
 * items are equivalent to which, and answers queries about them. Registration fills the two
 * dictionaries of SInternals; list queries walk them, filter by family and flags, and sort on
 * request. An item's family has to be registered before the item is listed. Compare infos made
 * from rule dictionaries are used to filter value providers. CHYMetadataRegistry answers from its
 * own entries and then from one shared registry, which has no fallback itself.
 */
#include "library/CMetadataRegistry.h"

#include "toolbox/CDictionary.h"

#include <unordered_map>
#include <vector>

// What getCommonValueString returns when the providers' texts differ and the caller did not ask
// for the first one.
CString CMetadataRegistry::mMultipleValuesPlaceholder("<MULTIPLE VALUES PLACEHOLDER>");

namespace {

// Items are sorted case-insensitively and numerically wherever one registry's list is sorted; the
// families of a combined list by the default comparison.
constexpr UInt32 kItemNameCompareFlags = CString::kCompareFlagsSortDefault;
constexpr UInt32 kCombinedFamilyNameCompareFlags = CString::kCompareFlagsDefault;

// Handed to the comparison through the sort's untyped user data; it lives on the stack of
// sSortItemsByName, for the length of the sort.
struct SNameSortInfo
{
    UInt32 mNameIndex;
    UInt32 mCompareFlags;
    bool mAscending;
};

int sCompareItemNames(const CMetadataItem* item1, const CMetadataItem* item2, void* userData)
{
    const SNameSortInfo* info = static_cast<const SNameSortInfo*>(userData);
    SInt32 result =
        item1->getName(info->mNameIndex).compareTo(item2->getName(info->mNameIndex), info->mCompareFlags);
    // Descending order negates the result, so items with equal names compare as equal in both
    // directions.
    return info->mAscending ? result : -result;
}

void sSortItemsByName(TPtrArray<const CMetadataItem*>& items, UInt32 nameIndex, UInt32 compareFlags,
                      bool ascending)
{
    SNameSortInfo info{nameIndex, compareFlags, ascending};
    items.sort(sCompareItemNames, &info);
}

int sCompareFamilyNames(const SMetadataFamily* family1, const SMetadataFamily* family2, void* userData)
{
    return family1->mName.compareTo(family2->mName, *static_cast<const UInt32*>(userData));
}

void sSortFamiliesByName(TPtrArray<const SMetadataFamily*>& families, UInt32 compareFlags)
{
    // Passes the address of the parameter, which sCompareFamilyNames reads back as a UInt32; both
    // must keep that type.
    families.sort(sCompareFamilyNames, &compareFlags);
}

// The filters add up: an item has to pass each one whose flag is set, and flags of 0 let
// everything through. An item that isn't displayable but has a custom editor passes the combined
// flag and fails the plain displayable one. The sort flag plays no part here.
bool sPassesListFlags(const CMetadataItem& item, UInt32 flags)
{
    if ((flags & CMetadataRegistry::kListFlagDisplayable) && !item.isDisplayable())
        return false;
    if ((flags & CMetadataRegistry::kListFlagEditable) && !item.isEditable())
        return false;
    if ((flags & CMetadataRegistry::kListFlagDisplayableOrCustomEditor) && !item.isDisplayable() &&
        !item.hasCustomEditor())
        return false;
    return true;
}

} // namespace

// CMetadataRegistry

struct CMetadataRegistry::SInternals
{
    SInternals() = default;
    SInternals(const SInternals&) = delete;
    SInternals& operator=(const SInternals&) = delete;
    ~SInternals()
    {
        // The dictionaries hold plain pointers to records made by the register methods, so the
        // records are deleted here one by one.
        for (TDictionaryXIterator<SMetadataFamily*> iterator = mFamilies.getIterator(); iterator.hasValue();
             iterator.advance())
            delete iterator.getItem();
        for (TDictionaryXIterator<SMetadataItemInfo*> iterator = mItemInfos.getIterator();
             iterator.hasValue(); iterator.advance())
            delete iterator.getItem();
    }

    // Searches this registry alone, without the shared one. An item therefore belongs in the same
    // registry as its family, or getItems asserts and leaves it out.
    const SMetadataFamily* getFamily(UInt32 familyID) const
    {
        TOptional<SMetadataFamily*> family = mFamilies.get(getMetadataItemKey(familyID));
        return family.hasValue() ? *family : nullptr;
    }
    SMetadataItemInfo* getItemInfo(UInt32 itemID) const
    {
        TOptional<SMetadataItemInfo*> itemInfo = mItemInfos.get(getMetadataItemKey(itemID));
        return itemInfo.hasValue() ? *itemInfo : nullptr;
    }

    // The items of the families for which isIncluded (family) holds and that pass the flags' filters, in
    // the registry's order, sorted by name when the flags ask for it. An item whose family is not
    // registered is a programming error.
    template <typename TIsIncluded>
    TPtrArray<const CMetadataItem*> getItems(TIsIncluded isIncluded, UInt32 flags, UInt32 nameIndex) const
    {
        TPtrArray<const CMetadataItem*> items;
        for (TDictionaryXIterator<SMetadataItemInfo*> iterator = mItemInfos.getIterator();
             iterator.hasValue(); iterator.advance()) {
            const SMetadataItemInfo* itemInfo = iterator.getItem();
            // The record holds only the family's ID and the family is looked up for each query, so
            // replacing a family later leaves no stale pointer in the items.
            const SMetadataFamily* family = getFamily(itemInfo->mFamilyID);
            if (AssertFailIf(family == nullptr))
                continue;
            if (isIncluded(*family) && sPassesListFlags(*itemInfo->mItem, flags))
                items.add(itemInfo->mItem);
        }
        if (flags & kListFlagSortByName)
            sSortItemsByName(items, nameIndex, kItemNameCompareFlags, true);
        return items;
    }

    // Adds the equivalent to the item's list. The item must be registered.
    void addEquivalent(UInt32 itemID, const SEquivalentMetadataItemInfo& equivalent)
    {
        SMetadataItemInfo* itemInfo = getItemInfo(itemID);
        if (AssertFailIf(itemInfo == nullptr))
            return;
        itemInfo->mEquivalents.add(new SEquivalentMetadataItemInfo(equivalent));
    }
    // Adds the item to the served item's list with the converters the entry holds. Both items must be
    // registered.
    void addOneWayEquivalent(UInt32 itemID, UInt32 servedItemID, SEquivalentMetadataItemInfo converters)
    {
        // The entry came by value, so filling in the item changes only this copy. The entry goes
        // into the served item's list alone: served then counts item as its equivalent, but not
        // the other way round.
        converters.mItem = getRegisteredItem(itemID);
        if ((converters.mItem != nullptr) && (getRegisteredItem(servedItemID) != nullptr))
            addEquivalent(servedItemID, converters);
    }
    // The registered copy of the item; the item must be registered.
    const CMetadataItem* getRegisteredItem(UInt32 itemID) const
    {
        const SMetadataItemInfo* itemInfo = getItemInfo(itemID);
        if (AssertFailIf(itemInfo == nullptr))
            return nullptr;
        return itemInfo->mItem;
    }

    // Two separate dictionaries, so a family and an item may have the same ID without clashing.
    TDictionaryX<SMetadataFamily*> mFamilies;
    TDictionaryX<SMetadataItemInfo*> mItemInfos;
};

CMetadataRegistry::CMetadataRegistry() : mInternals(new SInternals) {}

CMetadataRegistry::~CMetadataRegistry()
{
    delete mInternals;
}

// Looks in the list of the first item only, so the order of the arguments matters for one-way
// entries. IDs are compared rather than pointers, so any object with the right ID will do. Chains
// are not followed: A listing B and B listing C doesn't make A equivalent to C.
bool CMetadataRegistry::isEquivalent(const CMetadataItem& item, const CMetadataItem& otherItem) const
{
    const SMetadataItemInfo* itemInfo = mInternals->getItemInfo(item.getItemID());
    if (itemInfo == nullptr)
        return false;
    UInt32 otherItemID = otherItem.getItemID();
    for (UInt32 i = 0; i < itemInfo->mEquivalents.getCount(); i++)
        if (itemInfo->mEquivalents[i].mItem->getItemID() == otherItemID)
            return true;
    return false;
}

// The pointers lead to entries of the registered record. Registering the item again deletes that
// record, so they must not be kept beyond that. An unknown item gives an empty list.
TPtrArray<const SEquivalentMetadataItemInfo*> CMetadataRegistry::getEquivalents(UInt32 itemID) const
{
    TPtrArray<const SEquivalentMetadataItemInfo*> equivalents;
    const SMetadataItemInfo* itemInfo = mInternals->getItemInfo(itemID);
    if (itemInfo != nullptr)
        for (UInt32 i = 0; i < itemInfo->mEquivalents.getCount(); i++)
            equivalents.add(&itemInfo->mEquivalents[i]);
    return equivalents;
}

TPtrArray<const SMetadataFamily*> CMetadataRegistry::getFamilies(UInt32 categoryMask, UInt32 flags) const
{
    TPtrArray<const SMetadataFamily*> families;
    for (TDictionaryXIterator<SMetadataFamily*> iterator = mInternals->mFamilies.getIterator();
         iterator.hasValue(); iterator.advance())
        if (iterator.getItem()->mCategoryBits & categoryMask)
            families.add(iterator.getItem());
    if (flags & kListFlagSortByName)
        sSortFamiliesByName(families, kItemNameCompareFlags);
    return families;
}

// Null when the item is unknown and also when its family is; unlike getItems, this doesn't assert.
const SMetadataFamily* CMetadataRegistry::getFamilyOfItem(UInt32 itemID) const
{
    const SMetadataItemInfo* itemInfo = mInternals->getItemInfo(itemID);
    return (itemInfo != nullptr) ? mInternals->getFamily(itemInfo->mFamilyID) : nullptr;
}

TPtrArray<const CMetadataItem*> CMetadataRegistry::getItems(UInt32 categoryMask, UInt32 flags,
                                                            UInt32 nameIndex) const
{
    // The same rule as for families: an item is listed when its family shares at least one bit
    // with the mask. The name index matters only when the flags ask for sorting.
    return mInternals->getItems(
        [categoryMask](const SMetadataFamily& family) { return (family.mCategoryBits & categoryMask) != 0; },
        flags, nameIndex);
}

TPtrArray<const CMetadataItem*> CMetadataRegistry::getItemsOfFamily(UInt32 familyID, UInt32 flags,
                                                                    UInt32 nameIndex) const
{
    return mInternals->getItems(
        [familyID](const SMetadataFamily& family) { return family.mFamilyID == familyID; }, flags, nameIndex);
}

// Gives the registry's own clone, not the object that was passed to registerMetadataItem.
const CMetadataItem* CMetadataRegistry::getItem(UInt32 itemID) const
{
    const SMetadataItemInfo* itemInfo = mInternals->getItemInfo(itemID);
    return (itemInfo != nullptr) ? itemInfo->mItem : nullptr;
}

void CMetadataRegistry::copyValues(UInt32 categoryMask, const CMetadataValueProvider& source,
                                   CMetadataValueStorage& target) const
{
    // Through the virtual list, so that a registry that adds the shared one's items copies those too.
    TPtrArray<const CMetadataItem*> items = getItems(categoryMask, 0, 1);
    // With flags of 0 the list is neither filtered nor sorted, so items that can't be displayed
    // are copied too.
    for (UInt32 i = 0; i < items.getCount(); i++) {
        const CMetadataItem* item = items[i];
        // An item without a value in the source is passed over, so copyValue isn't called for it
        // and the target isn't cleared.
        if (!item->isDerived() && item->hasValue(source))
            item->copyValue(source, target);
    }
}

void CMetadataRegistry::registerMetadataFamily(UInt32 familyID, const CString& name, UInt32 categoryBits)
{
    CString key = getMetadataItemKey(familyID);
    // The old record is fetched before the new one takes its key and deleted only afterwards, so
    // the dictionary doesn't point at a deleted family. Pointers that callers got earlier from
    // getFamilies or getFamilyOfItem end with the old record.
    TOptional<SMetadataFamily*> previous = mInternals->mFamilies.get(key);
    mInternals->mFamilies.set(key, new SMetadataFamily{familyID, name, categoryBits});
    if (previous.hasValue())
        delete *previous;
}

void CMetadataRegistry::registerMetadataItem(UInt32 familyID, const CMetadataItem& item)
{
    UInt32 itemID = item.getItemID();
    CString key = getMetadataItemKey(itemID);
    // The clone is made before the old record is touched, so the item passed in may be the
    // registered copy itself.
    SMetadataItemInfo* itemInfo = new SMetadataItemInfo(familyID, item.clone());
    TOptional<SMetadataItemInfo*> previous = mInternals->mItemInfos.get(key);
    mInternals->mItemInfos.set(key, itemInfo);
    if (!previous.hasValue())
        return;

    // The replaced copy goes; equivalents that other items list for it name the new copy from now on.
    const CMetadataItem* previousItem = (*previous)->mItem;
    // Entries take their items from this same registry, so walking its own records is enough. If A
    // lists B and B is registered again, A's entry moves from the old B to the new one.
    for (TDictionaryXIterator<SMetadataItemInfo*> iterator = mInternals->mItemInfos.getIterator();
         iterator.hasValue(); iterator.advance()) {
        TIArray<SEquivalentMetadataItemInfo>& equivalents = iterator.getItem()->mEquivalents;
        for (UInt32 i = 0; i < equivalents.getCount(); i++)
            if (equivalents[i].mItem == previousItem)
                equivalents[i].mItem = itemInfo->mItem;
    }
    // Comes last, when no entry points at the old copy any more.
    delete *previous;
}

void CMetadataRegistry::registerEquivalentItems(UInt32 itemID, UInt32 otherItemID,
                                                MetadataDataConverterProc dataConverterProc)
{
    // Both items are looked up before anything is added, so an unregistered one leaves no half of
    // a pair behind.
    const CMetadataItem* item = mInternals->getRegisteredItem(itemID);
    const CMetadataItem* otherItem = mInternals->getRegisteredItem(otherItemID);
    if ((item == nullptr) || (otherItem == nullptr))
        return;
    // Each item gets an entry for the other, and the same converter serves both directions. Every
    // call appends, so a pair should be registered once.
    mInternals->addEquivalent(itemID,
                              SEquivalentMetadataItemInfo{otherItem, dataConverterProc, nullptr, nullptr});
    mInternals->addEquivalent(otherItemID,
                              SEquivalentMetadataItemInfo{item, dataConverterProc, nullptr, nullptr});
}

// The three forms differ only in the kind of converter: each fills its own slot of the entry and
// leaves the other two null. The item is null at first because addOneWayEquivalent looks it up and
// fills it in.
void CMetadataRegistry::registerOneWayEquivalentItem(UInt32 itemID, UInt32 servedItemID,
                                                     MetadataDataConverterProc converterProc)
{
    mInternals->addOneWayEquivalent(itemID, servedItemID,
                                    SEquivalentMetadataItemInfo{nullptr, converterProc, nullptr, nullptr});
}

void CMetadataRegistry::registerOneWayEquivalentItem(UInt32 itemID, UInt32 servedItemID,
                                                     MetadataUInt32ConverterProc converterProc)
{
    // The UInt32 converter goes into the middle of the three slots; the initializer depends on the
    // order of the members.
    mInternals->addOneWayEquivalent(itemID, servedItemID,
                                    SEquivalentMetadataItemInfo{nullptr, nullptr, converterProc, nullptr});
}

void CMetadataRegistry::registerOneWayEquivalentItem(UInt32 itemID, UInt32 servedItemID,
                                                     MetadataStringConverterProc converterProc)
{
    // The string converter goes into the last slot.
    mInternals->addOneWayEquivalent(itemID, servedItemID,
                                    SEquivalentMetadataItemInfo{nullptr, nullptr, nullptr, converterProc});
}

CString CMetadataRegistry::getCommonValueString(const CMetadataItem& item, const CArray& providers,
                                                bool firstValueWhenDifferent)
{
    if (providers.isEmpty())
        return CString();
    // The first provider's text is the one the others are measured against, and the loop stops at
    // the first that differs. The texts "A", "A", "B" give the placeholder, or "A" when the first
    // value is wanted. An empty text counts like any other, so "" and "A" differ.
    CString first = item.getValueAsString(*static_cast<const CMetadataValueProvider*>(providers.getItemAt(0)),
                                          firstValueWhenDifferent);
    for (UInt32 i = 1; i < providers.getCount(); i++) {
        CString text = item.getValueAsString(
            *static_cast<const CMetadataValueProvider*>(providers.getItemAt(i)), firstValueWhenDifferent);
        if (text != first)
            return firstValueWhenDifferent ? first : mMultipleValuesPlaceholder;
    }
    return first;
}

TNArray<CMetadataItemValueCompareInfo>
CMetadataRegistry::newMetadataItemValueCompareInfos(const CArrayX& rules) const
{
    TNArray<CMetadataItemValueCompareInfo> compareInfos;
    // The rules come from files: an array of anything but dictionaries holds no rules.
    if (rules.getItemType() != CArrayX::kItemTypeDictionary)
        return compareInfos;
    // The result can be shorter than the rules, so positions in the two don't correspond: rules
    // for unknown items are dropped, and so are those from which the item makes a compare info of
    // kind none. The rest keep their order.
    for (UInt32 i = 0; i < rules.getCount(); i++) {
        CDictionaryX rule = rules.getDictionaryAtIndex(i);
        const CMetadataItem* item = getItem(CMetadataItemValueCompareInfo::getRuleItemID(rule));
        if (item == nullptr)
            continue;
        CMetadataItemValueCompareInfo compareInfo = item->newValueCompareInfo(rule);
        if (compareInfo.getValueKind() != CMetadataItemValueCompareInfo::kValueKindNone)
            compareInfos.add(compareInfo);
    }
    return compareInfos;
}

// The way back from newMetadataItemValueCompareInfos: one rule dictionary per compare info, in the
// same order. The entries must be CMetadataItemValueCompareInfo objects, since the untyped array
// is cast without a check.
CArrayX CMetadataRegistry::archiveMetadataItemValueCompareInfos(const CArray& compareInfos)
{
    CArrayX rules;
    for (UInt32 i = 0; i < compareInfos.getCount(); i++)
        rules +=
            static_cast<const CMetadataItemValueCompareInfo*>(compareInfos.getItemAt(i))->getRuleDictionary();
    return rules;
}

namespace {

// The providers less those taken out, each taken-out entry removing one earlier occurrence, in one pass
// (removing them one by one searches the whole list each time, which a smart set over a large database
// can't afford).
TPtrArray<const CMetadataValueProvider*> sWithout(const TPtrArray<const CMetadataValueProvider*>& providers,
                                                  const TPtrArray<const CMetadataValueProvider*>& takenOut)
{
    // Counts how often each provider is still to be taken out, by address. From a, b, a less a
    // single a, the first a uses up the count and b, a remain in their order.
    std::unordered_map<const CMetadataValueProvider*, UInt32> pending;
    for (UInt32 i = 0; i < takenOut.getCount(); i++)
        pending[takenOut[i]]++;
    TPtrArray<const CMetadataValueProvider*> rest;
    for (UInt32 i = 0; i < providers.getCount(); i++) {
        auto found = pending.find(providers[i]);
        if ((found != pending.end()) && (found->second > 0))
            found->second--;
        else
            rest.add(providers[i]);
    }
    return rest;
}

} // namespace

TPtrArray<const CMetadataValueProvider*> CMetadataRegistry::filterProviders(const CArray& providers,
                                                                            UInt32 inclusionMethod,
                                                                            const CArray& compareInfos)
{
    // All rules must pass here: each one filters what the one before let through. Without rules
    // every provider passes.
    if (inclusionMethod == kInclusionMethodAll) {
        TPtrArray<const CMetadataValueProvider*> passing(providers);
        for (UInt32 i = 0; i < compareInfos.getCount(); i++) {
            const CMetadataItemValueCompareInfo* compareInfo =
                static_cast<const CMetadataItemValueCompareInfo*>(compareInfos.getItemAt(i));
            passing = compareInfo->getItem()->filter(passing, *compareInfo);
        }
        return passing;
    }

    // Any other method means that one passing rule is enough. Without rules nothing is selected,
    // the opposite of the case above.
    TPtrArray<const CMetadataValueProvider*> selected;
    TPtrArray<const CMetadataValueProvider*> remaining(providers);
    // Each rule sees only the providers that no earlier rule selected, so one that would pass two
    // rules is listed once. The result is ordered by rule first: if the first rule passes the
    // third provider and the second passes the first, the result is third, first. The loop ends
    // early once nobody is left.
    for (UInt32 i = 0; (i < compareInfos.getCount()) && !remaining.isEmpty(); i++) {
        const CMetadataItemValueCompareInfo* compareInfo =
            static_cast<const CMetadataItemValueCompareInfo*>(compareInfos.getItemAt(i));
        TPtrArray<const CMetadataValueProvider*> passing =
            compareInfo->getItem()->filter(remaining, *compareInfo);
        selected.add(passing);
        remaining = sWithout(remaining, passing);
    }
    return selected;
}

// CHYMetadataRegistry

CHYMetadataRegistry& CHYMetadataRegistry::getSharedRegistry()
{
    // Never destroyed: items registered in it are used until the process ends.
    static CHYMetadataRegistry* sSharedRegistry = new CHYMetadataRegistry;
    return *sSharedRegistry;
}

// Null for the shared registry itself. The overrides below call the same methods on the shared
// registry, and this null is what ends that recursion.
const CHYMetadataRegistry* CHYMetadataRegistry::getFallbackRegistry() const
{
    const CHYMetadataRegistry* shared = &getSharedRegistry();
    return (shared != this) ? shared : nullptr;
}

// Each registry is asked as a whole, so the entry may be in either one, wherever the item objects
// came from.
bool CHYMetadataRegistry::isEquivalent(const CMetadataItem& item, const CMetadataItem& otherItem) const
{
    if (CMetadataRegistry::isEquivalent(item, otherItem))
        return true;
    const CHYMetadataRegistry* shared = getFallbackRegistry();
    return (shared != nullptr) && shared->isEquivalent(item, otherItem);
}

TPtrArray<const SEquivalentMetadataItemInfo*> CHYMetadataRegistry::getEquivalents(UInt32 itemID) const
{
    TPtrArray<const SEquivalentMetadataItemInfo*> equivalents = CMetadataRegistry::getEquivalents(itemID);
    // The shared registry's entries follow this one's own; nothing here looks for an equivalent
    // listed in both.
    if (const CHYMetadataRegistry* shared = getFallbackRegistry())
        equivalents.add(shared->getEquivalents(itemID));
    return equivalents;
}

TPtrArray<const SMetadataFamily*> CHYMetadataRegistry::getFamilies(UInt32 categoryMask, UInt32 flags) const
{
    TPtrArray<const SMetadataFamily*> families = CMetadataRegistry::getFamilies(categoryMask, flags);
    const CHYMetadataRegistry* shared = getFallbackRegistry();
    if (shared == nullptr)
        return families;
    families.add(shared->getFamilies(categoryMask, flags));
    // Both parts arrive sorted, but one appended to the other is not in order as a whole, so the
    // joined list is sorted again.
    if (flags & kListFlagSortByName)
        sSortFamiliesByName(families, kCombinedFamilyNameCompareFlags);
    return families;
}

// This registry's answer wins. The shared one is also asked when the item is known here but its
// family isn't; it then goes by its own record of the item.
const SMetadataFamily* CHYMetadataRegistry::getFamilyOfItem(UInt32 itemID) const
{
    const SMetadataFamily* family = CMetadataRegistry::getFamilyOfItem(itemID);
    const CHYMetadataRegistry* shared = getFallbackRegistry();
    return ((family == nullptr) && (shared != nullptr)) ? shared->getFamilyOfItem(itemID) : family;
}

TPtrArray<const CMetadataItem*> CHYMetadataRegistry::getItems(UInt32 categoryMask, UInt32 flags,
                                                              UInt32 nameIndex) const
{
    const CHYMetadataRegistry* shared = getFallbackRegistry();
    if (shared == nullptr)
        return CMetadataRegistry::getItems(categoryMask, flags, nameIndex);
    // The base method is named explicitly to get this registry's items alone. The fixed name index
    // serves only that partial sort; the caller's index is used in the sort of the joined list
    // below.
    TPtrArray<const CMetadataItem*> items = CMetadataRegistry::getItems(categoryMask, flags, 1);
    items.add(shared->getItems(categoryMask, flags, 1));
    if (flags & kListFlagSortByName)
        sSortItemsByName(items, nameIndex, kItemNameCompareFlags, true);
    return items;
}

TPtrArray<const CMetadataItem*> CHYMetadataRegistry::getItemsOfFamily(UInt32 familyID, UInt32 flags,
                                                                      UInt32 nameIndex) const
{
    const CHYMetadataRegistry* shared = getFallbackRegistry();
    if (shared == nullptr)
        return CMetadataRegistry::getItemsOfFamily(familyID, flags, nameIndex);
    // As in getItems, the partial lists use a fixed name index and the final sort uses the
    // caller's. The family has to be registered in each registry that is to contribute items of
    // it.
    TPtrArray<const CMetadataItem*> items = CMetadataRegistry::getItemsOfFamily(familyID, flags, 0);
    items.add(shared->getItemsOfFamily(familyID, flags, 0));
    if (flags & kListFlagSortByName)
        sSortItemsByName(items, nameIndex, kItemNameCompareFlags, true);
    return items;
}

// An item registered here hides the shared one with the same ID from this lookup, though getItems
// lists items from both.
const CMetadataItem* CHYMetadataRegistry::getItem(UInt32 itemID) const
{
    const CMetadataItem* item = CMetadataRegistry::getItem(itemID);
    const CHYMetadataRegistry* shared = getFallbackRegistry();
    return ((item == nullptr) && (shared != nullptr)) ? shared->getItem(itemID) : item;
}

void CHYMetadataRegistry::sSortMetadataItemsByName(TPtrArray<const CMetadataItem*>& items, bool ascending,
                                                   UInt32 nameIndex)
{
    sSortItemsByName(items, nameIndex, kItemNameCompareFlags, ascending);
}

void CHYMetadataRegistry::sSortMetadataItemsByValue(TPtrArray<const CMetadataItem*>& items,
                                                    const CArray& providers, UInt32 ascendingCode)
{
    // Each item's common text is built once, not once per comparison.
    struct SValueSortRecord
    {
        const CMetadataItem* mItem;
        CString mText;
    };
    std::vector<SValueSortRecord> records;
    // The records are complete before any pointer to them is taken below; adding one later could
    // move them and leave those pointers dangling.
    records.reserve(items.getCount());
    for (UInt32 i = 0; i < items.getCount(); i++)
        records.push_back(SValueSortRecord{items[i], getCommonValueString(*items[i], providers, false)});

    TPtrArray<const SValueSortRecord*> sorted;
    for (const SValueSortRecord& record : records)
        sorted.add(&record);
    // Only the code 1 sorts ascending; any other value sorts descending.
    bool ascending = (ascendingCode == 1);
    sorted.sort(
        [](const SValueSortRecord* record1, const SValueSortRecord* record2, void* userData) -> int {
            // Items without a text go last in both directions, which is why this is settled before
            // the direction is applied. The texts "", "b", "a" become "a", "b", "" ascending and
            // "b", "a", "" descending. Items whose providers differ are sorted by the placeholder
            // text.
            bool empty1 = record1->mText.isEmpty();
            bool empty2 = record2->mText.isEmpty();
            if (empty1 || empty2)
                return empty1 ? (empty2 ? 0 : 1) : -1;
            SInt32 result = record1->mText.compareTo(record2->mText, CString::kCompareFlagsDefault);
            return *static_cast<const bool*>(userData) ? result : -result;
        },
        &ascending);

    // The caller's array is refilled in place with the same items; it can be emptied now because
    // the records hold the pointers.
    items.removeAll();
    for (UInt32 i = 0; i < sorted.getCount(); i++)
        items.add(sorted[i]->mItem);
}
