/*
 * Holds a bit rate and a duration beside the metadata map of the base class, and converts bit
 * rates to and from text. Construction from a dictionary and writeToDictionary use the same keys,
 * so a stored info can be read back. Copy construction, clone and assignment all go through
 * operator=, which needs both sides to have a record already. The two constant tables at the top
 * stand apart from the class code here.
 */
#include "library/CMediaInfo.h"

#include "framework/SDictionaryStorage.h"

#include <cmath>

const CMediaInfoBitrateInfo gStandardBitrates[kStandardBitrateCount] = {
    {8000, CString("8 kbps")},     {16000, CString("16 kbps")},   {18000, CString("18 kbps")},
    {20000, CString("20 kbps")},   {24000, CString("24 kbps")},   {28000, CString("28 kbps")},
    {32000, CString("32 kbps")},   {40000, CString("40 kbps")},   {48000, CString("48 kbps")},
    {56000, CString("56 kbps")},   {64000, CString("64 kbps")},   {72000, CString("72 kbps")},
    {80000, CString("80 kbps")},   {96000, CString("96 kbps")},   {112000, CString("112 kbps")},
    {128000, CString("128 kbps")}, {144000, CString("144 kbps")}, {160000, CString("160 kbps")},
    {192000, CString("192 kbps")}, {224000, CString("224 kbps")}, {256000, CString("256 kbps")},
    {288000, CString("288 kbps")}, {320000, CString("320 kbps")},
};

// Rows do not line up with gStandardBitrates, because 8000 and 18000 have no range: 20000 is at
// index 1 here and at index 3 there.
const CMediaInfoBitrateInfo gBitrateRanges[kBitrateRangeCount] = {
    {16000, CString("16 kbps - 18 kbps")},    {20000, CString("20 kbps - 22 kbps")},
    {24000, CString("24 kbps - 27 kbps")},    {28000, CString("28 kbps - 31 kbps")},
    {32000, CString("32 kbps - 36 kbps")},    {40000, CString("40 kbps - 45 kbps")},
    {48000, CString("48 kbps - 54 kbps")},    {56000, CString("56 kbps - 63 kbps")},
    {64000, CString("64 kbps - 72 kbps")},    {72000, CString("72 kbps - 82 kbps")},
    {80000, CString("80 kbps - 91 kbps")},    {96000, CString("96 kbps - 109 kbps")},
    {112000, CString("112 kbps - 127 kbps")}, {128000, CString("128 kbps - 145 kbps")},
    {144000, CString("144 kbps - 164 kbps")}, {160000, CString("160 kbps - 182 kbps")},
    {192000, CString("192 kbps - 228 kbps")}, {224000, CString("224 kbps - 266 kbps")},
    {256000, CString("256 kbps - 305 kbps")}, {288000, CString("288 kbps - 343 kbps")},
    {320000, CString("320 kbps - 381 kbps")},
};

namespace {

// Older documents kept the metadata map under "metaData" inside "metaData".
const CString sLegacyMetaDataKey("metaData");
const CString sBitRateKey("bitRate");
const CString sDurationKey("duration");

} // namespace

// Allocated by every constructor and never replaced, so the methods dereference mRecord without a
// null check.
struct CMediaInfo::SRecord
{
    CTimeInfo mDuration;
    UInt32 mBitRate = 0;
};

CMediaInfo::CMediaInfo() : mRecord(std::make_unique<SRecord>()) {}

CMediaInfo::CMediaInfo(const CDictionaryX& dictionary)
    : CMetadataObject(dictionary, sLegacyMetaDataKey, sLegacyMetaDataKey),
      mRecord(std::make_unique<SRecord>())
{
    mRecord->mBitRate = dictionary.getUInt32(sBitRateKey, 0);
    mRecord->mDuration = CTimeInfo(dictionary.getDictionary(sDurationKey));
}

// Delegating to the default constructor allocates the record that operator= then writes into.
CMediaInfo::CMediaInfo(const CMediaInfo& other) : CMediaInfo()
{
    *this = other;
}

// Defaulted here rather than in the header because unique_ptr needs the complete SRecord to delete
// it.
CMediaInfo::~CMediaInfo() = default;

// Creates a plain CMediaInfo, so a subclass has to override this to keep its own type and fields.
CMetadataValueProvider* CMediaInfo::clone() const
{
    CMediaInfo* mediaInfo = new CMediaInfo();
    *mediaInfo = *this;
    return mediaInfo;
}

CDictionaryX CMediaInfo::writeToDictionary(const SDictionaryStorage& storage) const
{
    CDictionaryX dictionary = CMetadataObject::writeToDictionary(storage);
    // The held fields are written directly, bypassing the virtual getters, so a value computed by
    // a subclass does not end up here.
    dictionary.setUInt32(sBitRateKey, mRecord->mBitRate);
    dictionary.setDictionary(sDurationKey, mRecord->mDuration.getDictionaryX());
    return dictionary;
}

CMediaInfo& CMediaInfo::operator=(const CMediaInfo& other)
{
    if (this == &other)
        return *this;
    // Values are copied into the existing record, so a reference obtained from getDuration() still
    // refers to this info afterwards.
    mRecord->mBitRate = other.mRecord->mBitRate;
    mRecord->mDuration = other.mRecord->mDuration;
    CMetadataObject::operator=(other);
    return *this;
}

bool CMediaInfo::isEqual(const CMediaInfo& other) const
{
    return (mRecord->mBitRate == other.mRecord->mBitRate) &&
           (mRecord->mDuration == other.mRecord->mDuration) && CMetadataObject::isEqual(other);
}

UInt32 CMediaInfo::getBitRate() const
{
    return mRecord->mBitRate;
}

CTimeInfo& CMediaInfo::getDuration()
{
    return mRecord->mDuration;
}

CTimeInfo CMediaInfo::getDuration() const
{
    return mRecord->mDuration;
}

void CMediaInfo::setBitRate(UInt32 bitRate)
{
    mRecord->mBitRate = bitRate;
}

// Goes through the virtual getBitRate, so an overriding subclass gets its computed rate as text.
CString CMediaInfo::getBitRateAsString(bool withUnits) const
{
    return sBitRateToString(getBitRate(), withUnits);
}

CString CMediaInfo::sBitRateToString(UInt32 bitRate, bool withUnits)
{
    if (!withUnits)
        return CString::withFormat("%u", bitRate);
    // 1024 itself still gives "1024 bps", while 1025 gives "1.00 Kibps".
    if (bitRate < 1025)
        return CString::withFormat("%u bps", bitRate);
    // The limit is inclusive: 1048576 gives "1024.00 Kibps" and 1048577 gives "1.00 Mibps".
    if (bitRate <= 1048576)
        return CString::withFormat("%.2f Kibps", Float64(bitRate) / 1024.0);

    // The value passes through single precision first; above 2^24 that can change the last decimal.
    return CString::withFormat("%.2f Mibps", Float64(Float32(bitRate)) / 1024.0 / 1024.0);
}

// Reverses sBitRateToString only to its two decimals: 44100 is shown as "43.07 Kibps", which reads
// back as 44103. "128 kbps" gives 131072, not the 128000 of the table row with that label.
UInt32 CMediaInfo::sBitRateFromString(const CString& text)
{
    CString upper = text.uppercased();
    Float64 value = text.getFloat64();
    if (upper.contains(CString("MBPS")) || upper.contains(CString("MIBPS")))
        value = value * 1024.0 * 1024.0;
    else if (upper.contains(CString("KBPS")) || upper.contains(CString("KIBPS")))
        value = value * 1024.0;

    // Truncated toward zero; negative and out-of-range numbers saturate rather than wrap.
    if (!(value > 0.0))
        return 0;
    // Must precede the cast, since converting a double beyond the UInt32 range is undefined. NaN
    // has already returned 0, as it fails the test above.
    if (value >= 4294967295.0)
        return 0xFFFFFFFF;
    return UInt32(value);
}
