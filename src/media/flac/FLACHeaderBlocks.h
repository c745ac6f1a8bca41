// The header blocks of a FLAC stream as they stand in its bytes, read without libFLAC: where the first frame
// starts and what the Vorbis comment block holds. libFLAC gives up on the whole header at a comment block
// whose vendor length or comment count runs past the block, starts its frame search at a block wrongly
// marked as the last, reads on into the audio after a last block whose mark is missing, and passes a block
// over by its stated length when that length is wrong, so a stream other readers play would not open, or
// would open without its audio. Every length and count here is checked against the block and the stream it
// stands in.
#pragma once

#include "toolbox/Types.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reads size bytes at the stream offset into the buffer; false when they are not all there.
using FLACReadAtProc = std::function<bool(UInt64 offset, void* buffer, UInt32 size)>;

// Bytes that stand in for the stream's own at the offset, as many as they replace: what libFLAC is to read
// there in place of what misleads it.
struct SFLACRepair
{
    UInt64 mOffset = 0;
    std::vector<UInt8> mBytes;
};

// A frame of a stream whose frames play in the order they stand: where it begins, the sample it plays at
// (the stream's first frame at 0), and its samples.
struct SFLACFrameMark
{
    UInt64 mOffset = 0;
    UInt64 mSample = 0;
    UInt32 mBlockSize = 0;
    // Audio was lost right before it, by an amount its number can't tell (in Ogg, pages that held the end
    // of a part or the start of the next): a read going on into it from the frame before is refused.
    bool mAfterLoss = false;
};

struct SFLACHeaderLayout
{
    // What libFLAC's own reading of the marks and lengths gets wrong, one text a fault, for the log; empty
    // when it gets to the first frame by itself.
    std::vector<std::string> mDamage;
    // Where there is damage: how many header blocks, STREAMINFO first, libFLAC reads by itself (those that
    // come before a block of a wrong length), and where the stream is taken on past the header. In a native
    // stream that is the first frame; in Ogg, the page on which the first audio packet begins (the end of
    // the stream when there is none).
    UInt32 mBlocksToRead = 0;
    UInt64 mFirstFrameOffset = 0;
    // Whether libFLAC must be taken past the header (read mBlocksToRead blocks, then moved on to the first
    // frame): where it is, libFLAC's own idea of where the audio begins, which its seeks measure the seek
    // table's offsets from, stays wrong. A native header is repaired instead, so that libFLAC reads it to
    // the first frame by itself.
    bool mWalkPastHeader = false;
    // What libFLAC reads in place of the stream's bytes: the header's marks and lengths set right, or
    // STREAMINFO's block sizes set to the frames' (in Ogg, its page with its checksum anew).
    std::vector<SFLACRepair> mRepairs;
    // Bytes between the header and the first frame that are no block (mSkippedLength of them from
    // mSkippedOffset): libFLAC is given the stream without them, so that neither its reading of the header
    // nor its seeks read them again. 0 when there are none.
    UInt64 mSkippedOffset = 0;
    UInt64 mSkippedLength = 0;
    // The sample number libFLAC gives the first frame: 0 unless the stream was cut from a longer one, whose
    // frames keep their numbers. None when the first frame's header wasn't read.
    std::optional<UInt64> mFirstSample;
    // The sample number after the stream's last frame, by that frame's own number, where the stream ends
    // with a whole frame (in Ogg, with the last packet of its last page): a stream cut from a longer one
    // keeps STREAMINFO's total, and a damaged total says nothing. Whether that end is where the stream ends
    // by design (a native stream whose last frame reaches its last byte, an Ogg stream whose last page is
    // marked as its end) rather than where a copy stopped.
    std::optional<UInt64> mEndSample;
    bool mEndIsFinal = false;
    // Whether some frame's number doesn't follow the one before it (streams joined one after another, each
    // numbering its frames from 0 or keeping a cut's numbers; frames lost or out of order): each frame then
    // plays where mFrameMarks places it (FLACFrameTimeline.h), and mEndSample is the first frame's sample
    // and the samples up to the end of the last frame that plays.
    bool mFramesInSequence = false;
    // Whether every frame of a native stream was walked (whether or not one plays elsewhere than its number
    // says): a read that meets numbers the walk didn't place has nothing more to learn from walking again.
    bool mFramesWalked = false;
    // Whether the frames' numbers are known to place them: every frame was walked, or the few frames
    // identification looked at numbered up and the bytes between them bound the numbers closely enough to
    // tell a later part numbered forward (FLACFrameWalk.h). Where not, a read from a position walks the
    // frames first: libFLAC's seek by number would find such a part's frame at the number, not where the
    // frame plays.
    bool mNumbersProven = false;
    // Where the frames of a walked stream stand, every one in order: a read from a position decodes from
    // the last frame that plays at or before it, where their numbers would place none, and where they do
    // (libFLAC's search by number may take a whole frame inside another frame's audio for the one it
    // looks for).
    std::vector<SFLACFrameMark> mFrameMarks;
    // Whether audio was lost before the first frame that can be read (in Ogg, an audio page before it that
    // failed its checksum or is missing): that frame stands at its own number, and a read from the start
    // comes to the loss.
    bool mAudioLostBefore = false;
    // The contents of the first Vorbis comment block, when there is one and it was asked for.
    std::optional<std::vector<UInt8>> mComments;
};

// The blocks of a header as a walk meets them, and what libFLAC, reading them by their marks and stated
// lengths, makes of them.
class CFLACHeaderTally
{
public:
    // The next block, whose header byte is that, beginning at the stream offset.
    void take(UInt8 header, UInt64 offset);
    // The next block's stated length is not where it ends (said in the text): libFLAC reads the blocks
    // before it.
    void takeWrongLength(std::string damage);
    // Blocks after those taken were lost with their pages (in Ogg), the mark of the last among them as
    // well (said in the text): libFLAC reads the blocks before them.
    void takeLostBlocks(std::string damage);
    // The bytes from the offset (where the block marked as the last ends) to the first frame are no blocks,
    // whatever blocks were taken from them.
    void takeStrayBytes(UInt64 from);
    UInt32 getCount() const { return mBlocks; }
    bool isMarkedLast() const { return mMarkedLast; }
    // The layout, the header's end at the stream offset: what the marks and lengths got wrong there.
    SFLACHeaderLayout finish(UInt64 firstFrameOffset);
    // Where there is damage, the bytes that make libFLAC read the header of a native stream to its first
    // frame by itself, into the layout: the blocks it can read as they stand marked as not the last, the
    // last of them marked as the last, or the rest of the header (blocks after a wrong mark, a block of a
    // wrong length, bytes that are no block) made one empty padding block marked as the last, whose bytes
    // up to the frame libFLAC is given the stream without; a last padding block before bytes that are no
    // block takes them in. False when the header can't be repaired so.
    bool repairNativeHeader(UInt64 firstFrameOffset, SFLACHeaderLayout& layout) const;
    // Where the first block, STREAMINFO, begins.
    UInt64 getFirstBlockOffset() const { return mOffsets.empty() ? 0 : mOffsets.front(); }

private:
    UInt32 mBlocks = 0;
    bool mMarkedLast = false;
    UInt32 mStrayBlocks = 0;
    UInt64 mStrayOffset = 0;
    // The blocks before the first one after a wrong last mark.
    UInt32 mBlocksBeforeStray = 0;
    // Each block's offset and header byte.
    std::vector<UInt64> mOffsets;
    std::vector<UInt8> mHeaders;
    std::optional<UInt32> mBlocksToRead;
    std::vector<std::string> mDamage;
    std::optional<UInt64> mStrayBytesOffset;
    bool mBlocksLost = false;
};

// The reads of a walk through a stream, a block at a time, the blocks it read last kept: a walk that looks at
// a frame's bytes again (where it ends, whether the next begins there) reads the stream once all the same.
FLACReadAtProc makeFLACBlockReads(FLACReadAtProc readAt, UInt64 streamLength);

// Whether the stream begins as a native FLAC stream does: "fLaC", or an ID3v2 tag and then "fLaC".
bool beginsFLACStream(const FLACReadAtProc& readAt, UInt64 streamLength);

// The layout of a native stream's header blocks, from its start (past an ID3v2 tag before the "fLaC" marker,
// which libFLAC passes over too). The comment block's contents are read when readComments is set. None when
// the bytes are no native FLAC header whose blocks lead to a frame: libFLAC alone decides then. The frames
// are walked where a few of them and the stream's end don't show them numbered up to STREAMINFO's total, or
// where the stream is no longer than those few looks would read; walkFrames walks them whatever those show
// (a read met a frame numbered past the one before it, which they didn't foresee). With proveBySeekTable
// as well (the looks could neither trust the numbers nor find a jump), a seek table whose points find the
// frames numbered as it says proves the numbers instead (FLACSeekTableProof.h), and nothing is walked.
std::optional<SFLACHeaderLayout> readFLACHeaderLayout(const FLACReadAtProc& readAt, UInt64 streamLength,
                                                      bool readComments, bool walkFrames = false,
                                                      bool proveBySeekTable = false);

// What a frame's header says, its CRC-8 right.
struct SFLACFrameHeader
{
    // The frames hold blocks of different sizes, and the number is the frame's first sample.
    bool mVariableBlocks = false;
    // The frame number, or the first sample's.
    UInt64 mNumber = 0;
    UInt32 mBlockSize = 0;
    UInt32 mChannels = 0;
    // 0 when the header leaves it to STREAMINFO.
    UInt32 mBits = 0;
    // The header's bytes, its CRC-8 included.
    UInt32 mLength = 0;
};

// The frame header the bytes begin with; none when they don't begin with one whose reserved values are
// unused and whose CRC-8 is right (random bytes pass for one about once in 2^40).
std::optional<SFLACFrameHeader> readFLACFrameHeader(std::span<const UInt8> bytes);

// The sample number libFLAC gives the frame: its own number where the frames tell theirs, else the frame
// number times STREAMINFO's block size (its contents, 34 bytes) where that is one size, else the frame's.
UInt64 getFLACFrameFirstSample(const SFLACFrameHeader& frame, std::span<const UInt8> streamInfo);

// STREAMINFO's contents (34 bytes) against the leading bytes of a frame that gives its number (a stream of
// one block size). libFLAC numbers such frames by STREAMINFO's size, not by their own: where STREAMINFO
// gives one size and the frames of a stream of more than one frame hold another, every frame after the
// first would be placed, and sought, as if it held STREAMINFO's size; where it gives a least and a
// greatest size that differ, no seek finds a frame. The sizes are set to the frame's then, and the text
// says so for the log; none when they agree, or when the frame tells no size.
std::optional<std::string> repairFLACStreamInfoBlockSizes(std::span<UInt8> streamInfo,
                                                          std::span<const UInt8> frame);

struct SFLACCommentEntries
{
    // The entries that lie whole inside the block, in order ("NAME=value", UTF-8), viewing its bytes.
    std::vector<std::string_view> mEntries;
    // What was left out of a damaged block, for the log; empty when the block was read whole.
    std::string mSkipped;
};

// The comments of a Vorbis comment block, read as far as they lie inside it: a vendor string longer than
// the block leaves no place to find the comments at, so none are read; a comment count or a comment length
// that runs past the block ends the reading at the last whole comment.
SFLACCommentEntries readFLACCommentEntries(std::span<const UInt8> block);

// How many bytes of the block its vendor string, its comment count and its comments take; none when they
// don't all lie inside it.
std::optional<size_t> getFLACCommentsLength(std::span<const UInt8> block);
