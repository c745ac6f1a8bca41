// The metadata registry: every metadata family (a tag format, a media-info group, the database), every
// metadata item, and which items of different families carry the same meaning, with the converters that
// turn a value of one into a value of the other. It finds items, lists them by family categories, copies
// values between stores, evaluates smart-set rules over providers and builds value texts over several
// providers.
//
// CMetadataRegistry is the mechanism; CHYMetadataRegistry is the program's registry class. Its shared
// instance holds the built-in families and items; other instances (the database keeps one) answer from
// their own contents first and then from the shared instance.
//
// Families, items and equivalences are registered on the main thread during start-up only. Afterwards a
// registry is read-only, and any number of threads may read it at once: no query changes anything.
#pragma once

#include "library/CMetadataItem.h"

class CMetadataRegistry;

struct SMetadataFamily
{
    UInt32 mFamilyID;
    CString mName;
    // The categories the family belongs to; the program's families use one bit each.
    UInt32 mCategoryBits;
};

// Converters from the value found under an equivalent item (foundItemID in the provider) to the value of
// the item that was asked for.
using MetadataDataConverterProc = CData (*)(UInt32 foundItemID, const CMetadataValueProvider& provider);
using MetadataUInt32ConverterProc = UInt32 (*)(UInt32 foundItemID, const CMetadataValueProvider& provider);
using MetadataStringConverterProc = CString (*)(UInt32 foundItemID, const CMetadataValueProvider& provider);

// One entry of an item's equivalents: the other item (the registry's own copy) and the converters the
// resolver applies to getData, getUInt32 and getString when the value is found under that item.
struct SEquivalentMetadataItemInfo
{
    const CMetadataItem* mItem;
    MetadataDataConverterProc mDataConverterProc;
    MetadataUInt32ConverterProc mUInt32ConverterProc;
    MetadataStringConverterProc mStringConverterProc;
};

// A registered item: its family, the registry's own copy of the item and its equivalents in registration
// order (the order in which the resolver tries them).
struct SMetadataItemInfo
{
    SMetadataItemInfo(UInt32 familyID, const CMetadataItem* item) : mFamilyID(familyID), mItem(item) {}
    SMetadataItemInfo(const SMetadataItemInfo&) = delete;
    SMetadataItemInfo& operator=(const SMetadataItemInfo&) = delete;
    ~SMetadataItemInfo() { delete mItem; }

    UInt32 mFamilyID;
    const CMetadataItem* mItem;
    TIArray<SEquivalentMetadataItemInfo> mEquivalents;
};

class CMetadataRegistry
{
public:
    // Flags of the family and item lists. The item filters do not apply to families.
    enum : UInt32 {
        kListFlagDisplayable = 1,
        kListFlagEditable = 2,
        kListFlagDisplayableOrCustomEditor = 4,
        kListFlagSortByName = 8,
    };
    // Inclusion methods of rule sets: every rule must pass; any other value: at least one rule.
    enum : UInt32 {
        kInclusionMethodAny = 0,
        kInclusionMethodAll = 1,
    };

    CMetadataRegistry();
    CMetadataRegistry(const CMetadataRegistry&) = delete;
    CMetadataRegistry& operator=(const CMetadataRegistry&) = delete;
    virtual ~CMetadataRegistry();

    // Whether the second item is among the equivalents of the first.
    virtual bool isEquivalent(const CMetadataItem& item, const CMetadataItem& otherItem) const;
    // The equivalents of the item in the order they were registered; empty for an unknown item.
    virtual TPtrArray<const SEquivalentMetadataItemInfo*> getEquivalents(UInt32 itemID) const;
    // The families sharing a category bit with the mask.
    virtual TPtrArray<const SMetadataFamily*> getFamilies(UInt32 categoryMask, UInt32 flags) const;
    // Null for an unknown item.
    virtual const SMetadataFamily* getFamilyOfItem(UInt32 itemID) const;
    // The items of the families sharing a category bit with the mask that pass the flags' filters; the
    // name index (0 short, 1 full) chooses the name they sort by.
    virtual TPtrArray<const CMetadataItem*> getItems(UInt32 categoryMask, UInt32 flags,
                                                     UInt32 nameIndex) const;
    virtual TPtrArray<const CMetadataItem*> getItemsOfFamily(UInt32 familyID, UInt32 flags,
                                                             UInt32 nameIndex) const;
    // The registered item, null when unknown.
    virtual const CMetadataItem* getItem(UInt32 itemID) const;
    // Copies the value of every item of the mask's families that is not derived and that the source has,
    // item to same item.
    virtual void copyValues(UInt32 categoryMask, const CMetadataValueProvider& source,
                            CMetadataValueStorage& target) const;

    // Registering again under the same ID replaces the earlier family or item.
    void registerMetadataFamily(UInt32 familyID, const CString& name, UInt32 categoryBits);
    // Stores a copy of the item.
    void registerMetadataItem(UInt32 familyID, const CMetadataItem& item);
    // Two-way: each item serves the other, with the same data converter in both directions. Both items
    // must be registered.
    void registerEquivalentItems(UInt32 itemID, UInt32 otherItemID,
                                 MetadataDataConverterProc dataConverterProc = nullptr);
    // One-way: only the second item's equivalents receive the first item, with the converter.
    void registerOneWayEquivalentItem(UInt32 itemID, UInt32 servedItemID,
                                      MetadataDataConverterProc converterProc);
    void registerOneWayEquivalentItem(UInt32 itemID, UInt32 servedItemID,
                                      MetadataUInt32ConverterProc converterProc);
    void registerOneWayEquivalentItem(UInt32 itemID, UInt32 servedItemID,
                                      MetadataStringConverterProc converterProc);

    // The item's value text over the providers: the text when all agree, the empty text without
    // providers; when they differ, the first provider's text if firstValueWhenDifferent is set, else the
    // multiple-values text.
    static CString getCommonValueString(const CMetadataItem& item, const CArray& providers,
                                        bool firstValueWhenDifferent);
    // Rule objects from archived rule dictionaries; rules of unknown items and rules their item cannot
    // compare are left out.
    TNArray<CMetadataItemValueCompareInfo> newMetadataItemValueCompareInfos(const CArrayX& rules) const;
    static CArrayX archiveMetadataItemValueCompareInfos(const CArray& compareInfos);
    // The providers selected by the rules (CMetadataItemValueCompareInfo items). Every rule must pass
    // for method 1: the result keeps the input order. Otherwise a provider must pass one rule: those
    // passing the first rule come first, then those passing the second among the rest, and so on.
    static TPtrArray<const CMetadataValueProvider*>
    filterProviders(const CArray& providers, UInt32 inclusionMethod, const CArray& compareInfos);

    // The text that stands for differing values: "<MULTIPLE VALUES PLACEHOLDER>" until the program sets
    // its localised text at launch, before any other thread reads values; afterwards it is read-only
    // like the rest of the registry.
    static const CString& getMultipleValuesPlaceholder() { return mMultipleValuesPlaceholder; }
    static void setMultipleValuesPlaceholder(const CString& text) { mMultipleValuesPlaceholder = text; }

private:
    static CString mMultipleValuesPlaceholder;

    struct SInternals;
    SInternals* mInternals;
};

class CHYMetadataRegistry : public CMetadataRegistry
{
public:
    CHYMetadataRegistry() = default;

    bool isEquivalent(const CMetadataItem& item, const CMetadataItem& otherItem) const override;
    TPtrArray<const SEquivalentMetadataItemInfo*> getEquivalents(UInt32 itemID) const override;
    TPtrArray<const SMetadataFamily*> getFamilies(UInt32 categoryMask, UInt32 flags) const override;
    const SMetadataFamily* getFamilyOfItem(UInt32 itemID) const override;
    TPtrArray<const CMetadataItem*> getItems(UInt32 categoryMask, UInt32 flags,
                                             UInt32 nameIndex) const override;
    TPtrArray<const CMetadataItem*> getItemsOfFamily(UInt32 familyID, UInt32 flags,
                                                     UInt32 nameIndex) const override;
    const CMetadataItem* getItem(UInt32 itemID) const override;

    // The program-wide registry, made on first use and kept until the process ends.
    static CHYMetadataRegistry& getSharedRegistry();

    // Sorts by the name of the index (0 short, 1 full), case-insensitively and numerically.
    static void sSortMetadataItemsByName(TPtrArray<const CMetadataItem*>& items, bool ascending,
                                         UInt32 nameIndex);
    // Sorts by the items' common value texts over the providers; ascendingCode 1 is ascending, any other
    // value descending. Items without a common text come last either way.
    static void sSortMetadataItemsByValue(TPtrArray<const CMetadataItem*>& items, const CArray& providers,
                                          UInt32 ascendingCode);

private:
    // The shared registry when this is another instance, else null.
    const CHYMetadataRegistry* getFallbackRegistry() const;
};
