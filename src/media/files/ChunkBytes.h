// Building the chunks of chunked audio files (RIFF and its relatives little-endian, IFF/AIFF big-endian):
// bodies assembled from numbers of either byte order, four-character identifiers and text, and whole
// chunks written as identifier, size, body and one zero pad byte after an odd body; and the numbers and
// identifiers read back from chunk bytes.
#pragma once

#include "framework/CFileX.h"
#include "toolbox/CData.h"
#include "toolbox/CString.h"

#include <vector>

enum class EChunkByteOrder {
    kLittleEndian,
    kBigEndian,
};

class CChunkBytes
{
public:
    explicit CChunkBytes(EChunkByteOrder order) : mOrder(order) {}

    CChunkBytes& appendUInt8(UInt8 value);
    CChunkBytes& appendUInt16(UInt16 value);
    CChunkBytes& appendUInt32(UInt32 value);
    CChunkBytes& appendUInt64(UInt64 value);
    // The four characters in reading order, whatever the byte order of the numbers.
    CChunkBytes& appendFourCC(UInt32 code);
    CChunkBytes& appendBytes(const void* bytes, size_t count);
    CChunkBytes& appendData(const CData& data);
    // A zero byte when the count so far is odd.
    CChunkBytes& padToEven();

    size_t getSize() const { return mBytes.size(); }
    const std::vector<UInt8>& getBytes() const { return mBytes; }
    CData getData() const;

private:
    EChunkByteOrder mOrder;
    std::vector<UInt8> mBytes;
};

// The number at bytes in the order (the caller has checked that its bytes are there).
UInt16 getChunkUInt16(const UInt8* bytes, EChunkByteOrder order);
UInt32 getChunkUInt32(const UInt8* bytes, EChunkByteOrder order);
// The four characters in reading order, whatever the byte order of the numbers.
UInt32 getChunkFourCC(const UInt8* bytes);

// The text's UTF-8 bytes (none for an empty text).
CData getChunkTextUTF8(const CString& text);

// Writes identifier, body length (UInt32 in the order), body and a zero byte when the length is odd, at
// the file's position; the file's first write error.
[[nodiscard]] ResultCode writePaddedChunk(CFileX& file, UInt32 chunkID, const CData& body,
                                          EChunkByteOrder order);
