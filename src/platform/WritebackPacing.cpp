#include "platform/WritebackPacing.h"

#include <algorithm>
#include <atomic>

#include <fcntl.h>

namespace platform {

namespace {

constexpr unsigned int kWait =
    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;

std::atomic<WritebackRangeHook> sRangeHook{nullptr};

void sHand(int descriptor, uint64_t from, uint64_t to)
{
    if (WritebackRangeHook hook = sRangeHook.load())
        hook(descriptor, from, to - from, false);
    (void)::sync_file_range(descriptor, off64_t(from), off64_t(to - from), SYNC_FILE_RANGE_WRITE);
}

void sWaitFor(int descriptor, uint64_t from, uint64_t to)
{
    if (WritebackRangeHook hook = sRangeHook.load())
        hook(descriptor, from, to - from, true);
    (void)::sync_file_range(descriptor, off64_t(from), off64_t(to - from), kWait);
}

} // namespace

void WritebackPacer::wrote(int descriptor, uint64_t end)
{
    if (end > mHanded) {
        sHand(descriptor, mHanded, end);
        mHanded = end;
    }
    if (end > mWrittenBack + kWindow) {
        const uint64_t through = end - kWindow;
        sWaitFor(descriptor, mWrittenBack, through);
        mWrittenBack = through;
    }
}

bool WritebackPacer::flushSlice(int descriptor, uint64_t end, uint64_t byteCount)
{
    if (mWrittenBack >= end)
        return true;
    // Everything still to write goes to the disk at once, so that it is busy while the slices wait.
    if (end > mHanded) {
        sHand(descriptor, mHanded, end);
        mHanded = end;
    }
    // Counted from what is left, so that a count meaning "all of it" can't wrap around.
    const uint64_t step = std::max<uint64_t>(byteCount, 1);
    const uint64_t through = (end - mWrittenBack <= step) ? end : mWrittenBack + step;
    sWaitFor(descriptor, mWrittenBack, through);
    mWrittenBack = through;
    return mWrittenBack >= end;
}

void WritebackGroupPacer::fit(size_t count)
{
    if (mHanded.size() < count) {
        mHanded.resize(count, 0);
        mWrittenBack.resize(count, 0);
    }
}

void WritebackGroupPacer::hand(const std::vector<File>& files, size_t index, uint64_t end, uint64_t step)
{
    const uint64_t from = mHanded[index];
    if (end <= from)
        return;
    // One request of the system for all of it; waited for a piece at a time.
    sHand(files[index].mDescriptor, from, end);
    for (uint64_t at = from; at < end;) {
        // Counted from what is left, so that a count meaning "all of it" can't wrap around.
        const uint64_t to = (end - at <= step) ? end : at + step;
        mPieces.push_back({index, at, to});
        at = to;
    }
    mHanded[index] = end;
}

uint64_t WritebackGroupPacer::waitForOldestPiece(const std::vector<File>& files)
{
    while (!mPieces.empty()) {
        const Piece piece = mPieces.front();
        mPieces.pop_front();
        // A file that went (its writer failed) has nothing left to wait for.
        if ((piece.mFile >= files.size()) || (files[piece.mFile].mDescriptor < 0))
            continue;
        sWaitFor(files[piece.mFile].mDescriptor, piece.mFrom, piece.mTo);
        mWrittenBack[piece.mFile] = std::max(mWrittenBack[piece.mFile], piece.mTo);
        return piece.mTo - piece.mFrom;
    }
    return 0;
}

bool WritebackGroupPacer::paceSlice(const std::vector<File>& files, uint64_t byteCount, uint64_t* waited)
{
    fit(files.size());
    const uint64_t step = std::max<uint64_t>(byteCount, 1);
    uint64_t ahead = 0;
    for (size_t i = 0; i < files.size(); i++) {
        if (files[i].mDescriptor < 0)
            continue;
        // The system would take the whole output into its cache and leave all of it to the flush before
        // the rename. Handed in larger pieces, the bytes would be written as larger pieces, whose pages are
        // all done only once the whole piece is.
        if (files[i].mEnd >= mHanded[i] + step)
            hand(files, i, files[i].mEnd, step);
        ahead += (files[i].mEnd > mWrittenBack[i]) ? files[i].mEnd - mWrittenBack[i] : 0;
    }
    if (ahead <= kWindow)
        return true;
    // Ahead by what was not handed yet alone (more files than the window holds pieces): handed now.
    if (mPieces.empty())
        for (size_t i = 0; i < files.size(); i++)
            if (files[i].mDescriptor >= 0)
                hand(files, i, files[i].mEnd, step);
    const uint64_t bytes = waitForOldestPiece(files);
    if (waited != nullptr)
        *waited += bytes;
    return ahead - bytes <= kWindow;
}

bool WritebackGroupPacer::flushSlice(const std::vector<File>& files, uint64_t byteCount, uint64_t* flushed)
{
    fit(files.size());
    const uint64_t step = std::max<uint64_t>(byteCount, 1);
    // Everything still to write goes to the disk at once, so that it is busy while the slices wait.
    for (size_t i = 0; i < files.size(); i++)
        if (files[i].mDescriptor >= 0)
            hand(files, i, files[i].mEnd, step);
    const uint64_t bytes = waitForOldestPiece(files);
    if (flushed != nullptr)
        *flushed += bytes;
    return mPieces.empty();
}

void setWritebackRangeHook(WritebackRangeHook hook)
{
    sRangeHook.store(hook);
}

} // namespace platform
