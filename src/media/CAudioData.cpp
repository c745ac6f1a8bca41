#include "media/CAudioData.h"

#include "toolbox/Assertion.h"

#include <cstdlib>
#include <cstring>

struct CAudioData::SRecord
{
    bool mOwns;
    UInt8* mBytes;
    UInt32 mCapacity;
    UInt32 mUsedByteCount;
    UInt32 mPacketCount;
    UInt32 mFrameCount;
};

static UInt8* sAllocate(UInt32 size)
{
    // One byte at least, so that an empty owned buffer still has a block of its own.
    return static_cast<UInt8*>(std::malloc((size > 0) ? size : 1));
}

CAudioData::CAudioData(UInt32 capacity) : mRecord(new SRecord{true, sAllocate(capacity), capacity, 0, 0, 0})
{
}

CAudioData::CAudioData(void* bytes, UInt32 capacity, UInt32 usedByteCount, UInt32 packetCount,
                       UInt32 frameCount)
    : mRecord(
          new SRecord{false, static_cast<UInt8*>(bytes), capacity, usedByteCount, packetCount, frameCount})
{
}

CAudioData::CAudioData(const CData& data, UInt32 packetCount, UInt32 frameCount)
    : mRecord(new SRecord{false, static_cast<UInt8*>(const_cast<void*>(data.getBytePtr())), data.getLength(),
                          data.getLength(), packetCount, frameCount})
{
}

CAudioData::~CAudioData()
{
    if (mRecord->mOwns)
        std::free(mRecord->mBytes);
    delete mRecord;
}

CAudioData& CAudioData::operator=(const CAudioData& other)
{
    if (this == &other)
        return *this;
    if (!mRecord->mOwns) {
        mRecord->mBytes = sAllocate(other.mRecord->mCapacity);
        mRecord->mCapacity = other.mRecord->mCapacity;
        mRecord->mOwns = true;
    } else if (mRecord->mCapacity < other.mRecord->mCapacity)
        setCapacity(other.mRecord->mCapacity, false);
    if (other.mRecord->mCapacity > 0)
        std::memcpy(mRecord->mBytes, other.mRecord->mBytes, other.mRecord->mCapacity);
    mRecord->mUsedByteCount = other.mRecord->mUsedByteCount;
    mRecord->mPacketCount = other.mRecord->mPacketCount;
    mRecord->mFrameCount = other.mRecord->mFrameCount;
    return *this;
}

void* CAudioData::getBytes() const
{
    return mRecord->mBytes;
}

UInt32 CAudioData::getCapacity() const
{
    return mRecord->mCapacity;
}

UInt32 CAudioData::getUsedByteCount() const
{
    return mRecord->mUsedByteCount;
}

UInt32 CAudioData::getPacketCount() const
{
    return mRecord->mPacketCount;
}

UInt32 CAudioData::getFrameCount() const
{
    return mRecord->mFrameCount;
}

void CAudioData::setUsedByteCount(UInt32 count)
{
    if (AssertFailIf(count > mRecord->mCapacity))
        return;
    mRecord->mUsedByteCount = count;
}

void CAudioData::setPacketCount(UInt32 count)
{
    mRecord->mPacketCount = count;
}

void CAudioData::setFrameCount(UInt32 count)
{
    mRecord->mFrameCount = count;
}

void CAudioData::setCapacity(UInt32 size, bool exact)
{
    // Only an owned block may be replaced: borrowed memory belongs to the caller.
    if (AssertFailIf(!mRecord->mOwns))
        return;
    if ((mRecord->mCapacity < size) || (exact && (mRecord->mCapacity != size))) {
        std::free(mRecord->mBytes);
        mRecord->mBytes = sAllocate(size);
        mRecord->mCapacity = size;
    }
}

void CAudioData::clear()
{
    mRecord->mUsedByteCount = 0;
    mRecord->mPacketCount = 0;
    mRecord->mFrameCount = 0;
}

void CAudioData::flipSignOf8BitSamples()
{
    UInt8* bytes = mRecord->mBytes;
    UInt32 count = mRecord->mUsedByteCount;
    UInt32 index = 0;
    for (; index + 8 <= count; index += 8) {
        UInt64 word;
        std::memcpy(&word, bytes + index, 8);
        word ^= 0x8080808080808080ULL;
        std::memcpy(bytes + index, &word, 8);
    }
    for (; index < count; index++)
        bytes[index] ^= 0x80;
}
