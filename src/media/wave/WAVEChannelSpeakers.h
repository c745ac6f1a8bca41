// The speakers of a channel map as WAVE's channel-mask bits, one per channel in the map's order. Other
// formats that name speakers one by one (AAC's channel elements, AIFF's channel descriptions) take them from
// here, so that a layout means the same speakers in every format we write it to as in WAVE.
#pragma once

#include "toolbox/Types.h"

#include <vector>

// The bit of each channel of the map: a layout a WAVE mask names holds its speakers in the order of the
// mask's bits, and the mask tells which pair its "Ls Rs" are (the side pair where it has no back pair);
// any other layout by the channel-layout table's names, whose rear pair ("Rls Rrs") and the octagon's wide
// pair are WAVE's side pair. Empty when the map names no speakers (a plain count, an unnamed map), names
// one that has no bit ("Lt Rt"), or names one twice.
std::vector<UInt32> getWAVESpeakerBitsOfChannelMap(UInt16 channelMap);

// The place a surround speaker takes in a layout (WAVE bits) that lacks its own: a side-pair speaker (SL,
// SR) the back pair's (BL, BR) and the other way round, where the layout has that place and the speakers
// placed (WAVE bits) have none of that other pair, so that a 5.1 of side surrounds goes into a layout of
// back surrounds but a 7.1's side pair never onto the back pair it also has. 0 where it takes none.
UInt32 getStandInSurroundBit(UInt32 bit, UInt32 layout, UInt32 speakers);
