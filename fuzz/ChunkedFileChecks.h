// What the fuzz targets of the chunked file types (AIFF, WAVE) check alike once a file is recognised: the
// times of its loops, markers and regions, and how many bytes a decoder delivers through the read
// callbacks it was given.
#pragma once

#include "FuzzSupport.h"

#include "library/CMediaFileMetadata.h"
#include "media/AudioReadPosition.h"
#include "media/CAudioData.h"
#include "media/codecs/CAudioCodec.h"

namespace fuzz {

// Every time at the track's rate and not negative.
inline void sCheckMetadataTimes(const CMediaFileMetadata& metadata, Float32 rate, const char* file)
{
    auto check = [&](const CTimeInfo& time) {
        sCheck(time.getSampleRate() == rate, file, "a time is not at the track's rate");
        sCheck(time.getSampleCount() >= 0, file, "a time is negative");
    };
    for (UInt32 i = 0; i < metadata.mLoops.getCount(); i++) {
        check(metadata.mLoops[i]->mStartTime);
        check(metadata.mLoops[i]->mDuration);
    }
    for (UInt32 i = 0; i < metadata.mMarkers.getCount(); i++)
        check(metadata.mMarkers[i]->mTime);
    for (UInt32 i = 0; i < metadata.mRegions.getCount(); i++) {
        check(metadata.mRegions[i]->mStartTime);
        check(metadata.mRegions[i]->mDuration);
    }
}

// Decodes from the first frame until the decoder stops; the bytes it delivered.
inline UInt64 sDecodeAll(CAudioCodec& decoder, Float32 rate)
{
    CAudioData buffer(4096);
    UInt64 delivered = 0;
    const SAudioReadPosition start{SAudioReadPosition::kModeSeek,
                                   CTimeInfo(CTimeInfo::kFormatSamples, 0, rate)};
    const SAudioReadPosition next{SAudioReadPosition::kModeContinue, CTimeInfo()};
    for (ResultCode result = decoder.decode(&buffer, start); result == kNoError;
         result = decoder.decode(&buffer, next))
        delivered += buffer.getUsedByteCount();
    return delivered;
}

} // namespace fuzz
