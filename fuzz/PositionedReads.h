// Reads from positions, as regions, loops, portions and the player's start read a file: what the fuzz
// targets of readers that seek check alike. Each read from a position is followed by a few reads on, so
// that the state a seek leaves behind is read from too.
#pragma once

#include "FuzzSupport.h"

#include "media/AudioReadPosition.h"
#include "media/CAudioData.h"

#include <vector>

namespace fuzz {

// read(data, position) is the reader's read; frameBytes the bytes of one delivered frame (0: not known,
// not checked). A block read from a position starts at that very frame and holds whole frames; a failed
// read delivers nothing.
template <typename Read>
void sReadAtPositions(Read read, Float32 rate, const std::vector<UInt64>& positions, UInt32 frameBytes,
                      const char* file)
{
    CAudioData data(4096);
    const SAudioReadPosition next{SAudioReadPosition::kModeContinue, CTimeInfo()};
    for (UInt64 position : positions) {
        const SAudioReadPosition at{SAudioReadPosition::kModeSeek,
                                    CTimeInfo(CTimeInfo::kFormatSamples, SInt64(position), rate)};
        for (int reads = 0; reads < 3; reads++) {
            ResultCode result = read(&data, (reads == 0) ? at : next);
            if (result != kNoError) {
                sCheck(data.getUsedByteCount() == 0, file, "bytes delivered with a failure");
                break;
            }
            if (reads == 0)
                sCheck(UInt64(data.getSampleCount()) == position, file,
                       "a read from a position starts elsewhere");
            if (frameBytes != 0)
                sCheck(data.getUsedByteCount() == data.getFrameCount() * frameBytes, file,
                       "a block of other than whole frames");
            const UInt8* bytes = static_cast<const UInt8*>(data.getBytes());
            for (UInt32 i = 0; i < data.getUsedByteCount(); i += 61)
                sUse(bytes[i]);
        }
    }
}

} // namespace fuzz
