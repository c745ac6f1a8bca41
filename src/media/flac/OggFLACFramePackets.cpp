#include "media/flac/OggFLACFramePackets.h"

#include <ogg/ogg.h>

#include <algorithm>

namespace {

constexpr UInt32 kPageHeaderSize = 27;
constexpr UInt8 kContinuedPacket = 0x01;
// Past what the largest frame can hold (65535 samples of 8 channels of 32 bits, uncompressed, and its
// headers), a packet is no frame; and as many bytes are looked through for the rest of one.
constexpr size_t kMostFrameBytes = size_t(4) << 20;
constexpr UInt64 kMostBytesLookedThrough = UInt64(16) << 20;

UInt32 sLittle32(const ogg_page& page, size_t at)
{
    return UInt32(page.header[at]) | (UInt32(page.header[at + 1]) << 8) |
           (UInt32(page.header[at + 2]) << 16) | (UInt32(page.header[at + 3]) << 24);
}

bool sIsFrameSync(const UInt8* bytes, size_t count)
{
    return (count >= 2) && (bytes[0] == 0xFF) && ((bytes[1] & 0xFE) == 0xF8);
}

// The pages from an offset on, as libogg finds them: whole, their checksums right.
class CPageReads
{
public:
    CPageReads(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 from)
        : mReadAt(readAt), mStreamLength(streamLength), mFrom(from), mFed(from)
    {
        ogg_sync_init(&mSync);
    }
    ~CPageReads() { ogg_sync_clear(&mSync); }
    CPageReads(const CPageReads&) = delete;
    CPageReads& operator=(const CPageReads&) = delete;

    // The next page and where it begins; none at the end, past the bytes looked through, or where a read
    // fails. The page's bytes stay until the next call.
    std::optional<UInt64> next(ogg_page& page)
    {
        for (;;) {
            const long seek = ogg_sync_pageseek(&mSync, &page);
            if (seek > 0) {
                const UInt64 at = mConsumed;
                mConsumed += UInt64(seek);
                if ((page.header_len < long(kPageHeaderSize)) || (page.header[4] != 0))
                    continue;
                return mFrom + at;
            }
            if (seek < 0) {
                mConsumed += UInt64(-seek);
                continue;
            }
            if ((mFed >= mStreamLength) || (mFed - mFrom >= kMostBytesLookedThrough))
                return std::nullopt;
            constexpr UInt32 kChunk = 65536;
            const UInt32 size = UInt32(std::min<UInt64>(kChunk, mStreamLength - mFed));
            char* buffer = ogg_sync_buffer(&mSync, long(size));
            if ((buffer == nullptr) || !mReadAt(mFed, buffer, size))
                return std::nullopt;
            ogg_sync_wrote(&mSync, long(size));
            mFed += size;
        }
    }

private:
    const FLACReadAtProc& mReadAt;
    UInt64 mStreamLength;
    UInt64 mFrom;
    UInt64 mFed;
    UInt64 mConsumed = 0;
    ogg_sync_state mSync;
};

} // namespace

std::optional<std::vector<UInt8>> readOggFLACFramePacket(const FLACReadAtProc& readAt, UInt64 streamLength,
                                                         UInt64 pageOffset, size_t index)
{
    CPageReads pages(readAt, streamLength, pageOffset);
    ogg_page page;
    // The page itself, at its offset.
    if (pages.next(page) != pageOffset)
        return std::nullopt;
    const UInt32 serial = sLittle32(page, 14);
    UInt32 sequence = sLittle32(page, 18);
    std::vector<UInt8> packet;
    // Whether the packet is begun (the frame's own), and whether it goes on past the page.
    bool begun = false;
    for (bool firstPage = true;; firstPage = false) {
        const UInt32 segments = page.header[26];
        if (page.header_len < long(kPageHeaderSize + segments))
            return std::nullopt;
        const bool continued = (page.header[5] & kContinuedPacket) != 0;
        // A page after the first goes on with the packet, numbered after the one before; otherwise pages
        // are missing, and the packet's end with them.
        if (!firstPage && (!continued || (sLittle32(page, 18) != sequence + 1)))
            return std::nullopt;
        sequence = sLittle32(page, 18);
        size_t bodyAt = 0;
        UInt32 segment = 0;
        // On the first page, the rest of a packet begun before it belongs to no frame of the page.
        if (firstPage && continued)
            for (bool goesOn = true; goesOn && (segment < segments); segment++) {
                bodyAt += page.header[kPageHeaderSize + segment];
                goesOn = page.header[kPageHeaderSize + segment] == 255;
            }
        size_t packetStart = bodyAt, frames = 0;
        for (; segment < segments; segment++) {
            const UInt8 lacing = page.header[kPageHeaderSize + segment];
            if (bodyAt + lacing > size_t(page.body_len))
                return std::nullopt;
            if (begun) {
                if (packet.size() + lacing > kMostFrameBytes)
                    return std::nullopt;
                packet.insert(packet.end(), page.body + bodyAt, page.body + bodyAt + lacing);
                if (lacing < 255)
                    return packet;
            } else if (bodyAt == packetStart) {
                // A packet begins here: the frame asked for, once as many frames began before it. An empty
                // packet begins none.
                if (sIsFrameSync(page.body + bodyAt, lacing)) {
                    if (frames == index) {
                        begun = true;
                        packet.assign(page.body + bodyAt, page.body + bodyAt + lacing);
                        if (lacing < 255)
                            return packet;
                    }
                    frames++;
                }
            }
            bodyAt += lacing;
            if (lacing < 255)
                packetStart = bodyAt;
        }
        if (!begun)
            return std::nullopt;
        // The rest of the packet, on the next page of its stream.
        do {
            if (!pages.next(page))
                return std::nullopt;
        } while (sLittle32(page, 14) != serial);
    }
}
