/*
 * Converts the settings record between its stored bytes and the struct's fields. The first byte
 * selects the layout, and fields that an older layout lacks keep the defaults of their member
 * initialisers. Writing uses one layout only, so reading an old record and writing it back
 * upgrades it.
 */
#include "media/lame/SLAMEAudioCodecSettings.h"

namespace {

// Each byte is widened before its shift, so a top byte of 0x80 or more can't run into an int's
// sign bit. Bytes 0, 0, 0, 128 give 128.
UInt32 sReadBE32(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

void sWriteBE32(UInt8* bytes, UInt32 value)
{
    bytes[0] = UInt8(value >> 24);
    bytes[1] = UInt8(value >> 16);
    bytes[2] = UInt8(value >> 8);
    bytes[3] = UInt8(value);
}

bool sFlag(UInt8 byte)
{
    return byte == 1;
}

} // namespace

SLAMEAudioCodecSettings::SLAMEAudioCodecSettings(const CData& data)
{
    UInt32 length = data.getLength();
    if (length == 0)
        return;
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());

    switch (bytes[0]) {
    case 4:
        // The length is checked before any field is assigned, so a short record never leaves a mix
        // of stored values and defaults.
        if (length < 24)
            return;
        mAllowSampleRateAdjustment = sFlag(bytes[1]);
        mMinimumStrictlyEnforced = sFlag(bytes[2]);
        mCopyrighted = sFlag(bytes[3]);
        mOriginal = sFlag(bytes[4]);
        mStrictISOCompliance = sFlag(bytes[5]);
        mMethod = bytes[6];
        mStereoMode = bytes[7];
        mQuality = bytes[8];
        mBitRate = sReadBE32(bytes + 12);
        mMinimumBitRate = sReadBE32(bytes + 16);
        mMaximumBitRate = sReadBE32(bytes + 20);
        break;
    case 3:
        if (length < 20)
            return;
        mAllowSampleRateAdjustment = sFlag(bytes[1]);
        mMinimumStrictlyEnforced = sFlag(bytes[2]);
        mStrictISOCompliance = sFlag(bytes[3]);
        mMethod = bytes[4];
        mStereoMode = bytes[5];
        mQuality = bytes[6];
        mBitRate = sReadBE32(bytes + 8);
        mMinimumBitRate = sReadBE32(bytes + 12);
        mMaximumBitRate = sReadBE32(bytes + 16);
        break;
    // The quality follows the numbers, and sample rate adjustment stays allowed.
    case 2:
        if (length < 24)
            return;
        mStrictISOCompliance = sFlag(bytes[1]);
        mMinimumStrictlyEnforced = sFlag(bytes[2]);
        mMethod = bytes[3];
        mStereoMode = bytes[4];
        mBitRate = sReadBE32(bytes + 8);
        mMinimumBitRate = sReadBE32(bytes + 12);
        mMaximumBitRate = sReadBE32(bytes + 16);
        mQuality = bytes[20];
        break;
    // No minimum or maximum, so both stay 0.
    case 1:
        if (length < 12)
            return;
        mStrictISOCompliance = sFlag(bytes[1]);
        mMethod = bytes[2];
        mStereoMode = bytes[3];
        mBitRate = sReadBE32(bytes + 4);
        mQuality = bytes[8];
        break;
    default:
        break;
    }
}

CData SLAMEAudioCodecSettings::getData() const
{
    CData data{kLength};
    UInt8* bytes = static_cast<UInt8*>(data.getMutableBytePtr());
    // Clears the unused bytes 9 to 11 too, so equal settings give equal records.
    for (UInt32 index = 0; index < kLength; index++)
        bytes[index] = 0;
    bytes[0] = UInt8(kVersion);
    bytes[1] = mAllowSampleRateAdjustment ? 1 : 0;
    bytes[2] = mMinimumStrictlyEnforced ? 1 : 0;
    bytes[3] = mCopyrighted ? 1 : 0;
    bytes[4] = mOriginal ? 1 : 0;
    bytes[5] = mStrictISOCompliance ? 1 : 0;
    bytes[6] = UInt8(mMethod);
    bytes[7] = UInt8(mStereoMode);
    bytes[8] = mQuality;
    sWriteBE32(bytes + 12, mBitRate);
    sWriteBE32(bytes + 16, mMinimumBitRate);
    sWriteBE32(bytes + 20, mMaximumBitRate);
    return data;
}
