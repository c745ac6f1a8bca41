// The Broadcast WAVE extension: the 'bext' chunk's fixed 602-byte body (description, originator, originator
// reference, origination date and time, a 64-bit time reference in samples), the 'bext' metadata family
// that holds its values, the builder that makes a body from a metadata provider and the parser that turns
// a body into values of a file's media info.
//
// Byte order belongs to the container: the builder writes the time reference and the version
// little-endian (the AIFF writer swaps bytes 338–347 to big-endian), the parser takes the time reference
// big-endian (the WAVE reader swaps it first; AIFF bodies are big-endian already).
#pragma once

#include "library/CMetadataItem.h"
#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CAudioTrackMediaInfo;
class CFileMediaInfo;
class CMetadataValueProvider;

inline constexpr UInt32 kBroadcastExtensionFamilyID = 'bext';
inline constexpr UInt32 kBroadcastExtensionBodySize = 602;

// Offsets of the body's fields.
inline constexpr UInt32 kBroadcastExtensionDescriptionOffset = 0;
inline constexpr UInt32 kBroadcastExtensionDescriptionSize = 256;
inline constexpr UInt32 kBroadcastExtensionOriginatorOffset = 256;
inline constexpr UInt32 kBroadcastExtensionOriginatorSize = 32;
inline constexpr UInt32 kBroadcastExtensionOriginatorReferenceOffset = 288;
inline constexpr UInt32 kBroadcastExtensionOriginatorReferenceSize = 32;
inline constexpr UInt32 kBroadcastExtensionDateOffset = 320;
inline constexpr UInt32 kBroadcastExtensionDateSize = 10;
inline constexpr UInt32 kBroadcastExtensionTimeOffset = 330;
inline constexpr UInt32 kBroadcastExtensionTimeSize = 8;
inline constexpr UInt32 kBroadcastExtensionTimeReferenceOffset = 338;
inline constexpr UInt32 kBroadcastExtensionVersionOffset = 346;

// A string item of the family; its names are the family's item names. A clone is a plain string item.
class CBroadcastExtensionStringMetadataItem : public CStringMetadataItem
{
public:
    explicit CBroadcastExtensionStringMetadataItem(UInt32 itemID);
    ~CBroadcastExtensionStringMetadataItem() override;
protected:
    bool showsStoredText() const override { return true; }
};

// The 602-byte body for the provider's 'BEDe', 'BEOr', 'BEOD', 'BEOT' and time reference.
// - Description: 'BEDe', or when empty the comment text the container passes; at most 255 UTF-8 bytes of
//   whole characters, then zeros.
// - Originator: 'BEOr', or when empty this application's name and version; at most 31 bytes, then zeros.
// - Originator reference: "US", 15 blanks, the local time as HHMMSS and 9 digits of the serial counter,
//   which then grows by 9.
// - Date 'BEOD' (else the local date "YYYY-MM-DD"), time 'BEOT' (else the local time "HH:MM:SS"): their
//   first 10 and 8 bytes of whole characters, zero-filled.
// - Time reference: getBroadcastExtensionTimeReference, little-endian; version 0; the rest zero.
CData buildBroadcastExtensionChunk(const CMetadataValueProvider& provider, const CString& comment,
                                   Float32 sourceSampleRate, Float32 trackSampleRate);

// Sets 'BEDe', 'BEOr', 'BEOD' and 'BEOT' from the non-empty text fields (each up to its first zero byte,
// read as UTF-8, or as ISO Latin 1 when the bytes aren't UTF-8) and, when the big-endian time reference is
// not 0, 'BETS' and 'BETR'. A body shorter than 602 bytes sets nothing.
void parseBroadcastExtensionChunk(CFileMediaInfo& fileMediaInfo, const CAudioTrackMediaInfo& track,
                                  const CData& body);

// 'BETS' = the sample count ÷ the track's sample rate (Float64), 'BETR' = the sample count (UInt64).
void setBroadcastExtensionTimeReference(CFileMediaInfo& fileMediaInfo, UInt64 sampleCount,
                                        const CAudioTrackMediaInfo& track);

// The time reference for a body at the track's rate, rounded to the nearest sample: 'BETS' seconds × the
// track rate; else, with both 'BETR' and 'ARte', 'BETR' as it is when the rates are equal and else
// 'BETR' × track rate ÷ source rate; else 0. A rate that is not positive gives 0 for seconds and leaves
// 'BETR' as it is.
UInt64 getBroadcastExtensionTimeReference(const CMetadataValueProvider& provider, Float32 sourceSampleRate,
                                          Float32 trackSampleRate);

// The serial counter behind the originator reference's digits (one per process).
UInt32 getBroadcastExtensionSerialCounter();
void setBroadcastExtensionSerialCounter(UInt32 counter);

// Registers the 'bext' family "Broadcast Extension" (category 1) and its five items in the shared metadata
// registry, and seeds the serial counter with the current absolute time in whole seconds. Called once
// from the media start-up list.
void registerBroadcastExtensionFamily();
