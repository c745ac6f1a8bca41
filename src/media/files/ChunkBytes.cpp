/*
 * Assembles chunk bodies in memory and writes whole chunks to a file, and decodes numbers from
 * chunk bytes. The append methods add to one growing buffer and return the object, so calls can be
 * chained in the order the fields have in the chunk. The byte order fixed at construction governs
 * the numbers but not four-character codes or raw bytes. A finished body goes through getData to
 * writePaddedChunk, which builds its header with the same class.
 */
#include "media/files/ChunkBytes.h"

CChunkBytes& CChunkBytes::appendUInt8(UInt8 value)
{
    mBytes.push_back(value);
    return *this;
}

// 0x1234 is stored as 34 12 in little-endian order and as 12 34 in big-endian order.
CChunkBytes& CChunkBytes::appendUInt16(UInt16 value)
{
    if (mOrder == EChunkByteOrder::kLittleEndian)
        mBytes.insert(mBytes.end(), {UInt8(value), UInt8(value >> 8)});
    else
        mBytes.insert(mBytes.end(), {UInt8(value >> 8), UInt8(value)});
    return *this;
}

CChunkBytes& CChunkBytes::appendUInt32(UInt32 value)
{
    // The halves must follow the same order as the bytes within them: little-endian 0x12345678
    // appends 0x5678 and then 0x1234, giving 78 56 34 12.
    if (mOrder == EChunkByteOrder::kLittleEndian)
        return appendUInt16(UInt16(value)).appendUInt16(UInt16(value >> 16));
    return appendUInt16(UInt16(value >> 16)).appendUInt16(UInt16(value));
}

CChunkBytes& CChunkBytes::appendUInt64(UInt64 value)
{
    if (mOrder == EChunkByteOrder::kLittleEndian)
        return appendUInt32(UInt32(value)).appendUInt32(UInt32(value >> 32));
    return appendUInt32(UInt32(value >> 32)).appendUInt32(UInt32(value));
}

CChunkBytes& CChunkBytes::appendFourCC(UInt32 code)
{
    mBytes.insert(mBytes.end(), {UInt8(code >> 24), UInt8(code >> 16), UInt8(code >> 8), UInt8(code)});
    return *this;
}

CChunkBytes& CChunkBytes::appendBytes(const void* bytes, size_t count)
{
    const UInt8* start = static_cast<const UInt8*>(bytes);
    // The source must not lie within this object's own buffer, because a vector can't insert a
    // range of itself.
    mBytes.insert(mBytes.end(), start, start + count);
    return *this;
}

CChunkBytes& CChunkBytes::appendData(const CData& data)
{
    return appendBytes(data.getBytePtr(), data.getLength());
}

CChunkBytes& CChunkBytes::padToEven()
{
    // Counts from the start of the buffer. The zero becomes part of the body, so a later size
    // taken from getData includes it.
    if ((mBytes.size() & 1) != 0)
        mBytes.push_back(0);
    return *this;
}

CData CChunkBytes::getData() const
{
    return CData(mBytes.data(), UInt32(mBytes.size()));
}

UInt16 getChunkUInt16(const UInt8* bytes, EChunkByteOrder order)
{
    if (order == EChunkByteOrder::kLittleEndian)
        return UInt16(bytes[0] | (bytes[1] << 8));
    return UInt16((bytes[0] << 8) | bytes[1]);
}

UInt32 getChunkUInt32(const UInt8* bytes, EChunkByteOrder order)
{
    // Each byte is widened before shifting, since 0x80 or more shifted by 24 would not fit a
    // signed int.
    if (order == EChunkByteOrder::kLittleEndian)
        return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) |
               (UInt32(bytes[3]) << 24);
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

UInt32 getChunkFourCC(const UInt8* bytes)
{
    return getChunkUInt32(bytes, EChunkByteOrder::kBigEndian);
}

CData getChunkTextUTF8(const CString& text)
{
    return text.isEmpty() ? CData() : text.getData(CString::kEncodingUTF8);
}

ResultCode writePaddedChunk(CFileX& file, UInt32 chunkID, const CData& body, EChunkByteOrder order)
{
    CChunkBytes header(order);
    // The size field leaves out the pad byte: a body of 5 bytes states 5 but takes 8 + 5 + 1 = 14
    // bytes in the file.
    header.appendFourCC(chunkID).appendUInt32(body.getLength());
    ResultCode result = file.write(header.getBytes().data(), header.getSize());
    // Each later write runs only if the one before succeeded. After an error, whatever was already
    // written stays in the file.
    if ((result == kNoError) && (body.getLength() > 0))
        result = file.write(body.getBytePtr(), body.getLength());
    if ((result == kNoError) && ((body.getLength() & 1) != 0)) {
        const UInt8 pad = 0;
        result = file.write(&pad, 1);
    }
    return result;
}
