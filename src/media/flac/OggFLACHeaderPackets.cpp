#include "media/flac/OggFLACHeaderPackets.h"

#include "media/flac/FLACStreamEnd.h"

#include "media/ogg/OggPageWalk.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <span>

namespace {

constexpr UInt32 kPageHeaderSize = 27;
constexpr UInt8 kContinuedPacket = 0x01;
constexpr UInt8 kBeginningOfStream = 0x02;
// The mapping's first packet: 0x7F, "FLAC", version 1.0, the count of header packets, "fLaC", then the
// STREAMINFO block (4 bytes of header, 34 of contents).
constexpr size_t kMappingHeaderSize = 13;
constexpr size_t kFirstPacketSize = kMappingHeaderSize + 4 + 34;
constexpr UInt8 kLastBlockFlag = 0x80;
constexpr UInt8 kStreamInfoType = 0;
constexpr UInt8 kVorbisCommentType = 4;
constexpr UInt8 kInvalidBlockType = 127;
// As in a native header: more blocks than any program writes are left to libFLAC.
constexpr UInt32 kMostBlocks = 4096;
// A block's contents are at most 2^24 - 1 bytes: a longer packet holds no block.
constexpr size_t kLongestPacket = 4 + 0xFFFFFF;

UInt32 sLittle32(const UInt8* bytes)
{
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}

bool sIsFrameSync(const std::vector<UInt8>& packet)
{
    return (packet.size() >= 2) && (packet[0] == 0xFF) && ((packet[1] & 0xFE) == 0xF8);
}

// One page, read whole, with its checksum checked as libogg checks it before it gives up its packets.
struct SPage
{
    UInt8 mFlags = 0;
    UInt32 mSerial = 0;
    UInt32 mSequence = 0;
    std::vector<UInt8> mHeader;
    std::vector<UInt8> mBody;
};

// A page libogg passes over: its checksum is wrong, or its version is one it doesn't read.
enum class EPageRead { kRead, kBadChecksum, kOtherVersion, kNoPage };

EPageRead sReadPage(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 offset, SPage& page)
{
    constexpr EPageRead kNoPage = EPageRead::kNoPage;
    if (streamLength - offset < kPageHeaderSize)
        return kNoPage;
    page.mHeader.resize(kPageHeaderSize);
    if (!readAt(offset, page.mHeader.data(), kPageHeaderSize) ||
        (std::memcmp(page.mHeader.data(), "OggS", 4) != 0))
        return kNoPage;
    UInt32 segments = page.mHeader[26];
    if (streamLength - offset - kPageHeaderSize < segments)
        return kNoPage;
    page.mHeader.resize(kPageHeaderSize + segments);
    if ((segments > 0) && !readAt(offset + kPageHeaderSize, page.mHeader.data() + kPageHeaderSize, segments))
        return kNoPage;
    size_t bodyLength = 0;
    for (UInt32 i = 0; i < segments; i++)
        bodyLength += page.mHeader[kPageHeaderSize + i];
    if (streamLength - offset - page.mHeader.size() < bodyLength)
        return kNoPage;
    page.mBody.resize(bodyLength);
    if ((bodyLength > 0) && !readAt(offset + page.mHeader.size(), page.mBody.data(), UInt32(bodyLength)))
        return kNoPage;
    page.mFlags = page.mHeader[5];
    page.mSerial = sLittle32(page.mHeader.data() + 14);
    page.mSequence = sLittle32(page.mHeader.data() + 18);

    // The checksum first, as libogg checks it before it looks at the version: a page whose checksum fails is
    // bytes that are no page, whatever version they state.
    UInt8 stated[4];
    std::memcpy(stated, page.mHeader.data() + 22, 4);
    ogg_page view{page.mHeader.data(), long(page.mHeader.size()), page.mBody.data(), long(page.mBody.size())};
    ogg_page_checksum_set(&view);
    if (std::memcmp(stated, page.mHeader.data() + 22, 4) != 0)
        return EPageRead::kBadChecksum;
    return (page.mHeader[4] != 0) ? EPageRead::kOtherVersion : EPageRead::kRead;
}

// Where the next page whose checksum is right begins from the offset on, within the reach of the longest
// page, as libogg finds it: bytes that are no page (left between pages by a copy or an edit, or a page whose
// checksum fails, whatever length it states) are passed over byte by byte. None when no page begins that
// near.
std::optional<UInt64> sNextPage(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 from)
{
    constexpr UInt64 kReach = 65536;
    if (from >= streamLength)
        return std::nullopt;
    std::vector<UInt8> window(size_t(std::min<UInt64>(kReach + 3, streamLength - from)));
    if ((window.size() < 4) || !readAt(from, window.data(), UInt32(window.size())))
        return std::nullopt;
    SPage page;
    for (size_t at = 0; at + 4 <= window.size(); at++) {
        if (std::memcmp(window.data() + at, "OggS", 4) != 0)
            continue;
        const EPageRead read = sReadPage(readAt, streamLength, from + at, page);
        if ((read == EPageRead::kRead) || (read == EPageRead::kOtherVersion))
            return from + at;
    }
    return std::nullopt;
}

// The sample number after the stream's last frame: the frame the last packet begun on the stream's last page
// holds, by its own number; and whether that page is marked as the stream's end. None when the last page
// begins no packet whose frame header can be read, or the file's last page is another stream's.
struct SOggEnd
{
    UInt64 mSample = 0;
    bool mFinal = false;
    // The last page's granule position (all bits set where no packet ends on it).
    UInt64 mGranule = 0;
};

std::optional<SOggEnd> sFindEndSample(const FLACReadAtProc& readAt, UInt64 streamLength, UInt32 serial,
                                      std::span<const UInt8> streamInfo)
{
    // The last page of version 0 whose checksum is right, a window at a time back from the end.
    std::optional<SOggEnd> found;
    searchFLACStreamEnd(
        readAt, 0, streamLength, 65536, kPageHeaderSize,
        [&](std::span<const UInt8> bytes, size_t at, UInt64 offset) {
            if ((std::memcmp(bytes.data() + at, "OggS", 4) != 0) || (bytes[at + 4] != 0))
                return EFLACEndLook::kGoOn;
            SPage page;
            if (sReadPage(readAt, streamLength, offset + at, page) != EPageRead::kRead)
                return EFLACEndLook::kGoOn;
            // The file ends with another stream's page (streams chained by joining files, or another stream
            // multiplexed with this one): the end is left to a walk of the pages, not found by reading back
            // through the streams after this one.
            if (page.mSerial != serial)
                return EFLACEndLook::kGiveUp;
            // The last packet that begins on the page, past empty ones (ffmpeg ends a stream with one).
            size_t bodyAt = 0, packetAt = 0;
            bool begins = (page.mFlags & kContinuedPacket) == 0, inPacket = !begins, packetFound = false;
            for (size_t segment = kPageHeaderSize; segment < page.mHeader.size(); segment++) {
                if (!inPacket && (page.mHeader[segment] > 0)) {
                    packetAt = bodyAt;
                    packetFound = true;
                }
                inPacket = true;
                bodyAt += page.mHeader[segment];
                if (page.mHeader[segment] < 255)
                    inPacket = false;
            }
            if (!packetFound)
                return EFLACEndLook::kGiveUp;
            std::optional<SFLACFrameHeader> frame = readFLACFrameHeader(
                std::span<const UInt8>(page.mBody.data() + packetAt, page.mBody.size() - packetAt));
            if (!frame)
                return EFLACEndLook::kGiveUp;
            UInt64 granule = 0;
            for (int b = 7; b >= 0; b--)
                granule = (granule << 8) | page.mHeader[6 + size_t(b)];
            found = SOggEnd{getFLACSampleAfterFrame(*frame, streamInfo), (page.mFlags & 0x04) != 0, granule};
            return EFLACEndLook::kFound;
        });
    return found;
}

// Takes a header packet after the first into the tally: the packet began on the page at the offset. False
// when it holds no block.
bool sTakeBlock(const std::vector<UInt8>& packet, UInt64 pageOffset, bool readComments,
                CFLACHeaderTally& tally, std::optional<std::vector<UInt8>>& comments)
{
    if ((packet.size() < 4) || (tally.getCount() >= kMostBlocks))
        return false;
    UInt8 type = packet[0] & UInt8(~kLastBlockFlag);
    size_t length = (size_t(packet[1]) << 16) | (size_t(packet[2]) << 8) | packet[3];
    // A block whose type byte reads STREAMINFO's (which comes once, first) or the invalid type: libFLAC
    // would take it for the stream's format, or give up. It is passed over with the blocks after it.
    if ((type == kStreamInfoType) || (type == kInvalidBlockType)) {
        tally.takeWrongLength("Header block " + std::to_string(tally.getCount() + 1) + " has the type " +
                              std::to_string(type) +
                              ", which no block after STREAMINFO has: it was passed over");
        tally.take(packet[0], pageOffset);
        return true;
    }
    // libFLAC would read the block by its length, and the blocks after it from the wrong place.
    if (length != packet.size() - 4)
        tally.takeWrongLength("Header block " + std::to_string(tally.getCount() + 1) + " says it is " +
                              std::to_string(length) + " bytes long, but its packet holds " +
                              std::to_string(packet.size() - 4));
    if ((type == kVorbisCommentType) && readComments && !comments)
        comments.emplace(packet.begin() + 4, packet.end());
    tally.take(packet[0], pageOffset);
    return true;
}

// Where the walk gives up, libFLAC reads the header by itself, as libogg hands it the pages; STREAMINFO's
// block sizes are still checked against the first audio packet libogg gives up (past bytes between pages,
// pages that fail their checksum and missing ones), or libFLAC would place every frame after the first by
// sizes they don't have. The layout holds nothing but that repair; none when there is nothing to repair.
std::optional<SFLACHeaderLayout> sRepairStreamInfoAlone(const FLACReadAtProc& readAt, UInt64 streamLength)
{
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_sync_init(&sync);
    bool streamStarted = false;
    std::optional<SFLACHeaderLayout> layout;
    // The stream's first page, where it begins, and the packets taken from the stream so far.
    std::vector<UInt8> firstPage;
    UInt64 firstPageOffset = 0;
    UInt32 packets = 0;
    UInt64 fed = 0;
    UInt64 consumed = 0;
    constexpr UInt32 kChunk = 65536;
    bool done = false;
    while (!done) {
        ogg_page page;
        const long seek = ogg_sync_pageseek(&sync, &page);
        if (seek < 0) {
            consumed += UInt64(-seek);
            continue;
        }
        if (seek == 0) {
            const UInt32 size = UInt32(std::min<UInt64>(kChunk, streamLength - fed));
            char* buffer = (size > 0) ? ogg_sync_buffer(&sync, long(size)) : nullptr;
            if ((buffer == nullptr) || !readAt(fed, buffer, size))
                break;
            ogg_sync_wrote(&sync, long(size));
            fed += size;
            continue;
        }
        const UInt64 pageOffset = consumed;
        consumed += UInt64(seek);
        if (!streamStarted) {
            // Only a stream begun among the first pages is one; a stream that is not FLAC is not read on.
            if (!ogg_page_bos(&page) || (page.body_len < 5) ||
                (std::memcmp(page.body,
                             "\x7F"
                             "FLAC",
                             5) != 0))
                break;
            if (ogg_stream_init(&stream, ogg_page_serialno(&page)) != 0)
                break;
            streamStarted = true;
            firstPageOffset = pageOffset;
            firstPage.assign(page.header, page.header + page.header_len);
            firstPage.insert(firstPage.end(), page.body, page.body + page.body_len);
        }
        if (ogg_stream_pagein(&stream, &page) != 0)
            continue;
        ogg_packet packet;
        for (int got; !done && ((got = ogg_stream_packetout(&stream, &packet)) != 0);) {
            // A hole: the packets lost with it are no audio to check against.
            if ((got < 0) || (packets++ == 0))
                continue;
            if ((packet.bytes < 2) || (packet.packet[0] != 0xFF) || ((packet.packet[1] & 0xFE) != 0xF8))
                continue;
            done = true;
            // The mapping's first packet begins the first page's body: its STREAMINFO after the marker.
            const size_t headerSize = (firstPage.size() > 26) ? kPageHeaderSize + firstPage[26] : 0;
            const size_t streamInfo = headerSize + kMappingHeaderSize + 4;
            if ((headerSize == 0) || (firstPage.size() < streamInfo + 34) ||
                (std::memcmp(firstPage.data() + headerSize + 1, "FLAC", 4) != 0) ||
                (std::memcmp(firstPage.data() + headerSize + 9, "fLaC", 4) != 0))
                break;
            std::optional<std::string> damage =
                repairFLACStreamInfoBlockSizes(std::span(firstPage).subspan(streamInfo, 34),
                                               std::span<const UInt8>(packet.packet, size_t(packet.bytes)));
            if (!damage)
                break;
            ogg_page view{firstPage.data(), long(headerSize), firstPage.data() + headerSize,
                          long(firstPage.size() - headerSize)};
            ogg_page_checksum_set(&view);
            layout.emplace();
            layout->mDamage.push_back(std::move(*damage));
            layout->mRepairs.push_back({firstPageOffset, std::move(firstPage)});
        }
    }
    if (streamStarted)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return layout;
}

// Whether a page numbered back to the header's numbers begins the audio where a packet may begin: libogg
// hands it on (a page renumbered, or one swapped with the next), and the audio begins on it.
bool sBeginsAudioOutOfTurn(const SPage& page, bool inPacket)
{
    return !inPacket && ((page.mFlags & kContinuedPacket) == 0) && sIsFrameSync(page.mBody);
}

// Whether a page numbered past the one before it, beginning with the stream's first frame, only runs ahead:
// the page after it (at the offset) is of its stream and numbered before it, or of its number and past it (the
// page was renumbered, or swapped with the next). libogg hands on both, and no page is missing.
bool sRunsAheadAlone(const FLACReadAtProc& readAt, UInt64 streamLength, const SPage& page, UInt64 next)
{
    if (((page.mFlags & kContinuedPacket) != 0) || !sIsFrameSync(page.mBody))
        return false;
    // The granule position a page's header states (bytes 6 to 13), as libogg reads it.
    auto granule = [](const SPage& of) {
        UInt64 value = 0;
        for (size_t b = 13; b >= 6; b--)
            value = (value << 8) | of.mHeader[b];
        return SInt64(value);
    };
    SPage after;
    return (sReadPage(readAt, streamLength, next, after) == EPageRead::kRead) && (after.mSerial == page.mSerial) &&
           ((after.mSequence < page.mSequence) ||
            ((after.mSequence == page.mSequence) && (granule(after) >= 0) && (granule(after) > granule(page))));
}

std::optional<SFLACHeaderLayout> sWalkHeader(const FLACReadAtProc& readAt, UInt64 streamLength,
                                             bool readComments, bool& partsPossible)
{
    CFLACHeaderTally tally;
    std::optional<std::vector<UInt8>> comments;
    // The layout, the first frame on the page at the offset; none when the header is damaged and the page
    // doesn't give the first audio packet first: the reader is taken on at a page, and one on which a header
    // packet begins would give it that packet.
    // The first page, whose first packet holds STREAMINFO.
    std::vector<UInt8> firstPage;
    std::optional<UInt32> serial;
    // The frame, when it is the stream's first (no audio was lost before it), tells the sample number its
    // samples are counted from.
    auto finish = [&](UInt64 firstFrameOffset, bool audioFirstOnPage, std::span<const UInt8> frame,
                      bool firstFrame) -> std::optional<SFLACHeaderLayout> {
        SFLACHeaderLayout layout = tally.finish(firstFrameOffset);
        if (!layout.mDamage.empty() && !audioFirstOnPage)
            return std::nullopt;
        layout.mComments = std::move(comments);
        layout.mAudioLostBefore = !frame.empty() && !firstFrame;
        // STREAMINFO against the first frame; the page that holds it is read with its checksum anew, or
        // libogg would pass it over.
        const size_t streamInfo =
            firstPage.empty() ? 0 : kPageHeaderSize + firstPage[26] + kMappingHeaderSize + 4;
        if (!frame.empty() && (streamInfo > 0) && (firstPage.size() >= streamInfo + 34)) {
            std::vector<UInt8> page = firstPage;
            if (std::optional<std::string> damage =
                    repairFLACStreamInfoBlockSizes(std::span(page).subspan(streamInfo, 34), frame)) {
                const size_t headerSize = kPageHeaderSize + page[26];
                ogg_page view{page.data(), long(headerSize), page.data() + headerSize,
                              long(page.size() - headerSize)};
                ogg_page_checksum_set(&view);
                layout.mDamage.push_back(std::move(*damage));
                layout.mRepairs.push_back({0, page});
            }
            if (firstFrame)
                if (std::optional<SFLACFrameHeader> header = readFLACFrameHeader(frame))
                    layout.mFirstSample =
                        getFLACFrameFirstSample(*header, std::span(page).subspan(streamInfo, 34));
            if (serial)
                if (std::optional<SOggEnd> end = sFindEndSample(readAt, streamLength, *serial,
                                                                std::span(page).subspan(streamInfo, 34))) {
                    layout.mEndSample = end->mSample;
                    layout.mEndIsFinal = end->mFinal;
                    // Parts joined in one stream number their frames anew while the muxer's granules go
                    // on, and STREAMINFO's total is the first part's: an end that all three agree on is
                    // one stream's.
                    const UInt8* info = page.data() + streamInfo;
                    UInt64 total = info[13] & 0x0F;
                    for (size_t b = 14; b < 18; b++)
                        total = (total << 8) | info[b];
                    partsPossible = ((end->mGranule != ~UInt64(0)) && (end->mGranule != end->mSample)) ||
                                    ((total > 0) && (total != end->mSample));
                }
        }
        return layout;
    };
    UInt32 sequence = 0;
    std::vector<UInt8> packet;
    bool inPacket = false;
    // The header packets after the first, as the mapping's first packet counts them (0: not said).
    UInt32 headerPackets = 0;
    UInt32 packets = 0;
    // Whether a page failed its checksum or is missing: libogg passes it over, and the rest of a packet it
    // began on the page after it; the walk goes on to the first audio packet that can be read. Header
    // blocks lost with it cost the stream only those blocks (ffmpeg reads STREAMINFO alone): libFLAC reads
    // the blocks before them and is taken on to the audio.
    bool pageLost = false;
    // Whether bytes that are no page were passed over: past damage, a page out of turn is damage too.
    bool junkPassed = false;
    bool headerLost = false;
    // Whether audio was lost before the first packet that can be read: that packet is then no longer the
    // stream's first, and tells nothing of where the stream's samples are counted from. A loss after a
    // header page was lost may be either, and is taken for audio.
    bool audioLost = false;
    auto losePage = [&](const std::string& how) {
        const bool headerWhole =
            !inPacket && ((headerPackets > 0) ? (packets == headerPackets + 1) : tally.isMarkedLast());
        if (headerWhole || headerLost)
            audioLost = true;
        if (!headerWhole && !headerLost) {
            headerLost = true;
            tally.takeLostBlocks("A header page " + how + ": the header blocks on it were passed over");
        }
        pageLost = true;
        // A packet begun before the page is lost with it.
        inPacket = false;
    };
    // The page the packet began on, and whether it was the first to begin there.
    UInt64 packetPage = 0;
    bool packetFirstOnPage = false;
    UInt64 offset = 0;
    SPage page;
    while (offset < streamLength) {
        const EPageRead read = sReadPage(readAt, streamLength, offset, page);
        if (read == EPageRead::kNoPage) {
            // Past the stream's first page, bytes that are no page are passed over to the next page.
            std::optional<UInt64> next =
                (packets > 0) ? sNextPage(readAt, streamLength, offset + 1) : std::nullopt;
            if (!next)
                return std::nullopt;
            offset = *next;
            junkPassed = true;
            continue;
        }
        const UInt64 pageOffset = offset;
        offset += page.mHeader.size() + page.mBody.size();
        if ((read == EPageRead::kBadChecksum) || (read == EPageRead::kOtherVersion)) {
            // Without STREAMINFO's page there is no stream to read.
            if (packets == 0)
                return std::nullopt;
            losePage(
                "(at byte " + std::to_string(pageOffset) + ") " +
                ((read == EPageRead::kBadChecksum) ? "fails its checksum" : "has a version no reader reads"));
            // A page of another version is passed over whole (its checksum is right); one whose checksum
            // fails states a length nothing vouches for, and the next page is looked for from the byte after
            // its start.
            if (read == EPageRead::kBadChecksum)
                offset = sNextPage(readAt, streamLength, pageOffset + 1).value_or(offset);
            continue;
        }
        if (!serial) {
            if ((page.mFlags & kBeginningOfStream) == 0)
                return std::nullopt;
            serial = page.mSerial;
        } else if (page.mSerial != *serial) {
            continue;
        } else if ((page.mSequence <= sequence) &&
                   (pageLost || junkPassed || !sBeginsAudioOutOfTurn(page, inPacket))) {
            return std::nullopt;
        } else if ((page.mSequence != sequence + 1) &&
                   (pageLost || junkPassed || !sRunsAheadAlone(readAt, streamLength, page, offset))) {
            losePage("is missing before byte " + std::to_string(pageOffset));
        }
        sequence = page.mSequence;
        // A page that says it goes on with a packet where none was left unfinished: libogg passes its first
        // packet over, which is lost as if with a page.
        if (!pageLost && !inPacket && ((page.mFlags & kContinuedPacket) != 0) && (packets > 0))
            losePage("(at byte " + std::to_string(pageOffset) + ") goes on with a packet none began");
        // A page goes on with a packet exactly when one was left unfinished; after a lost page, the rest
        // of the packet begun on it is passed over.
        bool passOver = pageLost && !inPacket && ((page.mFlags & kContinuedPacket) != 0);
        if (!passOver && (((page.mFlags & kContinuedPacket) != 0) != inPacket))
            return std::nullopt;

        bool begunOnPage = false;
        size_t bodyAt = 0;
        for (size_t segment = kPageHeaderSize; segment < page.mHeader.size(); segment++) {
            const UInt8 lacing = page.mHeader[segment];
            if (passOver) {
                bodyAt += lacing;
                passOver = (lacing == 255);
                continue;
            }
            if (!inPacket) {
                inPacket = true;
                packetFirstOnPage = !begunOnPage;
                begunOnPage = true;
                packetPage = pageOffset;
                packet.clear();
            }
            if (packet.size() + lacing > kLongestPacket)
                return std::nullopt;
            packet.insert(packet.end(), page.mBody.begin() + bodyAt, page.mBody.begin() + bodyAt + lacing);
            bodyAt += lacing;
            // The audio begins: the header ends on the page before, or on this one.
            if ((packets > 0) && sIsFrameSync(packet))
                return finish(packetPage, packetFirstOnPage, packet, !audioLost);
            if (lacing == 255)
                continue;
            inPacket = false;
            if (packets++ == 0) {
                if ((packet.size() != kFirstPacketSize) || (packet[0] != 0x7F) ||
                    (std::memcmp(packet.data() + 1, "FLAC", 4) != 0) || (packet[5] != 1) ||
                    (std::memcmp(packet.data() + 9, "fLaC", 4) != 0) ||
                    ((packet[kMappingHeaderSize] & UInt8(~kLastBlockFlag)) != kStreamInfoType) ||
                    (packet[kMappingHeaderSize + 1] != 0) || (packet[kMappingHeaderSize + 2] != 0) ||
                    (packet[kMappingHeaderSize + 3] != 34))
                    return std::nullopt;
                tally.take(packet[kMappingHeaderSize], pageOffset);
                headerPackets = (UInt32(packet[7]) << 8) | packet[8];
                if (pageOffset == 0) {
                    firstPage = page.mHeader;
                    firstPage.insert(firstPage.end(), page.mBody.begin(), page.mBody.end());
                }
            } else if (!sTakeBlock(packet, packetPage, readComments, tally, comments)) {
                return std::nullopt;
            }
        }
    }
    // A header without audio after it (a recorder stopped before its first page of audio).
    if (inPacket || (packets == 0))
        return std::nullopt;
    return finish(streamLength, true, {}, false);
}

} // namespace

bool beginsOggFLACStream(const FLACReadAtProc& readAt, UInt64 streamLength)
{
    bool found = false;
    walkOggPages(
        streamLength, [&](UInt64 offset, UInt8* bytes, UInt32 count) { return readAt(offset, bytes, count); },
        [&](const SOggPage& page) {
            if ((page.mFlags & SOggPage::kBeginning) == 0)
                return true;
            found = (page.mBodyStartLength >= 5) && (std::memcmp(page.mBodyStart,
                                                                 "\x7F"
                                                                 "FLAC",
                                                                 5) == 0);
            return found;
        });
    return found;
}

std::optional<SFLACHeaderLayout> readOggFLACHeaderLayout(const FLACReadAtProc& readAt, UInt64 streamLength,
                                                         bool readComments, bool* partsPossible)
{
    bool possible = true;
    std::optional<SFLACHeaderLayout> layout = sWalkHeader(readAt, streamLength, readComments, possible);
    if (partsPossible != nullptr)
        *partsPossible = possible;
    if (layout)
        return layout;
    return sRepairStreamInfoAlone(readAt, streamLength);
}
