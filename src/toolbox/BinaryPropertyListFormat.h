// The layout of a binary property list ("bplist00"), shared by its one reader and its one writer: the
// 8-byte header, the objects (object n at entry n of the offset table), the offset table (numObjects
// entries of offsetIntSize bytes, big-endian) and the 32-byte trailer: 6 zero bytes, offsetIntSize,
// objectRefSize, numObjects, topObject and offsetTableOffset (8 bytes each, big-endian).
#pragma once

#include "toolbox/Types.h"

constexpr UInt64 kBinaryPropertyListHeaderSize = 8;
constexpr UInt64 kBinaryPropertyListTrailerSize = 32;
constexpr UInt8 kBinaryPropertyListHeader[kBinaryPropertyListHeaderSize] = {'b', 'p', 'l', 'i',
                                                                            's', 't', '0', '0'};

// Object markers. The sized kinds keep a count of up to 14 in their low four bits, or 0xF when an integer
// object holding the count follows the marker.
enum EBinaryPropertyListMarker : UInt8 {
    kBinaryPropertyListMarkerFalse = 0x08,
    kBinaryPropertyListMarkerTrue = 0x09,
    kBinaryPropertyListMarkerInteger = 0x10,
    kBinaryPropertyListMarkerFloat32 = 0x22,
    kBinaryPropertyListMarkerFloat64 = 0x23,
    // Seconds since 1 January 2001 UTC, a big-endian Float64.
    kBinaryPropertyListMarkerDate = 0x33,
    kBinaryPropertyListMarkerData = 0x40,
    kBinaryPropertyListMarkerASCIIString = 0x50,
    kBinaryPropertyListMarkerUTF16String = 0x60,
    kBinaryPropertyListMarkerArray = 0xA0,
    kBinaryPropertyListMarkerDictionary = 0xD0,
};
constexpr UInt8 kBinaryPropertyListKindMask = 0xF0;
constexpr UInt8 kBinaryPropertyListCountMask = 0x0F;
constexpr UInt8 kBinaryPropertyListExtendedCount = 0x0F;

// The trailer's fields.
struct SBinaryPropertyListTrailer
{
    UInt32 mOffsetIntSize = 0;
    UInt32 mObjectRefSize = 0;
    UInt64 mObjectCount = 0;
    UInt64 mTopObject = 0;
    UInt64 mOffsetTableOffset = 0;
};

inline UInt64 getBigEndian(const UInt8* bytes, UInt32 width)
{
    UInt64 value = 0;
    for (UInt32 i = 0; i < width; i++)
        value = (value << 8) | bytes[i];
    return value;
}

inline void putBigEndian(UInt8* bytes, UInt64 value, UInt32 width)
{
    for (UInt32 i = 0; i < width; i++)
        bytes[i] = UInt8(value >> (8 * (width - 1 - i)));
}

// The byte width of an integer object by its marker: 2, 4 or 8 after 0x11, 0x12 or 0x13, and one byte
// after any other marker. The same rule reads the width of an extended count.
inline UInt32 getBinaryPropertyListIntegerWidth(UInt8 marker)
{
    switch (marker) {
    case 0x11:
        return 2;
    case 0x12:
        return 4;
    case 0x13:
        return 8;
    default:
        return 1;
    }
}
