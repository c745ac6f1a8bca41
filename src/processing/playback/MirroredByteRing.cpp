/*
 * A byte queue without locks for one writer and one reader. Each side asks for a contiguous span,
 * copies, then reports how much it used. The read and write counts are running totals: their
 * difference is the fill level, and each modulo the length is a position in the buffer. The memory
 * is either mapped twice in a row, so a span may run past the end, or a plain heap block, where
 * spans stop at the end.
 */
#include "processing/playback/MirroredByteRing.h"

#include "platform/MirroredMemory.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <cstdlib>
#include <cstring>

MirroredByteRing* MirroredByteRingCreate(UInt32 size)
{
    auto* ring = new MirroredByteRing;
    platform::SMirroredMemory memory;
    platform::SMirroredMemoryFailure failure;
    if (platform::mapMirroredMemory(size, memory, failure)) {
        ring->mUsesMirror = true;
        ring->mBuffer = memory.mAddress;
        // The length comes from the mapping rather than from the request, and all later arithmetic
        // uses it.
        ring->mLength = UInt32(memory.mLength);
        ring->mBufferEnd = ring->mBuffer + ring->mLength;
        return ring;
    }
    // A failed mapping is only logged: the caller still gets a ring, with shorter spans near the
    // end.
    LogErrorCode(makePOSIXResultCode(failure.mError), CString(failure.mStep));
    delete ring;
    return MirroredByteRingCreateOnHeap(size);
}

MirroredByteRing* MirroredByteRingCreateOnHeap(UInt32 size)
{
    auto* ring = new MirroredByteRing;
    ring->mUsesMirror = false;
    // A ring of no bytes could never be read or written; one byte keeps the arithmetic sound.
    ring->mLength = (size > 0) ? size : 1;
    ring->mBuffer = static_cast<UInt8*>(std::calloc(ring->mLength, 1));
    ring->mBufferEnd = ring->mBuffer + ring->mLength;
    return ring;
}

void MirroredByteRingDispose(MirroredByteRing* ring)
{
    if (ring == nullptr)
        return;
    // Memory must go back the way it was obtained, and the flag set at creation tells which way
    // that was.
    if (ring->mUsesMirror) {
        platform::SMirroredMemory memory{ring->mBuffer, ring->mLength};
        platform::unmapMirroredMemory(memory);
    } else {
        std::free(ring->mBuffer);
    }
    delete ring;
}

// Both sides must be idle here: the counts are reset in two steps, and a reader between them would
// set the old write count against a read count of 0.
void MirroredByteRingEmpty(MirroredByteRing* ring)
{
    ring->mReadCount.store(0, std::memory_order_release);
    ring->mWriteCount.store(0, std::memory_order_release);
}

UInt32 MirroredByteRingGetReadable(const MirroredByteRing* ring, UInt8** outPointer)
{
    // The writer's count is loaded with acquire, so the bytes it covers are visible before they're read.
    UInt64 readCount = ring->mReadCount.load(std::memory_order_relaxed);
    UInt64 used = ring->mWriteCount.load(std::memory_order_acquire) - readCount;
    UInt32 offset = UInt32(readCount % ring->mLength);
    UInt32 readable = UInt32(used);
    // With length 8, read count 6 and write count 10, 4 bytes are used from offset 6: the heap
    // ring offers 2 now and 2 after DidRead, the mirrored one all 4.
    if (!ring->mUsesMirror && readable > ring->mLength - offset)
        readable = ring->mLength - offset;
    if (outPointer != nullptr)
        *outPointer = (used == 0) ? nullptr : ring->mBuffer + offset;
    return readable;
}

void MirroredByteRingDidRead(MirroredByteRing* ring, UInt32 count)
{
    if (count == 0)
        return;
    // Release: the writer may reuse the bytes only after they have been read.
    ring->mReadCount.fetch_add(count, std::memory_order_release);
}

UInt32 MirroredByteRingGetWritable(const MirroredByteRing* ring, UInt8** outPointer)
{
    UInt64 writeCount = ring->mWriteCount.load(std::memory_order_relaxed);
    // Acquire pairs with the release in DidRead, so the reader is finished with the bytes before
    // they are offered for writing.
    UInt64 used = writeCount - ring->mReadCount.load(std::memory_order_acquire);
    UInt32 offset = UInt32(writeCount % ring->mLength);
    UInt32 writable = ring->mLength - UInt32(used);
    if (!ring->mUsesMirror && writable > ring->mLength - offset)
        writable = ring->mLength - offset;
    // Unlike the read side, a full ring still yields a pointer, so the returned count must decide.
    if (outPointer != nullptr)
        *outPointer = ring->mBuffer + offset;
    return writable;
}

void MirroredByteRingDidWrite(MirroredByteRing* ring, UInt32 count)
{
    if (count == 0)
        return;
    // Release publishes the bytes with the count, so they must be in place before this call.
    ring->mWriteCount.fetch_add(count, std::memory_order_release);
}
