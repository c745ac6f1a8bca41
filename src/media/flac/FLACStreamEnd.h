// Where a FLAC stream's audio ends: the sample after its last whole frame, by that frame's own number as
// libFLAC counts it. A native stream and a stream in Ogg each tell their last frame by a rule of their own
// (the last frame header whose CRC-16 holds to the stream's end; the last packet begun on the stream's last
// page), and both look for it from the end back, a window of bytes at a time.
#pragma once

#include "media/flac/FLACHeaderBlocks.h"

#include <functional>
#include <span>

enum class EFLACEndLook { kGoOn, kFound, kGiveUp };

// Looks at each offset of the stream from the end back to from, the latest first: called with the bytes of
// a window and an offset in it from which at least `reach` bytes of the window run on (to the window's end,
// which is the end given for the last window). The search ends where the look finds the end or gives up.
// Windows look at windowSize offsets each (the whole span from `from` when that is less). False when the
// look found nothing, gave up, or the bytes could not be read.
using FLACEndLookProc =
    std::function<EFLACEndLook(std::span<const UInt8> window, size_t at, UInt64 windowOffset)>;
bool searchFLACStreamEnd(const FLACReadAtProc& readAt, UInt64 from, UInt64 end, UInt64 windowSize,
                         UInt32 reach, const FLACEndLookProc& look);

// The sample number after the frame: its first sample as libFLAC counts it (by STREAMINFO's contents, 34
// bytes) and its samples.
UInt64 getFLACSampleAfterFrame(const SFLACFrameHeader& frame, std::span<const UInt8> streamInfo);
