// The FLAC encoder's choices, kept as the codec settings record of an output track. The record stores its
// numbers big-endian:
//    0  1  version, 1
//    1  1  loose mid-side stereo (1 = on)
//    2  1  exhaustive model search (1 = on)
//    3  1  mid-side stereo (1 = on)
//    4  1  compression level, given to the encoder before the fields
//    5  3  zero
//    8  4  block size in samples
//   12  4  maximum LPC order
//   16  4  maximum residual partition order
//   20  4  minimum residual partition order
// Any other record (empty, shorter, another version) stands for the defaults, which are level 5.
#pragma once

#include "toolbox/CData.h"

struct SFLACAudioCodecSettings
{
    static constexpr UInt8 kVersion = 1;
    static constexpr UInt32 kRecordSize = 24;

    bool mLooseMidSideStereo = false;
    bool mExhaustiveModelSearch = false;
    bool mMidSideStereo = true;
    // The encoder is given the level first, then the fields below, which replace what the level set:
    // the level adds only what no field names (apodization, coefficient precision and Rice searches).
    UInt32 mCompressionLevel = 5;
    UInt32 mBlockSize = 4608;
    UInt32 mMaxLPCOrder = 8;
    UInt32 mMaxResidualPartitionOrder = 3;
    UInt32 mMinResidualPartitionOrder = 3;

    SFLACAudioCodecSettings() = default;
    explicit SFLACAudioCodecSettings(const CData& record);

    // Version 1, 24 bytes.
    CData getData() const;

    // Copies the preset of level 0 to 8 into every field but the level itself; a higher level changes
    // nothing.
    void applyCompressionLevel(UInt32 level);

    bool operator==(const SFLACAudioCodecSettings& other) const = default;
};
