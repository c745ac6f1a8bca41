// The header of FLAC in Ogg as its pages lay it out, read without libFLAC: after the first packet (the
// mapping's header with the marker and STREAMINFO) each header packet holds one metadata block, until the
// first audio packet. libFLAC reads the blocks out of the packets as one run of bytes, by their marks and
// stated lengths alone, so a comment block wrongly marked as the last, a last block whose mark is missing
// or a block whose length disagrees with its packet costs it the audio; the packets tell where each block
// really ends and where the audio begins.
#pragma once

#include "media/flac/FLACHeaderBlocks.h"

#include <vector>

// The layout of the header of the stream of the first page (pages of other streams beside it are passed
// over); the comment block's contents are read when readComments is set. The first frame offset is the page
// on which the first audio packet that can be read begins: pages of audio that fail their checksum are
// passed over, as libogg passes them over, and STREAMINFO is checked against that packet. None when the
// pages are no Ogg FLAC header the walk can follow (a header page that is damaged, missing or cut), or a
// damaged one a reader can't be taken past (its first audio packet begins on a page after a header packet
// began there): libFLAC reads the header by itself then, with STREAMINFO's block sizes set to those of
// the first audio packet libogg gives up where they differ (the layout holds that repair alone), or
// without any help.
std::optional<SFLACHeaderLayout> readOggFLACHeaderLayout(const FLACReadAtProc& readAt, UInt64 streamLength,
                                                         bool readComments);

// Whether the first pages of the file (those that begin its streams) begin an Ogg FLAC stream: a file
// without one (Opus, Vorbis, a first page that is damaged) is not read any further.
bool beginsOggFLACStream(const FLACReadAtProc& readAt, UInt64 streamLength);

// A page of the stream on which a frame begins, as a read from the start comes to it: where the page
// begins, and what the header of the first frame beginning on it says.
struct SOggFLACPageMark
{
    UInt64 mOffset = 0;
    bool mVariableBlocks = false;
    UInt64 mNumber = 0;
    UInt32 mBlockSize = 0;
};

struct SOggFLACSequence
{
    // Where a read of the Ogg stream from its start ends, as libogg reads it: the stream's end, or where
    // the page begins that runs past it. Its bytes never all come, so a read from the start waits for them
    // to the end; pages that lie whole inside its span are never reached, however a seek may find them.
    UInt64 mEnd = 0;
    // The pages of the first stream up to there on which a frame begins, in order (pages that fail their
    // checksum, or of another version, are none of them): a read from a position starts at one.
    std::vector<SOggFLACPageMark> mPages;
};

// One walk of the pages, as a read from the start makes it.
SOggFLACSequence walkOggFLACSequence(const FLACReadAtProc& readAt, UInt64 streamLength);
