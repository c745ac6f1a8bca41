/*
 * Splits one total capacity evenly over a set of separately owned buffers and applies the sign
 * flip and the clearing to each in turn. An array whose construction was refused holds no buffers,
 * so its count is 0 and those loops do nothing.
 */
#include "media/CAudioDataArray.h"

#include "toolbox/Assertion.h"

struct CAudioDataArray::SRecord
{
    TIArray<CAudioData> mBuffers;
};

CAudioDataArray::CAudioDataArray(UInt32 count, UInt32 totalCapacity) : mRecord(std::make_unique<SRecord>())
{
    if (AssertFailIf(count == 0) || AssertFailIf(totalCapacity == 0))
        return;
    // The division rounds down: 1000 bytes over 3 buffers give 333 each.
    for (UInt32 i = 0; i < count; i++)
        mRecord->mBuffers.add(new CAudioData(totalCapacity / count));
}

CAudioDataArray::~CAudioDataArray() = default;

CAudioDataArray& CAudioDataArray::operator=(const CAudioDataArray& other)
{
    if (this == &other)
        return *this;
    // The self-check above must come first, or this would empty the source before it is copied.
    mRecord->mBuffers.removeAll();
    for (UInt32 i = 0; i < other.getCount(); i++) {
        const CAudioData& source = other.mRecord->mBuffers.getAt(i);
        // Made at the source's capacity, so the assignment below needs no second allocation. That
        // assignment copies bytes and counts but not the buffer's time stamp.
        CAudioData* copy = new CAudioData(source.getCapacity());
        *copy = source;
        mRecord->mBuffers.add(copy);
    }
    return *this;
}

UInt32 CAudioDataArray::getCount() const
{
    return mRecord->mBuffers.getCount();
}

CAudioData* CAudioDataArray::getAudioData(UInt32 index) const
{
    if (AssertFailIf(index >= mRecord->mBuffers.getCount()))
        return nullptr;
    return &mRecord->mBuffers.getAt(index);
}

void CAudioDataArray::flipSignOf8BitSamples()
{
    for (UInt32 i = 0; i < mRecord->mBuffers.getCount(); i++)
        mRecord->mBuffers.getAt(i).flipSignOf8BitSamples();
}

void CAudioDataArray::clear()
{
    for (UInt32 i = 0; i < mRecord->mBuffers.getCount(); i++)
        mRecord->mBuffers.getAt(i).clear();
}
