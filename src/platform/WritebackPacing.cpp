#include "platform/WritebackPacing.h"

#include <algorithm>
#include <atomic>

#include <fcntl.h>

namespace platform {

namespace {

// A wait is for the writing asked for when the range was handed, and asks for none of its own. Asked to
// write as well, the system would hand anew any page of the range written again since (a header, rewritten
// once the file is whole), behind everything handed before it, and the wait would last until all of that
// is written: the whole of an output smaller than the window, at the first wait of its last flush. Such
// pages are left to the fsync before the rename, which then finds them alone.
constexpr unsigned int kWait = SYNC_FILE_RANGE_WAIT_BEFORE;

std::atomic<WritebackRangeHook> sRangeHook{nullptr};

void sHand(int descriptor, uint64_t from, uint64_t to)
{
    if (WritebackRangeHook hook = sRangeHook.load())
        hook(descriptor, from, to - from, SYNC_FILE_RANGE_WRITE);
    (void)::sync_file_range(descriptor, off64_t(from), off64_t(to - from), SYNC_FILE_RANGE_WRITE);
}

void sWaitFor(int descriptor, uint64_t from, uint64_t to)
{
    if (WritebackRangeHook hook = sRangeHook.load())
        hook(descriptor, from, to - from, kWait);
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

uint64_t WritebackGroupPacer::handOnePiece(const std::vector<File>& files, uint64_t step, uint64_t least)
{
    size_t chosen = files.size();
    for (size_t i = 0; i < files.size(); i++)
        if ((files[i].mDescriptor >= 0) && (files[i].mEnd > mHanded[i]) &&
            (files[i].mEnd - mHanded[i] >= least) &&
            ((chosen == files.size()) || (mHanded[i] < mHanded[chosen])))
            chosen = i;
    if (chosen == files.size())
        return 0;
    const uint64_t from = mHanded[chosen];
    const uint64_t end = files[chosen].mEnd;
    // Counted from what is left, so that a count meaning "all of it" can't wrap around.
    const uint64_t to = (end - from <= step) ? end : from + step;
    sHand(files[chosen].mDescriptor, from, to);
    mPieces.push_back({chosen, from, to});
    mHanded[chosen] = to;
    return to - from;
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

bool WritebackGroupPacer::paceSlice(const std::vector<File>& files, uint64_t byteCount, uint64_t* waited,
                                    uint64_t* handed)
{
    fit(files.size());
    const uint64_t step = std::max<uint64_t>(byteCount, 1);
    uint64_t ahead = 0;
    for (size_t i = 0; i < files.size(); i++)
        if (files[i].mDescriptor >= 0)
            ahead += (files[i].mEnd > mWrittenBack[i]) ? files[i].mEnd - mWrittenBack[i] : 0;
    if ((ahead > kWindow) && !mPieces.empty()) {
        const uint64_t bytes = waitForOldestPiece(files);
        if (waited != nullptr)
            *waited += bytes;
        if (bytes > 0)
            return ahead - bytes <= kWindow;
    }
    // The system would take the whole output into its cache and leave all of it to the flush before the
    // rename. Ahead by what was not handed yet alone (more files than the window holds pieces), a piece
    // is handed however small.
    const uint64_t bytes = handOnePiece(files, step, (ahead > kWindow) ? 1 : step);
    if (handed != nullptr)
        *handed += bytes;
    return ahead <= kWindow;
}

bool WritebackGroupPacer::flushSlice(const std::vector<File>& files, uint64_t byteCount, uint64_t* flushed,
                                     uint64_t* handed)
{
    fit(files.size());
    // Everything still to write goes to the disk first, so that it is busy while the later calls wait.
    if (const uint64_t bytes = handOnePiece(files, std::max<uint64_t>(byteCount, 1), 1); bytes > 0) {
        if (handed != nullptr)
            *handed += bytes;
        return false;
    }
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
