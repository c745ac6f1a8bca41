// A seek table proves a stream's numbers only where every point it states finds a whole frame at its offset,
// numbered as it says, through to the stream's end; a table of any other length, count, order or value
// proves nothing, and is never read past its bytes or the stream's.
#include "../../TemporaryFolder.h"
#include "FLACTestSupport.h"
#include "media/flac/FLACSeekTableProof.h"

#include <gtest/gtest.h>

#include <limits>

using namespace flactest;

namespace {

// Encodes three seconds of noise with sox and flac, finds where its frames start by parsing their
// headers, and builds seek tables from those offsets. The table cases then go to
// isFLACNumberingProvedBySeekTable with the same stream, so their results differ by the table's
// bytes alone. The frame list has to be filled before the cases are built, since they pick offsets
// out of it by frame number.
class FLACSeekTableProof : public CTestFolderFixture
{
};

// Most significant byte first, as FLAC stores its numbers: 4096 in 2 bytes becomes 0x10, 0x00.
// Bits above the given count of bytes are dropped.
void sPutBig(std::vector<UInt8>& to, UInt64 value, int bytes)
{
    for (int b = bytes - 1; b >= 0; b--)
        to.push_back(UInt8(value >> (8 * b)));
}

struct SPoint
{
    UInt64 mSample;
    // Counted from the first frame's first byte, not from the file's start.
    UInt64 mOffset;
};

// A point takes 8 + 8 + 2 = 18 bytes, so four points make 72.
std::vector<UInt8> sTable(const std::vector<SPoint>& points)
{
    std::vector<UInt8> table;
    for (const SPoint& point : points) {
        sPutBig(table, point.mSample, 8);
        sPutBig(table, point.mOffset, 8);
        sPutBig(table, 4096, 2);
    }
    return table;
}

TEST_F(FLACSeekTableProof, OnlyATableWhosePointsFindTheirFramesThroughTheStreamProvesIt)
{
    ASSERT_TRUE(
        sRun("sox -R -n -r 44100 -c 1 -b 16 '" + pathOf("noise.wav") + "' synth 3 pinknoise vol 0.5"));
    // Blocks of one size make frame n start at sample n * 4096, which the points below rely on.
    ASSERT_TRUE(sRun("flac -s -f --no-seektable -b 4096 -o '" + pathOf("noise.flac") + "' '" +
                     pathOf("noise.wav") + "'"));
    const std::vector<UInt8> file = sReadFile(pathOf("noise.flac"));
    // The first frame follows the header blocks, walked by their lengths; the frames by their numbers.
    size_t at = 4;
    // The step runs after the body, so the last block is passed too before the loop ends.
    // STREAMINFO at 4, with its 34 bytes, moves at to 4 + 4 + 34 = 42.
    for (bool last = false; !last;
         at += 4 + ((size_t(file[at + 1]) << 16) | (size_t(file[at + 2]) << 8) | file[at + 3]))
        last = (file[at] & 0x80) != 0;
    const UInt64 from = at;
    // STREAMINFO's body, after the 4-byte marker and the block's own 4-byte header.
    const std::span<const UInt8> streamInfo(file.data() + 8, 34);
    std::vector<UInt64> frames;
    // Only a header bearing the next number is taken, so frames[n] is the offset of frame n, and
    // bytes in the audio that look like a header with another number are passed over.
    for (size_t i = from; i + 16 < file.size(); i++)
        if (std::optional<SFLACFrameHeader> header =
                readFLACFrameHeader(std::span<const UInt8>(file.data() + i, file.size() - i));
            header && (header->mNumber == frames.size()))
            frames.push_back(i - from);
    ASSERT_GE(frames.size(), 30u);
    const UInt64 end = 3 * 44100;
    // Sample 122,880, 9,420 short of the end at 132,300.
    const UInt64 kLast = 30 * 4096;
    const FLACReadAtProc readAt = [&](UInt64 offset, void* buffer, UInt32 size) {
        // Compared by subtraction because offset + size could wrap round for an offset near 2^64.
        if ((offset > file.size()) || (size > file.size() - offset))
            return false;
        std::memcpy(buffer, file.data() + offset, size);
        return true;
    };
    const SFLACFrameBounds bounds{1, 16, 0};
    const std::vector<SPoint> spaced = {
        {0, frames[0]}, {10 * 4096, frames[10]}, {20 * 4096, frames[20]}, {kLast, frames[30]}};
    std::vector<UInt8> truncated = sTable(spaced);
    // 71 bytes, so the fourth point lacks its last byte.
    truncated.pop_back();
    std::vector<UInt8> tooMany;
    for (int i = 0; i < 8193; i++)
        sPutBig(tooMany, ~UInt64(0), 8), sPutBig(tooMany, 0, 8), sPutBig(tooMany, 0, 2);
    // All ones as a sample number marks a placeholder in a FLAC seek table; one case below uses
    // the same value as an offset.
    const UInt64 most = std::numeric_limits<UInt64>::max();
    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mTable;
        bool mProves;
    };
    const SCase cases[] = {
        {"points every ten frames to the end", sTable(spaced), true},
        {"placeholders among them say nothing",
         sTable({{0, frames[0]},
                 {most, 0},
                 {10 * 4096, frames[10]},
                 {20 * 4096, frames[20]},
                 {kLast, frames[30]},
                 {most, 5}}),
         true},
        {"no points", {}, false},
        {"one byte", {0}, false},
        {"two bytes", {0, 0}, false},
        {"a point one byte short", truncated, false},
        {"a point and one byte more",
         [&] {
             auto t = sTable(spaced);
             t.push_back(0);
             return t;
         }(),
         false},
        {"the first frame alone", sTable({{0, frames[0]}}), false},
        {"placeholders only", sTable({{most, 0}, {most, 0}}), false},
        {"more points than any encoder writes", tooMany, false},
        {"points stopping far before the end",
         sTable({{0, frames[0]}, {4096, frames[1]}, {2 * 4096, frames[2]}}), false},
        {"a point at a byte past a frame",
         sTable({{0, frames[0]}, {10 * 4096, frames[10] + 1}, {kLast, frames[30]}}), false},
        {"a point numbered as another frame",
         sTable({{0, frames[0]}, {11 * 4096, frames[10]}, {kLast, frames[30]}}), false},
        {"a point one past the stream's end", sTable({{0, frames[0]}, {10 * 4096, file.size() - from}}),
         false},
        {"a point at the greatest offset", sTable({{0, frames[0]}, {10 * 4096, most}}), false},
        {"a point at 2^32 - 1", sTable({{0, frames[0]}, {10 * 4096, 0xFFFFFFFFu}}), false},
        {"a point past the end's sample", sTable({{0, frames[0]}, {end, frames[30]}}), false},
        {"points going back",
         sTable({{0, frames[0]}, {20 * 4096, frames[20]}, {10 * 4096, frames[10]}, {kLast, frames[30]}}),
         false},
        {"a first point past the first frame", sTable({{10 * 4096, frames[10]}, {kLast, frames[30]}}), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(
            isFLACNumberingProvedBySeekTable(readAt, file.size(), from, c.mTable, 0, end, streamInfo, bounds),
            c.mProves);
    }
    // A stream that ends (or begins) where nothing can be read proves nothing either.
    EXPECT_FALSE(isFLACNumberingProvedBySeekTable(readAt, file.size(), file.size(), sTable(spaced), 0, end,
                                                  streamInfo, bounds));
    // The range of samples is empty here, 0 to 0, though the table and the bytes are those of the
    // first case.
    EXPECT_FALSE(isFLACNumberingProvedBySeekTable(readAt, file.size(), from, sTable(spaced), 0, 0, streamInfo,
                                                  bounds));
}

} // namespace
