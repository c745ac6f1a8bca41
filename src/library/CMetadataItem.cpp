#include "library/CMetadataItem.h"

#include "library/CMediaAsset.h"
#include "platform/MainLoop.h"
#include "platform/TextServices.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// CMetadataItemValueCompareInfo

const CString CMetadataItemValueCompareInfo::mItemIDKey("itemID");
const CString CMetadataItemValueCompareInfo::mOperationKey("operation");
const CString CMetadataItemValueCompareInfo::mValueKey("value");

namespace {

const CString sLegacyItemIDKey("dataTypeID");

// A platform-backed copy whose changes never reach the original.
CDictionaryX sCopyDictionary(const CDictionaryX& dictionary)
{
    CDictionaryX copy;
    copy.addEntriesFrom(dictionary);
    return copy;
}

} // namespace

struct CMetadataItemValueCompareInfo::SInternals
{
    CDictionaryX mRule;
    const CMetadataItem* mItem;
    UInt32 mValueKind;
    UInt32 mOperation;
};

CMetadataItemValueCompareInfo::CMetadataItemValueCompareInfo(const CMetadataItem* item, const CDictionaryX& rule)
    : CMetadataItemValueCompareInfo(item, rule, kValueKindNone, 0)
{
}

CMetadataItemValueCompareInfo::CMetadataItemValueCompareInfo(const CMetadataItem* item, const CDictionaryX& rule,
                                                             UInt32 valueKind, UInt32 operation)
    : mInternals(new SInternals{sCopyDictionary(rule), item, valueKind, operation})
{
}

CMetadataItemValueCompareInfo::CMetadataItemValueCompareInfo(const CMetadataItemValueCompareInfo& other)
    : mInternals(new SInternals{sCopyDictionary(other.mInternals->mRule), other.mInternals->mItem,
                                other.mInternals->mValueKind, other.mInternals->mOperation})
{
}

CMetadataItemValueCompareInfo& CMetadataItemValueCompareInfo::operator=(const CMetadataItemValueCompareInfo& other)
{
    if (this != &other)
        *mInternals = SInternals{sCopyDictionary(other.mInternals->mRule), other.mInternals->mItem,
                                 other.mInternals->mValueKind, other.mInternals->mOperation};
    return *this;
}

CMetadataItemValueCompareInfo::~CMetadataItemValueCompareInfo() { delete mInternals; }

const CMetadataItem* CMetadataItemValueCompareInfo::getItem() const { return mInternals->mItem; }
const CDictionaryX& CMetadataItemValueCompareInfo::getRuleDictionary() const { return mInternals->mRule; }
UInt32 CMetadataItemValueCompareInfo::getValueKind() const { return mInternals->mValueKind; }
UInt32 CMetadataItemValueCompareInfo::getOperation() const { return mInternals->mOperation; }

CString CMetadataItemValueCompareInfo::getValueAsString() const
{
    return mInternals->mItem->getCompareValueAsString(mInternals->mRule);
}

Float64 CMetadataItemValueCompareInfo::getValueAsDouble() const
{
    return mInternals->mItem->getCompareValueAsDouble(mInternals->mRule);
}

void CMetadataItemValueCompareInfo::setOperationAndNumericText(UInt32 operation, const CString& text)
{
    mInternals->mOperation = operation;
    mInternals->mRule = mInternals->mItem->newRuleFromText(operation, text);
}

void CMetadataItemValueCompareInfo::setOperationAndDouble(UInt32 operation, Float64 value)
{
    mInternals->mOperation = operation;
    mInternals->mRule = mInternals->mItem->newRuleFromDouble(operation, value);
}

void CMetadataItemValueCompareInfo::setOperationAndString(UInt32 operation, const CString& value)
{
    mInternals->mOperation = operation;
    mInternals->mRule = mInternals->mItem->newRuleFromString(operation, value);
}

CMetadataItemValueCompareInfo* CMetadataItemValueCompareInfo::clone() const
{
    return new CMetadataItemValueCompareInfo(*this);
}

UInt32 CMetadataItemValueCompareInfo::getRuleItemID(const CDictionaryX& rule)
{
    if (rule.containsKey(mItemIDKey))
        return rule.getUInt32(mItemIDKey);
    return rule.getUInt32(sLegacyItemIDKey);
}

// CMetadataItem

struct CMetadataItem::SInfo
{
    UInt32 mItemID;
    CString mShortName;
    CString mFullName;
    UInt32 mFlags;
};

CMetadataItem::CMetadataItem(UInt32 itemID, const CString& shortName, const CString& fullName, UInt32 flags)
    : mInfo(new SInfo{itemID, shortName, fullName, flags})
{
}

CMetadataItem::CMetadataItem(const CMetadataItem& other) : mInfo(new SInfo(*other.mInfo)) {}

CMetadataItem::~CMetadataItem() { delete mInfo; }

UInt32 CMetadataItem::getItemID() const { return mInfo->mItemID; }

CString CMetadataItem::getName(UInt32 index) const
{
    switch (index) {
        case 0:
            return mInfo->mShortName;
        case 1:
            return mInfo->mFullName;
        default:
            return CString();
    }
}

UInt32 CMetadataItem::getFlags() const { return mInfo->mFlags; }

void CMetadataItem::setValueFromString(const CString& text, const CArray& storages) const
{
    for (UInt32 i = 0; i < storages.getCount(); i++)
        setValueFromString(text, *static_cast<CMetadataValueStorage*>(storages.getItemAt(i)));
}

namespace {

SInt32 sCompareTextRecords(const SMetadataValueProviderInfo* info1, const SMetadataValueProviderInfo* info2,
                           const bool* ascending)
{
    SInt32 result = static_cast<const TMetadataValueProviderInfo<CString>*>(info1)->mValue.compareTo(
        static_cast<const TMetadataValueProviderInfo<CString>*>(info2)->mValue,
        CString::kCompareFlagsDefault);
    return *ascending ? result : -result;
}

// Appends the text's key for sorting by the comparison of sCompareTextRecords: where two texts' keys differ,
// comparing them bytewise (a key before its extensions) gives the comparison's order; where they are equal,
// the comparison decides. False, appending nothing, when the text has no such key.
bool sAppendSortKey(const CString& text, std::string& key)
{
    // The collator orders texts it finds different by itself alone, and its first level decides most pairs
    // of names and titles.
    platform::SCollationOptions options;
    options.mNormalize = true;
    return platform::appendASCIIPrimaryCollationKey(text.getUnicodeChars(), text.getLength(), options, key);
}

// Eight bytes of a key from the offset, big-endian, so that the numbers order as the keys do; keys hold no
// zero byte, so a shorter key padded with zeros still sorts before its extensions.
UInt64 sKeyPrefix(std::string_view key, size_t offset = 0)
{
    UInt64 prefix = 0;
    for (size_t b = offset; b < offset + 8; b++)
        prefix = (prefix << 8) | ((b < key.size()) ? UInt8(key[b]) : 0);
    return prefix;
}

// Thousands of texts sorted by the locale's collation spend their time in comparing: each text's key is
// made once, and the keys, laid side by side, decide most pairs with their first eight bytes at hand. Pairs
// the keys leave open go to the comparison itself, so that the order is its order to the last row.
//
// Reaching each text (for a file name: asset, files, file, name) costs more than the rest of the sort, so
// assets keep their keys from sort to sort (see SMediaAssetKeptSortKey); a text is then read only when the
// keys leave a pair open.
void sSortTexts(std::vector<UInt32>& order, const CMetadataItem& item, const CArray& providers,
                bool ascending)
{
    // The first sixteen bytes of the keys as two numbers: names often share their first word or two.
    struct SKeyedRecord
    {
        UInt64 mPrefix;
        UInt64 mPrefix2;
        const char* mKey;
        UInt32 mLength; // kNoKey: the text has no key
        UInt32 mIndex;
    };
    constexpr UInt32 kNoKey = UINT32_MAX;
    const size_t count = providers.getCount();
    // A record holds the text; made when the text is first needed.
    std::vector<SMetadataValueProviderInfo*> records(count, nullptr);
    auto recordAt = [&records, &item, &providers](size_t index) {
        if (records[index] == nullptr)
            records[index] = item.newSortRecord(
                *static_cast<const CMetadataValueProvider*>(providers.getItemAt(UInt32(index))));
        return records[index];
    };
    auto textAt = [&recordAt](size_t index) -> const CString& {
        return static_cast<const TMetadataValueProviderInfo<CString>*>(recordAt(index))->mValue;
    };

    const bool keep = item.isSortKeyKeepable() && platform::isMainThread();
    const UInt32 generation = platform::getCollationLocaleGeneration();
    const UInt32 itemID = item.getItemID();
    // The keys of the rows that keep none, side by side; each row's place in them until all are laid down.
    std::string keys;
    std::vector<std::pair<size_t, size_t>> keysLaidDown;
    std::vector<SKeyedRecord> keyed(count);
    for (size_t i = 0; i < count; i++) {
        SKeyedRecord& record = keyed[i];
        record.mIndex = UInt32(i);
        record.mKey = nullptr;
        record.mLength = kNoKey;
        record.mPrefix = 0;
        record.mPrefix2 = 0;
        SMediaAssetKeptSortKey* kept = nullptr;
        if (keep) {
            auto* provider = static_cast<CMetadataValueProvider*>(providers.getItemAt(UInt32(i)));
            if (provider->getTypeID() == 'MeAs')
                kept = &static_cast<CMediaAsset*>(provider)->getKeptSortKey();
        }
        if (kept != nullptr) {
            // An asset keeps the key and its prefix; the sort reads its bytes only past the prefix.
            if (!kept->isFor(&item, itemID, generation)) {
                kept->forget();
                kept->mHasKey = sAppendSortKey(textAt(i), kept->mKey);
                kept->mPrefix = kept->mHasKey ? sKeyPrefix(kept->mKey) : 0;
                kept->mPrefix2 = kept->mHasKey ? sKeyPrefix(kept->mKey, 8) : 0;
                kept->mItem = &item;
                kept->mItemID = itemID;
                kept->mCollationGeneration = generation;
            }
            if (kept->mHasKey) {
                record.mKey = kept->mKey.data();
                record.mLength = UInt32(kept->mKey.size());
                record.mPrefix = kept->mPrefix;
                record.mPrefix2 = kept->mPrefix2;
            }
            continue;
        }
        const size_t offset = keys.size();
        if (sAppendSortKey(textAt(i), keys)) {
            record.mLength = UInt32(keys.size() - offset);
            record.mPrefix = sKeyPrefix(std::string_view(keys).substr(offset));
            record.mPrefix2 = sKeyPrefix(std::string_view(keys).substr(offset), 8);
            keysLaidDown.emplace_back(i, offset);
        }
    }
    for (const auto& [index, offset] : keysLaidDown)
        keyed[index].mKey = keys.data() + offset;
    // The comparison's order, three-way: negative when a sorts first.
    auto compare = [&textAt](const SKeyedRecord& a, const SKeyedRecord& b) -> int {
        if ((a.mLength != kNoKey) && (b.mLength != kNoKey)) {
            if (a.mPrefix != b.mPrefix)
                return (a.mPrefix < b.mPrefix) ? -1 : 1;
            if (a.mPrefix2 != b.mPrefix2)
                return (a.mPrefix2 < b.mPrefix2) ? -1 : 1;
            if ((a.mLength > 16) || (b.mLength > 16)) {
                int result = std::string_view(a.mKey, a.mLength).compare(std::string_view(b.mKey, b.mLength));
                if (result != 0)
                    return result;
            }
        }
        return textAt(a.mIndex).compareTo(textAt(b.mIndex), CString::kCompareFlagsDefault);
    };
    // Stable, as the arrays sort: what the comparison finds equal keeps its order. The records' places
    // decide those pairs, which makes the order total: an in-place sort then gives the stable order.
    auto sorts = [&compare, ascending](const SKeyedRecord& a, const SKeyedRecord& b) {
        const int result = compare(a, b);
        if (result != 0)
            return ascending ? (result < 0) : (result > 0);
        return a.mIndex < b.mIndex;
    };
    std::sort(keyed.begin(), keyed.end(), sorts);
    for (size_t i = 0; i < keyed.size(); i++)
        order[i] = keyed[i].mIndex;
    for (SMetadataValueProviderInfo* record : records)
        delete record;
}

} // namespace

std::vector<UInt32> CMetadataItem::getSortedOrder(const CArray& providers, bool ascending) const
{
    MetadataSortCompareProc compareProc = getSortCompareProc();
    if (compareProc == nullptr)
        return {};

    std::vector<UInt32> order(providers.getCount());
    if (compareProc == sCompareTextRecords) {
        sSortTexts(order, *this, providers, ascending);
        return order;
    }
    std::vector<SMetadataValueProviderInfo*> records;
    records.reserve(providers.getCount());
    for (UInt32 i = 0; i < providers.getCount(); i++)
        records.push_back(newSortRecord(*static_cast<const CMetadataValueProvider*>(providers.getItemAt(i))));
    for (size_t i = 0; i < order.size(); i++)
        order[i] = UInt32(i);
    // Stable, as the arrays sort: what the procedure finds equal keeps its order.
    std::stable_sort(order.begin(), order.end(), [&records, compareProc, &ascending](UInt32 a, UInt32 b) {
        return compareProc(records[a], records[b], &ascending) < 0;
    });
    for (SMetadataValueProviderInfo* record : records)
        delete record;
    return order;
}

void CMetadataItem::sortByValue(CArray& providers, bool ascending) const
{
    const std::vector<UInt32> order = getSortedOrder(providers, ascending);
    if (order.empty())
        return;
    std::vector<void*> sorted;
    sorted.reserve(order.size());
    for (UInt32 index : order)
        sorted.push_back(providers.getItemAt(index));
    providers.removeAll();
    for (void* provider : sorted)
        providers.add(provider);
}

void CMetadataItem::setName(const CString& name)
{
    mInfo->mShortName = name;
    mInfo->mFullName = name;
}

bool CMetadataItem::hasValue(const CMetadataValueProvider& provider) const
{
    return provider.hasValue(mInfo->mItemID);
}

void CMetadataItem::copyValue(const CMetadataValueProvider&, CMetadataValueStorage&) const {}

void CMetadataItem::setValueFromString(const CString&, CMetadataValueStorage&) const {}

CMetadataItemValueCompareInfo CMetadataItem::newValueCompareInfo(const CDictionaryX& rule) const
{
    return CMetadataItemValueCompareInfo(this, rule);
}

CString CMetadataItem::getCompareValueAsString(const CDictionaryX&) const { return CString(); }

Float64 CMetadataItem::getCompareValueAsDouble(const CDictionaryX&) const { return 0; }

CDictionaryX CMetadataItem::newRuleFromText(UInt32, const CString&) const { return CDictionaryX(); }

CDictionaryX CMetadataItem::newRuleFromDouble(UInt32, Float64) const { return CDictionaryX(); }

CDictionaryX CMetadataItem::newRuleFromString(UInt32, const CString&) const { return CDictionaryX(); }

TPtrArray<const CMetadataValueProvider*> CMetadataItem::filter(const CArray&,
                                                               const CMetadataItemValueCompareInfo&) const
{
    return TPtrArray<const CMetadataValueProvider*>();
}

SMetadataValueProviderInfo* CMetadataItem::newSortRecord(const CMetadataValueProvider&) const { return nullptr; }

MetadataSortCompareProc CMetadataItem::getSortCompareProc() const { return nullptr; }

CDictionaryX CMetadataItem::newRule(UInt32 operation) const
{
    CDictionaryX rule;
    rule.setUInt32(CMetadataItemValueCompareInfo::mItemIDKey, mInfo->mItemID);
    rule.setUInt8(CMetadataItemValueCompareInfo::mOperationKey, UInt8(operation));
    return rule;
}

// CStringMetadataItem

void CStringMetadataItem::copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& target) const
{
    target.setString(getItemID(), source.getString(getItemID()));
}

std::u16string_view CMetadataItem::getValueUnits(const CMetadataValueProvider& provider, CString& holder) const
{
    holder = getValueAsString(provider, false);
    return std::u16string_view(reinterpret_cast<const char16_t*>(holder.getUnicodeChars()), holder.getLength());
}

CString CStringMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    return provider.getString(getItemID());
}

std::u16string_view CStringMetadataItem::getValueUnits(const CMetadataValueProvider& provider,
                                                       CString& holder) const
{
    if (showsStoredText())
        return provider.getStringUnits(getItemID(), holder);
    return CMetadataItem::getValueUnits(provider, holder);
}

void CStringMetadataItem::setValueFromString(const CString& text, CMetadataValueStorage& storage) const
{
    storage.setString(getItemID(), text);
}

CMetadataItemValueCompareInfo CStringMetadataItem::newValueCompareInfo(const CDictionaryX& rule) const
{
    return CMetadataItemValueCompareInfo(this, rule, CMetadataItemValueCompareInfo::kValueKindText,
                                         rule.getUInt8(CMetadataItemValueCompareInfo::mOperationKey, 0));
}

CString CStringMetadataItem::getCompareValueAsString(const CDictionaryX& rule) const
{
    return rule.getString(CMetadataItemValueCompareInfo::mValueKey);
}

CDictionaryX CStringMetadataItem::newRuleFromString(UInt32 operation, const CString& value) const
{
    CDictionaryX rule = newRule(operation);
    rule.setString(CMetadataItemValueCompareInfo::mValueKey, value);
    return rule;
}

TPtrArray<const CMetadataValueProvider*> CStringMetadataItem::filter(
    const CArray& providers, const CMetadataItemValueCompareInfo& compareInfo) const
{
    CString ruleText = getCompareValueAsString(compareInfo.getRuleDictionary());
    UInt32 operation = compareInfo.getOperation();
    TPtrArray<const CMetadataValueProvider*> passed;
    for (UInt32 i = 0; i < providers.getCount(); i++) {
        const CMetadataValueProvider* provider = static_cast<const CMetadataValueProvider*>(providers.getItemAt(i));
        CString text = getValueAsString(*provider, false);
        bool passes;
        switch (operation) {
            case CMetadataItemValueCompareInfo::kTextEqual:
                passes = text.equals(ruleText, CString::kCompareFlagsSearch);
                break;
            case CMetadataItemValueCompareInfo::kTextNotEqual:
                passes = !text.equals(ruleText, CString::kCompareFlagsSearch);
                break;
            case CMetadataItemValueCompareInfo::kTextContains:
                passes = text.contains(ruleText, CString::kCompareFlagsSearch);
                break;
            case CMetadataItemValueCompareInfo::kTextDoesNotContain:
                passes = !text.contains(ruleText, CString::kCompareFlagsSearch);
                break;
            case CMetadataItemValueCompareInfo::kTextStartsWith:
                passes = text.hasPrefix(ruleText);
                break;
            case CMetadataItemValueCompareInfo::kTextDoesNotStartWith:
                passes = !text.hasPrefix(ruleText);
                break;
            case CMetadataItemValueCompareInfo::kTextEndsWith:
                passes = text.hasSuffix(ruleText);
                break;
            case CMetadataItemValueCompareInfo::kTextDoesNotEndWith:
                passes = !text.hasSuffix(ruleText);
                break;
            default:
                // Rules carry no other operations; an unknown one lets nothing through.
                passes = false;
                break;
        }
        if (passes)
            passed.add(provider);
    }
    return passed;
}

SMetadataValueProviderInfo* CStringMetadataItem::newSortRecord(const CMetadataValueProvider& provider) const
{
    return new TMetadataValueProviderInfo<CString>(&provider, getValueAsString(provider, false));
}

MetadataSortCompareProc CStringMetadataItem::getSortCompareProc() const
{
    return sCompareTextRecords;
}

// CDataMetadataItem

void CDataMetadataItem::copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& target) const
{
    target.setData(getItemID(), source.getData(getItemID()));
}

CString CDataMetadataItem::getValueAsString(const CMetadataValueProvider&, bool) const { return CString(); }
