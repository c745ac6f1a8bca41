// The table behind dictionaries and sets: sixteen chains chosen by hash & 15, each in insertion order.
// That order is what iteration shows (chain 0 to 15, oldest first within a chain), so it never changes
// with the number of entries. Lookups don't rely on it: once a table holds more than a few entries per
// chain it also keeps a growing index over the full hash, so finding a key stays O(1) however many
// entries there are.
//
// TEntry provides: UInt32 mHash; TEntry* mNext (chain order, null at the end); TEntry* mPrevious (the
// chain's head points to the chain's tail); TEntry* mIndexNext (the index slot's list). The table links
// and unlinks entries; making and freeing them is the owner's business.
#pragma once

#include "toolbox/Types.h"

template <typename TEntry> class THashChains
{
public:
    static constexpr UInt32 kBucketCount = 16;

    THashChains() : mBuckets{}, mCount(0), mIndex(nullptr), mIndexShift(32) {}
    THashChains(const THashChains&) = delete;
    THashChains& operator=(const THashChains&) = delete;
    ~THashChains() { delete[] mIndex; }

    UInt32 getCount() const { return mCount; }

    // The entry with this hash for which matches (entry) holds, or null.
    template <typename TMatches> TEntry* find(UInt32 hash, TMatches matches) const
    {
        if (mIndex != nullptr) {
            for (TEntry* entry = mIndex[getSlot(hash)]; entry != nullptr; entry = entry->mIndexNext)
                if ((entry->mHash == hash) && matches(*entry))
                    return entry;
        } else {
            for (TEntry* entry = mBuckets[hash & (kBucketCount - 1)]; entry != nullptr; entry = entry->mNext)
                if ((entry->mHash == hash) && matches(*entry))
                    return entry;
        }
        return nullptr;
    }

    // Links the entry (its hash already set) at the end of its chain.
    void append(TEntry* entry)
    {
        TEntry*& head = mBuckets[entry->mHash & (kBucketCount - 1)];
        entry->mNext = nullptr;
        if (head == nullptr) {
            head = entry;
            entry->mPrevious = entry;
        } else {
            TEntry* tail = head->mPrevious;
            tail->mNext = entry;
            entry->mPrevious = tail;
            head->mPrevious = entry;
        }
        mCount++;

        if (mIndex != nullptr) {
            if (mCount > getIndexSize())
                rebuildIndex(getIndexSize() * 2);
            else
                linkIntoIndex(entry);
        } else if (mCount > kIndexThreshold)
            rebuildIndex(kIndexThreshold * 2);
    }

    void unlink(TEntry* entry)
    {
        TEntry*& head = mBuckets[entry->mHash & (kBucketCount - 1)];
        if (entry == head) {
            head = entry->mNext;
            if (head != nullptr)
                head->mPrevious = entry->mPrevious;
        } else {
            entry->mPrevious->mNext = entry->mNext;
            if (entry->mNext != nullptr)
                entry->mNext->mPrevious = entry->mPrevious;
            else
                head->mPrevious = entry->mPrevious;
        }
        if (mIndex != nullptr) {
            TEntry** link = &mIndex[getSlot(entry->mHash)];
            while (*link != entry)
                link = &(*link)->mIndexNext;
            *link = entry->mIndexNext;
        }
        entry->mNext = entry->mPrevious = entry->mIndexNext = nullptr;
        mCount--;
    }

    // Unlinks every entry and hands each to dispose (entry), in iteration order.
    template <typename TDispose> void clear(TDispose dispose)
    {
        for (UInt32 bucket = 0; bucket < kBucketCount; bucket++) {
            TEntry* entry = mBuckets[bucket];
            mBuckets[bucket] = nullptr;
            while (entry != nullptr) {
                TEntry* next = entry->mNext;
                dispose(entry);
                entry = next;
            }
        }
        mCount = 0;
        delete[] mIndex;
        mIndex = nullptr;
        mIndexShift = 32;
    }

    // Iteration: the first entry of the first non-empty chain at or after the bucket, and the entry after
    // one (the next in its chain, else the head of the next non-empty chain). Null at the end.
    TEntry* getFirstFrom(UInt32 bucket) const
    {
        for (; bucket < kBucketCount; bucket++)
            if (mBuckets[bucket] != nullptr)
                return mBuckets[bucket];
        return nullptr;
    }
    TEntry* getFirst() const { return getFirstFrom(0); }
    TEntry* getNext(const TEntry* entry) const
    {
        return (entry->mNext != nullptr) ? entry->mNext
                                         : getFirstFrom((entry->mHash & (kBucketCount - 1)) + 1);
    }

private:
    // Chains are walked directly up to this many entries (two per chain on average).
    static constexpr UInt32 kIndexThreshold = 32;

    UInt32 getIndexSize() const { return UInt32(1) << (32 - mIndexShift); }
    // Fibonacci hashing: the top bits of the product depend on every bit of the hash.
    UInt32 getSlot(UInt32 hash) const { return UInt32(hash * 0x9E3779B1u) >> mIndexShift; }

    void linkIntoIndex(TEntry* entry)
    {
        TEntry*& slot = mIndex[getSlot(entry->mHash)];
        entry->mIndexNext = slot;
        slot = entry;
    }
    void rebuildIndex(UInt32 size)
    {
        delete[] mIndex;
        mIndex = new TEntry*[size]();
        mIndexShift = 32;
        for (UInt32 s = size; s > 1; s >>= 1)
            mIndexShift--;
        for (TEntry* entry = getFirst(); entry != nullptr; entry = getNext(entry))
            linkIntoIndex(entry);
    }

    TEntry* mBuckets[kBucketCount];
    UInt32 mCount;
    TEntry** mIndex;
    UInt32 mIndexShift;
};
