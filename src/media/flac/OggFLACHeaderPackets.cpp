#include "media/flac/OggFLACHeaderPackets.h"

#include <ogg/ogg.h>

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

enum class EPageRead { kRead, kBadChecksum, kNoPage };

EPageRead sReadPage(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 offset, SPage& page)
{
    constexpr EPageRead kNoPage = EPageRead::kNoPage;
    if (streamLength - offset < kPageHeaderSize)
        return kNoPage;
    page.mHeader.resize(kPageHeaderSize);
    if (!readAt(offset, page.mHeader.data(), kPageHeaderSize) ||
        (std::memcmp(page.mHeader.data(), "OggS", 4) != 0) || (page.mHeader[4] != 0))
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

    UInt8 stated[4];
    std::memcpy(stated, page.mHeader.data() + 22, 4);
    ogg_page view{page.mHeader.data(), long(page.mHeader.size()), page.mBody.data(), long(page.mBody.size())};
    ogg_page_checksum_set(&view);
    return (std::memcmp(stated, page.mHeader.data() + 22, 4) == 0) ? EPageRead::kRead
                                                                   : EPageRead::kBadChecksum;
}

// Takes a header packet after the first into the tally: the packet began on the page at the offset. False
// when it holds no block.
bool sTakeBlock(const std::vector<UInt8>& packet, UInt64 pageOffset, bool readComments,
                CFLACHeaderTally& tally, std::optional<std::vector<UInt8>>& comments)
{
    if ((packet.size() < 4) || (tally.getCount() >= kMostBlocks))
        return false;
    UInt8 type = packet[0] & UInt8(~kLastBlockFlag);
    if ((type == kStreamInfoType) || (type == kInvalidBlockType))
        return false;
    size_t length = (size_t(packet[1]) << 16) | (size_t(packet[2]) << 8) | packet[3];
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

} // namespace

std::optional<SFLACHeaderLayout> readOggFLACHeaderLayout(const FLACReadAtProc& readAt, UInt64 streamLength,
                                                         bool readComments)
{
    CFLACHeaderTally tally;
    std::optional<std::vector<UInt8>> comments;
    // The layout, the first frame on the page at the offset; none when the header is damaged and the page
    // doesn't give the first audio packet first: the reader is taken on at a page, and one on which a header
    // packet begins would give it that packet.
    // The first page, whose first packet holds STREAMINFO.
    std::vector<UInt8> firstPage;
    // The frame, when it is the stream's first (no audio was lost before it), tells the sample number its
    // samples are counted from.
    auto finish = [&](UInt64 firstFrameOffset, bool audioFirstOnPage, std::span<const UInt8> frame,
                      bool firstFrame) -> std::optional<SFLACHeaderLayout> {
        SFLACHeaderLayout layout = tally.finish(firstFrameOffset);
        if (!layout.mDamage.empty() && !audioFirstOnPage)
            return std::nullopt;
        layout.mComments = std::move(comments);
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
        }
        return layout;
    };
    std::optional<UInt32> serial;
    UInt32 sequence = 0;
    std::vector<UInt8> packet;
    bool inPacket = false;
    // The header packets after the first, as the mapping's first packet counts them (0: not said).
    UInt32 headerPackets = 0;
    // Whether a page of audio failed its checksum: libogg passes it over, and the rest of a packet it
    // began on the page after it; the walk goes on to the first audio packet that can be read.
    bool audioLost = false;
    // The page the packet began on, and whether it was the first to begin there.
    UInt64 packetPage = 0;
    bool packetFirstOnPage = false;
    UInt32 packets = 0;
    UInt64 offset = 0;
    SPage page;
    while (offset < streamLength) {
        const EPageRead read = sReadPage(readAt, streamLength, offset, page);
        if (read == EPageRead::kNoPage)
            return std::nullopt;
        const UInt64 pageOffset = offset;
        offset += page.mHeader.size() + page.mBody.size();
        if (read == EPageRead::kBadChecksum) {
            // Only audio may be lost: a header with a packet missing is no header to read.
            const bool headerWhole =
                (packets > 0) && !inPacket &&
                ((headerPackets > 0) ? (packets == headerPackets + 1) : tally.isMarkedLast());
            if (!headerWhole)
                return std::nullopt;
            audioLost = true;
            continue;
        }
        if (!serial) {
            if ((page.mFlags & kBeginningOfStream) == 0)
                return std::nullopt;
            serial = page.mSerial;
        } else if (page.mSerial != *serial) {
            continue;
        } else if ((page.mSequence != sequence + 1) && !(audioLost && (page.mSequence > sequence))) {
            return std::nullopt;
        }
        sequence = page.mSequence;
        // A page goes on with a packet exactly when one was left unfinished; after a lost page, the rest
        // of the packet begun on it is passed over.
        bool passOver = audioLost && !inPacket && ((page.mFlags & kContinuedPacket) != 0);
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
