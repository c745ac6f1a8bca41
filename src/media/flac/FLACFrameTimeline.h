// Where the frames of a FLAC stream play, native or in Ogg. The walks state each frame as a unit of the
// shared timeline (media/StreamTimeline.h): its number is its claim, of frames of its own size or, where the
// stream's blocks vary, of its first sample; exact and checked by its CRC, so a number that moves from what
// the frame before leads to expect tells a part begun or frames lost. Parts joined one after another
// (ffmpeg's concat copy) keep each its own numbers, and other readers play such frames in the order they
// stand. What is left to FLAC is the reader's record of each placed frame.
#pragma once

#include "media/StreamTimeline.h"
#include "media/flac/FLACHeaderBlocks.h"

#include <span>
#include <vector>

// What a frame's header says, as a unit of the shared timeline: where it stands, its samples and its number.
SStreamUnit makeFLACFrameUnit(UInt64 offset, const SFLACFrameHeader& header);

// The reader's marks of the frames the timeline placed, one a frame in the order they stand: each frame's
// number and whether it counts samples come back from its claim.
std::vector<SFLACFrameMark> markFLACFrames(std::span<const SStreamUnit> frames,
                                           const SStreamUnitTimeline& placed);
