/*
 * Keeps bits in a zero-filled byte buffer that copies share until one of them is written. getBit
 * reads the shared record directly, while setBit first prepares the record for writing and then
 * grows it if the index requires. mCapacity, counted in bits, guards each access to the buffer, so
 * it must change together with mBytes.
 */
#include "toolbox/CBits.h"

#include "toolbox/Assertion.h"
#include "toolbox/ReferenceCountable.h"

#include <cstdlib>
#include <cstring>

// The largest capacity a UInt32 holds: bits 0 to 0xFFFFFFF7.
static constexpr UInt64 kMaxCapacity = 0xFFFFFFF8;

class CBitsInternals : public TCopyOnWriteReferenceCountable<CBitsInternals>
{
public:
    explicit CBitsInternals(UInt32 count) : mBytes(nullptr), mCapacity(0), mCount(count)
    {
        // 13 bits round up to 16. The sum is 64-bit because counts above 0xFFFFFFF8 round to 2^32,
        // which a UInt32 would turn into 0.
        UInt64 capacity = (UInt64(count) + 7) & ~UInt64(7);
        if (AssertFailIf(capacity > kMaxCapacity))
            capacity = kMaxCapacity;
        allocate(UInt32(capacity));
    }
    // Preparing for write: a private copy of the bytes.
    CBitsInternals(const CBitsInternals& other)
        : TCopyOnWriteReferenceCountable<CBitsInternals>(), mBytes(nullptr), mCapacity(0),
          mCount(other.mCount)
    {
        allocate(other.mCapacity);
        if (mBytes != nullptr)
            std::memcpy(mBytes, other.mBytes, mCapacity / 8);
    }
    ~CBitsInternals() override { std::free(mBytes); }

    void allocate(UInt32 capacity)
    {
        if (capacity == 0)
            return;
        mBytes = static_cast<UInt8*>(std::calloc(capacity / 8, 1));
        // After a failed allocation the capacity stays 0, so reads give clear bits and never touch
        // the null buffer.
        if (!AssertFailIfNil(mBytes))
            mCapacity = capacity;
    }

    // Grows to hold the index; false when it can't.
    bool grow(UInt32 index)
    {
        // Index 7 needs 8 bits and index 8 needs 16.
        UInt64 capacity = (UInt64(index) + 8) & ~UInt64(7);
        if (AssertFailIfNamed(capacity > kMaxCapacity, "setBit"))
            return false;
        // The result goes into a local first, because a failed realloc leaves the old block
        // allocated and mBytes must still own it.
        UInt8* bytes = static_cast<UInt8*>(std::realloc(mBytes, size_t(capacity / 8)));
        if (AssertFailIfNilNamed(bytes, "setBit"))
            return false;
        // realloc doesn't clear the added bytes. This needs the old capacity, so it comes before
        // the update.
        std::memset(bytes + mCapacity / 8, 0, size_t(capacity / 8 - mCapacity / 8));
        mBytes = bytes;
        mCapacity = UInt32(capacity);
        return true;
    }

    UInt8* mBytes;
    UInt32 mCapacity;
    UInt32 mCount;
};

CBits::CBits(UInt32 count) : mInternals(new CBitsInternals(count)) {}

CBits::CBits(const CBits& other) : mInternals(other.mInternals->addReference()) {}

CBits& CBits::operator=(const CBits& other)
{
    CBitsInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CBits::~CBits()
{
    mInternals->removeReference();
}

bool CBits::getBit(UInt32 index) const
{
    if (index >= mInternals->mCapacity)
        return false;
    return (mInternals->mBytes[index / 8] & (1u << (index % 8))) != 0;
}

void CBits::setBit(UInt32 index, bool value)
{
    mInternals = mInternals->prepareForWrite();
    // Clearing a bit beyond the capacity grows the buffer too.
    if ((index >= mInternals->mCapacity) && !mInternals->grow(index))
        return;
    UInt8& byte = mInternals->mBytes[index / 8];
    byte = value ? UInt8(byte | (1u << (index % 8))) : UInt8(byte & ~(1u << (index % 8)));
}

UInt32 CBits::getCapacity() const
{
    return mInternals->mCapacity;
}
