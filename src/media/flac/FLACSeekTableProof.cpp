#include "media/flac/FLACSeekTableProof.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kPointLength = 18;
// A placeholder point, kept for a later tool to fill in: it says nothing.
constexpr UInt64 kPlaceholder = ~UInt64(0);
// An encoder places a point every few seconds: an hour holds a few hundred. A table of more is checked no
// further (each point costs a frame's read): the stream is walked instead.
constexpr size_t kMostPoints = 8192;

UInt64 sBigEndian(const UInt8* bytes, size_t count)
{
    UInt64 value = 0;
    for (size_t i = 0; i < count; i++)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

bool isFLACNumberingProvedBySeekTable(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 from,
                                      std::span<const UInt8> table, UInt64 firstSample, UInt64 endSample,
                                      std::span<const UInt8> streamInfo, const SFLACFrameBounds& bounds)
{
    if ((table.size() % kPointLength != 0) || (table.size() / kPointLength > kMostPoints) ||
        (endSample <= firstSample) || (from >= streamLength))
        return false;
    struct SPoint
    {
        UInt64 mSample;
        UInt64 mOffset;
    };
    std::vector<SPoint> points;
    for (size_t at = 0; at < table.size(); at += kPointLength) {
        const UInt64 sample = sBigEndian(table.data() + at, 8);
        if (sample == kPlaceholder)
            continue;
        const UInt64 offset = sBigEndian(table.data() + at + 8, 8);
        // The points go up in both, as the stream's frames do; a point outside the stream says nothing
        // of it, and a table that holds one was not written for these frames.
        if ((sample < firstSample) || (sample >= endSample) || (offset >= streamLength - from) ||
            (!points.empty() && ((sample <= points.back().mSample) || (offset <= points.back().mOffset))))
            return false;
        points.push_back({sample, offset});
    }
    // The first frame and one more at least; the points reach the end as evenly as they stand apart (an
    // encoder's last point lies within one spacing of the end): a stretch the table leaves out (a tail
    // put after it) is no stretch it proves.
    if ((points.size() < 2) || (points.front().mSample != firstSample) || (points.front().mOffset != 0))
        return false;
    UInt64 widest = 0;
    for (size_t i = 1; i < points.size(); i++)
        widest = std::max(widest, points[i].mSample - points[i - 1].mSample);
    const UInt64 largestBlock = (UInt64(streamInfo[2]) << 8) | streamInfo[3];
    if (endSample - points.back().mSample > widest + largestBlock)
        return false;
    for (const SPoint& point : points) {
        const UInt64 at = from + point.mOffset;
        UInt8 header[16] = {};
        const UInt32 size = UInt32(std::min<UInt64>(sizeof(header), streamLength - at));
        if (!readAt(at, header, size))
            return false;
        const std::optional<SFLACFrameHeader> frame = readFLACFrameHeader(std::span<const UInt8>(header, size));
        if (!frame || (getFLACFrameFirstSample(*frame, streamInfo) != point.mSample) ||
            !isWholeFLACFrameAt(readAt, streamLength, at, bounds))
            return false;
    }
    return true;
}
