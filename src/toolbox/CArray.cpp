/*
 * Implements an array of pointers whose copies share one reference-counted block until one of them
 * is changed. Methods that alter the items first call prepareForWrite and keep the block it
 * answers, so the other holders don't see the change. Optional procedures copy the items when a
 * block is duplicated and dispose of them when they are removed or the block dies. Empty arrays
 * share further: one item store serves all blocks without items of their own, and new small arrays
 * begin with common empty internals.
 */
#include "toolbox/CArray.h"

#include "toolbox/Assertion.h"
#include "toolbox/ReferenceCountable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The item store of every array that never held an item: most arrays of a loaded database stay empty, and
// each would otherwise hold a block of its own. An array gets a store of its own on its first add; until
// then its capacity is the one it will get. Never written: an empty array writes no item.
CArray::ItemRef* sSharedEmptyStore()
{
    static CArray::ItemRef sStore[1] = {nullptr};
    return sStore;
}

} // namespace

// The block behind one or more arrays. In a store of its own the slots from mCount up to mCapacity
// are null; while mItems is the shared store, mCount is 0 and mCapacity is only the size to
// allocate later.
class CArrayInternals : public TCopyOnWriteReferenceCountable<CArrayInternals>
{
public:
    // No store is allocated here. A capacity below 10 is raised to 10, and an empty array counts
    // as sorted.
    CArrayInternals(UInt32 capacity, CArray::CopyItemProc copyItemProc,
                    CArray::DisposeItemProc disposeItemProc)
        : mIsSorted(true), mCapacity(std::max<UInt32>(capacity, 10)), mCount(0), mItems(sSharedEmptyStore()),
          mCopyItemProc(copyItemProc), mDisposeItemProc(disposeItemProc), mChangeCount(0)
    {
    }
    // Preparing for write: the same procedures and flag, capacity equal to the count, copies of the items.
    CArrayInternals(const CArrayInternals& other)
        : TCopyOnWriteReferenceCountable<CArrayInternals>(), mIsSorted(other.mIsSorted),
          mCapacity((other.mCount == 0) ? other.mCapacity : other.mCount), mCount(other.mCount),
          mItems((other.mCount == 0)
                     ? sSharedEmptyStore()
                     : static_cast<CArray::ItemRef*>(std::calloc(other.mCount, sizeof(CArray::ItemRef)))),
          mCopyItemProc(other.mCopyItemProc), mDisposeItemProc(other.mDisposeItemProc), mChangeCount(0)
    {
        // With a copy procedure each block gets items of its own, which it can dispose of
        // independently. The pointers may then differ from the other block's, but the indexes stay
        // the same.
        for (UInt32 i = 0; i < mCount; i++)
            mItems[i] = (mCopyItemProc != nullptr) ? mCopyItemProc(other.mItems[i]) : other.mItems[i];
    }
    ~CArrayInternals() override
    {
        if (mDisposeItemProc != nullptr)
            for (UInt32 i = 0; i < mCount; i++)
                mDisposeItemProc(mItems[i]);
        // The shared store is static and must never reach free.
        if (mItems != sSharedEmptyStore())
            std::free(mItems);
    }

    void ensureCapacity(UInt32 needed)
    {
        // The first store gets the promised capacity or more: a promise of 10 and a need of 25
        // allocate 25.
        if (mItems == sSharedEmptyStore()) {
            if (needed == 0)
                return;
            mCapacity = std::max(mCapacity, needed);
            mItems = static_cast<CArray::ItemRef*>(std::calloc(mCapacity, sizeof(CArray::ItemRef)));
            return;
        }
        if (needed <= mCapacity)
            return;
        // Doubling keeps repeated adds cheap: a full store of 10 goes to 20 for one more item, but
        // to 35 when 25 are added. A block copied with 7 items has capacity 7, so its next add
        // grows it to 14.
        UInt32 capacity = std::max<UInt32>(2 * mCapacity, needed);
        mItems =
            static_cast<CArray::ItemRef*>(std::realloc(mItems, size_t(capacity) * sizeof(CArray::ItemRef)));
        // realloc leaves the added part undefined, and the unused slots have to be null.
        std::memset(mItems + mCapacity, 0, size_t(capacity - mCapacity) * sizeof(CArray::ItemRef));
        mCapacity = capacity;
    }
    bool contains(CArray::ItemRef item) const
    {
        for (UInt32 i = 0; i < mCount; i++)
            if (mItems[i] == item)
                return true;
        return false;
    }
    void removeAtIndex(UInt32 index, bool dispose)
    {
        // Kept aside because the move overwrites its slot. Removing index 1 of 4 moves 2 pointers
        // down.
        CArray::ItemRef item = mItems[index];
        std::memmove(mItems + index, mItems + index + 1,
                     size_t(mCount - index - 1) * sizeof(CArray::ItemRef));
        mCount--;
        mItems[mCount] = nullptr;
        mChangeCount++;
        // Disposal comes last, when the item is already out of the block and the count is right,
        // in case the procedure looks at the array.
        if (dispose && (mDisposeItemProc != nullptr))
            mDisposeItemProc(item);
    }

    // Set by sorting and cleared by adding or inserting. Removal leaves it alone, since the
    // remaining items keep their order.
    bool mIsSorted;
    UInt32 mCapacity;
    UInt32 mCount;
    CArray::ItemRef* mItems;
    CArray::CopyItemProc mCopyItemProc;
    CArray::DisposeItemProc mDisposeItemProc;
    UInt32 mChangeCount;
};

// The position of an iterator. It holds the block by plain pointer without a reference, so the
// array must keep that block for as long as the iterator is used.
class CArrayIteratorInfo : public CIteratorInfo
{
public:
    CArrayIteratorInfo(CArrayInternals* internals)
        : mInternals(internals), mChangeCount(internals->mChangeCount), mIndex(0)
    {
    }

    CIteratorInfo* clone() const override { return new CArrayIteratorInfo(*this); }

    // Answers the address of the next item's slot, not the item, and null past the end. It steps
    // before it reads, because getIterator hands out the first slot itself.
    static void* advance(CIteratorInfo& iteratorInfo)
    {
        CArrayIteratorInfo& info = static_cast<CArrayIteratorInfo&>(iteratorInfo);
        info.mIndex++;
        return (info.mIndex < info.mInternals->mCount) ? &info.mInternals->mItems[info.mIndex] : nullptr;
    }

    CArrayInternals* mInternals;
    UInt32 mChangeCount;
    UInt32 mIndex;
};

namespace {

// The capacity a new array gets when it asks for no more.
constexpr UInt32 kDefaultCapacity = 10;

// Empty internals shared by the new arrays of each pair of item procedures (one for each kind of array),
// held here for ever so that they are never written: an array's first change takes a copy of its own.
// Most arrays of a loaded database stay empty, and each would otherwise hold a block. Null when the table
// is full, and the array then gets internals of its own.
CArrayInternals* sSharedEmptyInternals(CArray::CopyItemProc copyItemProc,
                                       CArray::DisposeItemProc disposeItemProc)
{
    // Slots fill from the front and are never cleared, so the first empty slot proves that the
    // pair isn't in the table yet.
    static std::array<std::atomic<CArrayInternals*>, 64> sTable{};
    for (std::atomic<CArrayInternals*>& slot : sTable) {
        CArrayInternals* internals = slot.load(std::memory_order_acquire);
        if (internals == nullptr) {
            // The exchange publishes the finished object to other threads. On success the table
            // keeps the creator's reference and the caller gets a second one, so a later change
            // sees a shared block and copies it. On failure the exchange loads the winner into
            // internals, which is then compared below.
            auto* made = new CArrayInternals(kDefaultCapacity, copyItemProc, disposeItemProc);
            if (slot.compare_exchange_strong(internals, made, std::memory_order_acq_rel))
                return made->addReference();
            // Another thread filled the slot first: it may hold this pair.
            made->removeReference();
        }
        if ((internals->mCopyItemProc == copyItemProc) && (internals->mDisposeItemProc == disposeItemProc))
            return internals->addReference();
    }
    return nullptr;
}

CArrayInternals* sNewInternals(UInt32 initialCapacity, CArray::CopyItemProc copyItemProc,
                               CArray::DisposeItemProc disposeItemProc)
{
    // The shared internals promise a capacity of 10, so a larger request needs a block of its own.
    if (initialCapacity <= kDefaultCapacity)
        if (CArrayInternals* shared = sSharedEmptyInternals(copyItemProc, disposeItemProc))
            return shared;
    return new CArrayInternals(initialCapacity, copyItemProc, disposeItemProc);
}

} // namespace

CArray::CArray(UInt32 initialCapacity, CopyItemProc copyItemProc, DisposeItemProc disposeItemProc)
    : mInternals(sNewInternals(initialCapacity, copyItemProc, disposeItemProc))
{
}

CArray::CArray(const CArray& other) : CEquatable(), mInternals(other.mInternals->addReference()) {}

// The copy shares the other's block at first; sorting then separates it, so the other keeps its
// order.
CArray::CArray(const CArray& other, CompareProc compareProc, void* userData) : CArray(other)
{
    sort(compareProc, userData);
}

CArray::CArray(const CArray& other, IsIncludedProc isIncludedProc, void* userData) : CArray(10)
{
    // Accepted items go in as the same pointers and in the same order. The other's item procedures
    // are not handed on.
    const CArrayInternals* source = other.mInternals;
    for (UInt32 i = 0; i < source->mCount; i++)
        if (isIncludedProc(source->mItems[i], userData))
            add(source->mItems[i]);
}

CArray& CArray::operator=(const CArray& other)
{
    // The new reference is taken before the old one is dropped, so assigning an array to itself
    // can't destroy the block in between.
    CArrayInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CArray::~CArray()
{
    mInternals->removeReference();
}

bool CArray::operator==(const CArray& other) const
{
    // Equality means the same pointers in the same order; what they point to isn't compared. A
    // shared block answers without a look at the items.
    if (mInternals == other.mInternals)
        return true;
    return (mInternals->mCount == other.mInternals->mCount) &&
           (std::memcmp(mInternals->mItems, other.mInternals->mItems,
                        size_t(mInternals->mCount) * sizeof(ItemRef)) == 0);
}

UInt32 CArray::getCount() const
{
    return mInternals->mCount;
}

CArray::ItemRef CArray::copyItem(ItemRef item) const
{
    return (mInternals->mCopyItemProc != nullptr) ? mInternals->mCopyItemProc(item) : item;
}

CArray& CArray::add(ItemRef item, bool unique)
{
    if (AssertFailIfNil(item))
        return *this;
    // The answer may be a different block, so it must be stored before anything is written through
    // mInternals.
    mInternals = mInternals->prepareForWrite();
    mInternals->mIsSorted = false;
    if (unique && mInternals->contains(item))
        return *this;
    // The pointer is stored as given, without the copy procedure, and the dispose procedure will
    // later get this very pointer.
    mInternals->ensureCapacity(mInternals->mCount + 1);
    mInternals->mItems[mInternals->mCount++] = item;
    mInternals->mChangeCount++;
    return *this;
}

CArray& CArray::add(const CArray& other, bool unique)
{
    UInt32 count = other.mInternals->mCount;
    if (count == 0)
        return *this;

    // Take the pointers first: the other may be this array.
    std::vector<ItemRef> items(other.mInternals->mItems, other.mInternals->mItems + count);
    mInternals = mInternals->prepareForWrite();
    mInternals->mIsSorted = false;
    // Room for all of them is made at once, even if unique then skips some. Items already appended
    // count as present: adding b, c, c to a, b gives a, b, c.
    mInternals->ensureCapacity(mInternals->mCount + count);
    for (ItemRef item : items) {
        if (unique && mInternals->contains(item))
            continue;
        mInternals->mItems[mInternals->mCount++] = item;
    }
    mInternals->mChangeCount++;
    return *this;
}

void CArray::insertAtIndex(ItemRef item, UInt32 index)
{
    // An index equal to the count is allowed and appends.
    if (AssertFailIfNil(item) || AssertFailIf(index > mInternals->mCount))
        return;
    mInternals = mInternals->prepareForWrite();
    mInternals->ensureCapacity(mInternals->mCount + 1);
    // Needs the extra slot made above: inserting at 2 among 5 items moves slots 2 to 4 up to 3 to
    // 5.
    std::memmove(mInternals->mItems + index + 1, mInternals->mItems + index,
                 size_t(mInternals->mCount - index) * sizeof(ItemRef));
    mInternals->mItems[index] = item;
    mInternals->mCount++;
    mInternals->mIsSorted = false;
    mInternals->mChangeCount++;
}

bool CArray::contains(ItemRef item) const
{
    if (AssertFailIfNil(item))
        return false;
    return mInternals->contains(item);
}

TOptional<UInt32> CArray::getIndexOf(ItemRef item) const
{
    if (AssertFailIfNil(item))
        return TOptional<UInt32>();
    for (UInt32 i = 0; i < mInternals->mCount; i++)
        if (mInternals->mItems[i] == item)
            return TOptional<UInt32>(i);
    return TOptional<UInt32>();
}

CArray::ItemRef CArray::getItemAt(UInt32 index) const
{
    // The index is checked against the count, not the capacity, so the unused slots can't be read.
    if (AssertFailIf(index >= mInternals->mCount))
        return nullptr;
    return mInternals->mItems[index];
}

CArray::ItemRef CArray::getLast() const
{
    if (AssertFailIf(mInternals->mCount == 0))
        return nullptr;
    return mInternals->mItems[mInternals->mCount - 1];
}

void CArray::detach(ItemRef item)
{
    // Only the first occurrence is detached, and an item that isn't found changes nothing.
    TOptional<UInt32> index = getIndexOf(item);
    if (index.hasValue())
        detachAtIndex(*index);
}

void CArray::detachAtIndex(UInt32 index)
{
    if (AssertFailIf(index >= mInternals->mCount))
        return;
    mInternals = mInternals->prepareForWrite();
    // False keeps the dispose procedure from running: the item lives on outside this array.
    mInternals->removeAtIndex(index, false);
}

void CArray::moveItemTo(ItemRef item, CArray& other)
{
    TOptional<UInt32> index = getIndexOf(item);
    if (!index.hasValue())
        return;
    // Detached rather than removed, so that the item isn't disposed of while the other array takes
    // it over.
    detachAtIndex(*index);
    other.add(item);
}

void CArray::remove(ItemRef item)
{
    TOptional<UInt32> index = getIndexOf(item);
    if (index.hasValue())
        removeAtIndex(*index);
}

void CArray::removeAtIndex(UInt32 index)
{
    if (AssertFailIf(index >= mInternals->mCount))
        return;
    // The index is still right after this call, whereas a copy procedure may have given the new
    // block other pointers.
    mInternals = mInternals->prepareForWrite();
    mInternals->removeAtIndex(index, true);
}

void CArray::remove(const CArray& other)
{
    // Take the pointers first: the other may be this array.
    std::vector<ItemRef> items(other.mInternals->mItems, other.mInternals->mItems + other.mInternals->mCount);
    // Each entry takes away at most one occurrence: without a copy procedure, a, a, b minus a
    // leaves a, b.
    for (ItemRef item : items)
        remove(item);
}

void CArray::removeAll()
{
    // Returning early spares an empty array the copy of a shared block and leaves its change count
    // alone.
    if (mInternals->mCount == 0)
        return;
    mInternals = mInternals->prepareForWrite();
    UInt32 count = mInternals->mCount;
    // Set to zero before disposing, so a dispose procedure that looks at the array finds it empty.
    // The saved count drives the loop and the clearing; the store and its capacity stay for later
    // adds.
    mInternals->mCount = 0;
    mInternals->mChangeCount++;
    if (mInternals->mDisposeItemProc != nullptr)
        for (UInt32 i = 0; i < count; i++)
            mInternals->mDisposeItemProc(mInternals->mItems[i]);
    std::memset(mInternals->mItems, 0, size_t(count) * sizeof(ItemRef));
}

CIterator CArray::getIterator() const
{
    // The iterator starts with the first slot, or with null for an empty array, and calls advance
    // for the rest.
    return CIterator(CArrayIteratorInfo::advance, new CArrayIteratorInfo(mInternals),
                     (mInternals->mCount > 0) ? &mInternals->mItems[0] : nullptr);
}

void CArray::forEach(ForEachProc proc, void* userData) const
{
    // The block and its count are read anew in each round, so items the procedure appends to this
    // array are visited too.
    for (UInt32 i = 0; i < mInternals->mCount; i++)
        proc(mInternals->mItems[i], userData);
}

// Tells whether items were added since the last sort or the empty start, but not which compare
// procedure ordered them.
bool CArray::isSorted() const
{
    return mInternals->mIsSorted;
}

void CArray::sort(CompareProc compareProc, void* userData)
{
    // Separated first, so arrays sharing the block keep their order. A negative compare result
    // puts a before b, and items that compare equal stay in their present order.
    mInternals = mInternals->prepareForWrite();
    // A stable merge sort stays within the table even when a compare procedure is inconsistent.
    std::stable_sort(
        mInternals->mItems, mInternals->mItems + mInternals->mCount,
        [compareProc, userData](ItemRef a, ItemRef b) { return compareProc(a, b, userData) < 0; });
    mInternals->mIsSorted = true;
}

// For an array without a store this is the size its first add will allocate at least, not memory
// already held.
UInt32 CArray::getCapacity() const
{
    return mInternals->mCapacity;
}

// The count belongs to the block and restarts at 0 in a copy: a shared array at 5 shows 1 after
// its next add. Two readings can be compared only while the array keeps its block.
UInt32 CArray::getChangeCount() const
{
    return mInternals->mChangeCount;
}

// For a new array on the common empty internals this includes the table's own reference and those
// of the other empty arrays.
UInt32 CArray::getReferenceCount() const
{
    return mInternals->getReferenceCount();
}
