// Metadata items: one kind of value that media files and assets can carry, named by a four-character item
// ID. An item holds no value; it reads and writes its value through value providers and storages, turns
// it into text and back, builds and evaluates smart-set rules on it and sorts providers by it. Every
// metadata family subclasses the generic kinds here (and the numeric and time kinds) and keeps their
// operations and meanings.
#pragma once

#include "library/CMetadataValueStorage.h"

#include <string_view>
#include <typeinfo>
#include <vector>

class CMetadataItem;

// One provider with the value it is sorted by.
struct SMetadataValueProviderInfo
{
    explicit SMetadataValueProviderInfo(const CMetadataValueProvider* provider) : mProvider(provider) {}
    virtual ~SMetadataValueProviderInfo() = default;

    const CMetadataValueProvider* mProvider;
};

template <typename T> struct TMetadataValueProviderInfo : public SMetadataValueProviderInfo
{
    TMetadataValueProviderInfo(const CMetadataValueProvider* provider, const T& value)
        : SMetadataValueProviderInfo(provider), mValue(value)
    {
    }

    T mValue;
};

// Compares two sort records; ascending points at the sort direction.
using MetadataSortCompareProc = SInt32 (*)(const SMetadataValueProviderInfo* info1,
                                           const SMetadataValueProviderInfo* info2, const bool* ascending);

// One smart-set rule: {"itemID", "operation", "value"} with the item it applies to.
class CMetadataItemValueCompareInfo
{
public:
    // Value kinds.
    enum : UInt32 {
        kValueKindNone = 0,
        kValueKindNumeric = 1,
        kValueKindDate = 2,
        kValueKindText = 3,
    };
    // Operations of text rules; numeric and date rules use 0 =, 1 ≠, 2 >, 3 ≥, 4 <, 5 ≤.
    enum : UInt32 {
        kTextEqual = 0,
        kTextNotEqual = 1,
        kTextContains = 2,
        kTextDoesNotContain = 3,
        kTextStartsWith = 4,
        kTextDoesNotStartWith = 5,
        kTextEndsWith = 6,
        kTextDoesNotEndWith = 7,
    };

    CMetadataItemValueCompareInfo(const CMetadataItem* item, const CDictionaryX& rule);
    CMetadataItemValueCompareInfo(const CMetadataItem* item, const CDictionaryX& rule, UInt32 valueKind,
                                  UInt32 operation);
    CMetadataItemValueCompareInfo(const CMetadataItemValueCompareInfo& other);
    CMetadataItemValueCompareInfo& operator=(const CMetadataItemValueCompareInfo& other);
    ~CMetadataItemValueCompareInfo();

    const CMetadataItem* getItem() const;
    const CDictionaryX& getRuleDictionary() const;
    UInt32 getValueKind() const;
    UInt32 getOperation() const;

    CString getValueAsString() const;
    Float64 getValueAsDouble() const;

    void setOperationAndNumericText(UInt32 operation, const CString& text);
    void setOperationAndDouble(UInt32 operation, Float64 value);
    void setOperationAndString(UInt32 operation, const CString& value);

    CMetadataItemValueCompareInfo* clone() const;

    // The item ID of a rule; older documents name it "dataTypeID".
    static UInt32 getRuleItemID(const CDictionaryX& rule);

    static const CString mItemIDKey;
    static const CString mOperationKey;
    static const CString mValueKey;

private:
    struct SInternals;
    SInternals* mInternals;
};

class CMetadataItem
{
public:
    enum : UInt32 {
        kFlagDerived = 1,
        kFlagDisplayable = 2,
        kFlagEditable = 4,
        kFlagCustomEditor = 8,
    };

    CMetadataItem(UInt32 itemID, const CString& shortName, const CString& fullName, UInt32 flags);
    CMetadataItem(const CMetadataItem& other);
    CMetadataItem& operator=(const CMetadataItem&) = delete;
    virtual ~CMetadataItem();

    UInt32 getItemID() const;
    // 0 the short name, 1 the full name, any other index the empty string.
    CString getName(UInt32 index) const;
    UInt32 getFlags() const;
    bool isDerived() const { return getFlags() & kFlagDerived; }
    bool isDisplayable() const { return getFlags() & kFlagDisplayable; }
    bool isEditable() const { return getFlags() & kFlagEditable; }
    bool hasCustomEditor() const { return getFlags() & kFlagCustomEditor; }

    // Sets the value from the text in each storage of the array, in order.
    void setValueFromString(const CString& text, const CArray& storages) const;
    // Reorders the providers by the item's value; items that do not sort leave the array as it is.
    void sortByValue(CArray& providers, bool ascending) const;
    // The same order as indexes into the providers: the index of the first provider in sorted order, then
    // the next; empty when the item does not sort.
    std::vector<UInt32> getSortedOrder(const CArray& providers, bool ascending) const;

    virtual UInt32 getDataTypeID() const = 0;
    // Sets both names.
    virtual void setName(const CString& name);
    virtual CMetadataItem* clone() const = 0;
    virtual bool hasValue(const CMetadataValueProvider& provider) const;
    virtual void copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& target) const;
    // With zeroForMissing the numeric kinds give the text of 0 for a provider without the value.
    virtual CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const = 0;
    // The units of getValueAsString(provider, false), read where the provider holds them when the item
    // shows its stored text as it is (see CMetadataValueProvider::getStringUnits); valid while the value
    // stays unchanged and holder lives.
    virtual std::u16string_view getValueUnits(const CMetadataValueProvider& provider, CString& holder) const;
    virtual void setValueFromString(const CString& text, CMetadataValueStorage& storage) const;
    virtual CMetadataItemValueCompareInfo newValueCompareInfo(const CDictionaryX& rule) const;
    virtual CString getCompareValueAsString(const CDictionaryX& rule) const;
    virtual Float64 getCompareValueAsDouble(const CDictionaryX& rule) const;
    virtual CDictionaryX newRuleFromText(UInt32 operation, const CString& text) const;
    virtual CDictionaryX newRuleFromDouble(UInt32 operation, Float64 value) const;
    virtual CDictionaryX newRuleFromString(UInt32 operation, const CString& value) const;
    // The providers that pass the rule, in the order of the input.
    virtual TPtrArray<const CMetadataValueProvider*> filter(const CArray& providers,
                                                            const CMetadataItemValueCompareInfo& compareInfo) const;
    // Whether assets may keep the item's sort key (see SMediaAssetKeptSortKey): its text changes only with
    // the asset told. Derived items change without it in general.
    virtual bool isSortKeyKeepable() const { return !isDerived(); }
    // A new record owned by the caller, or null when the item does not sort.
    virtual SMetadataValueProviderInfo* newSortRecord(const CMetadataValueProvider& provider) const;
    virtual MetadataSortCompareProc getSortCompareProc() const;

protected:
    // A new rule {"itemID", "operation"} for this item, without a value.
    CDictionaryX newRule(UInt32 operation) const;

private:
    struct SInfo;
    SInfo* mInfo;
};

// Plain text ('Strn').
class CStringMetadataItem : public CMetadataItem
{
public:
    using CMetadataItem::CMetadataItem;
    using CMetadataItem::setValueFromString;

    UInt32 getDataTypeID() const override { return 'Strn'; }
    CMetadataItem* clone() const override { return new CStringMetadataItem(*this); }
    void copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& target) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
    std::u16string_view getValueUnits(const CMetadataValueProvider& provider, CString& holder) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;
    CMetadataItemValueCompareInfo newValueCompareInfo(const CDictionaryX& rule) const override;
    CString getCompareValueAsString(const CDictionaryX& rule) const override;
    CDictionaryX newRuleFromString(UInt32 operation, const CString& value) const override;
    TPtrArray<const CMetadataValueProvider*> filter(const CArray& providers,
                                                    const CMetadataItemValueCompareInfo& compareInfo) const override;
    SMetadataValueProviderInfo* newSortRecord(const CMetadataValueProvider& provider) const override;
    MetadataSortCompareProc getSortCompareProc() const override;

protected:
    // Whether getValueAsString gives the stored text as it is, so that getValueUnits may read it in
    // place. A subclass that shows its value otherwise keeps the answer no; one that shows the stored
    // text says yes.
    virtual bool showsStoredText() const { return typeid(*this) == typeid(CStringMetadataItem); }
};

// A block of data; subclasses supply the data type and any text form.
class CDataMetadataItem : public CMetadataItem
{
public:
    using CMetadataItem::CMetadataItem;

    void copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& target) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};
