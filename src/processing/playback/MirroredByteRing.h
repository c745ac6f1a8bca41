// A byte ring with one writer thread and one reader thread. Its memory is mapped twice, back to back
// (platform/MirroredMemory.h), so that every readable or writable region is one contiguous run however
// it wraps; where that mapping can't be made the ring falls back to a plain heap block, whose regions
// stop at its end.
//
// The fill is kept as two running byte counts, each moved by one side only and published with release
// stores: the reader's count never passes the writer's, and their difference tells a full ring from an
// empty one. (A null read pointer as the "empty" mark needs both sides to write it, and a reader that
// empties the ring while the writer commits would lose the new bytes.)
#pragma once

#include "toolbox/Types.h"

#include <atomic>

struct MirroredByteRing
{
    // True when the memory is the double mapping, false for the heap fallback.
    bool mUsesMirror = false;
    UInt8* mBuffer = nullptr;
    // mBuffer + mLength: the end of the first mapping; the mirror lies behind it.
    UInt8* mBufferEnd = nullptr;
    // The requested size rounded up to whole pages when mirrored, the requested size for the fallback.
    UInt32 mLength = 0;
    // Bytes ever read and ever written since the last empty: the reader moves the first, the writer the
    // second.
    std::atomic<UInt64> mReadCount{0};
    std::atomic<UInt64> mWriteCount{0};
};

// Never fails: a mapping that can't be made is logged and the heap fallback is used.
MirroredByteRing* MirroredByteRingCreate(UInt32 size);
// The fallback itself: size bytes of heap.
MirroredByteRing* MirroredByteRingCreateOnHeap(UInt32 size);
void MirroredByteRingDispose(MirroredByteRing* ring);

// Forgets the contents and starts again at mBuffer. Only while neither side is using the ring.
void MirroredByteRingEmpty(MirroredByteRing* ring);

// Reader side. The readable bytes and where they start (null when the ring is empty; outPointer may be
// null).
UInt32 MirroredByteRingGetReadable(const MirroredByteRing* ring, UInt8** outPointer);
void MirroredByteRingDidRead(MirroredByteRing* ring, UInt32 count);

// Writer side. The writable bytes and where they start (outPointer may be null).
UInt32 MirroredByteRingGetWritable(const MirroredByteRing* ring, UInt8** outPointer);
void MirroredByteRingDidWrite(MirroredByteRing* ring, UInt32 count);
