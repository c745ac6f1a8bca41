#include "media/flac/OggFLACSequence.h"

#include "media/flac/FLACFrameTimeline.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

namespace {

constexpr UInt32 kPageHeaderSize = 27;
constexpr UInt8 kContinuedPacket = 0x01;
constexpr UInt8 kBeginningOfStream = 0x02;
// A frame header is at most 16 bytes long.
constexpr size_t kFrameHeaderMost = 16;
// The mapping's first packet: 0x7F, "FLAC", version 1.0, the count of header packets, "fLaC", a block
// header, then STREAMINFO's 34 bytes.
constexpr size_t kStreamInfoInFirstPacket = 17;
constexpr size_t kFirstPacketSize = kStreamInfoInFirstPacket + 34;

UInt32 sLittle32(const UInt8* bytes)
{
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}

bool sIsFrameSync(const UInt8* bytes, size_t count)
{
    return (count >= 2) && (bytes[0] == 0xFF) && ((bytes[1] & 0xFE) == 0xF8);
}

bool sBeginsFLACMapping(const UInt8* body, size_t count)
{
    return (count >= kFirstPacketSize) &&
           (std::memcmp(body,
                        "\x7F"
                        "FLAC",
                        5) == 0) &&
           (std::memcmp(body + 9, "fLaC", 4) == 0);
}

// Where in the page's body the first packet that begins on it begins, past the rest of one it goes on with;
// none where no packet begins on it.
std::optional<size_t> sFirstPacketBegun(const ogg_page& page)
{
    const UInt32 segments = page.header[26];
    if ((page.header_len < long(kPageHeaderSize + segments)) || (page.body_len <= 0))
        return std::nullopt;
    size_t at = 0;
    UInt32 segment = 0;
    if ((page.header[5] & kContinuedPacket) != 0) {
        bool ended = false;
        while (!ended && (segment < segments)) {
            const UInt8 lacing = page.header[kPageHeaderSize + segment++];
            at += lacing;
            ended = lacing < 255;
        }
        if (!ended)
            return std::nullopt;
    }
    if ((segment >= segments) || (at >= size_t(page.body_len)))
        return std::nullopt;
    return at;
}

// The walk of the pages for the parts: every packet of the streams read, frame by frame, as libogg hands
// them to libFLAC. It states what each frame's header says and the page and stream it stands in; where the
// frames play is the shared timeline's to decide (FLACFrameTimeline.h), as for a native stream.
class CPartsWalk
{
public:
    // The page at the offset, as libogg gives it up (its checksum right, of version 0).
    void take(const ogg_page& page, UInt64 offset);
    // Bytes libogg passed over: a page that failed its checksum, or bytes that are no page.
    void takeLoss()
    {
        mLossPending = true;
        mLossSeen = true;
        if (mRunAhead)
            mRunAhead->mLossSince = true;
    }
    // Where the read ends when a later stream is not read.
    std::optional<UInt64> getStop() const { return mStop; }
    std::optional<SOggFLACParts> finish();

private:
    void beginLink(const ogg_page& page, UInt64 offset);
    void takePacketHead(UInt64 pageOffset, bool firstOnPage);
    // Frames were lost before the next one: the packet under way is lost with them, as libogg loses it.
    void lose();
    // The page that ran ahead of the run lost nothing: its first frame follows the frame before it.
    void forgiveRunAhead();

    bool mFailed = false;
    std::optional<UInt32> mFirstSerial;
    UInt32 mSerial = 0;
    UInt32 mLink = 0;
    UInt32 mNextSequence = 0;
    std::vector<UInt8> mFirstStreamInfo;
    // Whether the link's header packets are still coming, and whether any audio came in the file.
    bool mInHeader = true;
    bool mAudioBegun = false;
    // The packet under way: whether one goes on to the next page, its first bytes, the page it began on
    // and whether it was the first to begin there; the frame its header tells, once read.
    bool mInPacket = false;
    std::vector<UInt8> mHead;
    bool mHeadTaken = false;
    UInt64 mPacketPage = 0;
    bool mPacketFirstOnPage = false;
    std::optional<SStreamUnit> mPacketFrame;
    // A page of the first stream numbered past the run, beginning a packet: its number and granule position,
    // the index its first frame takes among the frames, and whether bytes were lost after it. Pages are
    // missing before it unless the page after it is numbered before it, or bears its number past it.
    struct SRunAhead
    {
        UInt32 mSequence = 0;
        SInt64 mGranule = -1;
        size_t mFirstFrame = 0;
        bool mLossSince = false;
    };
    std::optional<SRunAhead> mRunAhead;
    // The greatest granule position the first stream's pages gave so far.
    SInt64 mGreatestGranule = -1;
    // Whether bytes were lost anywhere before (a page that failed its checksum, bytes that are no page,
    // pages missing): past such damage, a page out of turn is taken for damage too, as libogg's reading
    // inside libFLAC may take it.
    bool mLossSeen = false;
    // Whether pages were lost since the last frame, and whether the next frame begins a chained stream.
    bool mLossPending = false;
    bool mLinkBegun = false;
    // Every whole frame in the order libFLAC is handed it: the page its packet begins on.
    std::vector<SStreamUnit> mFrames;
    // Whether a later stream held a page of audio, or a header page bearing the first stream's number.
    bool mLaterLinkRead = false;
    std::optional<UInt64> mStop;
    SOggFLACParts mParts;
};

void CPartsWalk::lose()
{
    mLossPending = true;
    mLossSeen = true;
    mInPacket = false;
    mPacketFrame.reset();
}

void CPartsWalk::forgiveRunAhead()
{
    if (mRunAhead->mFirstFrame < mFrames.size())
        mFrames[mRunAhead->mFirstFrame].mAfterLoss = false;
    else if (mPacketFrame)
        mPacketFrame->mAfterLoss = false;
    else
        mLossPending = false;
}

void CPartsWalk::beginLink(const ogg_page& page, UInt64 offset)
{
    mLink++;
    const UInt32 serial = sLittle32(page.header + 14);
    const std::string which =
        "Stream " + std::to_string(mLink) + " of the chain (at byte " + std::to_string(offset) + ")";
    if (!sBeginsFLACMapping(page.body, size_t(page.body_len))) {
        mParts.mDropped = which + " is no FLAC: the file is read up to it";
        mStop = offset;
        return;
    }
    // The rate, channel count and depth: 20, 3 and 5 bits from STREAMINFO's eleventh byte.
    const UInt8* info = page.body + kStreamInfoInFirstPacket;
    if ((std::memcmp(info + 10, mFirstStreamInfo.data() + 10, 3) != 0) ||
        ((info[13] & 0xF0) != (mFirstStreamInfo[13] & 0xF0))) {
        mParts.mDropped =
            which + " is FLAC of another rate, channel count or depth: the file is read up to it";
        mStop = offset;
        return;
    }
    mSerial = serial;
    mNextSequence = sLittle32(page.header + 18);
    mInHeader = true;
    // A packet the stream before left unfinished never ends.
    mInPacket = false;
    mPacketFrame.reset();
    mLinkBegun = true;
}

void CPartsWalk::take(const ogg_page& page, UInt64 offset)
{
    if (mFailed || mStop || (page.header_len < long(kPageHeaderSize)))
        return;
    const UInt8 flags = page.header[5];
    const UInt32 serial = sLittle32(page.header + 14), sequence = sLittle32(page.header + 18);
    if (!mFirstSerial) {
        if (((flags & kBeginningOfStream) == 0) || !sBeginsFLACMapping(page.body, size_t(page.body_len))) {
            mFailed = true;
            return;
        }
        mFirstSerial = serial;
        mSerial = serial;
        mLink = 1;
        mNextSequence = sequence;
        mFirstStreamInfo.assign(page.body + kStreamInfoInFirstPacket, page.body + kFirstPacketSize);
    } else if (((flags & kBeginningOfStream) != 0) &&
               ((serial != mSerial) || mLossSeen ||
                sBeginsFLACMapping(page.body, size_t(std::max<long>(page.body_len, 0))))) {
        // Streams begun beside the first, before its audio, are others multiplexed with it; one begun after
        // the audio is chained after it. A page of the stream read that only bears the mark (its serial
        // number, and no stream's first packet) goes on with it, as libogg reads it.
        if (!mAudioBegun)
            return;
        beginLink(page, offset);
        if (mStop)
            return;
    }
    if (serial != mSerial)
        return;
    const bool laterLink = mLink > 1;
    const bool continued = (flags & kContinuedPacket) != 0;
    // The granule position after the page's last packet (none where no packet ends on it).
    const SInt64 granule = ogg_page_granulepos(&page);
    if (mRunAhead) {
        // The page numbered past the run is followed by one numbered before it, or by one of its number that
        // takes the stream on past it (not a copy of it): it was renumbered, or pages were swapped, and no
        // page is missing. Otherwise pages are missing before it.
        const bool before =
            (sequence < mRunAhead->mSequence) ||
            ((sequence == mRunAhead->mSequence) && (granule >= 0) && (granule > mRunAhead->mGranule));
        if (before && !mRunAhead->mLossSince)
            forgiveRunAhead();
        else
            mLossSeen = true;
        mRunAhead.reset();
    }
    // libogg hands on every page whatever its number, losing only a packet under way where the numbers
    // don't follow: at a page that begins a packet, in the first stream, they tell nothing of the audio.
    const bool beginsPacket =
        !continued && !mInPacket && !laterLink && !mLossSeen &&
        (!mInHeader || sIsFrameSync(page.body, size_t(std::max<long>(page.body_len, 0))));
    // Pages of a later stream's header missing before this one, and whether audio went with them.
    bool headerPagesLost = false;
    bool audioLostWithHeader = false;
    if (sequence < mNextSequence) {
        // Numbered before the run (pages swapped, a page repeated or renumbered): read where it stands, as
        // libogg and ffmpeg read it. Within a packet, or in the header, the walk can't follow libogg. One
        // that takes the stream on past every page before it (its granule position beyond theirs) was
        // renumbered down: it stands in the place the run was at, and the page after it follows on.
        if (!beginsPacket) {
            mFailed = true;
            return;
        }
        if ((granule >= 0) && (granule > mGreatestGranule))
            mNextSequence++;
    } else if (sequence > mNextSequence && laterLink && mInHeader) {
        // Pages of a later stream's header missing: libFLAC reads none of them (its header is the first
        // stream's), so they lose nothing but the header packet under way. Audio pages went with them where
        // the first packet begun here is a frame numbered past the stream's first (a stream's audio begins
        // at frame 0), or a frame's rest goes on here: the loss is told at the join, and libogg is shown
        // the gap so that it loses what went with them.
        headerPagesLost = true;
        mInPacket = false;
        mPacketFrame.reset();
        if (const std::optional<size_t> begun = sFirstPacketBegun(page)) {
            const std::span<const UInt8> head(
                page.body + *begun, std::min<size_t>(kFrameHeaderMost, size_t(page.body_len) - *begun));
            const std::optional<SFLACFrameHeader> frame =
                sIsFrameSync(head.data(), head.size()) ? readFLACFrameHeader(head) : std::nullopt;
            audioLostWithHeader = frame && (continued || (frame->mNumber != 0));
        }
        if (audioLostWithHeader) {
            mLossPending = true;
            mLossSeen = true;
        }
        mNextSequence = sequence + 1;
    } else if (sequence > mNextSequence) {
        // Pages missing before this one (or failing their checksum): libogg loses the packet under way with
        // them, and the rest of it on this page. The first stream's header pages are the header walk's to get
        // past. At a page that begins a packet, the page after tells whether pages are missing or this one
        // runs ahead.
        if (mInHeader && !beginsPacket) {
            mFailed = true;
            return;
        }
        const bool lossSeen = mLossSeen;
        lose();
        // Whether pages are missing, the page after tells.
        if (beginsPacket) {
            mRunAhead = SRunAhead{sequence, granule, mFrames.size(), false};
            mLossSeen = lossSeen;
        }
        mNextSequence = sequence + 1;
    } else {
        mNextSequence = sequence + 1;
    }
    // A page that goes on with a packet none began (its start lost) gives that rest to no packet.
    bool passOver = continued && !mInPacket && (mLossPending || headerPagesLost);
    // A page marked as going on with a packet where none is under way, nothing lost before it: libogg passes
    // over its first packet all the same, as the rest of one lost before it (so does ffmpeg), and libFLAC
    // never sees that frame. Its audio is lost.
    if (continued && !mInPacket && !passOver) {
        lose();
        passOver = true;
    }
    if (!passOver && (continued != mInPacket)) {
        mFailed = true;
        return;
    }
    // A later stream's pages are read as they stand: its frames are taken out of them
    // (OggFLACFramePackets.h).
    if (laterLink) {
        const bool audioPage =
            !mInHeader || audioLostWithHeader ||
            (!continued && sIsFrameSync(page.body, size_t(std::max<long>(page.body_len, 0))));
        if (audioPage || (serial == *mFirstSerial))
            mLaterLinkRead = true;
    }

    mGreatestGranule = std::max(mGreatestGranule, granule);
    const UInt32 segments = page.header[26];
    if (page.header_len < long(kPageHeaderSize + segments))
        return (void)(mFailed = true);
    size_t bodyAt = 0;
    bool begunOnPage = false;
    for (UInt32 segment = 0; segment < segments; segment++) {
        const UInt8 lacing = page.header[kPageHeaderSize + segment];
        if (bodyAt + lacing > size_t(page.body_len))
            return (void)(mFailed = true);
        bodyAt += lacing;
        if (passOver) {
            passOver = (lacing == 255);
            continue;
        }
        if (!mInPacket) {
            mInPacket = true;
            mHead.clear();
            mHeadTaken = false;
            mPacketPage = offset;
            mPacketFirstOnPage = !begunOnPage;
            begunOnPage = true;
        }
        if (!mHeadTaken) {
            const size_t more = std::min<size_t>(kFrameHeaderMost - mHead.size(), lacing);
            const UInt8* from = page.body + (bodyAt - lacing);
            mHead.insert(mHead.end(), from, from + more);
            if ((mHead.size() == kFrameHeaderMost) || (lacing < 255)) {
                mHeadTaken = true;
                takePacketHead(mPacketPage, mPacketFirstOnPage);
                if (mFailed || mStop)
                    return;
            }
        }
        if (lacing < 255) {
            mInPacket = false;
            // The packet is whole: libFLAC is handed its frame.
            if (mPacketFrame) {
                mFrames.push_back(*mPacketFrame);
                mPacketFrame.reset();
            }
        }
    }
}

void CPartsWalk::takePacketHead(UInt64 pageOffset, bool firstOnPage)
{
    // An empty packet (ffmpeg ends a stream with one) holds no frame.
    if (mHead.empty())
        return;
    const bool frame = sIsFrameSync(mHead.data(), mHead.size());
    if (mInHeader) {
        if (!frame)
            return;
        mInHeader = false;
        mAudioBegun = true;
        // A later stream whose audio begins on a page that holds header packets can't be read as the first.
        if ((mLink > 1) && !firstOnPage) {
            mParts.mDropped =
                "Stream " + std::to_string(mLink) +
                " of the chain begins its audio on a page of its header: the file is read up to it";
            mStop = pageOffset;
            return;
        }
    }
    std::optional<SFLACFrameHeader> header = readFLACFrameHeader(mHead);
    // A packet of the audio that begins no frame (its bytes moved or damaged) holds none that can be read:
    // the audio it held is lost, and the frame after it comes after the loss.
    if (!frame || !header) {
        mLossPending = true;
        mLossSeen = true;
        return;
    }
    mPacketFrame = makeFLACFrameUnit(pageOffset, *header);
    mPacketFrame->mBeginsPart = mLinkBegun;
    mPacketFrame->mAfterLoss = mLossPending;
    mLinkBegun = false;
    mLossPending = false;
}

std::optional<SOggFLACParts> CPartsWalk::finish()
{
    if (mFailed || mFrames.empty())
        return std::nullopt;
    const SStreamUnitTimeline timeline = placeStreamUnits(mFrames);
    // Frames that only moved past pages lost in one stream are placed by their numbers as well: the
    // stream is read by them.
    const bool chained = (mLink > 1) && (mLaterLinkRead || !mParts.mDropped.empty());
    if (!timeline.mParts && !chained)
        return std::nullopt;
    mParts.mMarks = markFLACFrames(mFrames, timeline);
    mParts.mSamples = timeline.mSamples;
    return std::move(mParts);
}

} // namespace

SOggFLACSequence walkOggFLACSequence(const FLACReadAtProc& readAt, UInt64 streamLength)
{
    SOggFLACSequence sequence;
    CPartsWalk parts;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    UInt64 fed = 0, consumed = 0;
    constexpr UInt32 kChunk = 65536;
    bool whole = true;
    std::optional<UInt32> serial;
    for (;;) {
        ogg_page page;
        const long seek = ogg_sync_pageseek(&sync, &page);
        if (seek != 0) {
            const UInt64 pageOffset = consumed;
            consumed += UInt64((seek < 0) ? -seek : seek);
            if ((seek < 0) || (page.header_len < long(kPageHeaderSize)) || (page.header[4] != 0)) {
                parts.takeLoss();
                continue;
            }
            parts.take(page, pageOffset);
            // Pages past a later stream that is not read are never read.
            if (parts.getStop() && (pageOffset >= *parts.getStop()))
                continue;
            if (!serial && ((page.header[5] & kBeginningOfStream) != 0))
                serial = sLittle32(page.header + 14);
            if (!serial || (sLittle32(page.header + 14) != *serial))
                continue;
            // The first packet that begins on the page: after the rest of one begun before it.
            const UInt32 segments = page.header[26];
            size_t bodyAt = 0;
            UInt32 segment = 0;
            if ((page.header[5] & kContinuedPacket) != 0)
                for (bool goesOn = true; goesOn && (segment < segments); segment++) {
                    bodyAt += page.header[kPageHeaderSize + segment];
                    goesOn = page.header[kPageHeaderSize + segment] == 255;
                }
            if ((segment < segments) && (bodyAt < size_t(page.body_len)))
                if (std::optional<SFLACFrameHeader> frame = readFLACFrameHeader(
                        std::span<const UInt8>(page.body + bodyAt, size_t(page.body_len) - bodyAt)))
                    sequence.mPages.push_back(
                        {pageOffset, frame->mVariableBlocks, frame->mNumber, frame->mBlockSize});
            continue;
        }
        if (fed >= streamLength)
            break;
        const UInt32 size = UInt32(std::min<UInt64>(kChunk, streamLength - fed));
        char* buffer = ogg_sync_buffer(&sync, long(size));
        if ((buffer == nullptr) || !readAt(fed, buffer, size)) {
            whole = false;
            break;
        }
        ogg_sync_wrote(&sync, long(size));
        fed += size;
    }
    ogg_sync_clear(&sync);
    // Where the stream couldn't be read, nothing is known of what lies after.
    if (!whole) {
        sequence.mPages.clear();
        return sequence;
    }
    sequence.mParts = parts.finish();
    if (sequence.mParts && parts.getStop())
        sequence.mEnd = *parts.getStop();
    return sequence;
}

void applyOggFLACParts(const SOggFLACParts& parts, SFLACHeaderLayout& layout)
{
    layout.mFramesInSequence = true;
    layout.mFrameMarks = parts.mMarks;
    layout.mEndSample = layout.mFirstSample.value_or(0) + parts.mSamples;
    layout.mEndIsFinal = true;
    if (!parts.mDropped.empty())
        layout.mDamage.push_back(parts.mDropped);
}
