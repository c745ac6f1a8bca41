// What the application knows about a piece of media: the base of the media infos of files, audio and video
// tracks and assets. Any metadata item can be stored in its metadata map; every media info also has a bit
// rate and a duration. Media infos are stored in the media database and in session files, so their keys and
// the defaults of a read dictionary are a stored format.
//
// The same unit keeps the bit-rate texts and the two tables of standard bit rates whose rows the settings
// menus of the lossy codecs offer.
#pragma once

#include "framework/CTimeInfo.h"
#include "library/CMetadataValueStorage.h"

#include <memory>

// One row of a bit-rate table.
struct CMediaInfoBitrateInfo
{
    UInt32 mBitsPerSecond;
    CString mLabel;
};

// "8 kbps" … "320 kbps", each the label's number × 1000 bits per second. Menus keep pointers to rows, so
// the order and the values are fixed.
inline constexpr UInt32 kStandardBitrateCount = 23;
extern const CMediaInfoBitrateInfo gStandardBitrates[kStandardBitrateCount];
// "16 kbps - 18 kbps" … "320 kbps - 381 kbps", each the lower bound × 1000 bits per second.
inline constexpr UInt32 kBitrateRangeCount = 21;
extern const CMediaInfoBitrateInfo gBitrateRanges[kBitrateRangeCount];

class CMediaInfo : public CMetadataObject
{
public:
    // Bit rate 0, 0 seconds, no metadata map.
    CMediaInfo();
    // Reads "metadataMapInfo" (or the older "metaData" inside "metaData"), "bitRate" (default 0) and the
    // time value under "duration" (0 seconds when absent).
    explicit CMediaInfo(const CDictionaryX& dictionary);
    CMediaInfo(const CMediaInfo& other);
    ~CMediaInfo() override;

    UInt32 getTypeID() const override { return 'MeIn'; }
    // A new media info owned by the caller, equal to this one.
    CMetadataValueProvider* clone() const override;
    // The metadata map, then "bitRate" and "duration", always.
    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const override;

    // Copies the bit rate, the duration and the metadata map. Subclasses call it after copying their own
    // fields.
    using CMetadataObject::operator=;
    CMediaInfo& operator=(const CMediaInfo& other);
    // Bit rates, durations (by seconds) and metadata maps equal. Subclasses call it last.
    using CMetadataObject::isEqual;
    bool isEqual(const CMediaInfo& other) const;

    // Computed from their parts by the infos made of parts.
    virtual UInt32 getBitRate() const;
    // The duration held by this info, to set in place. Infos made of parts (files, assets) hide it: their
    // duration is computed from the parts, and the one held is only what they archive.
    CTimeInfo& getDuration();
    // The duration: the one held, or for infos made of parts the one computed from them. Reading never
    // changes the info, so search and analysis threads may read it together.
    virtual CTimeInfo getDuration() const;
    void setBitRate(UInt32 bitRate);

    // sBitRateToString of getBitRate.
    CString getBitRateAsString(bool withUnits) const;

    // Without units the plain number. With units: up to 1024 "<n> bps", up to 1,048,576 "<n/1024> Kibps",
    // above "<n/1024/1024> Mibps", with two decimals.
    static CString sBitRateToString(UInt32 bitRate, bool withUnits);
    // The text's leading number, × 1024 × 1024 for "Mbps" or "Mibps", × 1024 for "kbps" or "Kibps" (any
    // case), truncated.
    static UInt32 sBitRateFromString(const CString& text);

private:
    struct SRecord;
    std::unique_ptr<SRecord> mRecord;
};
