// Track formats as the platform's audio converter describes streams, and the log lines that show such a
// description when a converter can't be made for it.
#pragma once

#include "platform/AudioStreamFormat.h"

class CAudioTrackMediaInfo;
class CString;

// The stream description of a linear PCM track format: 'lpcm' at the format's rate; float samples for
// 'fPCM', else signed integers (8-bit offset-binary data is flipped to signed by the converter unit
// before it reaches the converter); always packed; big-endian and non-interleaved as the format's flags
// say, a mono format counting as interleaved; one frame per packet.
platform::SAudioStreamFormat makeAudioStreamFormat(const CAudioTrackMediaInfo& format);

// Logs the heading, then one line per field with the names padded to one column and the flags in hex:
//     Source ASBD:
//     \tSample Rate:        44100
//     ...
//     \tBits per Channel:   16
void logAudioStreamFormat(const CString& heading, const platform::SAudioStreamFormat& format);
