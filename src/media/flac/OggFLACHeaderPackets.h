// The header of FLAC in Ogg as its pages lay it out, read without libFLAC: after the first packet (the
// mapping's header with the marker and STREAMINFO) each header packet holds one metadata block, until the
// first audio packet. libFLAC reads the blocks out of the packets as one run of bytes, by their marks and
// stated lengths alone, so a comment block wrongly marked as the last, a last block whose mark is missing
// or a block whose length disagrees with its packet costs it the audio; the packets tell where each block
// really ends and where the audio begins.
#pragma once

#include "media/flac/FLACHeaderBlocks.h"
#include "media/flac/OggFLACSequence.h"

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
// partsPossible, when given, is told whether a walk of the pages may find parts played one after another
// (OggFLACSequence.h): the stream's end is not known, or the last page's granule or STREAMINFO's total
// disagrees with the end its last frame's number gives, or the file ends with another stream's page. An
// intact stream's end, known from its last page, is not walked to.
std::optional<SFLACHeaderLayout> readOggFLACHeaderLayout(const FLACReadAtProc& readAt, UInt64 streamLength,
                                                         bool readComments, bool* partsPossible = nullptr);

// Whether the first pages of the file (those that begin its streams) begin an Ogg FLAC stream: a file
// without one (Opus, Vorbis, a first page that is damaged) is not read any further.
bool beginsOggFLACStream(const FLACReadAtProc& readAt, UInt64 streamLength);
