// The pages of an Ogg file as their headers lay them out, read without libogg: where each page lies, the
// stream it belongs to, its place in that stream and the granule position its last finished packet ends at.
// A reader places decoded audio by these (a stream cut by a muxer starts its granules where the cut was
// made, and a page lost or damaged leaves its granules out), and finds the page to start from for a
// position. Bytes between pages that are no page (a transfer's damage) are passed over to the next page, as
// libogg passes them over. Only the headers are read, unless the walk is asked for every page whole: whether
// a page's checksum is right is found when its body is read.
#pragma once

#include "toolbox/Types.h"

#include <functional>
#include <optional>
#include <vector>

struct SOggPage
{
    static constexpr UInt8 kContinued = 0x01;
    static constexpr UInt8 kBeginning = 0x02;
    static constexpr UInt8 kEnd = 0x04;
    // The granule position of a page on which no packet ends.
    static constexpr SInt64 kNoGranule = -1;

    UInt64 mOffset = 0;
    // Header, segment table and body.
    UInt32 mLength = 0;
    UInt32 mSerial = 0;
    UInt32 mSequence = 0;
    SInt64 mGranule = kNoGranule;
    UInt8 mFlags = 0;
    // Whether the body's last segment ends a packet (a page whose last packet goes on has it unfinished).
    bool mEndsPacket = false;
    // The first bytes of the body, enough to tell the stream's kind on its first page.
    UInt8 mBodyStart[8] = {};
    UInt32 mBodyStartLength = 0;
};

// Reads count bytes at the offset; false when they are not all there.
using OggReadProc = std::function<bool(UInt64 offset, UInt8* bytes, UInt32 count)>;

// The pages of the file of that length, in file order. stopWhen, when given, is asked after each page and
// ends the walk when it answers true (a caller that has seen what it needs reads no further).
std::vector<SOggPage> walkOggPages(UInt64 fileLength, const OggReadProc& read,
                                   const std::function<bool(const SOggPage&)>& stopWhen = {});

// Each page in file order, as walkOggPages finds it, read whole as it is found and handed to visit with its
// bytes, or with none where its checksum is wrong (the bytes are the walk's, good until visit returns).
// For a caller that needs every page's body: the file is read once, each byte in order. The walk ends
// where visit answers true.
using OggWholePageVisitor = std::function<bool(const SOggPage& page, const std::vector<UInt8>* bytes)>;
void walkWholeOggPages(UInt64 fileLength, const OggReadProc& read, const OggWholePageVisitor& visit);

// The page read whole at its offset, with its checksum checked as libogg checks it; none when its bytes are
// not all there or the checksum is wrong.
std::optional<std::vector<UInt8>> readOggPage(const SOggPage& page, const OggReadProc& read);
