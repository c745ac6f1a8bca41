// Where the frames of FLAC in Ogg lie and play, as one walk of the pages finds them: the pages a read from a
// position can start at, where a read from the start ends, and whether the frames play in the order they
// stand rather than by their numbers. Other readers play an Ogg FLAC file's frames in file order: parts
// joined one after another in one stream (a muxer's concat copy, each part numbering its frames from 0 while
// the muxer's granules go on) and streams chained one after another (files joined by `cat`, each a stream
// of its own with its own header) play part after part.
#pragma once

#include "media/flac/FLACHeaderBlocks.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

// A page of the stream on which a frame begins, as a read from the start comes to it: where the page
// begins, and what the header of the first frame beginning on it says.
struct SOggFLACPageMark
{
    UInt64 mOffset = 0;
    bool mVariableBlocks = false;
    UInt64 mNumber = 0;
    UInt32 mBlockSize = 0;
};

// The frames of a stream that play in the order they stand: parts begin somewhere (numbered anew, or
// further streams chained after the first), as the shared timeline decides (FLACFrameTimeline.h).
struct SOggFLACParts
{
    // Every frame, in order, where it plays: its mark's offset is the page its packet begins on, from which
    // the frame is taken out to be handed to libFLAC (OggFLACFramePackets.h).
    std::vector<SFLACFrameMark> mMarks;
    // The samples from the first frame's to the end of the last that plays, lost ones among them.
    UInt64 mSamples = 0;
    // A later stream that is not read (no FLAC, or FLAC of another rate, channel count or depth), for the
    // log: the file is read up to it. Empty when every stream is read.
    std::string mDropped;
};

struct SOggFLACSequence
{
    // Where a later stream that is not read begins: libFLAC is given the file up to there. Otherwise none
    // (the greatest offset): a read from the start and one from a page of the walk read on alike, both
    // coming to a stop at a page that runs past the file's end, as libogg reads it, whose bytes never all
    // come.
    UInt64 mEnd = std::numeric_limits<UInt64>::max();
    // The pages of the first stream up to there on which a frame begins, in order (pages that fail their
    // checksum, or of another version, are none of them): a read from a position starts at one.
    std::vector<SOggFLACPageMark> mPages;
    // Where the frames play in the order they stand; none where they number up in one stream (its pages
    // lost or not: the frames' numbers say what was lost then), and where a frame's header can't be read.
    std::optional<SOggFLACParts> mParts;
};

// One walk of the pages, as a read from the start makes it.
SOggFLACSequence walkOggFLACSequence(const FLACReadAtProc& readAt, UInt64 streamLength);

// The header's layout made to read the parts as they stand: each frame going on from the one before, the
// end after them all, and a stream not read told.
void applyOggFLACParts(const SOggFLACParts& parts, SFLACHeaderLayout& layout);
