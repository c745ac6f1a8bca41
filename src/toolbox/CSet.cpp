/*
 * Implements the set as a handle on shared internals: copying a set only adds a reference, and
 * add(), remove() and removeAll() first call prepareForWrite() and store what it returns, so the
 * change lands in internals that no other set sees. An item's hash is taken once, kept in its
 * entry and used to pick the chain. Changes raise a count in the internals, and an iterator
 * compares it with the count it started from before following its entry pointer.
 */
#include "toolbox/CSet.h"

#include "toolbox/Assertion.h"
#include "toolbox/HashChains.h"
#include "toolbox/ReferenceCountable.h"

// One stored item. The entry is allocated by the set and freed separately from the item. mHash is
// the hash at the time of adding, so an item whose hash or equality changes while it is stored may
// no longer be found.
struct SSetEntry
{
    UInt32 mHash;
    CHashable* mItem;
    SSetEntry* mNext;
    SSetEntry* mPrevious;
    SSetEntry* mIndexNext;
};

class CSetInternals : public TCopyOnWriteReferenceCountable<CSetInternals>
{
public:
    explicit CSetInternals(bool ownsItems) : mOwnsItems(ownsItems), mChangeCount(0) {}
    // Preparing for write: the same item pointers in the same order. An owning set can't share its items
    // with a copy (both would delete them); should the process survive the failed check, the copy only
    // refers to them.
    CSetInternals(const CSetInternals& other)
        : TCopyOnWriteReferenceCountable<CSetInternals>(), mOwnsItems(other.mOwnsItems), mChangeCount(0)
    {
        if (AssertFailIf(other.mOwnsItems && (other.mEntries.getCount() > 0)))
            mOwnsItems = false;
        for (const SSetEntry* entry = other.mEntries.getFirst(); entry != nullptr;
             entry = other.mEntries.getNext(entry))
            mEntries.append(new SSetEntry{entry->mHash, entry->mItem, nullptr, nullptr, nullptr});
    }
    ~CSetInternals() override { freeAll(); }

    SSetEntry* find(const CHashable& item, UInt32 hash) const
    {
        return mEntries.find(hash, [&item](const SSetEntry& entry) { return item == *entry.mItem; });
    }
    void freeAll()
    {
        bool ownsItems = mOwnsItems;
        // The item goes before its entry, because the entry is where the item's address is read
        // from.
        mEntries.clear([ownsItems](SSetEntry* entry) {
            if (ownsItems)
                delete entry->mItem;
            delete entry;
        });
    }

    bool mOwnsItems;
    // Goes up with each real change: adding a duplicate or removing an absent item leaves it
    // alone, while removeAll() raises it even for an empty set. A copy made for writing starts
    // again at 0.
    UInt32 mChangeCount;
    THashChains<SSetEntry> mEntries;
};

// The position of one iteration. It refers to the internals without adding a reference, so the set
// must keep them for as long as the iterator is in use.
class CSetIteratorInfo : public CIteratorInfo
{
public:
    CSetIteratorInfo(const CSetInternals* internals, const SSetEntry* entry)
        : mInternals(internals), mChangeCount(internals->mChangeCount),
          mBucket((entry != nullptr) ? (entry->mHash & (THashChains<SSetEntry>::kBucketCount - 1)) : 0),
          mEntry(entry)
    {
    }

    CIteratorInfo* clone() const override { return new CSetIteratorInfo(*this); }

    const CSetInternals* mInternals;
    UInt32 mChangeCount;
    UInt32 mBucket;
    const SSetEntry* mEntry;
};

static void* sIteratorAdvance(CIteratorInfo& iteratorInfo)
{
    CSetIteratorInfo& info = static_cast<CSetIteratorInfo&>(iteratorInfo);
    // The count is checked first: after a change the entry may already be freed, so mEntry must
    // not be followed. At the end mEntry stays null and further calls keep returning null.
    if (AssertFailIfNamed(info.mChangeCount != info.mInternals->mChangeCount, "iteratorAdvance") ||
        (info.mEntry == nullptr))
        return nullptr;
    info.mEntry = info.mInternals->mEntries.getNext(info.mEntry);
    if (info.mEntry == nullptr)
        return nullptr;
    info.mBucket = info.mEntry->mHash & (THashChains<SSetEntry>::kBucketCount - 1);
    return info.mEntry->mItem;
}

CSet::CSet(bool ownsItems) : mInternals(new CSetInternals(ownsItems)) {}

CSet::CSet(const CSet& other) : mInternals(other.mInternals->addReference()) {}

CSet& CSet::operator=(const CSet& other)
{
    // The new reference is taken before the old one is dropped, so assigning a set to itself can't
    // free the internals in between.
    CSetInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CSet::~CSet()
{
    mInternals->removeReference();
}

void CSet::add(CHashable* item)
{
    if (AssertFailIfNil(item))
        return;
    UInt32 hash = item->getHashValue();
    // This comes before the search, since an entry found in shared internals would belong to the
    // other sets as well.
    mInternals = mInternals->prepareForWrite();
    SSetEntry* present = mInternals->find(*item, hash);
    if (present != nullptr) {
        // The very item that is stored stays: deleting it would leave the set holding freed memory.
        if (mInternals->mOwnsItems && (present->mItem != item))
            delete item;
        return;
    }
    mInternals->mEntries.append(new SSetEntry{hash, item, nullptr, nullptr, nullptr});
    mInternals->mChangeCount++;
}

bool CSet::contains(const CHashable& item) const
{
    return mInternals->find(item, item.getHashValue()) != nullptr;
}

void CSet::remove(const CHashable& item)
{
    UInt32 hash = item.getHashValue();
    mInternals = mInternals->prepareForWrite();
    SSetEntry* entry = mInternals->find(item, hash);
    if (entry == nullptr)
        return;
    // The entry leaves the chains before anything is deleted. The argument may be the stored item
    // itself, so it is not used after this point.
    mInternals->mEntries.unlink(entry);
    mInternals->mChangeCount++;
    if (mInternals->mOwnsItems)
        delete entry->mItem;
    delete entry;
}

void CSet::removeAll()
{
    mInternals = mInternals->prepareForWrite();
    mInternals->freeAll();
    mInternals->mChangeCount++;
}

UInt32 CSet::getCount() const
{
    return mInternals->mEntries.getCount();
}

CIterator CSet::getIterator() const
{
    const SSetEntry* first = mInternals->mEntries.getFirst();
    return CIterator(sIteratorAdvance, new CSetIteratorInfo(mInternals, first),
                     (first != nullptr) ? first->mItem : nullptr);
}

void CSet::forEach(ForEachProc proc, void* userData) const
{
    // The procedure must not add or remove items of this set, because the next advance() would
    // then fail its change check.
    for (CIterator iterator = getIterator(); iterator.hasValue(); iterator.advance())
        proc(*static_cast<CHashable*>(iterator.getCurrentValue()), userData);
}

UInt32 CSet::getChangeCount() const
{
    return mInternals->mChangeCount;
}

UInt32 CSet::getReferenceCount() const
{
    return mInternals->getReferenceCount();
}
