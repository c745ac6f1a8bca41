// The header blocks of a native FLAC stream as they stand in its bytes, read without libFLAC: where the
// first frame starts and what the Vorbis comment block holds. libFLAC gives up on the whole header at a
// comment block whose vendor length or comment count runs past the block, and starts its frame search at
// a block wrongly marked as the last, so a stream other readers play would not open, or would open without
// its audio. Every length and count here is checked against the block and the stream it stands in.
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

struct SFLACHeaderLayout
{
    // Where the first frame starts: past every block, also those after a block wrongly marked as the last.
    UInt64 mFirstFrameOffset = 0;
    // Where a reader that trusts the last-block mark takes the first frame to start; equal to
    // mFirstFrameOffset when the mark is right.
    UInt64 mMarkedEndOffset = 0;
    // The blocks found after the one marked last.
    UInt32 mStrayBlockCount = 0;
    // The contents of the first Vorbis comment block, when there is one and it was asked for.
    std::optional<std::vector<UInt8>> mComments;
};

// The layout of the stream's header blocks, from its start (past an ID3v2 tag before the "fLaC" marker,
// which libFLAC passes over too). The comment block's contents are read when readComments is set. None
// when the bytes are no native FLAC header whose blocks lead to a frame: libFLAC alone decides then.
std::optional<SFLACHeaderLayout> readFLACHeaderLayout(const FLACReadAtProc& readAt, UInt64 streamLength,
                                                      bool readComments);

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
