// The track formats that units offer for negotiation: any sample rate, the rest fixed or a wildcard.
#pragma once

#include "library/CAudioTrackMediaInfo.h"

// Sets the codec, bits, channel map and interleaving, with a sample rate of "any".
void setOfferedFormat(CAudioTrackMediaInfo& format, UInt32 codecTypeID, UInt8 bits, UInt16 channelMap,
                      bool interleaved);
