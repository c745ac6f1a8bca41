// What the reader and the writer both know of the ID3v2 frames: the kind of value each ID3v2.3 identifier
// carries, and the ID3v2.2 identifiers with the ID3v2.3 identifiers that stand for them.
#pragma once

#include "toolbox/CString.h"

enum EID3TagFrameKind {
    // A string ('TRCK', 'TCON', …).
    kID3TagFrameKindText,
    // A signed number stored as SInt32 ('TBPM', 'TLEN', …).
    kID3TagFrameKindSignedNumber,
    // 'TYER', stored as UInt32.
    kID3TagFrameKindYear,
    // A URL without encoding byte, stored as a string.
    kID3TagFrameKindURL,
    // The frame body as it is.
    kID3TagFrameKindRaw,
    // 'COMM': a raw body, kept under the comment rule.
    kID3TagFrameKindComment,
    // 'APIC'.
    kID3TagFrameKindPicture,
    // Padding (the all-zero identifier) and 'XHD3'.
    kID3TagFrameKindIgnored,
    kID3TagFrameKindUnknown,
};

EID3TagFrameKind getID3TagFrameKind(OSType frameID);

// One row of the ID3v2.2 identifier table.
struct SID3v22FrameIDRow
{
    char mID3v22[4];
    OSType mID3v23;
};

// The 63 rows, in the order the ID3v2.2 writer walks them.
const SID3v22FrameIDRow* getID3v22FrameIDRows(UInt32& count);

// The ID3v2.3 identifier of a three-byte ID3v2.2 one, or 0 when the table has none.
OSType getID3v23FrameIDForID3v22(const UInt8* id3v22);
