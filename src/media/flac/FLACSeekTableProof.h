// Whether a native stream's seek table proves its frames' numbers where identification's few looks could not
// (a stretch of silence, or a last block much shorter than the others, makes STREAMINFO's smallest frame a few
// bytes, and the bytes then bound no number). An encoder writes each seek point from its own count of the
// samples before the frame, and the frame's offset from the first: a stream whose frames stand at every point
// numbered as it says has kept the encoder's frames in their places. A join made from the file (a later cut
// numbered forward past audio left out) moves the frames after the join, and the points there find other
// frames, or none. Checking the points reads one frame a point, where a walk reads every frame.
#pragma once

#include "media/flac/FLACFrameWalk.h"

#include <span>

// The seek table's contents (a whole number of 18-byte points) of a stream whose frames begin at the offset
// from, the first numbered firstSample and the last ending at endSample; STREAMINFO's contents (34 bytes).
// True when the table has points through the stream, spaced as an encoder spaces them up to its end, and
// every point's frame is a whole frame, at the point's offset, numbered as the point says.
bool isFLACNumberingProvedBySeekTable(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 from,
                                      std::span<const UInt8> table, UInt64 firstSample, UInt64 endSample,
                                      std::span<const UInt8> streamInfo, const SFLACFrameBounds& bounds);
