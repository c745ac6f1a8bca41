/*
 * Walks a stream's bytes backwards in windows, leaving it to the caller's look to judge each
 * offset, and works out the sample at which a frame ends.
 */
#include "media/flac/FLACStreamEnd.h"

#include <algorithm>
#include <vector>

bool searchFLACStreamEnd(const FLACReadAtProc& readAt, UInt64 from, UInt64 end, UInt64 windowSize,
                         UInt32 reach, const FLACEndLookProc& look)
{
    if ((end <= from) || (windowSize == 0) || (reach == 0))
        return false;
    std::vector<UInt8> window;
    for (UInt64 stop = end; stop > from;) {
        const UInt64 start = (stop - from > windowSize) ? stop - windowSize : from;
        // The reach - 1 bytes past stop let the window's last offset be looked at whole, though
        // the window after it began there; at the stream's end there are none to add.
        const size_t size = size_t(std::min<UInt64>(end - start, (stop - start) + reach - 1));
        window.resize(size);
        if (!readAt(start, window.data(), UInt32(size)))
            return false;
        // The offsets this window looks at: each with reach bytes from it on, up to where the window after
        // it began looking.
        const size_t count = (size >= reach) ? std::min<size_t>(size_t(stop - start), size - reach + 1) : 0;
        for (size_t at = count; at-- > 0;) {
            const EFLACEndLook found = look(std::span<const UInt8>(window.data(), size), at, start);
            if (found != EFLACEndLook::kGoOn)
                return found == EFLACEndLook::kFound;
        }
        stop = start;
    }
    return false;
}

UInt64 getFLACSampleAfterFrame(const SFLACFrameHeader& frame, std::span<const UInt8> streamInfo)
{
    // With one block size of 4096, frame number 10 holding 1000 samples ends at 40960 + 1000 =
    // 41960.
    return getFLACFrameFirstSample(frame, streamInfo) + frame.mBlockSize;
}
