// Joining the frames that several AAC encoders made of the same stretch of sound into one frame, for a layout
// coded through a program configuration (AACChannelElements.h): each encoder codes one element, and the
// elements go into one raw data block in the order the configuration lists them.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <vector>

namespace platform {

// Appends the channel element that ends another encoder's frame to the frame, before its END, as an
// element of the kind given numbered tag. Fill elements in front of it come along; silent channel elements
// in front of it (the pair of the 2.1 encoder that codes an LFE) are left out. Without a parser of the
// spectral data, the element taken is the one that runs to the END, and only silent elements (all their
// bands of the zero codebook, so of no spectral data) can be stepped over. False, and the frame as it was,
// when either frame doesn't end as frames end (an END element and zero bits to the byte), or the other
// doesn't end in an element of the kind behind elements that can be stepped over.
bool appendAACFrameElement(std::vector<UInt8>& frame, const UInt8* other, size_t otherSize, UInt32 kind,
                           UInt8 tag);

} // namespace platform
