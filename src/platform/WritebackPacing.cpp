#include "platform/WritebackPacing.h"

#include <algorithm>

#include <fcntl.h>

namespace platform {

namespace {

constexpr unsigned int kWait =
    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;

} // namespace

void WritebackPacer::wrote(int descriptor, uint64_t end)
{
    if (end > mHanded) {
        (void)::sync_file_range(descriptor, off64_t(mHanded), off64_t(end - mHanded), SYNC_FILE_RANGE_WRITE);
        mHanded = end;
    }
    if (end > mWrittenBack + kWindow) {
        const uint64_t through = end - kWindow;
        (void)::sync_file_range(descriptor, off64_t(mWrittenBack), off64_t(through - mWrittenBack), kWait);
        mWrittenBack = through;
    }
}

bool WritebackPacer::paceSlice(int descriptor, uint64_t end, uint64_t byteCount)
{
    const uint64_t step = std::max<uint64_t>(byteCount, 1);
    if ((end > mHanded) && (end - mHanded >= step)) {
        (void)::sync_file_range(descriptor, off64_t(mHanded), off64_t(end - mHanded), SYNC_FILE_RANGE_WRITE);
        mHanded = end;
    }
    if (end <= mWrittenBack + kWindow)
        return true;
    // Counted from what is left, so that a count meaning "all of it" can't wrap around.
    const uint64_t behind = end - kWindow;
    const uint64_t through = (behind - mWrittenBack <= step) ? behind : mWrittenBack + step;
    (void)::sync_file_range(descriptor, off64_t(mWrittenBack), off64_t(through - mWrittenBack), kWait);
    mWrittenBack = through;
    return end <= mWrittenBack + kWindow;
}

bool WritebackPacer::flushSlice(int descriptor, uint64_t end, uint64_t byteCount)
{
    if (mWrittenBack >= end)
        return true;
    // Everything still to write goes to the disk at once, so that it is busy while the slices wait.
    if (end > mHanded) {
        (void)::sync_file_range(descriptor, off64_t(mHanded), off64_t(end - mHanded), SYNC_FILE_RANGE_WRITE);
        mHanded = end;
    }
    // Counted from what is left, so that a count meaning "all of it" can't wrap around.
    const uint64_t step = std::max<uint64_t>(byteCount, 1);
    const uint64_t through = (end - mWrittenBack <= step) ? end : mWrittenBack + step;
    (void)::sync_file_range(descriptor, off64_t(mWrittenBack), off64_t(through - mWrittenBack), kWait);
    mWrittenBack = through;
    return mWrittenBack >= end;
}

} // namespace platform
