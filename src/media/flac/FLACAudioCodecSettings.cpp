/*
 * Converts the encoder settings to and from a fixed-size byte record, and fills them from a table
 * of presets indexed by level. The constructor and getData use the same byte offsets, so a change
 * to one needs the matching change to the other. A record that is not accepted raises no error:
 * the members simply keep their default values.
 */
#include "media/flac/FLACAudioCodecSettings.h"

namespace {

// The table below fills these by position, so reordering fields here would silently change the
// meaning of its rows.
struct SPreset
{
    bool mLooseMidSideStereo;
    bool mExhaustiveModelSearch;
    bool mMidSideStereo;
    UInt32 mBlockSize;
    UInt32 mMaxLPCOrder;
    UInt32 mMaxResidualPartitionOrder;
    UInt32 mMinResidualPartitionOrder;
};

// Levels 0 to 8, as the settings window offers them.
constexpr SPreset kPresets[] = {
    {false, false, false, 1152, 0, 2, 2}, {true, false, false, 1152, 0, 2, 2},
    {false, false, true, 1152, 0, 3, 0},  {false, false, true, 4608, 6, 3, 3},
    {true, false, false, 4608, 8, 3, 3},  {false, false, true, 4608, 8, 3, 3},
    {false, false, true, 4608, 8, 4, 0},  {false, true, true, 4608, 8, 6, 0},
    {false, true, true, 4608, 12, 6, 0},
};

UInt32 sGetBigEndian32(const UInt8* bytes)
{
    // Each byte is widened before the shift, as a plain byte moved up by 24 could reach the sign
    // bit of an int. Bytes 00 00 12 00 give 4608.
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | bytes[3];
}

void sPutBigEndian32(UInt8* bytes, UInt32 value)
{
    bytes[0] = UInt8(value >> 24);
    bytes[1] = UInt8(value >> 16);
    bytes[2] = UInt8(value >> 8);
    bytes[3] = UInt8(value);
}

} // namespace

SFLACAudioCodecSettings::SFLACAudioCodecSettings(const CData& record)
{
    const UInt8* bytes = static_cast<const UInt8*>(record.getBytePtr());
    // The length is tested first, so an empty record is never read. A longer one is accepted and
    // its extra bytes are ignored.
    if ((record.getLength() < kRecordSize) || (bytes[0] != kVersion))
        return;
    // Only the value 1 turns a switch on; any other byte reads as off.
    mLooseMidSideStereo = (bytes[1] == 1);
    mExhaustiveModelSearch = (bytes[2] == 1);
    mMidSideStereo = (bytes[3] == 1);
    mCompressionLevel = bytes[4];
    mBlockSize = sGetBigEndian32(bytes + 8);
    mMaxLPCOrder = sGetBigEndian32(bytes + 12);
    mMaxResidualPartitionOrder = sGetBigEndian32(bytes + 16);
    mMinResidualPartitionOrder = sGetBigEndian32(bytes + 20);
}

CData SFLACAudioCodecSettings::getData() const
{
    // Zeroing the array fills bytes 5 to 7, which nothing below sets, so equal settings give
    // identical records.
    UInt8 bytes[kRecordSize] = {};
    bytes[0] = kVersion;
    bytes[1] = mLooseMidSideStereo ? 1 : 0;
    bytes[2] = mExhaustiveModelSearch ? 1 : 0;
    bytes[3] = mMidSideStereo ? 1 : 0;
    // Just the low byte is stored, so a level reads back unchanged only up to 255.
    bytes[4] = UInt8(mCompressionLevel);
    sPutBigEndian32(bytes + 8, mBlockSize);
    sPutBigEndian32(bytes + 12, mMaxLPCOrder);
    sPutBigEndian32(bytes + 16, mMaxResidualPartitionOrder);
    sPutBigEndian32(bytes + 20, mMinResidualPartitionOrder);
    return CData(bytes, kRecordSize);
}

void SFLACAudioCodecSettings::applyCompressionLevel(UInt32 level)
{
    if (level >= std::size(kPresets))
        return;
    const SPreset& preset = kPresets[level];
    // The level member keeps its old value, so a caller who wants it to match the preset sets it
    // separately.
    mLooseMidSideStereo = preset.mLooseMidSideStereo;
    mExhaustiveModelSearch = preset.mExhaustiveModelSearch;
    mMidSideStereo = preset.mMidSideStereo;
    mBlockSize = preset.mBlockSize;
    mMaxLPCOrder = preset.mMaxLPCOrder;
    mMaxResidualPartitionOrder = preset.mMaxResidualPartitionOrder;
    mMinResidualPartitionOrder = preset.mMinResidualPartitionOrder;
}
