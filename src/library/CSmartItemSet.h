// The rules of a smart set: rule records {"itemID", "operation", "value"} in order, and the inclusion
// method that says whether an asset must pass every rule (1) or at least one of them (any other value).
// The metadata items evaluate the rules; the registry turns the records into rule objects and selects
// providers with them.
#pragma once

#include "framework/CArrayX.h"
#include "framework/CDictionaryX.h"

struct SDictionaryStorage;

class CSmartItemSet
{
public:
    enum : UInt8 {
        kInclusionMethodAny = 0,
        kInclusionMethodAll = 1,
    };

    // The rule records are copied.
    CSmartItemSet(UInt8 inclusionMethod, const CArrayX& rules);
    // "metadataItemInclusionMethod" and "metadataItemInfos"; older documents hold "selectionMethod" and
    // "itemArray", read only where the current key is absent.
    explicit CSmartItemSet(const CDictionaryX& dictionary);
    CSmartItemSet(const CSmartItemSet& other);
    CSmartItemSet& operator=(const CSmartItemSet& other);
    ~CSmartItemSet();

    // A dictionary in the storage with the current keys only.
    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const;
    // Copies the rule records and the inclusion method.
    void assign(const CSmartItemSet& other);

    const CArrayX& getRules() const;
    void setRules(const CArrayX& rules);
    UInt8 getInclusionMethod() const;
    void setInclusionMethod(UInt8 inclusionMethod);

    // The rules of a set without rules of its own and the start of every new smart set: any rule, and the
    // one default smart-set rule (the file name 'FlNm' equal to the empty text). Made on first use and never
    // changed.
    static const CSmartItemSet& getDefault();

    static const CString mInclusionMethodKey;
    static const CString mRulesKey;
    static const CString mLegacyInclusionMethodKey;
    static const CString mLegacyRulesKey;

private:
    struct SRecord;
    SRecord* mRecord;
};
