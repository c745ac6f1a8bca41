// The Vorbis encoder's choices, kept as the codec settings record of an output track. Written as version 2
// (20 bytes, numbers big-endian):
//    0  1  version, 2
//    1  1  pass the minimum bit rate (1 = yes)
//    2  1  pass the maximum bit rate (1 = yes)
//    3  1  quality mode (non-zero) or managed bit-rate mode (0)
//    4  4  nominal bit rate, bits per second
//    8  4  minimum bit rate
//   12  4  maximum bit rate
//   16  4  quality, the bits of an IEEE 754 single
// Version 1 records (at least 12 bytes) are still read: the quality-mode byte at 1, the nominal bit rate at
// 4 and the quality at 8; they name no minimum or maximum. Any other record (empty, shorter, another
// version) stands for the defaults: quality mode at 0.5.
#pragma once

#include "toolbox/CData.h"

struct SVorbisAudioCodecSettings
{
    static constexpr UInt8 kVersion = 2;
    static constexpr UInt32 kRecordSize = 20;
    static constexpr UInt32 kVersion1RecordSize = 12;

    bool mUseMinBitRate = false;
    bool mUseMaxBitRate = false;
    // Non-zero: quality (variable bit rate) mode; 0: managed bit-rate mode.
    UInt32 mUseQuality = 1;
    UInt32 mNominalBitRate = 128000;
    UInt32 mMinBitRate = 6000;
    UInt32 mMaxBitRate = 250000;
    Float32 mQuality = 0.5f;

    SVorbisAudioCodecSettings() = default;
    explicit SVorbisAudioCodecSettings(const CData& record);

    // Always version 2.
    CData getData() const;

    bool operator==(const SVorbisAudioCodecSettings& other) const = default;
};

// What the encoder is set up with: the quality alone in quality mode, else the three bit rates, -1 for
// one that is not passed.
struct SVorbisEncoderParameters
{
    bool mQualityMode = true;
    Float32 mQuality = 0.5f;
    long mMaxBitRate = -1;
    long mNominalBitRate = -1;
    long mMinBitRate = -1;

    bool operator==(const SVorbisEncoderParameters& other) const = default;
};

SVorbisEncoderParameters getVorbisEncoderParameters(const SVorbisAudioCodecSettings& settings);
