/*
 * Converts an AAC settings record between its stored bytes and three plain fields, and builds the
 * bit-rate lists offered for a mode and sample rate. The constructor accepts two layouts and
 * getData writes only the newer one, so an old record changes layout once it is read and stored
 * again. For the lists, getBitRateInfos picks kbps figures and the helpers turn them into pointers
 * to shared rows.
 */
#include "media/codecs/CAACAudioCodecEncodingSettings.h"

#include "platform/AudioConverter.h"

#include <vector>

namespace {

// Each of the upper bytes is widened before its shift, since a bare UInt8 promotes to signed int
// and a top byte of 0x80 or more would reach the sign bit. The bytes 00 01 F4 00 give 128000.
UInt32 sReadBE32(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | bytes[3];
}

void sWriteBE32(UInt8* bytes, UInt32 value)
{
    bytes[0] = UInt8(value >> 24);
    bytes[1] = UInt8(value >> 16);
    bytes[2] = UInt8(value >> 8);
    bytes[3] = UInt8(value);
}

constexpr UInt32 kVersion1Size = 20;

// Rows are found by value so that the lists below read as the kbps the window shows.
const CMediaInfoBitrateInfo* sConstantRow(UInt32 kbps)
{
    for (const CMediaInfoBitrateInfo& row : gStandardBitrates)
        if (row.mBitsPerSecond == kbps * 1000)
            return &row;
    return nullptr;
}

const CMediaInfoBitrateInfo* sRangeRow(UInt32 kbps)
{
    for (const CMediaInfoBitrateInfo& row : gBitrateRanges)
        if (row.mBitsPerSecond == kbps * 1000)
            return &row;
    return nullptr;
}

// One row of a list table: the rates it serves (empty: any other rate) and its kbps.
struct SListRow
{
    std::vector<Float32> mSampleRates;
    std::vector<UInt32> mKbps;
};

std::vector<UInt32> sKbpsForRate(const std::vector<SListRow>& table, Float32 sampleRate)
{
    for (const SListRow& row : table) {
        // An empty rate list matches everything, so such a row has to stand last: rows after it
        // are not reached.
        if (row.mSampleRates.size() == 0)
            return row.mKbps;
        for (Float32 rate : row.mSampleRates)
            if (rate == sampleRate)
                return row.mKbps;
    }
    return {};
}

// Stores the address of recommended, so callers must pass an object that outlives the list, as the
// static rows below do. With no kbps figures the list is that one row.
TPtrArray<const CMediaInfoBitrateInfo*> sList(const CMediaInfoBitrateInfo& recommended,
                                              const std::vector<UInt32>& kbps, bool ranges)
{
    TPtrArray<const CMediaInfoBitrateInfo*> list;
    list.add(&recommended);
    for (UInt32 value : kbps) {
        const CMediaInfoBitrateInfo* row = ranges ? sRangeRow(value) : sConstantRow(value);
        // A figure without a row in the chosen table drops out, so the list never holds null.
        if (row != nullptr)
            list.add(row);
    }
    return list;
}

} // namespace

CAACAudioCodecEncodingSettings::CAACAudioCodecEncodingSettings(const CData& settings)
{
    const UInt8* bytes = static_cast<const UInt8*>(settings.getBytePtr());
    UInt32 length = settings.getLength();
    // Has to come before the version byte is read. Returning here leaves the defaults set by the
    // member initialisers.
    if (length == 0)
        return;
    // Both length tests are minimums: a longer record is read and its tail ignored, while a
    // version 1 record of 16 bytes matches neither branch. The two versions hold quality and bit
    // rate in opposite order.
    if ((bytes[0] == 1) && (length >= kVersion1Size)) {
        mBitRateControlMode = SInt32(sReadBE32(bytes + 4));
        mQuality = sReadBE32(bytes + 8);
        mBitRate = SInt32(sReadBE32(bytes + 12));
    } else if ((bytes[0] == 2) && (length >= kRecordSize)) {
        mBitRateControlMode = SInt32(sReadBE32(bytes + 4));
        mBitRate = SInt32(sReadBE32(bytes + 8));
        mQuality = sReadBE32(bytes + 12);
    }
}

CData CAACAudioCodecEncodingSettings::getData() const
{
    UInt8 bytes[kRecordSize] = {2, 0, 0, 0};
    sWriteBE32(bytes + 4, UInt32(mBitRateControlMode));
    // The recommended rate, -1, is stored as FF FF FF FF and becomes -1 again through the
    // constructor's cast.
    sWriteBE32(bytes + 8, UInt32(mBitRate));
    sWriteBE32(bytes + 12, mQuality);
    return CData(bytes, kRecordSize);
}

bool CAACAudioCodecEncodingSettings::sEncodesAtQuality(SInt32 bitRateControlMode, SInt32 bitRate)
{
    // The record's values pass to the converter unchanged, so its rule is the encoder's.
    return platform::aacEncodesAtQuality(UInt32(bitRateControlMode), UInt32(bitRate));
}

TPtrArray<const CMediaInfoBitrateInfo*>
CAACLCAudioCodecEncodingSettings::getBitRateInfos(const CAudioTrackMediaInfo& track,
                                                  UInt32 bitRateControlMode)
{
    static const CMediaInfoBitrateInfo sRecommended{0xFFFFFFFF, CString("Recommended")};
    Float32 rate = track.getSampleRate();
    switch (bitRateControlMode) {
    case kModeConstant:
    case kModeLongTermAverage:
        return sList(sRecommended, {64, 72, 80, 96, 112, 128, 144, 160, 192, 224, 256, 288, 320}, false);
    // At 12000 Hz the figures run from 24 to 64; 44100 Hz has no row of its own and takes the
    // last, 64 to 320.
    case kModeVariableConstrained:
        return sList(sRecommended,
                     sKbpsForRate(
                         {
                             {{8000}, {16, 20, 24, 28, 32, 40, 48}},
                             {{11025}, {16, 20, 24, 28, 32, 40, 48, 56, 64}},
                             {{12000}, {24, 28, 32, 40, 48, 56, 64}},
                             {{16000}, {24, 28, 32, 40, 48, 56, 64, 72, 80, 96}},
                             {{22050, 24000}, {32, 40, 48, 56, 64, 72, 80, 96, 112, 128}},
                             {{32000}, {48, 56, 64, 72, 80, 96, 112, 128, 144, 160, 192}},
                             {{}, {64, 72, 80, 96, 112, 128, 144, 160, 192, 224, 256, 288, 320}},
                         },
                         rate),
                     true);
    case kModeVariable:
        return sList(sRecommended, {}, false);
    // An unknown mode gets an empty list, without even the recommended row, so callers can't count
    // on a first entry.
    default:
        return {};
    }
}

TPtrArray<const CMediaInfoBitrateInfo*>
CAACLDAudioCodecEncodingSettings::getBitRateInfos(const CAudioTrackMediaInfo& track,
                                                  UInt32 bitRateControlMode)
{
    static const CMediaInfoBitrateInfo sRecommended{0xFFFFFFFF, CString("Recommended")};
    // The same kbps serve both modes: constant rows for modes 0 and 1, ranges for mode 2. The highest
    // rates skip 256 and 288 kbps.
    std::vector<UInt32> kbps = sKbpsForRate(
        {
            {{16000}, {24, 32, 48, 64, 80, 96}},
            {{22050, 24000}, {32, 48, 64, 80, 96, 112, 128, 144}},
            {{32000}, {48, 64, 80, 96, 112, 128, 144, 160, 192}},
            {{}, {64, 80, 96, 112, 128, 144, 160, 192, 224, 320}},
        },
        track.getSampleRate());
    switch (bitRateControlMode) {
    case kModeConstant:
    case kModeLongTermAverage:
        return sList(sRecommended, kbps, false);
    case kModeVariableConstrained:
        return sList(sRecommended, kbps, true);
    // The figures looked up above go unused here: only the recommended row is offered.
    case kModeVariable:
        return sList(sRecommended, {}, false);
    default:
        return {};
    }
}
