#include "library/CSmartItemSet.h"

#include "framework/SDictionaryStorage.h"
#include "library/ApplicationMetadataItems.h"
#include "library/CMetadataItem.h"
#include "library/StoredDictionaries.h"

const CString CSmartItemSet::mInclusionMethodKey("metadataItemInclusionMethod");
const CString CSmartItemSet::mRulesKey("metadataItemInfos");
const CString CSmartItemSet::mLegacyInclusionMethodKey("selectionMethod");
const CString CSmartItemSet::mLegacyRulesKey("itemArray");

struct CSmartItemSet::SRecord
{
    CArrayX mRules;
    UInt8 mInclusionMethod;
};

CSmartItemSet::CSmartItemSet(UInt8 inclusionMethod, const CArrayX& rules)
    : mRecord(new SRecord{rules, inclusionMethod})
{
}

CSmartItemSet::CSmartItemSet(const CDictionaryX& dictionary) : mRecord(new SRecord{CArrayX(), 0})
{
    // The older keys are chosen by the absence of the current ones, not by empty values.
    mRecord->mInclusionMethod = dictionary.containsKey(mInclusionMethodKey)
                                    ? dictionary.getUInt8(mInclusionMethodKey)
                                    : dictionary.getUInt8(mLegacyInclusionMethodKey);
    const CString& key = dictionary.containsKey(mRulesKey) ? mRulesKey : mLegacyRulesKey;
    // Rules come from files: only the dictionaries of the array are rules. The stored array is kept
    // unless it holds anything else.
    CStoredDictionaries rules(dictionary, key);
    if (rules.isEmpty())
        return;
    mRecord->mRules = dictionary.getArray(key);
    if (rules.getCount() == mRecord->mRules.getCount())
        return;
    mRecord->mRules = CArrayX();
    for (const CDictionaryX& rule : rules)
        mRecord->mRules += rule;
}

CSmartItemSet::CSmartItemSet(const CSmartItemSet& other) : mRecord(new SRecord(*other.mRecord)) {}

CSmartItemSet& CSmartItemSet::operator=(const CSmartItemSet& other)
{
    assign(other);
    return *this;
}

CSmartItemSet::~CSmartItemSet()
{
    delete mRecord;
}

CDictionaryX CSmartItemSet::writeToDictionary(const SDictionaryStorage& storage) const
{
    // Each rule is rebuilt in the storage's back end and completed before it is attached, so that the
    // records stream into an archive being written.
    CArrayX rules = storage.newArray();
    for (UInt32 i = 0; i < mRecord->mRules.getCount(); i++) {
        CDictionaryX rule = storage.newDictionary();
        rule.addEntriesFrom(mRecord->mRules.getDictionaryAtIndex(i));
        rules += rule;
    }
    CDictionaryX dictionary = storage.newDictionary();
    dictionary.setUInt8(mInclusionMethodKey, mRecord->mInclusionMethod);
    dictionary.setArray(mRulesKey, rules);
    return dictionary;
}

void CSmartItemSet::assign(const CSmartItemSet& other)
{
    if (this != &other)
        *mRecord = *other.mRecord;
}

const CArrayX& CSmartItemSet::getRules() const
{
    return mRecord->mRules;
}

void CSmartItemSet::setRules(const CArrayX& rules)
{
    mRecord->mRules = rules;
}

UInt8 CSmartItemSet::getInclusionMethod() const
{
    return mRecord->mInclusionMethod;
}

void CSmartItemSet::setInclusionMethod(UInt8 inclusionMethod)
{
    mRecord->mInclusionMethod = inclusionMethod;
}

const CSmartItemSet& CSmartItemSet::getDefault()
{
    static const CSmartItemSet* const sDefault = [] {
        CArrayX rules;
        rules += getDefaultSmartSetRule().getRuleDictionary();
        return new CSmartItemSet(kInclusionMethodAny, rules);
    }();
    return *sDefault;
}
