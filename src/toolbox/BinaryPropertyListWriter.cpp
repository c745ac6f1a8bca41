/*
 * Appends the parts of a binary property list to the caller's byte vector, with every number
 * big-endian. Everything goes at the end and no state is kept between calls, so the caller must
 * append in file order and note each object's offset before writing it. The reference and offset
 * sizes used on the way must be the ones given in the trailer.
 */
#include "toolbox/BinaryPropertyListWriter.h"

#include <bit>

namespace {

// Through a buffer of its own: growing the bytes by resizing them would first zero what is written.
void sAppendBigEndian(CBinaryPropertyListWriter::Bytes& bytes, UInt64 value, UInt32 width)
{
    // Eight bytes is the widest number, so width must not exceed 8.
    UInt8 buffer[8];
    putBigEndian(buffer, value, width);
    bytes.insert(bytes.end(), buffer, buffer + width);
}

} // namespace

void CBinaryPropertyListWriter::appendHeader(Bytes& bytes)
{
    bytes.insert(bytes.end(), kBinaryPropertyListHeader,
                 kBinaryPropertyListHeader + kBinaryPropertyListHeaderSize);
}

void CBinaryPropertyListWriter::appendBool(Bytes& bytes, bool value)
{
    bytes.push_back(value ? kBinaryPropertyListMarkerTrue : kBinaryPropertyListMarkerFalse);
}

void CBinaryPropertyListWriter::appendInteger(Bytes& bytes, UInt64 value)
{
    // The exponent gives the width as a power of two: 300 is above 0xFF, so it takes exponent 1
    // and the bytes 01 2C. A negative number cast to UInt64 takes all 8 bytes, which are read back
    // as signed.
    UInt32 exponent = (value <= 0xFF) ? 0 : (value <= 0xFFFF) ? 1 : (value <= 0xFFFFFFFF) ? 2 : 3;
    bytes.push_back(UInt8(kBinaryPropertyListMarkerInteger | exponent));
    sAppendBigEndian(bytes, value, UInt32(1) << exponent);
}

void CBinaryPropertyListWriter::appendFloat32(Bytes& bytes, Float32 value)
{
    bytes.push_back(kBinaryPropertyListMarkerFloat32);
    sAppendBigEndian(bytes, std::bit_cast<UInt32>(value), 4);
}

void CBinaryPropertyListWriter::appendFloat64(Bytes& bytes, Float64 value)
{
    bytes.push_back(kBinaryPropertyListMarkerFloat64);
    sAppendBigEndian(bytes, std::bit_cast<UInt64>(value), 8);
}

void CBinaryPropertyListWriter::appendDate(Bytes& bytes, Float64 absoluteTime)
{
    bytes.push_back(kBinaryPropertyListMarkerDate);
    sAppendBigEndian(bytes, std::bit_cast<UInt64>(absoluteTime), 8);
}

void CBinaryPropertyListWriter::appendString(Bytes& bytes, const UniChar* units, UInt32 length)
{
    bool ascii = true;
    for (UInt32 i = 0; ascii && (i < length); i++)
        ascii = (units[i] != 0) && (units[i] < 0x80);

    // The count is in units for both forms, so 3 units of UTF-16 are counted as 3 and fill 6
    // bytes.
    appendMarkerAndCount(
        bytes, ascii ? kBinaryPropertyListMarkerASCIIString : kBinaryPropertyListMarkerUTF16String, length);
    size_t end = bytes.size();
    // Widened before doubling, as twice a 32-bit length would wrap from 2^31 units on.
    bytes.resize(end + (ascii ? length : 2 * size_t(length)));
    UInt8* body = &bytes[end];
    for (UInt32 i = 0; i < length; i++)
        if (ascii)
            body[i] = UInt8(units[i]);
        else
            putBigEndian(body + 2 * size_t(i), units[i], 2);
}

void CBinaryPropertyListWriter::appendData(Bytes& bytes, const void* data, UInt64 length)
{
    appendMarkerAndCount(bytes, kBinaryPropertyListMarkerData, length);
    const UInt8* source = static_cast<const UInt8*>(data);
    bytes.insert(bytes.end(), source, source + length);
}

void CBinaryPropertyListWriter::appendMarkerAndCount(Bytes& bytes, UInt8 marker, UInt64 count)
{
    // The marker's low bits must be zero on entry. A count of 14 fits into them; 15 is the sign
    // that an integer follows, so a count of 15 itself is written as that sign and then an integer
    // object holding 15.
    if (count < kBinaryPropertyListExtendedCount) {
        bytes.push_back(UInt8(marker | count));
        return;
    }
    bytes.push_back(UInt8(marker | kBinaryPropertyListExtendedCount));
    appendInteger(bytes, count);
}

void CBinaryPropertyListWriter::appendReference(Bytes& bytes, UInt64 objectNumber, UInt32 objectRefSize)
{
    sAppendBigEndian(bytes, objectNumber, objectRefSize);
}

UInt32 CBinaryPropertyListWriter::getOffsetIntSize(UInt64 offsetTableOffset)
{
    UInt32 size = 1;
    // For 300, one byte leaves 1 after the shift and two bytes leave 0, so the size is 2. Stopping
    // at 8 also avoids a shift by 64, which is undefined.
    while ((size < 8) && ((offsetTableOffset >> (8 * size)) != 0))
        size++;
    return size;
}

void CBinaryPropertyListWriter::appendOffset(Bytes& bytes, UInt64 offset, UInt32 offsetIntSize)
{
    sAppendBigEndian(bytes, offset, offsetIntSize);
}

void CBinaryPropertyListWriter::appendTrailer(Bytes& bytes, const SBinaryPropertyListTrailer& trailer)
{
    // The order and widths are fixed, because the trailer is found by its size from the end: 6
    // zero bytes, 2 sizes and three 8-byte numbers make 32 bytes.
    bytes.insert(bytes.end(), 6, 0);
    bytes.push_back(UInt8(trailer.mOffsetIntSize));
    bytes.push_back(UInt8(trailer.mObjectRefSize));
    sAppendBigEndian(bytes, trailer.mObjectCount, 8);
    sAppendBigEndian(bytes, trailer.mTopObject, 8);
    sAppendBigEndian(bytes, trailer.mOffsetTableOffset, 8);
}
