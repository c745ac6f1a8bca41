/*
 * Answers from a fixed list of codec IDs, without state; getOutputComment asks it before writing a
 * track's bits.
 */
#include "jobs/processor/ProcessorBitDepth.h"

#include "library/CAudioTrackMediaInfo.h"
#include "media/flac/CFLACAudioCodec.h"
#include "platform/AudioStreamFormat.h"

namespace processorbits {

bool codecHasBitDepth(UInt32 codecID)
{
    switch (codecID) {
    case CAudioTrackMediaInfo::kCodecTypeIntegerPCM:
    case CAudioTrackMediaInfo::kCodecTypeFloatPCM:
    case 'fl32':
    case CFLACAudioCodec::kCodecID:
    case platform::kAudioFormatAppleLossless:
        return true;
    default:
        // A lossless codec missing from the list lands here too, so a new one must be added above.
        return false;
    }
}

} // namespace processorbits
