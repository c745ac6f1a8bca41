// The settings records of the two AAC encoders (Low Complexity, codec 'mp4a'; Low Delay, codec 'aacl'):
// the converter's bit-rate control mode, bit rate and quality, as the AAC settings window edits them and
// the system-converter codec reads them when it starts encoding. Also the bit rates that window offers
// for each mode and sample rate.
//
// Stored form (the track's codec settings), big-endian:
//   version 2 (written): 0 version, 1-3 reserved (0), 4 mode, 8 bit rate, 12 quality; 16 bytes.
//   version 1 (read):    0 version, 1-3 reserved, 4 mode, 8 quality, 12 bit rate, 16 unused; 20 bytes.
// Any other version, or a record shorter than its version needs, reads as the defaults: nothing in it can
// be trusted once its layout is not the one its version names. No field is range-checked here: the
// converter refuses what it can't use, and the codec logs that and encodes on.
//
// AAC Low Delay is read, never written (no encoder for it is available): its record and lists exist for
// the settings window only.
#pragma once

#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaInfo.h"
#include "toolbox/CArray.h"
#include "toolbox/CData.h"

class CAACAudioCodecEncodingSettings
{
public:
    // The converter's bit-rate control modes.
    static constexpr SInt32 kModeConstant = 0;
    static constexpr SInt32 kModeLongTermAverage = 1;
    static constexpr SInt32 kModeVariableConstrained = 2;
    static constexpr SInt32 kModeVariable = 3;
    // The "Recommended" bit rate: the encoder chooses.
    static constexpr SInt32 kBitRateRecommended = -1;
    static constexpr UInt32 kRecordSize = 16;

    // Defaults: variable, recommended bit rate, quality 127.
    CAACAudioCodecEncodingSettings() = default;
    explicit CAACAudioCodecEncodingSettings(const CData& settings);

    // Version 2, 16 bytes.
    CData getData() const;

    // Whether the encoder works to the quality for this mode and bit rate (variable mode, and variable
    // constrained at the recommended rate) rather than to the bit rate. Constant and long-term average
    // both give a stream that keeps to the bit rate on average: the encoder has no constant mode.
    static bool sEncodesAtQuality(SInt32 bitRateControlMode, SInt32 bitRate);

    SInt32 mBitRateControlMode = kModeVariable;
    SInt32 mBitRate = kBitRateRecommended;
    UInt32 mQuality = 127;
};

// The lists hold pointers to process-wide rows (the standard ones of CMediaInfo.h and the type's own
// "Recommended" row); the caller owns the array, not the rows. Only the track's sample rate is consulted,
// compared exactly: a rate not in a list's table takes its last row.

class CAACLCAudioCodecEncodingSettings : public CAACAudioCodecEncodingSettings
{
public:
    using CAACAudioCodecEncodingSettings::CAACAudioCodecEncodingSettings;

    static TPtrArray<const CMediaInfoBitrateInfo*> getBitRateInfos(const CAudioTrackMediaInfo& track,
                                                                   UInt32 bitRateControlMode);
};

class CAACLDAudioCodecEncodingSettings : public CAACAudioCodecEncodingSettings
{
public:
    using CAACAudioCodecEncodingSettings::CAACAudioCodecEncodingSettings;

    static TPtrArray<const CMediaInfoBitrateInfo*> getBitRateInfos(const CAudioTrackMediaInfo& track,
                                                                   UInt32 bitRateControlMode);
};
