#include "media/flac/FLACHeaderBlocks.h"

#include "media/flac/FLACFrameWalk.h"
#include "media/flac/FLACSeekTableProof.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <list>
#include <memory>
#include <unordered_map>

namespace {

constexpr UInt8 kLastBlockFlag = 0x80;
constexpr UInt8 kStreamInfoType = 0;
constexpr UInt8 kPaddingType = 1;
constexpr UInt8 kStreamInfoLength = 34;
constexpr UInt8 kSeekTableType = 3;
constexpr UInt8 kVorbisCommentType = 4;
// The type no block may have: its header byte would begin a frame's sync code.
constexpr UInt8 kInvalidBlockType = 127;
// A header of a few real blocks is walked in a few reads; a stream of thousands of empty "blocks" is no
// header a program wrote, and libFLAC alone decides on it.
constexpr UInt32 kMostBlocks = 4096;
// A block's length is 24 bits: no writer made a longer one, whatever its length says.
constexpr UInt64 kLongestBlock = 0xFFFFFF;

// A block that may stand in a header after the first: any type but STREAMINFO, which comes once and first,
// and the invalid one. The reserved types are passed over by their lengths, as readers do.
bool sIsLaterBlockType(UInt8 type)
{
    return (type != kStreamInfoType) && (type < kInvalidBlockType);
}

// Whether the bytes begin the header of a stream's first frame: the frame (or sample) number 0.
bool sIsFirstFrameHeader(std::span<const UInt8> bytes)
{
    std::optional<SFLACFrameHeader> header = readFLACFrameHeader(bytes);
    return header && (header->mNumber == 0);
}

// The first frame of the stream from the offset on, within as many bytes as a block after the last one
// could take; none when there is none there.
std::optional<UInt64> sFindFirstFrame(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 from,
                                      const SFLACFrameBounds& bounds)
{
    // A frame header takes at most 16 bytes: each window overlaps the next by that many.
    constexpr UInt32 kWindow = 65536, kOverlap = 16;
    const UInt64 end = std::min(streamLength, from + 4 + kLongestBlock + kOverlap);
    std::vector<UInt8> window(kWindow + kOverlap);
    for (UInt64 at = from; at < end; at += kWindow) {
        const UInt32 size = UInt32(std::min<UInt64>(window.size(), end - at));
        if ((size < 2) || !readAt(at, window.data(), size))
            return std::nullopt;
        for (UInt32 i = 0; (i < kWindow) && (i + 1 < size); i++)
            if ((window[i] == 0xFF) &&
                sIsFirstFrameHeader(std::span<const UInt8>(window.data() + i, size - i)) &&
                isWholeFLACFrameAt(readAt, streamLength, at + i, bounds))
                return at + i;
    }
    return std::nullopt;
}

UInt32 sLittle32(const UInt8* bytes)
{
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}

// Walks the comments of a block as far as they lie whole inside it; the entries go to the list when one is
// given.
struct SCommentWalk
{
    bool mVendorFits = false;
    UInt32 mCount = 0;
    UInt32 mWholeCount = 0;
    // Where the last whole comment (or the count) ends.
    size_t mEnd = 0;
};

SCommentWalk sWalkComments(std::span<const UInt8> block, std::vector<std::string_view>* entries)
{
    SCommentWalk walk;
    const size_t size = block.size();
    if (size < 8)
        return walk;
    UInt64 vendorLength = sLittle32(block.data());
    // The vendor string and the comment count must both fit.
    if (vendorLength > size - 8)
        return walk;
    walk.mVendorFits = true;
    size_t at = 4 + size_t(vendorLength);
    walk.mCount = sLittle32(block.data() + at);
    at += 4;
    for (; walk.mWholeCount < walk.mCount; walk.mWholeCount++) {
        if (size - at < 4)
            break;
        UInt64 length = sLittle32(block.data() + at);
        if (length > size - at - 4)
            break;
        at += 4;
        if (entries != nullptr)
            entries->emplace_back(reinterpret_cast<const char*>(block.data() + at), size_t(length));
        at += size_t(length);
    }
    walk.mEnd = at;
    return walk;
}

// Where the "fLaC" marker stands: at the start, or after an ID3v2 tag there.
UInt64 sMarkerOffset(const FLACReadAtProc& readAt, UInt64 streamLength)
{
    UInt64 offset = 0;
    UInt8 bytes[10] = {};
    // An ID3v2 tag before the marker: its size is syncsafe, seven bits a byte, after the ten header bytes.
    if ((streamLength >= 10) && readAt(0, bytes, 10) && (std::memcmp(bytes, "ID3", 3) == 0)) {
        for (int i = 6; i < 10; i++)
            offset = (offset << 7) | (bytes[i] & 0x7F);
        offset += 10;
    }
    return offset;
}

// The blocks a walk read last, found by their index.
class CBlockReads
{
public:
    CBlockReads(FLACReadAtProc readAt, UInt64 streamLength)
        : mReadAt(std::move(readAt)), mStreamLength(streamLength)
    {
    }

    bool read(UInt64 offset, void* buffer, UInt32 size)
    {
        if ((offset > mStreamLength) || (size > mStreamLength - offset))
            return false;
        // A read of a good share of what is kept (a whole comment block) is read once by whoever asks
        // for it: kept, it would push out what the walk reads again.
        if (size > kBlock * kMostBlocks / 4)
            return mReadAt(offset, buffer, size);
        auto* out = static_cast<UInt8*>(buffer);
        while (size > 0) {
            const UInt64 index = offset / kBlock;
            const std::vector<UInt8>* block = find(index);
            if (block == nullptr)
                return false;
            const size_t within = size_t(offset - index * kBlock);
            if (within >= block->size())
                return false;
            const UInt32 count = UInt32(std::min<size_t>(size, block->size() - within));
            std::memcpy(out, block->data() + within, count);
            out += count;
            offset += count;
            size -= count;
        }
        return true;
    }

private:
    static constexpr UInt32 kBlock = 16384;
    // 4 MB: more than the greatest frame and the windows a walk looks through at once.
    static constexpr size_t kMostBlocks = 256;

    struct SBlock
    {
        UInt64 mIndex = 0;
        std::vector<UInt8> mBytes;
    };

    const std::vector<UInt8>* find(UInt64 index)
    {
        if (auto kept = mIndex.find(index); kept != mIndex.end()) {
            mBlocks.splice(mBlocks.begin(), mBlocks, kept->second);
            return &mBlocks.front().mBytes;
        }
        const UInt64 from = index * kBlock;
        std::vector<UInt8> bytes(size_t(std::min<UInt64>(kBlock, mStreamLength - from)));
        if (bytes.empty() || !mReadAt(from, bytes.data(), UInt32(bytes.size())))
            return nullptr;
        if (mBlocks.size() >= kMostBlocks) {
            mIndex.erase(mBlocks.back().mIndex);
            mBlocks.pop_back();
        }
        mBlocks.push_front({index, std::move(bytes)});
        mIndex[index] = mBlocks.begin();
        return &mBlocks.front().mBytes;
    }

    FLACReadAtProc mReadAt;
    UInt64 mStreamLength;
    // The most recently used first.
    std::list<SBlock> mBlocks;
    std::unordered_map<UInt64, std::list<SBlock>::iterator> mIndex;
};

} // namespace

FLACReadAtProc makeFLACBlockReads(FLACReadAtProc readAt, UInt64 streamLength)
{
    auto reads = std::make_shared<CBlockReads>(std::move(readAt), streamLength);
    return [reads](UInt64 offset, void* buffer, UInt32 size) { return reads->read(offset, buffer, size); };
}

bool beginsFLACStream(const FLACReadAtProc& readAt, UInt64 streamLength)
{
    const UInt64 offset = sMarkerOffset(readAt, streamLength);
    UInt8 marker[4] = {};
    return (offset + 4 <= streamLength) && readAt(offset, marker, 4) && (std::memcmp(marker, "fLaC", 4) == 0);
}

namespace {

// Whether the seek table whose contents lie at the offset, of the length, proves the numbers
// (FLACSeekTableProof.h).
bool sSeekTableProves(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 frameOffset,
                      std::pair<UInt64, UInt64> table, UInt64 firstSample, UInt64 endSample,
                      std::span<const UInt8> streamInfo, const SFLACFrameBounds& bounds)
{
    constexpr UInt64 kLongestTable = UInt64(8192) * 18;
    if ((table.second == 0) || (table.second > kLongestTable))
        return false;
    std::vector<UInt8> contents(size_t(table.second));
    return readAt(table.first, contents.data(), UInt32(contents.size())) &&
           isFLACNumberingProvedBySeekTable(readAt, streamLength, frameOffset, contents, firstSample,
                                            endSample, streamInfo, bounds);
}

} // namespace

std::optional<SFLACHeaderLayout> readFLACHeaderLayout(const FLACReadAtProc& streamReadAt, UInt64 streamLength,
                                                      bool readComments, bool walkFrames,
                                                      bool proveBySeekTable)
{
    const FLACReadAtProc readAt = makeFLACBlockReads(streamReadAt, streamLength);
    UInt64 offset = sMarkerOffset(readAt, streamLength);
    UInt8 bytes[10] = {};
    if ((offset + 4 > streamLength) || !readAt(offset, bytes, 4) || (std::memcmp(bytes, "fLaC", 4) != 0))
        return std::nullopt;
    offset += 4;
    // STREAMINFO bounds the frames, where it is the first block as it should be.
    SFLACFrameBounds bounds;
    if (UInt8 info[4 + kStreamInfoLength];
        (offset + sizeof(info) <= streamLength) && readAt(offset, info, sizeof(info)) &&
        ((info[0] & UInt8(~kLastBlockFlag)) == kStreamInfoType) && (info[3] == kStreamInfoLength)) {
        bounds.mMaxFrameSize = (UInt32(info[11]) << 16) | (UInt32(info[12]) << 8) | info[13];
        bounds.mChannels = ((info[16] >> 1) & 0x07) + 1u;
        bounds.mBits = (((info[16] & 0x01) << 4) | (info[17] >> 4)) + 1u;
    }
    auto isFrameAt = [&](UInt64 at) {
        UInt8 sync[2];
        return (at + 2 <= streamLength) && readAt(at, sync, 2) && isFLACFrameSync(sync);
    };

    CFLACHeaderTally tally;
    std::optional<std::vector<UInt8>> comments;
    // Where the block first marked as the last ends.
    UInt64 markEnd = 0;
    // The first seek table's contents, offset and length, among the blocks before the mark.
    std::optional<std::pair<UInt64, UInt64>> seekTable;
    // The layout of a header that ends where the first frame begins, at the offset.
    auto finishAt = [&](UInt64 frameOffset) {
        SFLACHeaderLayout layout = tally.finish(frameOffset);
        layout.mComments = std::move(comments);
        if (layout.mWalkPastHeader && tally.repairNativeHeader(frameOffset, layout))
            layout.mWalkPastHeader = false;
        // STREAMINFO, the first block, against the first frame.
        const UInt64 first = tally.getFirstBlockOffset();
        UInt8 block[4 + kStreamInfoLength] = {};
        UInt8 frame[16] = {};
        const UInt32 frameBytes = UInt32(std::min<UInt64>(sizeof(frame), streamLength - frameOffset));
        if ((frameOffset < first + sizeof(block)) || (frameBytes == 0) ||
            !readAt(first, block, sizeof(block)) ||
            ((block[0] & UInt8(~kLastBlockFlag)) != kStreamInfoType) || (block[1] != 0) || (block[2] != 0) ||
            (block[3] != kStreamInfoLength) || !readAt(frameOffset, frame, frameBytes))
            return layout;
        const std::span<UInt8> streamInfo(block + 4, kStreamInfoLength);
        if (std::optional<std::string> damage =
                repairFLACStreamInfoBlockSizes(streamInfo, std::span(frame, frameBytes))) {
            // The block's header stays as the marks' repair has it.
            layout.mDamage.push_back(std::move(*damage));
            layout.mRepairs.push_back({first + 4, std::vector<UInt8>(streamInfo.begin(), streamInfo.end())});
        }
        // The first frame's number, counted as libFLAC counts it: by STREAMINFO's block size as repaired.
        if (std::optional<SFLACFrameHeader> header = readFLACFrameHeader(std::span(frame, frameBytes)))
            layout.mFirstSample = getFLACFrameFirstSample(*header, streamInfo);
        layout.mEndSample = findFLACEndSample(readAt, streamLength, frameOffset, streamInfo, bounds);
        layout.mEndIsFinal = layout.mEndSample.has_value();
        // Frames through the stream numbered up to a last frame that ends where STREAMINFO does leave the
        // frames as numbered; otherwise (a stream cut from a longer one, or parts joined) they are walked to
        // tell which.
        const UInt64 stated = (UInt64(streamInfo[13] & 0x0F) << 32) | (UInt64(streamInfo[14]) << 24) |
                              (UInt64(streamInfo[15]) << 16) | (UInt64(streamInfo[16]) << 8) | streamInfo[17];
        // Asked to walk a stream the looks couldn't prove (a read from a position in it), its seek table may
        // prove the numbers for a frame's read a point, where the walk reads every frame.
        EFLACNumbering numbering = EFLACNumbering::kWalk;
        if (!walkFrames)
            numbering = checkFLACNumbering(readAt, streamLength, frameOffset, layout.mFirstSample.value_or(0),
                                           layout.mEndSample, stated, streamInfo, bounds);
        else if (proveBySeekTable && seekTable && layout.mEndSample && (*layout.mEndSample == stated) &&
                 sSeekTableProves(readAt, streamLength, frameOffset, *seekTable,
                                  layout.mFirstSample.value_or(0), *layout.mEndSample, streamInfo, bounds))
            numbering = EFLACNumbering::kInSequence;
        if (numbering == EFLACNumbering::kWalk) {
            layout.mFramesWalked = true;
            if (std::optional<UInt64> samples =
                    walkFLACFrames(readAt, streamLength, frameOffset, bounds, layout.mFrameMarks)) {
                layout.mFramesInSequence = true;
                layout.mEndSample = layout.mFirstSample.value_or(0) + *samples;
                layout.mEndIsFinal = true;
            }
        }
        layout.mNumbersProven = layout.mFramesWalked || (numbering == EFLACNumbering::kInSequence);
        return layout;
    };
    while (tally.getCount() < kMostBlocks) {
        // What follows the block marked last: a frame, the stream's end, or blocks that belong to the
        // header all the same. A frame where a block should begin ends the header whatever the marks say.
        bool read = (offset + 4 <= streamLength) && readAt(offset, bytes, 4);
        if (tally.isMarkedLast() && (offset == streamLength))
            return finishAt(offset);
        if (read && isFLACFrameSync(bytes) && (tally.getCount() > 0)) {
            // Bytes that only begin as a frame does (another program's, a copy of a frame's header) are
            // no first frame: it is looked for after them.
            if (isWholeFLACFrameAt(readAt, streamLength, offset, bounds))
                return finishAt(offset);
            break;
        }
        if (!read)
            break;
        UInt8 type = bytes[0] & UInt8(~kLastBlockFlag);
        if (tally.isMarkedLast() && !sIsLaterBlockType(type))
            break;
        UInt64 length = (UInt64(bytes[1]) << 16) | (UInt64(bytes[2]) << 8) | bytes[3];
        UInt64 end = offset + 4 + length;
        // The comment block of a stream whose header it ends, with a length that leads neither to a frame
        // nor to the stream's end: where its comments end tells where the block does.
        std::optional<std::vector<UInt8>> contents;
        if ((type == kVorbisCommentType) && ((bytes[0] & kLastBlockFlag) != 0) && !tally.isMarkedLast() &&
            (end != streamLength) && !isFrameAt(end)) {
            std::vector<UInt8> region(size_t(std::min(streamLength - (offset + 4), kLongestBlock)));
            if (!region.empty() && !readAt(offset + 4, region.data(), UInt32(region.size())))
                break;
            std::optional<size_t> used = getFLACCommentsLength(region);
            if (used && isFrameAt(offset + 4 + *used)) {
                tally.takeWrongLength("The comment block says it is " + std::to_string(length) +
                                      " bytes long, but its comments take " + std::to_string(*used) +
                                      ": the first frame was found after them, at byte " +
                                      std::to_string(offset + 4 + *used));
                length = *used;
                end = offset + 4 + length;
                region.resize(*used);
                contents = std::move(region);
            }
        }
        if (end > streamLength)
            break;
        if ((type == kVorbisCommentType) && readComments && !comments) {
            if (!contents) {
                contents.emplace(size_t(length));
                if ((length > 0) && !readAt(offset + 4, contents->data(), UInt32(length)))
                    break;
            }
            comments = std::move(contents);
        }
        const bool marked = tally.isMarkedLast();
        if ((type == kSeekTableType) && !marked && !seekTable)
            seekTable = std::pair(offset + 4, length);
        tally.take(bytes[0], offset);
        if (!marked && tally.isMarkedLast())
            markEnd = end;
        offset = end;
    }
    if (!tally.isMarkedLast())
        return std::nullopt;
    // Bytes after the mark that are no blocks leading to a frame (a stray STREAMINFO, a block of the
    // invalid type, one running past the audio, or the rest of a last block whose length falls short):
    // ffmpeg searches them for the first frame, and libFLAC would lose its way in them. The stream's
    // first frame (its number 0, its header's checksum right, whole) is looked for after them; no other
    // frame will do, or the frames before it would be lost without a word. libFLAC is given the stream
    // without them.
    if (std::optional<UInt64> frame = sFindFirstFrame(readAt, streamLength, markEnd, bounds)) {
        tally.takeStrayBytes(markEnd);
        return finishAt(*frame);
    }
    // Otherwise the mark stands, and what follows it is the decoder's to find its way through.
    SFLACHeaderLayout layout;
    layout.mComments = std::move(comments);
    return layout;
}

void CFLACHeaderTally::take(UInt8 header, UInt64 offset)
{
    if (mMarkedLast && (mStrayBlocks++ == 0)) {
        mStrayOffset = offset;
        mBlocksBeforeStray = mBlocks;
    }
    mOffsets.push_back(offset);
    mHeaders.push_back(header);
    mBlocks++;
    if ((header & kLastBlockFlag) != 0)
        mMarkedLast = true;
}

void CFLACHeaderTally::takeWrongLength(std::string damage)
{
    if (!mBlocksToRead)
        mBlocksToRead = mBlocks;
    mDamage.push_back(std::move(damage));
}

void CFLACHeaderTally::takeLostBlocks(std::string damage)
{
    takeWrongLength(std::move(damage));
    mBlocksLost = true;
}

void CFLACHeaderTally::takeStrayBytes(UInt64 from)
{
    // Blocks walked after the mark were read from bytes that hold none.
    if (mStrayBlocks > 0) {
        mBlocks = mBlocksBeforeStray;
        mOffsets.resize(mBlocks);
        mHeaders.resize(mBlocks);
        mStrayBlocks = 0;
    }
    mStrayBytesOffset = from;
}

SFLACHeaderLayout CFLACHeaderTally::finish(UInt64 firstFrameOffset)
{
    SFLACHeaderLayout layout;
    layout.mDamage = mDamage;
    layout.mFirstFrameOffset = firstFrameOffset;
    layout.mBlocksToRead = mBlocksToRead.value_or(mBlocks);
    layout.mWalkPastHeader =
        !mMarkedLast || (mStrayBlocks > 0) || mBlocksToRead.has_value() || mStrayBytesOffset.has_value();
    if (!mMarkedLast && !mBlocksLost)
        layout.mDamage.push_back("The last header block is not marked as the last: the audio was found "
                                 "after it, at byte " +
                                 std::to_string(firstFrameOffset));
    if (mStrayBlocks > 0)
        layout.mDamage.push_back("A header block before the last is marked as the last: skipped " +
                                 std::to_string(mStrayBlocks) + " header blocks (bytes " +
                                 std::to_string(mStrayOffset) + " to " + std::to_string(firstFrameOffset) +
                                 ") to the first frame");
    if (mStrayBytesOffset)
        layout.mDamage.push_back("The bytes after the last header block (bytes " +
                                 std::to_string(*mStrayBytesOffset) + " to " +
                                 std::to_string(firstFrameOffset) +
                                 ") are no header block that leads to a frame: skipped to the first frame, "
                                 "at byte " +
                                 std::to_string(firstFrameOffset));
    return layout;
}

bool CFLACHeaderTally::repairNativeHeader(UInt64 firstFrameOffset, SFLACHeaderLayout& layout) const
{
    // A padding block at the offset, the last, that ends where the first frame begins: libFLAC reads it
    // empty, and the bytes up to the frame are left out of what it reads.
    auto lastPaddingAt = [&](UInt64 at, std::vector<SFLACRepair>& repairs) {
        if (firstFrameOffset < at + 4)
            return false;
        repairs.push_back({at, {UInt8(kLastBlockFlag | kPaddingType), 0, 0, 0}});
        layout.mSkippedOffset = at + 4;
        layout.mSkippedLength = firstFrameOffset - (at + 4);
        return true;
    };
    std::vector<SFLACRepair> repairs;
    if (mStrayBytesOffset) {
        if (mBlocksToRead || mOffsets.empty() || (firstFrameOffset < *mStrayBytesOffset))
            return false;
        const UInt64 last = mOffsets.back();
        const UInt8 header = mHeaders.back();
        // A last padding block takes in the bytes up to the frame: they need no room for a block header.
        if ((header & UInt8(~kLastBlockFlag)) == kPaddingType) {
            if (!lastPaddingAt(last, repairs))
                return false;
        } else {
            // Otherwise they become a padding block of their own, the last.
            repairs.push_back({last, {UInt8(header & UInt8(~kLastBlockFlag))}});
            if (!lastPaddingAt(*mStrayBytesOffset, repairs))
                return false;
        }
        layout.mRepairs = std::move(repairs);
        return true;
    }
    UInt32 sound = mBlocksToRead.value_or(mBlocks);
    if (mStrayBlocks > 0)
        sound = std::min(sound, mBlocksBeforeStray);
    if ((sound == 0) || (sound > mOffsets.size()))
        return false;
    const bool rest = sound < mOffsets.size();
    for (UInt32 block = 0; block < sound; block++) {
        UInt8 header = mHeaders[block] & UInt8(~kLastBlockFlag);
        if (!rest && (block + 1 == sound))
            header |= kLastBlockFlag;
        if (header != mHeaders[block])
            repairs.push_back({mOffsets[block], {header}});
    }
    if (rest && !lastPaddingAt(mOffsets[sound], repairs))
        return false;
    layout.mRepairs = std::move(repairs);
    return true;
}

std::optional<SFLACFrameHeader> readFLACFrameHeader(std::span<const UInt8> bytes)
{
    if ((bytes.size() < 6) || !isFLACFrameSync(bytes.data()))
        return std::nullopt;
    const UInt8 sizeCode = bytes[2] >> 4, rateCode = bytes[2] & 0x0F;
    const UInt8 channelCode = bytes[3] >> 4, bitsCode = (bytes[3] >> 1) & 0x07;
    if ((sizeCode == 0) || (rateCode == 0x0F) || (channelCode > 10) || (bitsCode == 3) ||
        ((bytes[3] & 0x01) != 0))
        return std::nullopt;
    SFLACFrameHeader header;
    header.mVariableBlocks = (bytes[1] & 0x01) != 0;
    // The number, UTF-8 coded: a frame number in up to six bytes, a sample number in up to seven.
    size_t at = 4;
    const UInt8 lead = bytes[at++];
    size_t more = 0;
    if (lead >= 0x80) {
        if ((lead < 0xC0) || (lead == 0xFF))
            return std::nullopt;
        while ((more < 6) && ((lead & (0x40 >> more)) != 0))
            more++;
    }
    if (!header.mVariableBlocks && (more > 5))
        return std::nullopt;
    UInt64 number = lead & (0x7F >> (more + ((more > 0) ? 1 : 0)));
    for (size_t i = 0; i < more; i++, at++) {
        if ((at >= bytes.size()) || ((bytes[at] & 0xC0) != 0x80))
            return std::nullopt;
        number = (number << 6) | (bytes[at] & 0x3F);
    }
    header.mNumber = number;
    const size_t sizeAt = at;
    at += (sizeCode == 6) ? 1 : (sizeCode == 7) ? 2 : 0;
    at += (rateCode == 12) ? 1 : ((rateCode == 13) || (rateCode == 14)) ? 2 : 0;
    if (at >= bytes.size())
        return std::nullopt;
    if (sizeCode == 1)
        header.mBlockSize = 192;
    else if (sizeCode <= 5)
        header.mBlockSize = 576u << (sizeCode - 2);
    else if (sizeCode == 6)
        header.mBlockSize = UInt32(bytes[sizeAt]) + 1;
    else if (sizeCode == 7)
        header.mBlockSize = ((UInt32(bytes[sizeAt]) << 8) | bytes[sizeAt + 1]) + 1;
    else
        header.mBlockSize = 256u << (sizeCode - 8);
    header.mChannels = (channelCode < 8) ? channelCode + 1u : 2u;
    static constexpr UInt32 kBits[8] = {0, 8, 12, 0, 16, 20, 24, 32};
    header.mBits = kBits[bitsCode];
    UInt8 crc = 0;
    for (size_t i = 0; i < at; i++) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; bit++)
            crc = UInt8(((crc & 0x80) != 0) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    if (crc != bytes[at])
        return std::nullopt;
    header.mLength = UInt32(at + 1);
    return header;
}

UInt64 getFLACFrameFirstSample(const SFLACFrameHeader& frame, std::span<const UInt8> streamInfo)
{
    if (frame.mVariableBlocks)
        return frame.mNumber;
    UInt32 size = frame.mBlockSize;
    if (streamInfo.size() >= 4) {
        const UInt32 least = (UInt32(streamInfo[0]) << 8) | streamInfo[1];
        const UInt32 greatest = (UInt32(streamInfo[2]) << 8) | streamInfo[3];
        if ((least == greatest) && (least > 0))
            size = least;
    }
    return frame.mNumber * size;
}

std::optional<std::string> repairFLACStreamInfoBlockSizes(std::span<UInt8> streamInfo,
                                                          std::span<const UInt8> frame)
{
    if ((streamInfo.size() < 18) || (frame.size() < 5) || !isFLACFrameSync(frame.data()))
        return std::nullopt;
    // A stream of frames that each give their first sample is placed by them, whatever STREAMINFO says.
    if ((frame[1] & 0x01) != 0)
        return std::nullopt;
    const UInt32 least = (UInt32(streamInfo[0]) << 8) | streamInfo[1];
    const UInt32 greatest = (UInt32(streamInfo[2]) << 8) | streamInfo[3];
    // The frame number, UTF-8 coded in one to seven bytes, comes before the size where the size follows
    // the header.
    size_t at = 4;
    const UInt8 lead = frame[at];
    size_t numberBytes = 1;
    if (lead >= 0x80) {
        if ((lead < 0xC0) || (lead == 0xFF))
            return std::nullopt;
        while ((numberBytes < 7) && ((lead & (0x80 >> numberBytes)) != 0))
            numberBytes++;
    }
    at += numberBytes;
    const UInt32 code = frame[2] >> 4;
    UInt32 size = 0;
    if (code == 1)
        size = 192;
    else if ((code >= 2) && (code <= 5))
        size = 576u << (code - 2);
    else if ((code == 6) && (at < frame.size()))
        size = UInt32(frame[at]) + 1;
    else if ((code == 7) && (at + 1 < frame.size()))
        size = ((UInt32(frame[at]) << 8) | frame[at + 1]) + 1;
    else if (code >= 8)
        size = 256u << (code - 8);
    // STREAMINFO holds sizes below 65536 only.
    if ((size == 0) || ((size == least) && (size == greatest)) || (size > 0xFFFF))
        return std::nullopt;
    // A stream of one frame holds no frame that could be misplaced.
    const UInt64 total = (UInt64(streamInfo[13] & 0x0F) << 32) | (UInt64(streamInfo[14]) << 24) |
                         (UInt64(streamInfo[15]) << 16) | (UInt64(streamInfo[16]) << 8) | streamInfo[17];
    if ((total != 0) && (total <= size))
        return std::nullopt;
    for (size_t i = 0; i < 4; i += 2) {
        streamInfo[i] = UInt8(size >> 8);
        streamInfo[i + 1] = UInt8(size);
    }
    const std::string stated =
        (least == greatest) ? "every block holds " + std::to_string(greatest)
                            : "its blocks hold " + std::to_string(least) + " to " + std::to_string(greatest);
    return "STREAMINFO says " + stated + " samples, but the frames hold " + std::to_string(size) +
           ": they are placed by their own size";
}

SFLACCommentEntries readFLACCommentEntries(std::span<const UInt8> block)
{
    SFLACCommentEntries result;
    SCommentWalk walk = sWalkComments(block, &result.mEntries);
    const std::string size = std::to_string(block.size()) + " bytes";
    if (block.size() < 8)
        result.mSkipped = "the comment block of " + size + " is too short to hold a comment count";
    else if (!walk.mVendorFits)
        result.mSkipped = "the vendor string of " + std::to_string(sLittle32(block.data())) +
                          " bytes runs past the comment block of " + size +
                          ": no comment can be found, and none was read";
    else if (walk.mWholeCount < walk.mCount)
        result.mSkipped = "the comment block of " + size + " says it holds " + std::to_string(walk.mCount) +
                          " comments, but only " + std::to_string(walk.mWholeCount) +
                          " lie whole inside it: the rest was skipped";
    return result;
}

std::optional<size_t> getFLACCommentsLength(std::span<const UInt8> block)
{
    SCommentWalk walk = sWalkComments(block, nullptr);
    if (!walk.mVendorFits || (walk.mWholeCount < walk.mCount))
        return std::nullopt;
    return walk.mEnd;
}
