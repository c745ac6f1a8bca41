/*
 * Works on the edit list as one continuous run of frames: measures it, finds the segment under a
 * frame, and cuts or splices at frame positions. Segments do not store where they start, so starts
 * are summed from the front on each walk, and an edit moves the later segments without touching
 * them. Deletion and insertion both finish by normalising the list. Blocks are only pointed at
 * here, so cutting audio changes offsets and lengths and leaves the samples alone.
 */
#include "media/editable/EditMediaFileSegments.h"

#include "media/editable/CEditMediaFile.h"
#include "toolbox/Assertion.h"

#include <algorithm>

UInt64 getEditSegmentsLength(const TEditMediaFileSegments& segments)
{
    UInt64 length = 0;
    for (const SEditMediaFileSegment& segment : segments)
        length += segment.mLength;
    return length;
}

bool findEditSegment(const TEditMediaFileSegments& segments, UInt64 frame, size_t& index,
                     UInt64& segmentStart)
{
    UInt64 start = 0;
    for (size_t i = 0; i < segments.size(); i++) {
        // The unsigned difference cannot wrap, as a segment is passed only when start plus its
        // length is at most frame. With lengths 100 and 50, frame 120 fails 120 < 100, then passes
        // 20 < 50: index 1, start 100. Empty segments never match.
        if (frame - start < segments[i].mLength) {
            index = i;
            segmentStart = start;
            return true;
        }
        start += segments[i].mLength;
    }
    return false;
}

void normaliseEditSegments(TEditMediaFileSegments& segments)
{
    TEditMediaFileSegments normalised;
    normalised.reserve(segments.size());
    for (const SEditMediaFileSegment& segment : segments) {
        if (segment.mLength == 0)
            continue;
        // The comparison is with the last segment kept, so silences with only an empty segment
        // between them merge too. Neighbouring audio segments stay separate, even where they
        // continue each other.
        if (!normalised.empty() && (segment.mKind == SEditMediaFileSegment::kKindSilence) &&
            (normalised.back().mKind == SEditMediaFileSegment::kKindSilence))
            normalised.back().mLength += segment.mLength;
        else
            normalised.push_back(segment);
    }
    segments.swap(normalised);
}

namespace {

// The segment's frames from the split point on.
SEditMediaFileSegment sTailFrom(const SEditMediaFileSegment& segment, UInt64 split)
{
    SEditMediaFileSegment tail = segment;
    tail.mLength -= split;
    // Silence points into no block, so its offset stays as it is. Audio at offset 10 with 100
    // frames, split at 30, becomes offset 40 with 70 frames.
    if (tail.mKind == SEditMediaFileSegment::kKindAudio)
        tail.mOffset += split;
    return tail;
}

} // namespace

ResultCode deleteEditSegments(TEditMediaFileSegments& segments, UInt64 start, UInt64 count, UInt64& deleted)
{
    deleted = 0;
    UInt64 length = getEditSegmentsLength(segments);
    if (start >= length)
        return kEndOfDataError;
    // Limiting count before the addition below keeps start + count from wrapping when a caller
    // passes a huge count.
    count = std::min(count, length - start);
    // Nothing to delete leaves the segment it points into whole.
    if (count == 0)
        return kNoError;
    UInt64 end = start + count;

    // Every segment keeps what lies outside the range: a head before start, a tail after the end.
    TEditMediaFileSegments kept;
    kept.reserve(segments.size() + 1);
    UInt64 segmentStart = 0;
    for (const SEditMediaFileSegment& segment : segments) {
        UInt64 segmentEnd = segmentStart + segment.mLength;
        if ((segmentEnd <= start) || (segmentStart >= end))
            kept.push_back(segment);
        else {
            // Both this test and the next can hold for one segment: deleting 30 to 50 from a
            // segment covering 0 to 100 keeps a head of 30 frames and a tail of 50. That is the
            // one case that adds a segment.
            if (start > segmentStart) {
                SEditMediaFileSegment head = segment;
                head.mLength = start - segmentStart;
                kept.push_back(head);
            }
            if (segmentEnd > end)
                kept.push_back(sTailFrom(segment, end - segmentStart));
        }
        segmentStart = segmentEnd;
    }
    segments.swap(kept);
    normaliseEditSegments(segments);
    deleted = count;
    return kNoError;
}

ResultCode CEditMediaFile::sInsertSamples(TEditMediaFileSegments& segments,
                                          const TEditMediaFileSegments& newSegments, UInt64 position,
                                          CTimeInfo& duration)
{
    if (newSegments.empty()) {
        handleAssertionFailure(kNilValueError, __FILE__, __func__, __LINE__);
        return kParamError;
    }
    size_t index = segments.size();
    UInt64 segmentStart = 0;
    if (!findEditSegment(segments, position, index, segmentStart)) {
        // Only the very end may take an insertion outside every segment: it appends.
        if (position != getEditSegmentsLength(segments))
            return kEndOfDataError;
        index = segments.size();
        segmentStart = position;
    }

    // The duration grows only once the position is accepted, so a refused insertion changes
    // neither it nor the list.
    for (const SEditMediaFileSegment& segment : newSegments)
        duration.addSamples(SInt64(segment.mLength));

    // Zero means the position is a segment's first frame or the end of the list, so nothing is cut
    // and the new segments go in at index.
    UInt64 split = position - segmentStart;
    if (split > 0) {
        // Inside a segment: its frames from the split point on follow the new ones.
        SEditMediaFileSegment tail = sTailFrom(segments[index], split);
        // Shortened only after the tail is copied, because the tail's length is worked out from
        // the whole segment.
        segments[index].mLength = split;
        index++;
        segments.insert(segments.begin() + SInt64(index), tail);
    }
    segments.insert(segments.begin() + SInt64(index), newSegments.begin(), newSegments.end());
    normaliseEditSegments(segments);
    return kNoError;
}
