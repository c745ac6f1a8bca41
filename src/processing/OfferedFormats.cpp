/*
 * Fills a format in place from the caller's four values and fixes the rest: any sample rate,
 * little-endian, not offset binary.
 */
#include "processing/OfferedFormats.h"

void setOfferedFormat(CAudioTrackMediaInfo& format, UInt32 codecTypeID, UInt8 bits, UInt16 channelMap,
                      bool interleaved)
{
    format.setCodecTypeID(codecTypeID);
    format.setBits(bits);
    format.setSampleRate(CAudioTrackMediaInfo::kSampleRateAny);
    format.setChannelMap(channelMap);
    format.setDataIsInterleaved(interleaved);
    format.setDataIsBigEndian(false);
    format.setDataIsOffsetBinary(false);
}
