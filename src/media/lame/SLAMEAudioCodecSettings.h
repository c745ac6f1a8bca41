// The MP3 encoder's settings record: what the LAME settings window stores in an output track's codec
// settings and what the encoder reads back. The record is written in its newest form (24 bytes); the three
// older forms are still read. Numbers are big-endian, and a flag byte counts as true only when it is
// exactly 1. A record that is empty, of an unknown version or shorter than its version's size reads as the
// defaults: the data comes from stored settings and documents, so nothing in it is trusted.
#pragma once

#include "toolbox/CData.h"

struct SLAMEAudioCodecSettings
{
    // Encoding methods.
    static constexpr UInt32 kMethodConstantBitRate = 0;
    static constexpr UInt32 kMethodAverageBitRate = 1;
    // Any other value is variable bit rate.
    static constexpr UInt32 kMethodVariableBitRate = 2;

    // Stereo modes; 4 and above leave the choice to the library.
    static constexpr UInt32 kStereoModeAutomatic = 0;
    static constexpr UInt32 kStereoModeMono = 1;
    static constexpr UInt32 kStereoModeStereo = 2;
    static constexpr UInt32 kStereoModeJointStereo = 3;

    static constexpr UInt32 kVersion = 4;
    static constexpr UInt32 kLength = 24;

    // When false the output rate is pinned to the input rate.
    bool mAllowSampleRateAdjustment = true;
    bool mMinimumStrictlyEnforced = false;
    // The frame header's copyright and original bits.
    bool mCopyrighted = false;
    bool mOriginal = false;
    bool mStrictISOCompliance = false;
    UInt32 mMethod = kMethodVariableBitRate;
    UInt32 mStereoMode = kStereoModeAutomatic;
    // The library's quality, 0 (best) to 9.
    UInt8 mQuality = 5;
    // kbit/s: the constant rate, or the average for average bit rate.
    UInt32 mBitRate = 128;
    // kbit/s, 0 for none; variable and average bit rate only.
    UInt32 mMinimumBitRate = 0;
    UInt32 mMaximumBitRate = 0;

    SLAMEAudioCodecSettings() = default;
    explicit SLAMEAudioCodecSettings(const CData& data);

    // The version 4 record.
    CData getData() const;

    bool operator==(const SLAMEAudioCodecSettings& other) const = default;
};
