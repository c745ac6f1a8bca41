#include "tags/id3/ID3TagFrameBodyReader.h"

#include "tags/id3/ID3TagFrameRecords.h"

CID3TagFrameBodyReader::CID3TagFrameBodyReader(const CData& body)
    : mBytes(static_cast<const UInt8*>(body.getBytePtr())), mLength(body.getLength())
{
}

bool CID3TagFrameBodyReader::isAtByteOrderMark() const
{
    return (getRemaining() >= 2) && (((mBytes[mPosition] == 0xFF) && (mBytes[mPosition + 1] == 0xFE)) ||
                                     ((mBytes[mPosition] == 0xFE) && (mBytes[mPosition + 1] == 0xFF)));
}

CString CID3TagFrameBodyReader::readFixedISOLatinText(UInt32 count)
{
    CString text = (count > 0) ? CString(reinterpret_cast<const char*>(mBytes + mPosition), count,
                                         CString::kEncodingISOLatin)
                               : CString();
    mPosition += count;
    return text;
}

CString CID3TagFrameBodyReader::readText(UInt8 encodingByte, bool byteOrderMarkDecides)
{
    if (mPosition >= mLength)
        return CString();
    switch (encodingByte) {
    case kID3TagTextEncodingUTF16:
    case kID3TagTextEncodingUTF16BE:
        return readUTF16Text(byteOrderMarkDecides || (encodingByte == kID3TagTextEncodingUTF16));
    default:
        return read8BitText((encodingByte == kID3TagTextEncodingUTF8) ? CString::kEncodingUTF8
                                                                      : CString::kEncodingISOLatin);
    }
}

CData CID3TagFrameBodyReader::readRest()
{
    CData rest = (mPosition < mLength) ? CData(mBytes + mPosition, mLength - mPosition) : CData();
    mPosition = mLength;
    return rest;
}

CString CID3TagFrameBodyReader::read8BitText(CString::Encoding encoding)
{
    UInt32 end = mPosition;
    while ((end < mLength) && (mBytes[end] != 0))
        end++;
    UInt32 count = end - mPosition;
    // A text marked UTF-8 that is not (some writers mark Latin-1 bytes so) is read as ISO Latin 1, the
    // tag's own 8-bit encoding, rather than replaced by the undecodable-text message.
    CString text = (count == 0) ? CString()
                   : (encoding == CString::kEncodingUTF8)
                       ? CString::withUTF8OrFallback(mBytes + mPosition, count, CString::kEncodingISOLatin)
                       : CString(reinterpret_cast<const char*>(mBytes + mPosition), count, encoding);
    // Past the terminator, counted in bytes.
    mPosition = (end < mLength) ? end + 1 : mLength;
    return text;
}

CString CID3TagFrameBodyReader::readUTF16Text(bool byteOrderMarkDecides)
{
    // Code units are examined in pairs from the text's first byte.
    UInt32 end = mPosition;
    bool terminated = false;
    while (end + 1 < mLength) {
        if ((mBytes[end] == 0) && (mBytes[end + 1] == 0)) {
            terminated = true;
            break;
        }
        end += 2;
    }
    UInt32 count = end - mPosition;
    const UInt8* bytes = mBytes + mPosition;
    mPosition = terminated ? end + 2 : mLength;
    if (count == 0)
        return CString();

    // The decoder drops a leading mark that agrees with the byte order it is given.
    bool littleEndian = byteOrderMarkDecides && (count >= 2) && (bytes[0] == 0xFF) && (bytes[1] == 0xFE);
    return CString(CData(bytes, count, false),
                   littleEndian ? CString::kEncodingUTF16LE : CString::kEncodingUTF16BE);
}
