/*
 * Implements a string-keyed dictionary as a small handle over reference-counted internals, which
 * are either a hash table or a read-only front for the caller's procedures. Reads are forwarded to
 * the internals, and the getters then convert the tagged record that was found. Writes build a
 * record that owns its heap payload and pass it to the internals, which copy themselves first if
 * another handle shares them; the handle then keeps whatever pointer comes back. Iterators
 * remember the table's change counter, so adding or removing keys during a walk is detected on the
 * next advance. copyValue and disposeValue define what a record owns, and each path that
 * duplicates or drops one goes through them.
 */
#include "toolbox/CDictionary.h"

#include "toolbox/Assertion.h"
#include "toolbox/HashChains.h"
#include "toolbox/ReferenceCountable.h"

#include <cstring>

// What every kind of internals answers. The changing operations return the internals the handle keeps
// from then on: a private copy when these were shared.
class CDictionaryInternals : public TReferenceCountable<CDictionaryInternals>
{
public:
    virtual UInt32 getCount() const = 0;
    // Null means the key is missing. Otherwise the pointer leads to the stored record itself, not
    // to a copy, so in a table it is good only until that entry is changed or removed.
    virtual const SDictionaryValue* getValue(const CString& key) const = 0;
    // Takes the record over.
    virtual CDictionaryInternals* set(const CString& key, SDictionaryValue value) = 0;
    // The result must replace the handle's pointer even when the key was missing, because a shared
    // table has been copied by then and the old reference given up.
    virtual CDictionaryInternals* remove(const CString& key) = 0;
    virtual CDictionaryInternals* removeAll() = 0;
    virtual CIterator getIterator() const = 0;
    virtual CDictionary::ItemRefCopyProc getItemRefCopyProc() const = 0;
    virtual CDictionary::ItemRefEqualsProc getItemRefEqualsProc() const = 0;
    // Compared by iterators to notice structural changes. It belongs to one internals object and
    // says nothing about another.
    virtual UInt32 getChangeCount() const = 0;
};

// Standard internals ----------------------------------------------------------------------------------

struct SDictionaryEntry
{
    // The key's full hash, kept so that copying a table and finding an entry's bucket need no
    // rehashing. The key must not change while the entry is stored, or this value would no longer
    // match it.
    UInt32 mHash;
    // Iterators hand out a pointer to this member, so the entry has to stay at its address as long
    // as it is in the table.
    SDictionaryItem mItem;
    // The links are managed by THashChains; entries are created with them null and get their place
    // through append.
    SDictionaryEntry* mNext;
    SDictionaryEntry* mPrevious;
    SDictionaryEntry* mIndexNext;
};

// Keys match by CString equality. Identical code units always compare equal, which spares the collator
// nearly every time, since a matching hash almost always means the same text.
static bool sKeysMatch(const CString& storedKey, const CString& key)
{
    // The cheapest test comes first: two strings on the same storage need no look at their
    // characters.
    if (storedKey.sharesStorageWith(key))
        return true;
    UInt32 length = storedKey.getLength();
    if (length == key.getLength()) {
        // Two empty keys match without calling memcmp, so their character pointers are never used.
        // The length counts code units, hence the multiplication to get bytes.
        if ((length == 0) ||
            (std::memcmp(storedKey.getUnicodeChars(), key.getUnicodeChars(), length * sizeof(UniChar)) == 0))
            return true;
    }
    // Differing code units, or even differing lengths, do not settle the matter, since CString
    // equality may still accept them as the same text. Such keys are found only if their hash
    // values agree too.
    return storedKey == key;
}

static UInt32 sBucketOf(const SDictionaryEntry* entry)
{
    // Masking picks the low bits of the hash, which works as a remainder only while the bucket
    // count is a power of two. With 16 buckets, for example, a hash of 0x35 would give 0x35 & 0xF
    // = 5.
    return entry->mHash & (THashChains<SDictionaryEntry>::kBucketCount - 1);
}

// The hash table behind ordinary dictionaries. A method that changes entries first calls
// prepareForWrite and from then on works on the object it returns, never on its own members, as
// these may belong to other handles.
class CStandardDictionaryInternals : public CDictionaryInternals
{
public:
    // Each procedure may be null. Item references are then copied as plain pointers, dropped
    // without a call, or compared by address.
    CStandardDictionaryInternals(CDictionary::ItemRefCopyProc itemRefCopyProc,
                                 CDictionary::ItemRefDisposeProc itemRefDisposeProc,
                                 CDictionary::ItemRefEqualsProc itemRefEqualsProc)
        : mItemRefCopyProc(itemRefCopyProc), mItemRefDisposeProc(itemRefDisposeProc),
          mItemRefEqualsProc(itemRefEqualsProc), mChangeCount(0)
    {
    }
    // Preparing for write: every chain in order, with copied keys and value records, change counter 0.
    CStandardDictionaryInternals(const CStandardDictionaryInternals& other)
        : CDictionaryInternals(), mItemRefCopyProc(other.mItemRefCopyProc),
          mItemRefDisposeProc(other.mItemRefDisposeProc), mItemRefEqualsProc(other.mItemRefEqualsProc),
          mChangeCount(0)
    {
        // The stored hash is reused and the entries are appended in walking order. Item references
        // go through the copy procedure, so that each table can later dispose its own.
        for (const SDictionaryEntry* entry = other.mEntries.getFirst(); entry != nullptr;
             entry = other.mEntries.getNext(entry))
            mEntries.append(new SDictionaryEntry{
                entry->mHash,
                {entry->mItem.mKey, CDictionary::copyValue(entry->mItem.mValue, mItemRefCopyProc)},
                nullptr,
                nullptr,
                nullptr});
    }
    // Runs when the last reference goes, and disposes the values still stored.
    ~CStandardDictionaryInternals() override { freeAll(); }

    // The one shared empty table without procedures; it is never freed, so its users may outlive any
    // static destructor.
    static CStandardDictionaryInternals* getSharedEmpty()
    {
        // The creating reference is never released. Each handle on this table adds its own, so the
        // count is at least 2 whenever a handle writes, and prepareForWrite makes a copy instead
        // of filling the shared empty table.
        static CStandardDictionaryInternals* sEmpty =
            new CStandardDictionaryInternals(nullptr, nullptr, nullptr);
        return sEmpty;
    }

    // Copy-on-write. With two handles on one table, a write through the first makes a copy with a
    // count of 1 and lowers the original's count from 2 to 1. The caller's reference moves to the
    // copy, so the returned pointer is stored without adding another.
    CStandardDictionaryInternals* prepareForWrite()
    {
        if (getReferenceCount() > 1) {
            CStandardDictionaryInternals* copy = new CStandardDictionaryInternals(*this);
            removeReference();
            return copy;
        }
        return this;
    }

    // The hash must come from the same key; it is passed in so that callers compute it once. Null
    // when no entry matches.
    SDictionaryEntry* find(const CString& key, UInt32 hash) const
    {
        return mEntries.find(
            hash, [&key](const SDictionaryEntry& entry) { return sKeysMatch(entry.mItem.mKey, key); });
    }
    void freeAll()
    {
        // The procedure is taken into a local so that the callback needs no access to the table.
        // Values are disposed before their entry is deleted, because deleting an entry does not
        // free what its record points to. The change counter is left to the caller.
        CDictionary::ItemRefDisposeProc disposeProc = mItemRefDisposeProc;
        mEntries.clear([disposeProc](SDictionaryEntry* entry) {
            CDictionary::disposeValue(entry->mItem.mValue, disposeProc);
            delete entry;
        });
    }

    UInt32 getCount() const override { return mEntries.getCount(); }

    const SDictionaryValue* getValue(const CString& key) const override
    {
        // An empty table answers without hashing the key.
        if (mEntries.getCount() == 0)
            return nullptr;
        const SDictionaryEntry* entry = find(key, key.getHashValue());
        return (entry != nullptr) ? &entry->mItem.mValue : nullptr;
    }

    CDictionaryInternals* set(const CString& key, SDictionaryValue value) override
    {
        UInt32 hash = key.getHashValue();
        CStandardDictionaryInternals* internals = prepareForWrite();
        // The search runs in the table that will be changed. An entry found before prepareForWrite
        // could belong to the shared original, and writing to it would alter the other handles'
        // contents.
        SDictionaryEntry* entry = internals->find(key, hash);
        if (entry == nullptr) {
            // The key is copied into the entry, while the record's pointers are taken over as they
            // are. The counter rises because a new entry changes what a walk would meet.
            internals->mEntries.append(new SDictionaryEntry{hash, {key, value}, nullptr, nullptr, nullptr});
            internals->mChangeCount++;
            return internals;
        }

        // A replaced value leaves the entry (and any iterator standing on it) in place.
        SDictionaryValue previous = entry->mItem.mValue;
        // The new record is in place before the old one is disposed, so the table never holds a
        // freed value while a dispose procedure or a destructor runs.
        entry->mItem.mValue = value;
        // Setting the item reference that is already stored keeps it: disposing it would leave the
        // dictionary holding freed memory.
        if ((previous.mKind == SDictionaryValue::kItemRef) && (value.mKind == SDictionaryValue::kItemRef) &&
            (previous.mValue.mItemRef == value.mValue.mItemRef))
            return internals;
        // Frees the old payload, or passes a differing item reference to the dispose procedure if
        // there is one.
        CDictionary::disposeValue(previous, internals->mItemRefDisposeProc);
        return internals;
    }

    CDictionaryInternals* remove(const CString& key) override
    {
        UInt32 hash = key.getHashValue();
        // A shared table is copied before the search, so removing a missing key can still leave
        // the handle with a private table. Its counter then stays at 0.
        CStandardDictionaryInternals* internals = prepareForWrite();
        SDictionaryEntry* entry = internals->find(key, hash);
        if (entry != nullptr) {
            // Unlinking comes first, so that the chains no longer lead to the entry when its value
            // is disposed and its memory freed.
            internals->mEntries.unlink(entry);
            internals->mChangeCount++;
            CDictionary::disposeValue(entry->mItem.mValue, internals->mItemRefDisposeProc);
            delete entry;
        }
        return internals;
    }

    CDictionaryInternals* removeAll() override
    {
        // Nothing to remove: the table stays shared and its counter unchanged, so existing
        // iterators remain usable.
        if (mEntries.getCount() == 0)
            return this;
        CStandardDictionaryInternals* internals = prepareForWrite();
        // If the table was shared, this empties the private copy, and the other handles keep their
        // entries. The procedures survive, so the dictionary can go on storing item references.
        internals->freeAll();
        internals->mChangeCount++;
        return internals;
    }

    CIterator getIterator() const override;

    CDictionary::ItemRefCopyProc getItemRefCopyProc() const override { return mItemRefCopyProc; }
    CDictionary::ItemRefEqualsProc getItemRefEqualsProc() const override { return mItemRefEqualsProc; }
    UInt32 getChangeCount() const override { return mChangeCount; }

    CDictionary::ItemRefCopyProc mItemRefCopyProc;
    CDictionary::ItemRefDisposeProc mItemRefDisposeProc;
    CDictionary::ItemRefEqualsProc mItemRefEqualsProc;
    // Rises when an entry is added or removed and when a filled table is emptied, but not when a
    // value is replaced. A copied table starts again at 0.
    UInt32 mChangeCount;
    THashChains<SDictionaryEntry> mEntries;
};

// The position of one walk through a table, with the counter value seen at its start. It holds no
// reference to the table, so a handle must keep the table alive until the walk ends.
class CDictionaryIteratorInfo : public CIteratorInfo
{
public:
    CDictionaryIteratorInfo(const CStandardDictionaryInternals* internals, const SDictionaryEntry* entry)
        : mInternals(internals), mChangeCount(internals->mChangeCount),
          mBucket((entry != nullptr) ? sBucketOf(entry) : 0), mEntry(entry)
    {
    }

    // The clone keeps the original counter value as well, so a change made before cloning is still
    // noticed by both.
    CIteratorInfo* clone() const override { return new CDictionaryIteratorInfo(*this); }

    const CStandardDictionaryInternals* mInternals;
    // Compared with the table's counter on each advance. If a walk starts at 3 and a key is then
    // added, the table stands at 4 and the next advance fails its check.
    UInt32 mChangeCount;
    UInt32 mBucket;
    const SDictionaryEntry* mEntry;
};

static void* sIteratorAdvance(CIteratorInfo& iteratorInfo)
{
    CDictionaryIteratorInfo& info = static_cast<CDictionaryIteratorInfo&>(iteratorInfo);
    // The counter is checked before the entry is touched, since after a removal the entry may
    // already be freed. A walk that has reached its end stays there, with null as its answer.
    if (AssertFailIfNamed(info.mChangeCount != info.mInternals->mChangeCount, "iteratorAdvance") ||
        (info.mEntry == nullptr))
        return nullptr;
    info.mEntry = info.mInternals->mEntries.getNext(info.mEntry);
    if (info.mEntry == nullptr)
        return nullptr;
    info.mBucket = sBucketOf(info.mEntry);
    // The const is cast away only because the iterator carries a plain void pointer. Changing the
    // key through it would break the match with the stored hash.
    return const_cast<SDictionaryItem*>(&info.mEntry->mItem);
}

CIterator CStandardDictionaryInternals::getIterator() const
{
    // In an empty table there is no first entry, so the iterator starts with a null value and a
    // loop on hasValue ends at once.
    const SDictionaryEntry* first = mEntries.getFirst();
    return CIterator(sIteratorAdvance, new CDictionaryIteratorInfo(this, first),
                     (first != nullptr) ? const_cast<SDictionaryItem*>(&first->mItem) : nullptr);
}

// Procedure-backed internals ---------------------------------------------------------------------------

// Read-only: the answers come from the caller's procedures, and nothing can change or walk them.
class CProcsDictionaryInternals : public CDictionaryInternals
{
public:
    // The count and value procedures are required and checked here. Should execution go on after a
    // failed check, getCount answers 0 and getValue null instead of calling through a null
    // pointer.
    explicit CProcsDictionaryInternals(const CDictionary::SProcsInfo& procsInfo) : mProcsInfo(procsInfo)
    {
        AssertFailIfNil(mProcsInfo.mGetCountProc);
        AssertFailIfNil(mProcsInfo.mGetValueProc);
    }
    ~CProcsDictionaryInternals() override
    {
        // The user data belongs to these internals, not to a single handle, so it is disposed
        // once, when the last handle sharing them lets go.
        if (mProcsInfo.mDisposeUserDataProc != nullptr)
            mProcsInfo.mDisposeUserDataProc(mProcsInfo.mUserData);
    }

    UInt32 getCount() const override
    {
        return (mProcsInfo.mGetCountProc != nullptr) ? mProcsInfo.mGetCountProc(mProcsInfo.mUserData) : 0;
    }
    const SDictionaryValue* getValue(const CString& key) const override
    {
        // Starts as null, so a procedure that leaves it alone reports the key as missing. The
        // record stays the procedures' property and is not disposed here.
        const SDictionaryValue* value = nullptr;
        if (mProcsInfo.mGetValueProc != nullptr)
            mProcsInfo.mGetValueProc(&value, key, mProcsInfo.mUserData);
        return value;
    }
    CDictionaryInternals* set(const CString&, SDictionaryValue value) override
    {
        AssertFailUnimplemented();
        // set takes the record over even when it can't store it, so the payload is freed here.
        // With a null procedure an item reference is left untouched.
        CDictionary::disposeValue(value, nullptr);
        return this;
    }
    CDictionaryInternals* remove(const CString&) override
    {
        AssertFailUnimplemented();
        return this;
    }
    CDictionaryInternals* removeAll() override
    {
        AssertFailUnimplemented();
        return this;
    }
    CIterator getIterator() const override
    {
        AssertFailUnimplemented();
        return CIterator(nullptr, nullptr, nullptr);
    }
    CDictionary::ItemRefCopyProc getItemRefCopyProc() const override { return nullptr; }
    CDictionary::ItemRefEqualsProc getItemRefEqualsProc() const override { return nullptr; }
    UInt32 getChangeCount() const override { return 0; }

private:
    CDictionary::SProcsInfo mProcsInfo;
};

// Handle -----------------------------------------------------------------------------------------------

const CDictionary CDictionary::mEmpty;

// What getValue answers for a missing key should the failed check return.
static const SDictionaryValue sAbsentValue = {SDictionaryValue::kBool, {}};

// No allocation: default dictionaries share one empty table until their first write gives them
// their own. That table has no item reference procedures.
CDictionary::CDictionary() : mInternals(CStandardDictionaryInternals::getSharedEmpty()->addReference()) {}

CDictionary::CDictionary(ItemRefCopyProc itemRefCopyProc, ItemRefDisposeProc itemRefDisposeProc,
                         ItemRefEqualsProc itemRefEqualsProc)
    : mInternals(new CStandardDictionaryInternals(itemRefCopyProc, itemRefDisposeProc, itemRefEqualsProc))
{
}

CDictionary::CDictionary(const SProcsInfo& procsInfo) : mInternals(new CProcsDictionaryInternals(procsInfo))
{
}

// Copying a dictionary costs one reference. The contents are duplicated only when one of the
// sharing handles writes.
CDictionary::CDictionary(const CDictionary& other)
    : CEquatable(), mInternals(other.mInternals->addReference())
{
}

CDictionary& CDictionary::operator=(const CDictionary& other)
{
    // The new reference is taken before the old one is released. In a self-assignment with a count
    // of 1, the reverse order would free the internals and then use them.
    CDictionaryInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CDictionary::~CDictionary()
{
    mInternals->removeReference();
}

bool CDictionary::operator==(const CDictionary& other) const
{
    if (mInternals == other.mInternals)
        return true;
    // Keys are unique within a table, so with equal counts it is enough to find each key of this
    // side in the other; no second walk is needed. {a, b} and {a, c} have equal counts but differ
    // at b.
    if (mInternals->getCount() != other.mInternals->getCount())
        return false;
    // This side's procedure decides for item references, whatever the other side was made with.
    ItemRefEqualsProc equalsProc = mInternals->getItemRefEqualsProc();
    for (CIterator iterator = mInternals->getIterator(); iterator.hasValue(); iterator.advance()) {
        const SDictionaryItem& item = *static_cast<const SDictionaryItem*>(iterator.getCurrentValue());
        const SDictionaryValue* otherValue = other.mInternals->getValue(item.mKey);
        if ((otherValue == nullptr) || !valuesEqual(item.mValue, *otherValue, equalsProc))
            return false;
    }
    return true;
}

UInt32 CDictionary::getCount() const
{
    return mInternals->getCount();
}

bool CDictionary::contains(const CString& key) const
{
    return mInternals->getValue(key) != nullptr;
}

TSet<CString> CDictionary::getKeys() const
{
    TSet<CString> keys(true);
    // Each key is copied into a new string, so the set does not point into the table's entries.
    for (CIterator iterator = mInternals->getIterator(); iterator.hasValue(); iterator.advance())
        keys.add(new CString(static_cast<const SDictionaryItem*>(iterator.getCurrentValue())->mKey));
    return keys;
}

const SDictionaryValue& CDictionary::getValue(const CString& key) const
{
    const SDictionaryValue* value = mInternals->getValue(key);
    // A missing key becomes an empty optional, and dereferencing that is what raises the failed
    // check. Callers that expect gaps should use contains or a getter with a default.
    TOptional<const SDictionaryValue*> found =
        (value != nullptr) ? TOptional<const SDictionaryValue*>(value) : TOptional<const SDictionaryValue*>();
    value = *found;
    return (value != nullptr) ? *value : sAbsentValue;
}

// Getters ----------------------------------------------------------------------------------------------

// The ordinary integer conversion from the stored width and signedness; false for a kind that is no
// integer.
template <typename T> static bool sConvertInteger(const SDictionaryValue& value, T& result)
{
    // The stored kind chooses the union member to read, and the cast then wraps or extends as
    // usual: 300 stored as kSInt32 reads as 44 in a UInt8, and -1 stored as kSInt8 reads as
    // 4294967295 in a UInt32. For other kinds, kBool and the reals included, the result is not
    // written, so callers set it beforehand.
    switch (value.mKind) {
    case SDictionaryValue::kSInt8:
        result = T(value.mValue.mSInt8);
        return true;
    case SDictionaryValue::kSInt16:
        result = T(value.mValue.mSInt16);
        return true;
    case SDictionaryValue::kSInt32:
        result = T(value.mValue.mSInt32);
        return true;
    case SDictionaryValue::kSInt64:
        result = T(value.mValue.mSInt64);
        return true;
    case SDictionaryValue::kUInt8:
        result = T(value.mValue.mUInt8);
        return true;
    case SDictionaryValue::kUInt16:
        result = T(value.mValue.mUInt16);
        return true;
    case SDictionaryValue::kUInt32:
        result = T(value.mValue.mUInt32);
        return true;
    case SDictionaryValue::kUInt64:
        result = T(value.mValue.mUInt64);
        return true;
    default:
        return false;
    }
}

// The real kinds as stored, narrowed or widened, and the integer kinds converted.
template <typename T> static bool sConvertReal(const SDictionaryValue& value, T& result)
{
    // Large integers can lose precision on the way: 16777217 read as a Float32 gives 16777216.
    switch (value.mKind) {
    case SDictionaryValue::kFloat32:
        result = T(value.mValue.mFloat32);
        return true;
    case SDictionaryValue::kFloat64:
        result = T(value.mValue.mFloat64);
        return true;
    default:
        return sConvertInteger(value, result);
    }
}

bool CDictionary::getBool(const SDictionaryValue& value)
{
    if (value.mKind == SDictionaryValue::kBool)
        return value.mValue.mBool;
    // Integers count as true exactly when they hold 1.
    UInt64 bits = 0;
    // A stored 2 or -1 is therefore false, without a failed check. Reals and other kinds that are
    // no integer fail the check and give false.
    switch (value.mKind) {
    case SDictionaryValue::kSInt8:
        return value.mValue.mSInt8 == 1;
    case SDictionaryValue::kSInt16:
        return value.mValue.mSInt16 == 1;
    case SDictionaryValue::kSInt32:
        return value.mValue.mSInt32 == 1;
    case SDictionaryValue::kSInt64:
        return value.mValue.mSInt64 == 1;
    case SDictionaryValue::kUInt8:
    case SDictionaryValue::kUInt16:
    case SDictionaryValue::kUInt32:
    case SDictionaryValue::kUInt64:
        // Widening to 64 bits keeps the whole value, so 257 is not mistaken for 1 as it would be
        // after a cast to 8 bits.
        sConvertInteger(value, bits);
        return bits == 1;
    default:
        AssertFailIf(true);
        return false;
    }
}

TArray<CDictionary> CDictionary::getArrayOfDictionaries(const SDictionaryValue& value)
{
    if (AssertFailIf(value.mKind != SDictionaryValue::kArrayOfDictionaries))
        return TArray<CDictionary>();
    // Returned by value, so the caller's array does not depend on the record staying in the
    // dictionary.
    return *value.mValue.mArrayOfDictionaries;
}

TArray<CString> CDictionary::getArrayOfStrings(const SDictionaryValue& value)
{
    if (AssertFailIf(value.mKind != SDictionaryValue::kArrayOfStrings))
        return TArray<CString>();
    return *value.mValue.mArrayOfStrings;
}

CData CDictionary::getData(const SDictionaryValue& value)
{
    if (AssertFailIf(value.mKind != SDictionaryValue::kData))
        return CData::mEmpty;
    return *value.mValue.mData;
}

CDictionary CDictionary::getDictionary(const SDictionaryValue& value)
{
    if (AssertFailIf(value.mKind != SDictionaryValue::kDictionary))
        return mEmpty;
    return *value.mValue.mDictionary;
}

CString CDictionary::getString(const SDictionaryValue& value)
{
    if (AssertFailIf(value.mKind != SDictionaryValue::kString))
        return CString::mEmpty;
    return *value.mValue.mString;
}

Float32 CDictionary::getFloat32(const SDictionaryValue& value)
{
    Float32 result = 0.0f;
    // The conversion runs inside the check's argument and must be evaluated for the result to be
    // filled in. A kind that is no number leaves the 0 set above.
    AssertFailIf(!sConvertReal(value, result));
    return result;
}

Float64 CDictionary::getFloat64(const SDictionaryValue& value)
{
    Float64 result = 0.0;
    AssertFailIf(!sConvertReal(value, result));
    return result;
}

// Defines one getter per integer type, with the name pasted from the type. A stored real or bool
// is not converted: it fails the check and gives 0.
#define DEFINE_INTEGER_GETTER(Type)                                                                          \
    Type CDictionary::get##Type(const SDictionaryValue& value)                                               \
    {                                                                                                        \
        Type result = 0;                                                                                     \
        AssertFailIf(!sConvertInteger(value, result));                                                       \
        return result;                                                                                       \
    }

DEFINE_INTEGER_GETTER(SInt8)
DEFINE_INTEGER_GETTER(SInt16)
DEFINE_INTEGER_GETTER(SInt32)
DEFINE_INTEGER_GETTER(SInt64)
DEFINE_INTEGER_GETTER(UInt8)
DEFINE_INTEGER_GETTER(UInt16)
DEFINE_INTEGER_GETTER(UInt32)
DEFINE_INTEGER_GETTER(UInt64)

CDictionary::ItemRef CDictionary::getItemRef(const SDictionaryValue& value)
{
    if (AssertFailIf(value.mKind != SDictionaryValue::kItemRef))
        return nullptr;
    return value.mValue.mItemRef;
}

// The keyed getters: the default for a missing key, else the conversion of the stored record.
#define DEFINE_KEYED_GETTER(Type, Name)                                                                      \
    Type CDictionary::Name(const CString& key, const Type& defaultValue) const                               \
    {                                                                                                        \
        const SDictionaryValue* value = mInternals->getValue(key);                                           \
        return (value != nullptr) ? Name(*value) : defaultValue;                                             \
    }
// The default is taken by value here, and is used for missing keys only. With a default of 7, a
// missing key gives 7, but a key holding a string goes to the conversion, fails its check and
// gives 0.
#define DEFINE_KEYED_NUMBER_GETTER(Type, Name)                                                               \
    Type CDictionary::Name(const CString& key, Type defaultValue) const                                      \
    {                                                                                                        \
        const SDictionaryValue* value = mInternals->getValue(key);                                           \
        return (value != nullptr) ? Name(*value) : defaultValue;                                             \
    }

DEFINE_KEYED_NUMBER_GETTER(bool, getBool)
DEFINE_KEYED_GETTER(TArray<CDictionary>, getArrayOfDictionaries)
DEFINE_KEYED_GETTER(TArray<CString>, getArrayOfStrings)
DEFINE_KEYED_GETTER(CData, getData)
DEFINE_KEYED_GETTER(CDictionary, getDictionary)
DEFINE_KEYED_GETTER(CString, getString)
DEFINE_KEYED_NUMBER_GETTER(Float32, getFloat32)
DEFINE_KEYED_NUMBER_GETTER(Float64, getFloat64)
DEFINE_KEYED_NUMBER_GETTER(SInt8, getSInt8)
DEFINE_KEYED_NUMBER_GETTER(SInt16, getSInt16)
DEFINE_KEYED_NUMBER_GETTER(SInt32, getSInt32)
DEFINE_KEYED_NUMBER_GETTER(SInt64, getSInt64)
DEFINE_KEYED_NUMBER_GETTER(UInt8, getUInt8)
DEFINE_KEYED_NUMBER_GETTER(UInt16, getUInt16)
DEFINE_KEYED_NUMBER_GETTER(UInt32, getUInt32)
DEFINE_KEYED_NUMBER_GETTER(UInt64, getUInt64)

TOptional<CDictionary::ItemRef> CDictionary::getItemRef(const CString& key) const
{
    // An empty optional means that the key is missing, which keeps it apart from a stored null
    // reference: that comes back as an optional holding null.
    const SDictionaryValue* value = mInternals->getValue(key);
    return (value != nullptr) ? TOptional<ItemRef>(getItemRef(*value)) : TOptional<ItemRef>();
}

// Setters ----------------------------------------------------------------------------------------------

void CDictionary::store(const CString& key, const SDictionaryValue& value)
{
    // Plain assignment is right here: the internals have already moved this handle's reference to
    // the returned object. Adding or releasing one would upset the count. The record belongs to
    // the internals from this call on.
    mInternals = mInternals->set(key, value);
}

// Builds the tagged record for one type. Make is either the plain value or a new heap copy, which
// the record owns until disposeValue deletes it.
#define DEFINE_SETTER(Type, KindName, Member, Make)                                                          \
    void CDictionary::set(const CString& key, Type value)                                                    \
    {                                                                                                        \
        SDictionaryValue record{SDictionaryValue::KindName, {}};                                             \
        record.mValue.Member = Make;                                                                         \
        store(key, record);                                                                                  \
    }

// For dictionaries the heap copy is a further handle on the same internals. Setting a dictionary
// as a value in itself therefore raises the count first, the write goes to a private copy, and the
// stored value keeps the old contents, so no cycle arises.
DEFINE_SETTER(bool, kBool, mBool, value)
DEFINE_SETTER(const TArray<CDictionary>&, kArrayOfDictionaries, mArrayOfDictionaries,
              new TArray<CDictionary>(value))
DEFINE_SETTER(const TArray<CString>&, kArrayOfStrings, mArrayOfStrings, new TArray<CString>(value))
DEFINE_SETTER(const CData&, kData, mData, new CData(value))
DEFINE_SETTER(const CDictionary&, kDictionary, mDictionary, new CDictionary(value))
DEFINE_SETTER(const CString&, kString, mString, new CString(value))
DEFINE_SETTER(Float32, kFloat32, mFloat32, value)
DEFINE_SETTER(Float64, kFloat64, mFloat64, value)
DEFINE_SETTER(SInt8, kSInt8, mSInt8, value)
DEFINE_SETTER(SInt16, kSInt16, mSInt16, value)
DEFINE_SETTER(SInt32, kSInt32, mSInt32, value)
DEFINE_SETTER(SInt64, kSInt64, mSInt64, value)
DEFINE_SETTER(UInt8, kUInt8, mUInt8, value)
DEFINE_SETTER(UInt16, kUInt16, mUInt16, value)
DEFINE_SETTER(UInt32, kUInt32, mUInt32, value)
DEFINE_SETTER(UInt64, kUInt64, mUInt64, value)
DEFINE_SETTER(ItemRef, kItemRef, mItemRef, value)

void CDictionary::set(const CString& key, const SDictionaryValue& value)
{
    // The caller keeps its record and the heap payload is duplicated. An item reference is stored
    // as given, without the copy procedure, so the dictionary's dispose procedure will later
    // receive that very reference.
    store(key, copyValue(value, nullptr));
}

void CDictionary::remove(const CString& key)
{
    mInternals = mInternals->remove(key);
}

void CDictionary::removeAll()
{
    mInternals = mInternals->removeAll();
}

void CDictionary::add(const CDictionary& other)
{
    // Every pair of the other is here already; setting them again could only replace item references
    // with themselves.
    if (other.mInternals == mInternals)
        return;

    // Hold the other's internals: it may be a value stored in this dictionary that a set replaces.
    CDictionary source(other);
    // This dictionary's own copy procedure is used, since its dispose procedure will have to
    // release the copies.
    ItemRefCopyProc copyProc = mInternals->getItemRefCopyProc();
    // The walk follows the source's table while store changes this one. The held reference keeps
    // the two apart, so the source's counter does not move and the iterator stays valid.
    for (CIterator iterator = source.mInternals->getIterator(); iterator.hasValue(); iterator.advance()) {
        const SDictionaryItem& item = *static_cast<const SDictionaryItem*>(iterator.getCurrentValue());
        // For a key on both sides the other's value wins. Keys found only here are kept.
        store(item.mKey, copyValue(item.mValue, copyProc));
    }
}

CDictionaryIterator CDictionary::getIterator() const
{
    return mInternals->getIterator();
}

// Value records ----------------------------------------------------------------------------------------

SDictionaryValue CDictionary::copyValue(const SDictionaryValue& value, ItemRefCopyProc itemRefCopyProc)
{
    // Copies the kind and the plain values in one step; the cases below then replace those
    // pointers that must not be shared between two records.
    SDictionaryValue copy = value;
    switch (value.mKind) {
    case SDictionaryValue::kArrayOfDictionaries:
        copy.mValue.mArrayOfDictionaries = new TArray<CDictionary>(*value.mValue.mArrayOfDictionaries);
        break;
    case SDictionaryValue::kArrayOfStrings:
        copy.mValue.mArrayOfStrings = new TArray<CString>(*value.mValue.mArrayOfStrings);
        break;
    case SDictionaryValue::kData:
        copy.mValue.mData = new CData(*value.mValue.mData);
        break;
    case SDictionaryValue::kDictionary:
        // The copy is a new handle on the same internals, so nested dictionaries are not walked
        // here; they separate on the first write.
        copy.mValue.mDictionary = new CDictionary(*value.mValue.mDictionary);
        break;
    case SDictionaryValue::kString:
        copy.mValue.mString = new CString(*value.mValue.mString);
        break;
    case SDictionaryValue::kItemRef:
        // Without a procedure both records hold the same reference.
        if (itemRefCopyProc != nullptr)
            copy.mValue.mItemRef = itemRefCopyProc(value.mValue.mItemRef);
        break;
    default:
        break;
    }
    return copy;
}

void CDictionary::disposeValue(SDictionaryValue& value, ItemRefDisposeProc itemRefDisposeProc)
{
    switch (value.mKind) {
    case SDictionaryValue::kArrayOfDictionaries:
        delete value.mValue.mArrayOfDictionaries;
        break;
    case SDictionaryValue::kArrayOfStrings:
        delete value.mValue.mArrayOfStrings;
        break;
    case SDictionaryValue::kData:
        delete value.mValue.mData;
        break;
    case SDictionaryValue::kDictionary:
        delete value.mValue.mDictionary;
        break;
    case SDictionaryValue::kString:
        delete value.mValue.mString;
        break;
    case SDictionaryValue::kItemRef:
        // Without a procedure the reference is just forgotten, and releasing it remains the
        // business of whoever supplied it.
        if (itemRefDisposeProc != nullptr)
            itemRefDisposeProc(value.mValue.mItemRef);
        break;
    default:
        break;
    }
    // The record becomes a plain false that owns nothing, so disposing it a second time has no
    // effect.
    value.mKind = SDictionaryValue::kBool;
    value.mValue.mUInt64 = 0;
}

bool CDictionary::valuesEqual(const SDictionaryValue& value1, const SDictionaryValue& value2,
                              ItemRefEqualsProc itemRefEqualsProc)
{
    // The kinds must match exactly. 5 stored as kSInt32 and 5 stored as kSInt64 are unequal,
    // although getSInt32 reads both as 5.
    if (value1.mKind != value2.mKind)
        return false;
    const auto& a = value1.mValue;
    const auto& b = value2.mValue;
    switch (value1.mKind) {
    case SDictionaryValue::kBool:
        return a.mBool == b.mBool;
    case SDictionaryValue::kArrayOfDictionaries:
        return *a.mArrayOfDictionaries == *b.mArrayOfDictionaries;
    case SDictionaryValue::kArrayOfStrings:
        return *a.mArrayOfStrings == *b.mArrayOfStrings;
    case SDictionaryValue::kData:
        return *a.mData == *b.mData;
    case SDictionaryValue::kDictionary:
        // Nested dictionaries compare with their own item reference procedure, not with the one
        // passed in.
        return *a.mDictionary == *b.mDictionary;
    case SDictionaryValue::kString:
        return *a.mString == *b.mString;
    case SDictionaryValue::kFloat32:
        // Ordinary floating-point comparison: 0.0 equals -0.0, and a NaN equals nothing. Two
        // separate tables holding NaN therefore differ, while two handles on one table are equal
        // by the pointer test in operator==.
        return a.mFloat32 == b.mFloat32;
    case SDictionaryValue::kFloat64:
        return a.mFloat64 == b.mFloat64;
    case SDictionaryValue::kSInt8:
        return a.mSInt8 == b.mSInt8;
    case SDictionaryValue::kSInt16:
        return a.mSInt16 == b.mSInt16;
    case SDictionaryValue::kSInt32:
        return a.mSInt32 == b.mSInt32;
    case SDictionaryValue::kSInt64:
        return a.mSInt64 == b.mSInt64;
    case SDictionaryValue::kUInt8:
        return a.mUInt8 == b.mUInt8;
    case SDictionaryValue::kUInt16:
        return a.mUInt16 == b.mUInt16;
    case SDictionaryValue::kUInt32:
        return a.mUInt32 == b.mUInt32;
    case SDictionaryValue::kUInt64:
        return a.mUInt64 == b.mUInt64;
    case SDictionaryValue::kItemRef:
        return (itemRefEqualsProc != nullptr) ? itemRefEqualsProc(a.mItemRef, b.mItemRef)
                                              : (a.mItemRef == b.mItemRef);
    }
    // Reached only by a kind outside the cases above; such records never count as equal.
    return false;
}

UInt32 CDictionary::getChangeCount() const
{
    // The number can fall after a write: a shared table at 5 is copied at 0, and adding a key
    // makes it 1. Compare values only while the dictionary keeps the same internals.
    return mInternals->getChangeCount();
}

UInt32 CDictionary::getReferenceCount() const
{
    // Counts the handles on the shared internals. For an untouched default dictionary it also
    // includes the other empty ones and the table's own permanent reference.
    return mInternals->getReferenceCount();
}
