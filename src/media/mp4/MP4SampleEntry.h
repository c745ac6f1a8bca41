// The sample entry of a written MPEG-4 sound track ('stsd' entry 1): the 28-byte audio body and the
// codec's configuration atom taken from the encoder's magic cookie. A cookie that holds no configuration a
// decoder could use makes no entry, since the file would not play.
#pragma once

#include "media/mp4/MP4BigEndianBytes.h"
#include "media/mp4/MP4SampleTables.h"

// 'alac': the cookie is 'frma' "alac" followed by the 'alac' atom, or the bare 24-byte configuration
// (beginning with a frame length of 4096 in either byte order). 'mp4a': 'frma' "mp4a", an 'mp4a' atom and
// the 'esds' atom, or the bare ES descriptor, which must describe an AAC stream; its decoder configuration
// states the bit rates given (those of the written packets), nothing else of it changed. The cookie is
// never read past its end. Rates above 65535 Hz, which the 16.16 field can't hold, are written as 44100 Hz.
// 'Core' 'Parm' for an empty or unusable cookie, with a log line.
[[nodiscard]] ResultCode makeMP4SampleEntry(UInt32 codecID, const CData& cookie, UInt32 channels, UInt32 bits,
                                            UInt32 rate, const SMP4BitRates& bitRates,
                                            CBigEndianBytes& entry);
