// Pro Tools metadata: the 'ProT' family (file comment, original and user time stamps), the 16-byte unique
// identifiers, the 24-byte 'umid' record and the 88-byte region record with its builder and parser.
//
// Region record (the five 64-bit numbers little-endian here; AIFF containers swap them to big-endian on
// writing and back before parsing):
//   0  16  unique identifier          16  8  start (samples)      24  8  end = start + duration
//   32  8  sync point                 40  8  user time stamp      48  8  original time stamp
//   56  1  name length (0–31)         57 31  name, Mac Roman, the rest zero
// All sample counts are at the track's sample rate.
//
// 'umid' record: the unique identifier and a UInt64. The metadata value 'umid' keeps the UInt64
// big-endian; the record made for a WAVE file has it little-endian (AIFF containers swap it).
#pragma once

#include "toolbox/CData.h"

#include <array>

class CAudioTrackMediaInfo;
class CFileMediaInfo;
class CMetadataValueProvider;
class CRegion;

inline constexpr UInt32 kProToolsFamilyID = 'ProT';
inline constexpr UInt32 kProToolsUniqueIDSize = 16;
inline constexpr UInt32 kProToolsUniqueIDRecordSize = 24;
inline constexpr UInt32 kProToolsRegionRecordSize = 88;
inline constexpr UInt32 kProToolsRegionNameMaxLength = 31;

using ProToolsUniqueIDRecord = std::array<UInt8, kProToolsUniqueIDRecordSize>;
using ProToolsRegionRecord = std::array<UInt8, kProToolsRegionRecordSize>;

// A new identifier from the counter c: byte i = (c + i) >> (8 × (i mod 4)), low byte; the counter grows
// by 16, so identifiers of one process never repeat until it wraps.
std::array<UInt8, kProToolsUniqueIDSize> makeProToolsUniqueID();

// From the provider's 'umid' value when it holds at least 24 bytes (its identifier, and its big-endian
// UInt64 written little-endian), else a new identifier and 0.
ProToolsUniqueIDRecord getProToolsUniqueID(const CMetadataValueProvider& provider);

// The record of a region, with a new identifier. Its times are turned into sample counts at the track's
// rate, rounded to the nearest sample; the name is Mac Roman ('?' for characters it lacks), cut to 31.
ProToolsRegionRecord buildProToolsRecord(const CRegion& region, const CAudioTrackMediaInfo& track);

// Fills the region from a record, at the track's sample rate: the start held to 0 … T (T the track's
// duration in samples), the duration (the smaller of the end and T) − start, or 0 when the end is before
// the start; sync point and time stamps as stored; a name length above 31 read as 31. False, with the
// region untouched, for a record shorter than 88 bytes.
[[nodiscard]] bool parseProToolsRecord(const CData& record, CRegion& region,
                                       const CAudioTrackMediaInfo& track);

// Readers: a parsed record that starts at 0 and spans the whole track stands for the file, not a region.
// For such a record sets the original and user time stamps from it and answers true; false otherwise.
bool takeProToolsWholeFileRecord(const CRegion& region, CFileMediaInfo& fileMediaInfo,
                                 const CAudioTrackMediaInfo& track);

// 'PTOT' = samples ÷ the track's sample rate (Float64), 'PTOt' = samples.
void setProToolsOriginalTimeStamp(CFileMediaInfo& fileMediaInfo, UInt64 samples,
                                  const CAudioTrackMediaInfo& track);
// 'PTUT' = samples ÷ the track's sample rate (Float32), 'PTUt' = samples.
void setProToolsUserTimeStamp(CFileMediaInfo& fileMediaInfo, UInt64 samples,
                              const CAudioTrackMediaInfo& track);

// The identifier counter (one per process, shared by makeProToolsUniqueID, getProToolsUniqueID and
// buildProToolsRecord).
UInt32 getProToolsUniqueIDCounter();
void setProToolsUniqueIDCounter(UInt32 counter);

// Registers the 'ProT' family "Pro Tools" (category 1) and its three items in the shared metadata registry,
// and seeds the identifier counter with the current absolute time in whole seconds. Called once from the
// media start-up list.
void registerProToolsFamily();
