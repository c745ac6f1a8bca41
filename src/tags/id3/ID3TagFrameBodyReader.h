// Reads the fields of one ID3v2 frame body front to back, for the frame records and the tag reader alike;
// nothing is ever read past the body's end, and a field that isn't there reads as 0 or the empty text.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CID3TagFrameBodyReader
{
public:
    // The reader keeps a pointer into the body's bytes: the body must outlive it.
    explicit CID3TagFrameBodyReader(const CData& body);

    UInt32 getRemaining() const { return mLength - mPosition; }

    // Whether the next two bytes are a UTF-16 byte-order mark.
    bool isAtByteOrderMark() const;

    // 0 when no byte is left.
    UInt8 readByte() { return (mPosition < mLength) ? mBytes[mPosition++] : 0; }

    // The count bytes as ISO Latin 1 (up to an embedded 0x00); the caller has checked they are there.
    CString readFixedISOLatinText(UInt32 count);

    // A text in the encoding of the encoding byte (0 or any unknown byte ISO Latin 1, 1 and 2 UTF-16, 3
    // UTF-8), ending at its terminator or at the end of the body; the position moves past the terminator.
    // With byteOrderMarkDecides, UTF-16 of either encoding byte takes its byte order from a leading mark
    // (big-endian without one); otherwise encoding byte 2 is always big-endian.
    CString readText(UInt8 encodingByte, bool byteOrderMarkDecides);

    // Every byte that is left.
    CData readRest();

private:
    CString read8BitText(CString::Encoding encoding);
    CString readUTF16Text(bool byteOrderMarkDecides);

    const UInt8* mBytes;
    UInt32 mLength;
    UInt32 mPosition = 0;
};
