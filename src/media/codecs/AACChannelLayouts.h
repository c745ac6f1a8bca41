// The speakers of an AAC track, by the channel-layout table's names of its channel map. Encoders and
// decoders of AAC take and give the speakers in the order of their WAVE channel-mask bits, whatever order
// the map names them in: the channels are reordered at the codec.
#pragma once

#include "toolbox/Types.h"

#include <vector>

// The speakers (WAVE channel-mask bits) AAC writes for the channel map, and for each of them, in the order
// of their bits, the map's channel that holds it. Mono, stereo, a matrix-encoded pair and a plain count are
// the layout their count stands for; any other pair is its own speakers ("Stereo - C LFE" is a centre and an
// LFE). False when AAC can't carry the speakers (the encoder has no layout for them, or the map names a
// speaker no layout of AAC has, or names none: a file's speakers beyond our layouts).
bool getAACSpeakersOfChannelMap(UInt16 channelMap, UInt32& speakers, std::vector<SInt32>& channelOfSpeaker);

// The channel map our tables give the speakers a decoder delivers: the first layout of the channel-layout
// table that names them all, in whatever order; 0 when none does.
UInt16 getChannelMapOfAACSpeakers(UInt32 speakers);
