/*
 * Converts the encoder's settings to and from their byte record, and reduces them to the values
 * the encoder is set up with. Reading picks a layout by length and version byte, while writing
 * produces the current layout alone. Both go through the big-endian helpers, so the record is the
 * same whatever the machine's byte order.
 */
#include "media/vorbis/VorbisAudioCodecSettings.h"

#include <bit>

namespace {

UInt32 sBig32(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

void sPutBig32(UInt8* bytes, UInt32 value)
{
    bytes[0] = UInt8(value >> 24);
    bytes[1] = UInt8(value >> 16);
    bytes[2] = UInt8(value >> 8);
    bytes[3] = UInt8(value);
}

} // namespace

SVorbisAudioCodecSettings::SVorbisAudioCodecSettings(const CData& record)
{
    const UInt8* bytes = static_cast<const UInt8*>(record.getBytePtr());
    UInt32 length = record.getLength();
    // The length is tested first, so an empty record's bytes are not touched. A longer record is
    // accepted and its extra bytes ignored; one that neither branch takes leaves the members at
    // their in-class defaults.
    if ((length >= kRecordSize) && (bytes[0] == kVersion)) {
        mUseMinBitRate = (bytes[1] == 1);
        mUseMaxBitRate = (bytes[2] == 1);
        mUseQuality = bytes[3];
        mNominalBitRate = sBig32(bytes + 4);
        mMinBitRate = sBig32(bytes + 8);
        mMaxBitRate = sBig32(bytes + 12);
        // The four bytes are the float's bit pattern, not a converted number: 3F 00 00 00 gives
        // 0.5.
        mQuality = std::bit_cast<Float32>(sBig32(bytes + 16));
    } else if ((length >= kVersion1RecordSize) && (bytes[0] == 1)) {
        mUseQuality = bytes[1];
        mNominalBitRate = sBig32(bytes + 4);
        mQuality = std::bit_cast<Float32>(sBig32(bytes + 8));
    }
}

CData SVorbisAudioCodecSettings::getData() const
{
    UInt8 bytes[kRecordSize] = {kVersion, UInt8(mUseMinBitRate ? 1 : 0), UInt8(mUseMaxBitRate ? 1 : 0),
                                UInt8(mUseQuality)};
    sPutBig32(bytes + 4, mNominalBitRate);
    sPutBig32(bytes + 8, mMinBitRate);
    sPutBig32(bytes + 12, mMaxBitRate);
    sPutBig32(bytes + 16, std::bit_cast<UInt32>(mQuality));
    return CData(bytes, kRecordSize);
}

SVorbisEncoderParameters getVorbisEncoderParameters(const SVorbisAudioCodecSettings& settings)
{
    SVorbisEncoderParameters parameters;
    parameters.mQualityMode = (settings.mUseQuality != 0);
    // Returning here leaves the three bit rates at -1, so settings that differ only in their bit
    // rates give equal parameters in quality mode.
    if (parameters.mQualityMode) {
        parameters.mQuality = settings.mQuality;
        return parameters;
    }
    parameters.mMaxBitRate = settings.mUseMaxBitRate ? long(settings.mMaxBitRate) : -1;
    parameters.mNominalBitRate = long(settings.mNominalBitRate);
    parameters.mMinBitRate = settings.mUseMinBitRate ? long(settings.mMinBitRate) : -1;
    return parameters;
}
