// The speakers of an Apple Lossless track. The format has one layout for each channel count, which a
// stream can't change or name otherwise: a track is written with its speakers in that layout's places, or
// not at all, lest a decoder play a speaker from another's place (a 7.1's side pair from the front-centre
// pair of the layout of 8 channels).
#pragma once

#include "toolbox/Types.h"

#include <vector>

// For each channel of the count's layout, in the order the encoder takes them, the map's channel that
// holds its speaker. A surround pair stands for the other where the layout has a place for one of them and
// the map names only the other (the side pair of a 5.1 is the surround pair of the layout of 6). Mono,
// stereo, a matrix-encoded pair and a plain count are the layout their count stands for, their channels
// as they are. False when the map names a speaker the layout has no place for (a 7.1 of side and back
// pairs, a pair of a centre and an LFE), names speakers beyond our layouts, or has a count the format has no
// layout of.
bool getAppleLosslessChannelOrder(UInt16 channelMap, std::vector<SInt32>& channelOfSpeaker);
