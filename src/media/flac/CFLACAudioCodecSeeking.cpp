// Where a read from a position starts: by the walk's map of the frames where they play in the order they
// stand, in Ogg by its pages, else by libFLAC's own seek; and the end the last Ogg page states.
#include "media/flac/CFLACAudioCodecRecords.h"

#include "media/flac/FLACStreamEnd.h"

#include <cstring>

std::optional<size_t> CFLACAudioCodec::findFrameMark(const SDecoder& decoder, UInt64 target)
{
    if (!decoder.mLayout)
        return std::nullopt;
    const std::vector<SFLACFrameMark>& marks = decoder.mLayout->mFrameMarks;
    auto after =
        std::upper_bound(marks.begin(), marks.end(), target,
                         [](UInt64 sample, const SFLACFrameMark& mark) { return sample < mark.mSample; });
    // In Ogg read by libFLAC, decoding begins with the first frame that begins on the frame's page.
    while (!decoder.mFedFromPackets && (after != marks.begin()) && (after - 1 != marks.begin()) &&
           ((after - 2)->mOffset == (after - 1)->mOffset))
        after--;
    // The first frame is found by reading the header again, which takes libFLAC to it.
    if ((after == marks.begin()) || (after - 1 == marks.begin()) ||
        ((after - 1)->mOffset > UInt64(std::numeric_limits<SInt64>::max())))
        return std::nullopt;
    return size_t(after - 1 - marks.begin());
}

const SFLACFrameMark* CFLACAudioCodec::SDecoder::findDeliveredFrame(UInt32 blockSize)
{
    // Fed a frame at a time, libFLAC hands over the frame it was fed: the next one due, if it has the size
    // the walk read in its header (anything else is bytes of it that only read as a frame).
    if (!mFedByFrames || !mLayout || (mNextMark >= mLayout->mFrameMarks.size()))
        return nullptr;
    const SFLACFrameMark& due = mLayout->mFrameMarks[mNextMark];
    if (due.mBlockSize == blockSize)
        mNextMark++;
    return &due;
}

bool CFLACAudioCodec::restartDecoder(SDecoder& decoder)
{
    // A decoder left in its seek-error state must be flushed before it can be reset.
    FLAC__stream_decoder_flush(decoder.mDecoder);
    decoder.mLastError = kNoError;
    // Fed a frame at a time, it has read the header already: it is fed the first frame next.
    if (decoder.mFedFromPackets) {
        decoder.mPosition = 0;
        decoder.mNextMark = 0;
        return true;
    }
    // The header is read whole, whichever frame was fed last.
    decoder.mFrameEnd = std::numeric_limits<UInt64>::max();
    if (!FLAC__stream_decoder_reset(decoder.mDecoder) || !readHeaderBlocks(decoder) ||
        (decoder.mLastError != kNoError)) {
        FLAC__stream_decoder_flush(decoder.mDecoder);
        return false;
    }
    decoder.mPosition = 0;
    decoder.mNextMark = 0;
    return true;
}

const SOggFLACSequence& CFLACAudioCodec::getOggSequence()
{
    // The stream is left where the caller had it, whatever the walks read.
    const UInt64 at = getStreamPosition();
    if (!getStreamMap().mSequence) {
        const FLACReadAtProc readAt = [this](UInt64 offset, void* buffer, UInt32 size) {
            return readStreamBytesAt(offset, buffer, size);
        };
        SOggFLACSequence sequence = walkOggFLACSequence(readAt, getStreamLength());
        updateStreamMap([&sequence](SFLACStreamMap& map) { map.mSequence = std::move(sequence); });
    }
    (void)setStreamPosition(kAudioStreamFromStart, SInt64(at));
    return *mRecord->mMap->mSequence;
}

std::optional<std::pair<UInt64, UInt64>> CFLACAudioCodec::findOggPageMark(const SDecoder& decoder,
                                                                          UInt64 target)
{
    const std::vector<SOggFLACPageMark>& pages = getOggSequence().mPages;
    // Frames that give their numbers are numbered by the stream's block size, that of every frame but
    // the last: the first's.
    auto fixed = std::find_if(pages.begin(), pages.end(),
                              [](const SOggFLACPageMark& page) { return !page.mVariableBlocks; });
    const UInt64 blockSize = (fixed != pages.end()) ? fixed->mBlockSize : 0;
    const UInt64 audioFrom = decoder.mLayout ? decoder.mLayout->mFirstFrameOffset : 0;
    std::optional<std::pair<UInt64, UInt64>> found;
    for (const SOggFLACPageMark& page : pages) {
        if (page.mVariableBlocks && (page.mNumber > std::numeric_limits<UInt64>::max() / 2))
            break;
        if (!page.mVariableBlocks && (blockSize > 0) &&
            (page.mNumber > std::numeric_limits<UInt64>::max() / blockSize))
            break;
        const UInt64 sample = page.mVariableBlocks ? page.mNumber : page.mNumber * blockSize;
        if (page.mOffset < audioFrom)
            continue;
        // A frame numbered before the stream's first has no place of its own: a read going on hands it on
        // after the frame before it, wherever that was, and so the pages after it stand where no number says.
        if (sample < decoder.mTimeline.mOrigin)
            return std::nullopt;
        const UInt64 position = sample - decoder.mTimeline.mOrigin;
        // The numbers go up page after page; where they don't, the pages place nothing. A page whose first
        // frame bears the number of an earlier page's (a page repeated) holds frames a read from the start
        // has already placed before it.
        if (found && (position <= found->second))
            return std::nullopt;
        if (position > target)
            break;
        found = std::pair(page.mOffset, position);
    }
    return found;
}

UInt64 CFLACAudioCodec::getLastOggGranulePosition()
{
    // The stream is left where the caller had it, whatever the walks read.
    const UInt64 at = getStreamPosition();
    if (!getStreamMap().mLastGranule) {
        const UInt64 granule = findLastOggGranulePosition();
        updateStreamMap([granule](SFLACStreamMap& map) { map.mLastGranule = granule; });
    }
    (void)setStreamPosition(kAudioStreamFromStart, SInt64(at));
    return *mRecord->mMap->mLastGranule;
}

UInt64 CFLACAudioCodec::findLastOggGranulePosition()
{
    const FLACReadAtProc readAt = [this](UInt64 offset, void* buffer, UInt32 size) {
        return readStreamBytesAt(offset, buffer, size);
    };
    auto little = [](const UInt8* bytes, UInt32 count) {
        UInt64 value = 0;
        for (UInt32 i = count; i > 0; i--)
            value = (value << 8) | bytes[i - 1];
        return value;
    };
    // The first page starts the stream: its serial number tells the stream's pages from another's.
    UInt8 first[18] = {};
    const UInt64 length = getStreamLength();
    if ((length < sizeof(first)) || !readAt(0, first, sizeof(first)) || (std::memcmp(first, "OggS", 4) != 0))
        return 0;
    const UInt64 serial = little(first + 14, 4);
    // The stream's last page that has a position, back from the end (a page on which no packet ends has
    // none: all bits set).
    UInt64 granule = 0;
    searchFLACStreamEnd(readAt, 0, length, 65536, 27, [&](std::span<const UInt8> bytes, size_t at, UInt64) {
        const UInt8* page = bytes.data() + at;
        if ((std::memcmp(page, "OggS", 4) != 0) || (page[4] != 0) || (little(page + 14, 4) != serial) ||
            (little(page + 6, 8) == std::numeric_limits<UInt64>::max()))
            return EFLACEndLook::kGoOn;
        granule = little(page + 6, 8);
        return EFLACEndLook::kFound;
    });
    return granule;
}
