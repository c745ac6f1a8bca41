#include "media/flac/OggFLACFramePackets.h"

#include "media/flac/FLACFrameWalk.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr UInt32 kPageHeaderSize = 27;
constexpr UInt8 kContinuedPacket = 0x01;
// Past what the largest frame can hold (65535 samples of 8 channels of 32 bits, uncompressed, and its
// headers), a packet is no frame; and as many bytes are looked through for the rest of one.
constexpr size_t kMostFrameBytes = size_t(4) << 20;
constexpr UInt64 kMostBytesLookedThrough = UInt64(16) << 20;

UInt32 sLittle32(const UInt8* bytes)
{
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}

// A page read whole: its header (with its lacing values) and its body, its checksum right.
struct SPage
{
    UInt64 mOffset = 0;
    std::vector<UInt8> mHeader;
    std::vector<UInt8> mBody;

    UInt64 end() const { return mOffset + mHeader.size() + mBody.size(); }
    UInt32 serial() const { return sLittle32(mHeader.data() + 14); }
    UInt32 sequence() const { return sLittle32(mHeader.data() + 18); }
    bool continued() const { return (mHeader[5] & kContinuedPacket) != 0; }
    UInt32 segments() const { return mHeader[26]; }
    UInt8 lacing(UInt32 segment) const { return mHeader[kPageHeaderSize + segment]; }
};

// The page that begins at the offset, read for its own bytes; none where no whole page with a right checksum
// begins there.
std::optional<SPage> sPageAt(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 offset)
{
    if ((offset > streamLength) || (streamLength - offset < kPageHeaderSize))
        return std::nullopt;
    SPage page;
    page.mOffset = offset;
    page.mHeader.resize(kPageHeaderSize);
    if (!readAt(offset, page.mHeader.data(), kPageHeaderSize) ||
        (std::memcmp(page.mHeader.data(), "OggS", 4) != 0))
        return std::nullopt;
    const UInt32 segments = page.mHeader[26];
    if (streamLength - offset - kPageHeaderSize < segments)
        return std::nullopt;
    page.mHeader.resize(kPageHeaderSize + segments);
    if ((segments > 0) && !readAt(offset + kPageHeaderSize, page.mHeader.data() + kPageHeaderSize, segments))
        return std::nullopt;
    size_t bodyLength = 0;
    for (UInt32 segment = 0; segment < segments; segment++)
        bodyLength += page.lacing(segment);
    if (streamLength - offset - page.mHeader.size() < bodyLength)
        return std::nullopt;
    page.mBody.resize(bodyLength);
    if ((bodyLength > 0) && !readAt(offset + page.mHeader.size(), page.mBody.data(), UInt32(bodyLength)))
        return std::nullopt;
    // The checksum, worked out with its own bytes as zeros.
    std::vector<UInt8> header = page.mHeader;
    std::memset(header.data() + 22, 0, 4);
    ogg_page view{header.data(), long(header.size()), page.mBody.data(), long(page.mBody.size())};
    ogg_page_checksum_set(&view);
    if (std::memcmp(header.data() + 22, page.mHeader.data() + 22, 4) != 0)
        return std::nullopt;
    return page;
}

// The next page of the serial number after the page, as libogg finds it: at once after it, else past
// bytes that are no page, pages that fail their checksum and other streams' pages (looked for in the bytes
// that follow, as far as a bound).
std::optional<SPage> sNextPageOf(const FLACReadAtProc& readAt, UInt64 streamLength, const SPage& after,
                                 UInt32 serial)
{
    UInt64 at = after.end();
    const UInt64 bound = at + kMostBytesLookedThrough;
    while (at < std::min(streamLength, bound)) {
        if (std::optional<SPage> page = sPageAt(readAt, streamLength, at)) {
            // A page of another version is passed over whole, as the walk passes over it.
            if ((page->serial() == serial) && (page->mHeader[4] == 0))
                return page;
            at = page->end();
            continue;
        }
        // No page here: the next capture pattern after this byte, as libogg's search goes on.
        constexpr UInt32 kWindow = 4096;
        std::vector<UInt8> window(kWindow + 3);
        bool found = false;
        for (UInt64 from = at + 1; !found && (from < std::min(streamLength, bound)); from += kWindow) {
            const UInt32 size = UInt32(std::min<UInt64>(window.size(), streamLength - from));
            if ((size < 4) || !readAt(from, window.data(), size))
                return std::nullopt;
            for (UInt32 i = 0; i + 4 <= size; i++)
                if (std::memcmp(window.data() + i, "OggS", 4) == 0) {
                    at = from + i;
                    found = true;
                    break;
                }
        }
        if (!found)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<std::optional<std::vector<UInt8>>>>
readOggFLACFramePackets(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 pageOffset)
{
    std::optional<SPage> page = sPageAt(readAt, streamLength, pageOffset);
    if (!page || (page->mHeader[4] != 0))
        return std::nullopt;
    const SPage first = *page;
    std::vector<std::optional<std::vector<UInt8>>> frames;
    size_t bodyAt = 0;
    UInt32 segment = 0;
    // The rest of a packet begun before the page belongs to no frame of it.
    if (first.continued())
        for (bool goesOn = true; goesOn && (segment < first.segments()); segment++) {
            bodyAt += first.lacing(segment);
            goesOn = first.lacing(segment) == 255;
        }
    // The packet under way, where it is a frame's.
    std::optional<std::vector<UInt8>> packet;
    bool inPacket = false;
    for (; segment < first.segments(); segment++) {
        const UInt8 lacing = first.lacing(segment);
        if (!inPacket) {
            inPacket = true;
            // An empty packet begins no frame.
            if ((lacing >= 2) && isFLACFrameSync(first.mBody.data() + bodyAt))
                packet.emplace();
        }
        if (packet)
            packet->insert(packet->end(), first.mBody.begin() + ptrdiff_t(bodyAt),
                           first.mBody.begin() + ptrdiff_t(bodyAt + lacing));
        bodyAt += lacing;
        if (lacing < 255) {
            inPacket = false;
            if (packet)
                frames.push_back(std::move(packet));
            packet.reset();
        }
    }
    if (!inPacket || !packet)
        return frames;
    // The last frame goes on over the next pages of its stream, each numbered after the one before.
    for (;;) {
        const UInt32 sequence = page->sequence();
        page = sNextPageOf(readAt, streamLength, *page, first.serial());
        if (!page || !page->continued() || (page->sequence() != sequence + 1)) {
            frames.emplace_back();
            return frames;
        }
        size_t at = 0;
        for (UInt32 s = 0; s < page->segments(); s++) {
            const UInt8 lacing = page->lacing(s);
            if (packet->size() + lacing > kMostFrameBytes) {
                frames.emplace_back();
                return frames;
            }
            packet->insert(packet->end(), page->mBody.begin() + ptrdiff_t(at),
                           page->mBody.begin() + ptrdiff_t(at + lacing));
            at += lacing;
            if (lacing < 255) {
                frames.push_back(std::move(packet));
                return frames;
            }
        }
    }
}
