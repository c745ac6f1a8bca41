// The one encoder of binary property lists: each part of the file (header, objects, offset table entries,
// trailer) appended to a byte buffer as the reader reads it back. Which objects to write, their numbering
// and where the bytes go are the caller's.
#pragma once

#include "toolbox/BinaryPropertyListFormat.h"

#include <vector>

class CBinaryPropertyListWriter
{
public:
    using Bytes = std::vector<UInt8>;

    static void appendHeader(Bytes& bytes);
    static void appendBool(Bytes& bytes, bool value);
    // The value taken as unsigned 64 bits, in the fewest of 1, 2, 4 or 8 bytes.
    static void appendInteger(Bytes& bytes, UInt64 value);
    static void appendFloat32(Bytes& bytes, Float32 value);
    static void appendFloat64(Bytes& bytes, Float64 value);
    // A date: seconds since 1 January 2001 UTC.
    static void appendDate(Bytes& bytes, Float64 absoluteTime);
    // ASCII when every unit is from 1 to 0x7F, else UTF-16: read back, an ASCII string ends at its first
    // zero byte, so a string holding U+0000 goes as UTF-16.
    static void appendString(Bytes& bytes, const UniChar* units, UInt32 length);
    static void appendData(Bytes& bytes, const void* data, UInt64 length);
    // A marker with its count: in the marker's low bits below 15, else as an integer object behind it.
    // A container's references follow it.
    static void appendMarkerAndCount(Bytes& bytes, UInt8 marker, UInt64 count);
    // An object number, a reference of objectRefSize bytes.
    static void appendReference(Bytes& bytes, UInt64 objectNumber, UInt32 objectRefSize);

    // The offset size for a table starting at the offset: the fewest bytes, 1 or more, that hold it (every
    // object lies before the table).
    static UInt32 getOffsetIntSize(UInt64 offsetTableOffset);
    static void appendOffset(Bytes& bytes, UInt64 offset, UInt32 offsetIntSize);
    static void appendTrailer(Bytes& bytes, const SBinaryPropertyListTrailer& trailer);
};
