// The pieces of the editable media file's edit list: the blocks of audio in its scratch file with their
// overviews, and the segments that point into them or stand for silence.
#pragma once

#include "media/editable/CChannelOverview.h"

#include <memory>
#include <vector>

// One run of at most 65536 frames in the scratch file, with one overview per channel. A block is placed
// in the edit list once and then lives as long as the file, whether a segment still refers to it or not:
// an undo state may bring such a segment back.
struct SEditMediaFileBlock
{
    static constexpr UInt64 kFrameCapacity = CChannelOverview::kSampleCapacity;

    // Byte offset of the block's first frame in the scratch file.
    UInt64 mFileOffset = 0;
    UInt64 mFrameCount = 0;
    std::vector<std::unique_ptr<CChannelOverview>> mOverviews;
};

struct SEditMediaFileSegment
{
    enum Kind : UInt8 {
        kKindAudio = 0,
        kKindSilence = 1,
    };

    UInt8 mKind = kKindSilence;
    // Audio only; not owned.
    const SEditMediaFileBlock* mBlock = nullptr;
    // Audio only: the segment's first frame within the block.
    UInt64 mOffset = 0;
    UInt64 mLength = 0;

    bool operator==(const SEditMediaFileSegment& other) const = default;
};

// The document in order. Copies are deep as far as undo needs: the blocks are shared and outlive them.
using TEditMediaFileSegments = std::vector<SEditMediaFileSegment>;

// The sum of the segments' lengths.
UInt64 getEditSegmentsLength(const TEditMediaFileSegments& segments);

// Finds the segment holding the frame: its index and the document frame it starts at. False when the
// frame is at or past the end.
bool findEditSegment(const TEditMediaFileSegments& segments, UInt64 frame, size_t& index,
                     UInt64& segmentStart);

// Drops empty segments and merges runs of silence.
void normaliseEditSegments(TEditMediaFileSegments& segments);

// Removes the frames from start, count limited to the end: the segments cut keep their frames outside
// the range (an audio tail's offset moves past the deleted frames). Answers the frames removed through
// deleted. 'OSSt' -39 for a start at or past the end, with nothing changed.
[[nodiscard]] ResultCode deleteEditSegments(TEditMediaFileSegments& segments, UInt64 start, UInt64 count,
                                            UInt64& deleted);
