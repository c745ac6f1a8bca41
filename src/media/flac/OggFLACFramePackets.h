// The bytes of one FLAC frame of an Ogg stream, taken out of its pages as the page walk found it
// (OggFLACSequence.h): a stream whose frames play in the order they stand is handed to libFLAC a frame at a
// time, as a native stream, and libFLAC never reads its pages. A later stream chained after the first is read
// so as it stands, its pages neither renumbered nor marked anew.
#pragma once

#include "media/flac/FLACHeaderBlocks.h"

#include <optional>
#include <vector>

// The packet of the frame that is the index-th (from 0) of the frames that begin on the page at the offset,
// in the order they stand: packets that go on from a page before, are empty or begin no frame are not
// counted. A packet that goes on past the page is taken on from the next pages of its stream (its serial
// number, each numbered after the one before), whatever lies between them. None where the page or the packet
// can't be read whole (a page that fails its checksum or is cut; the packet's end missing), or where it would
// be longer than a frame can be.
std::optional<std::vector<UInt8>> readOggFLACFramePacket(const FLACReadAtProc& readAt, UInt64 streamLength,
                                                         UInt64 pageOffset, size_t index);
