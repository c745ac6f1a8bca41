// Process settings' output as a test sets it: the file type and one audio track of the codec, bits, rate
// and channel map (rate 0 and map 0: the source's). The file's other settings are left as they are.
#pragma once

#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "toolbox/Types.h"

inline CAudioTrackMediaInfo& setOutputTrack(CFileMediaInfo& output, UInt32 fileType, UInt32 codec,
                                            UInt8 bits = 16, Float32 rate = 0, UInt16 channelMap = 0)
{
    output.removeAllTrackMediaInfos();
    output.setFileTypeID(fileType);
    CAudioTrackMediaInfo& track = *output.addAudioTrackMediaInfo();
    track.setCodecTypeID(codec);
    track.setBits(bits);
    track.setSampleRate(rate);
    track.setChannelMap(channelMap);
    return track;
}
