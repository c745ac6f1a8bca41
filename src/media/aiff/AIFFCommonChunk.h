// The AIFF common chunk ('COMM'): the track's channel count, sample size and rate and, in AIFF-C, the
// compression type and name. Numbers are big-endian; the rate is an 80-bit extended float of which only
// the exponent and the top 16 bits of the mantissa carry the usual rates.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CAudioTrackMediaInfo;

inline constexpr UInt32 kAIFFCommonChunkSize = 18;
inline constexpr UInt32 kAIFFCCommonChunkMinimumSize = 22;
inline constexpr UInt32 kAIFFExtendedRateSize = 10;
// Offset of the sample-frame count in the chunk, header included.
inline constexpr UInt32 kAIFFCommonFrameCountOffset = 10;

// The rate of an 80-bit extended value: the top 16 mantissa bits scaled by the exponent, so that
// normalised values and the unnormalised ones older writers made (22050 as 40 0E 56 22 …) both read. The
// sign bit is ignored; a value out of the float range reads as infinity.
Float32 readAIFFExtendedRate(const UInt8* bytes);
// The rate + 0.5 halved until it fits 16 bits, truncated, then normalised (its top mantissa bit set):
// 44100 → 40 0E AC 44 00 …, 22050 → 40 0D AC 44 00 …, 96000 → 40 0F BB 80 00 …; 0 for a rate below 1.
void writeAIFFExtendedRate(Float32 rate, UInt8* bytes);

// Fills the track's codec, bits, rate, channel map and data flags from a 'COMM' body. False for a body
// shorter than 18 bytes, no channels, more than 255, a rate that is not positive and finite, a compression
// type the program doesn't read, or integer samples of 0 or more than 32 bits. Samples whose size is no
// whole number of bytes (12, 20 bits) are delivered in their containers (16, 24 bits).
[[nodiscard]] bool readAIFFCommonChunk(const CData& body, CAudioTrackMediaInfo& track);

// The body of the chunk for the track with sample frames 0: 18 bytes for AIFF; for AIFF-C the compression
// type and the name as a Pascal string in Mac Roman ('_' for the characters it lacks, at most 255 bytes),
// with a zero byte that makes count byte and text even.
CData buildAIFFCommonChunk(const CAudioTrackMediaInfo& track, bool compressed, UInt32 compressionType,
                           const CString& compressionName);
