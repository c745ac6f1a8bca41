// ID3v2 tags and ID3v1 blocks put together byte by byte for the reader's tests.
#pragma once

#include "../TagTestSupport.h"

#include <cstring>
#include <string>

inline CTagBytes& appendBigEndian32(CTagBytes& bytes, UInt32 value)
{
    return bytes << UInt8(value >> 24) << UInt8(value >> 16) << UInt8(value >> 8) << UInt8(value);
}

inline CTagBytes& appendSyncSafe32(CTagBytes& bytes, UInt32 value)
{
    return bytes << UInt8((value >> 21) & 0x7F) << UInt8((value >> 14) & 0x7F) << UInt8((value >> 7) & 0x7F)
                 << UInt8(value & 0x7F);
}

// One frame: ID3v2.2 (major version 2) has a three-letter identifier and a 24-bit size, ID3v2.3 a plain
// 32-bit size and ID3v2.4 a syncsafe one, both followed by the two flag bytes.
inline CData id3v2Frame(UInt8 majorVersion, const char* frameID, const CData& body, UInt8 formatFlags = 0)
{
    CTagBytes frame;
    frame << frameID;
    UInt32 size = body.getLength();
    if (majorVersion == 2)
        frame << UInt8(size >> 16) << UInt8(size >> 8) << UInt8(size);
    else {
        if (majorVersion == 3)
            appendBigEndian32(frame, size);
        else
            appendSyncSafe32(frame, size);
        frame << UInt8(0) << formatFlags;
    }
    return frame << body;
}

// The tag header and the frame area (frames, extended header, padding), the size counted from the area.
inline CData id3v2Tag(UInt8 majorVersion, const CData& area, UInt8 tagFlags = 0)
{
    CTagBytes tag;
    tag << "ID3" << majorVersion << UInt8(0) << tagFlags;
    appendSyncSafe32(tag, area.getLength());
    return tag << area;
}

// Unsynchronisation: a 0x00 after every 0xFF, so that no false MPEG sync remains.
inline CData unsynchronised(const CData& data)
{
    CTagBytes result;
    for (UInt8 byte : bytesOf(data)) {
        result << byte;
        if (byte == 0xFF)
            result << UInt8(0);
    }
    return result;
}

inline CData zeroBytes(UInt32 count)
{
    return CData(count);
}

// A text frame body: the encoding byte, then the bytes as they are.
inline CData textBody(const char* text, UInt8 encodingByte = 0)
{
    return CTagBytes{encodingByte} << text;
}

// A 128-byte ID3v1.1 block: "TAG", the fields as given (cut or padded with NUL bytes; the comment takes
// 28 bytes), then bytes 125 to 127.
struct SID3v1Fields
{
    std::string mTitle;
    std::string mArtist;
    std::string mAlbum;
    std::string mYear;
    std::string mComment;
    UInt8 mZero = 0;
    UInt8 mTrack = 0;
    UInt8 mGenre = 255;
};

inline CData id3v1Block(const SID3v1Fields& fields)
{
    std::string block = "TAG";
    auto field = [&block](const std::string& text, size_t width) {
        std::string cut = text.substr(0, width);
        block += cut + std::string(width - cut.size(), '\0');
    };
    field(fields.mTitle, 30);
    field(fields.mArtist, 30);
    field(fields.mAlbum, 30);
    field(fields.mYear, 4);
    field(fields.mComment, 28);
    block += char(fields.mZero);
    block += char(fields.mTrack);
    block += char(fields.mGenre);
    return CData(block.data(), UInt32(block.size()));
}
