#include "media/flac/FLACHeaderBlocks.h"

#include <cstring>

namespace {

constexpr UInt8 kLastBlockFlag = 0x80;
constexpr UInt8 kStreamInfoType = 0;
constexpr UInt8 kVorbisCommentType = 4;
// PICTURE, the highest type the format defines; the types above are reserved, and 127 is invalid.
constexpr UInt8 kHighestBlockType = 6;
// A header of a few real blocks is walked in a few reads; a stream of thousands of empty "blocks" is no
// header a program wrote, and libFLAC alone decides on it.
constexpr UInt32 kMostBlocks = 4096;

// A frame begins with the 14-bit sync code and a reserved 0 bit; no block header begins with 0xFF, whose
// type (127) is invalid.
bool sIsFrameSync(const UInt8 bytes[2])
{
    return (bytes[0] == 0xFF) && ((bytes[1] & 0xFE) == 0xF8);
}

// A block that may stand in a header after the first: a type the format defines, other than STREAMINFO,
// which comes once and first.
bool sIsLaterBlockType(UInt8 type)
{
    return (type != kStreamInfoType) && (type <= kHighestBlockType);
}

UInt32 sLittle32(const UInt8* bytes)
{
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}

} // namespace

std::optional<SFLACHeaderLayout> readFLACHeaderLayout(const FLACReadAtProc& readAt, UInt64 streamLength,
                                                      bool readComments)
{
    UInt64 offset = 0;
    UInt8 bytes[10] = {};
    // An ID3v2 tag before the marker: its size is syncsafe, seven bits a byte, after the ten header bytes.
    if ((streamLength >= 10) && readAt(0, bytes, 10) && (std::memcmp(bytes, "ID3", 3) == 0)) {
        for (int i = 6; i < 10; i++)
            offset = (offset << 7) | (bytes[i] & 0x7F);
        offset += 10;
    }
    if ((offset + 4 > streamLength) || !readAt(offset, bytes, 4) || (std::memcmp(bytes, "fLaC", 4) != 0))
        return std::nullopt;
    offset += 4;

    SFLACHeaderLayout layout;
    bool markedLast = false;
    for (UInt32 blocks = 0; blocks < kMostBlocks; blocks++) {
        // What follows the block marked last: a frame, the stream's end, or blocks that belong to the
        // header all the same.
        if (markedLast && (offset == streamLength)) {
            layout.mFirstFrameOffset = offset;
            return layout;
        }
        if ((offset + 4 > streamLength) || !readAt(offset, bytes, 4))
            break;
        UInt8 type = bytes[0] & UInt8(~kLastBlockFlag);
        if (markedLast && (sIsFrameSync(bytes) || !sIsLaterBlockType(type))) {
            if (!sIsFrameSync(bytes))
                break;
            layout.mFirstFrameOffset = offset;
            return layout;
        }
        UInt64 length = (UInt64(bytes[1]) << 16) | (UInt64(bytes[2]) << 8) | bytes[3];
        if (offset + 4 + length > streamLength)
            break;
        if ((type == kVorbisCommentType) && readComments && !layout.mComments) {
            std::vector<UInt8> contents(length);
            if ((length > 0) && !readAt(offset + 4, contents.data(), UInt32(length)))
                break;
            layout.mComments = std::move(contents);
        }
        if (markedLast)
            layout.mStrayBlockCount++;
        offset += 4 + length;
        if (((bytes[0] & kLastBlockFlag) != 0) && !markedLast) {
            markedLast = true;
            layout.mMarkedEndOffset = offset;
        }
    }
    if (!markedLast)
        return std::nullopt;
    // Blocks after the mark that lead to no frame are no header: the mark stands, and what follows it is
    // the decoder's to find its way through.
    layout.mFirstFrameOffset = layout.mMarkedEndOffset;
    layout.mStrayBlockCount = 0;
    return layout;
}

SFLACCommentEntries readFLACCommentEntries(std::span<const UInt8> block)
{
    SFLACCommentEntries result;
    const size_t size = block.size();
    auto sizeText = [size] { return std::to_string(size) + " bytes"; };
    if (size < 8) {
        result.mSkipped = "the comment block of " + sizeText() + " is too short to hold a comment count";
        return result;
    }
    UInt64 vendorLength = sLittle32(block.data());
    // The vendor string and the comment count must both fit.
    if (vendorLength > size - 8) {
        result.mSkipped = "the vendor string of " + std::to_string(vendorLength) +
                          " bytes runs past the comment block of " + sizeText() +
                          ": no comment can be found, and none was read";
        return result;
    }
    size_t at = 4 + size_t(vendorLength);
    UInt32 count = sLittle32(block.data() + at);
    at += 4;
    for (UInt32 i = 0; i < count; i++) {
        UInt64 length = (size - at >= 4) ? sLittle32(block.data() + at) : 0;
        if ((size - at < 4) || (length > size - at - 4)) {
            result.mSkipped = "the comment block of " + sizeText() + " says it holds " +
                              std::to_string(count) + " comments, but only " + std::to_string(i) +
                              " lie whole inside it: the rest was skipped";
            return result;
        }
        at += 4;
        result.mEntries.emplace_back(reinterpret_cast<const char*>(block.data() + at), size_t(length));
        at += size_t(length);
    }
    return result;
}
