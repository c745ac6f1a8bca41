// The bytes of the FLAC frames of an Ogg stream, taken out of their pages as the page walk found them
// (OggFLACSequence.h): a stream whose frames play in the order they stand is handed to libFLAC a frame at a
// time, as a native stream, and libFLAC never reads its pages. A later stream chained after the first is read
// so as it stands, its pages neither renumbered nor marked anew.
#pragma once

#include "media/flac/FLACHeaderBlocks.h"

#include <optional>
#include <vector>

// The packets of the frames that begin on the page at the offset, in the order they stand: packets that go
// on from a page before, are empty or begin no frame are none of them. A packet that goes on past the page
// is taken on from the next pages of its stream (its serial number, each numbered after the one before),
// whatever lies between them. Each is none where it can't be read whole (its end missing), or would be
// longer than a frame can be; there are none at all where the page can't be read whole (one that fails its
// checksum or is cut, or no page at the offset). The page is read for its own bytes alone, and so is each
// page a packet goes on over where it follows on at once.
std::optional<std::vector<std::optional<std::vector<UInt8>>>>
readOggFLACFramePackets(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 pageOffset);
