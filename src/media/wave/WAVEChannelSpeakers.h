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
