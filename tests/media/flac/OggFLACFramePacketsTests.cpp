// A frame of an Ogg FLAC stream is taken out of its pages as the page walk found it: the how-manieth frame
// that begins on a page, its packet gone on with over the next pages of its own stream whatever lies between,
// and nothing where the page or the packet can't be read whole.
#include "media/flac/OggFLACFramePackets.h"

#include <ogg/ogg.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A packet that begins as a frame does, its bytes told apart by the seed.
std::vector<UInt8> sFrame(size_t size, UInt8 seed)
{
    std::vector<UInt8> frame(size);
    for (size_t i = 0; i < size; i++)
        frame[i] = UInt8(seed + 7 * i);
    frame[0] = 0xFF;
    frame[1] = 0xF8;
    return frame;
}

// An Ogg file made page by page, remembering where each page begins. Each page holds pieces of packets: every
// piece ends its packet but the last where goesOn is set (its size then a multiple of 255).
struct SOggFile
{
    std::vector<UInt8> mBytes;
    std::vector<size_t> mPages;

    void page(UInt32 serial, UInt32 sequence, bool continued, const std::vector<std::vector<UInt8>>& pieces,
              bool goesOn = false)
    {
        std::vector<UInt8> lacing, body;
        for (size_t p = 0; p < pieces.size(); p++) {
            const std::vector<UInt8>& piece = pieces[p];
            lacing.insert(lacing.end(), piece.size() / 255, 255);
            if (!(goesOn && (p + 1 == pieces.size())))
                lacing.push_back(UInt8(piece.size() % 255));
            body.insert(body.end(), piece.begin(), piece.end());
        }
        std::vector<UInt8> header = {'O', 'g', 'g', 'S', 0, UInt8(continued ? 1 : 0)};
        header.insert(header.end(), 8, 0);
        for (UInt32 value : {serial, sequence, UInt32(0)})
            for (int b = 0; b < 4; b++)
                header.push_back(UInt8(value >> (8 * b)));
        header.push_back(UInt8(lacing.size()));
        header.insert(header.end(), lacing.begin(), lacing.end());
        ogg_page view{header.data(), long(header.size()), body.data(), long(body.size())};
        ogg_page_checksum_set(&view);
        mPages.push_back(mBytes.size());
        mBytes.insert(mBytes.end(), header.begin(), header.end());
        mBytes.insert(mBytes.end(), body.begin(), body.end());
    }
};

std::vector<UInt8> sPiece(const std::vector<UInt8>& packet, size_t from, size_t count)
{
    return std::vector<UInt8>(packet.begin() + ptrdiff_t(from), packet.begin() + ptrdiff_t(from + count));
}

std::optional<std::vector<UInt8>> sRead(const std::vector<UInt8>& file, size_t offset, size_t index)
{
    FLACReadAtProc readAt = [&file](UInt64 at, void* buffer, UInt32 size) {
        if ((at > file.size()) || (size > file.size() - at))
            return false;
        std::memcpy(buffer, file.data() + at, size);
        return true;
    };
    const auto packets = readOggFLACFramePackets(readAt, file.size(), offset);
    if (!packets || (index >= packets->size()))
        return std::nullopt;
    return (*packets)[index];
}

} // namespace

TEST(OggFLACFramePackets, AFrameIsTakenOutOfItsPagesWholeOrNotAtAll)
{
    const std::vector<UInt8> a = sFrame(300, 1), b = sFrame(40, 2), c = sFrame(70, 3), big = sFrame(5000, 4);
    const std::vector<UInt8> comment = {0x04, 0, 0, 1, 'x'};

    // Two frames on a page, then one that goes on over three pages, a page of another stream between the
    // first two of them.
    SOggFile joined;
    joined.page(1, 0, false, {a, b});
    joined.page(1, 1, false, {sPiece(big, 0, 255 * 8)}, true);
    joined.page(2, 5, false, {sFrame(30, 9)});
    joined.page(1, 2, true, {sPiece(big, 255 * 8, 255 * 8)}, true);
    joined.page(1, 3, true, {sPiece(big, 255 * 16, big.size() - 255 * 16)});
    const size_t bigPage = joined.mPages[1];
    const size_t bigSecondPage = joined.mPages[3];

    // A page that begins with the rest of a packet begun before it, then an empty packet, a packet that
    // is no frame, and a frame.
    SOggFile continued;
    continued.page(1, 0, false, {sPiece(big, 0, 255 * 4)}, true);
    continued.page(1, 1, true, {sPiece(big, 255 * 4, 100), {}, comment, c});

    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mFile;
        size_t mOffset;
        size_t mIndex;
        std::optional<std::vector<UInt8>> mExpected;
    };
    std::vector<UInt8> cutInsideThePage(joined.mBytes.begin(),
                                        joined.mBytes.begin() + ptrdiff_t(joined.mPages[1] - 10));
    std::vector<UInt8> restMissing(joined.mBytes.begin(), joined.mBytes.begin() + ptrdiff_t(bigSecondPage));
    std::vector<UInt8> restFailingItsChecksum = joined.mBytes;
    restFailingItsChecksum[bigSecondPage + 40] ^= 0x55;
    const SCase cases[] = {
        {"the first frame on a page", joined.mBytes, 0, 0, a},
        {"the second frame on a page", joined.mBytes, 0, 1, b},
        {"past the frames on a page", joined.mBytes, 0, 2, std::nullopt},
        {"a frame over three pages, another stream's page between", joined.mBytes, bigPage, 0, big},
        {"the frame after a packet's rest, an empty packet and one that is no frame", continued.mBytes,
         continued.mPages[1], 0, c},
        {"an offset where no page begins", joined.mBytes, 1, 0, std::nullopt},
        {"an offset past the file", joined.mBytes, joined.mBytes.size() + 5, 0, std::nullopt},
        {"the file cut inside the page", cutInsideThePage, 0, 0, std::nullopt},
        {"the frame's rest cut off", restMissing, bigPage, 0, std::nullopt},
        {"the frame's rest on a page failing its checksum", restFailingItsChecksum, bigPage, 0, std::nullopt},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::optional<std::vector<UInt8>> read = sRead(c.mFile, c.mOffset, c.mIndex);
        ASSERT_EQ(read.has_value(), c.mExpected.has_value());
        if (read)
            EXPECT_EQ(*read, *c.mExpected);
    }
}
