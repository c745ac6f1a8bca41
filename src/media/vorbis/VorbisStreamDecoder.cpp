#include "media/vorbis/VorbisStreamDecoder.h"

#include "media/KeptStreamMaps.h"
#include "media/StreamTimeline.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The most samples a byte of a link's pages could decode to: a packet of every byte, each of the longest
// blocks.
constexpr UInt64 kMostSamplesPerByte = 4096;
// The samples the packets of one page decode to at the most: 255 packets of the longest blocks, 8 channels.
constexpr size_t kMostChunkSamples = size_t(255) * 4096 * 8;

bool sIsVorbisStart(const SOggPage& page)
{
    return ((page.mFlags & SOggPage::kBeginning) != 0) && (page.mBodyStartLength >= 7) &&
           (std::memcmp(page.mBodyStart, "\x01vorbis", 7) == 0);
}

bool sHasGranule(const SOggPage& page)
{
    return isStreamSampleCount(page.mGranule);
}

// The codec of a stream of another codec, by its first page, as a read refused at it names it.
std::string sOtherCodecName(const SOggPage& page)
{
    static const struct
    {
        const char* mMagic;
        size_t mLength;
        const char* mName;
    } kCodecs[] = {{"OpusHead", 8, "Opus"},
                   {"\177FLAC", 5, "FLAC"},
                   {"Speex   ", 8, "Speex"},
                   {"\200theora", 7, "Theora"}};
    for (const auto& codec : kCodecs)
        if ((page.mBodyStartLength >= codec.mLength) &&
            (std::memcmp(page.mBodyStart, codec.mMagic, codec.mLength) == 0))
            return codec.mName;
    return "an unknown codec";
}

// What the pages of a link whose audio is not decoded say of its length.
UInt64 sUndecodedLength(const std::vector<SOggPage>& pages, const std::vector<size_t>& linkPages)
{
    std::vector<SUndecodedPage> stated;
    stated.reserve(linkPages.size());
    for (size_t index : linkPages)
        stated.push_back({pages[index].mLength, pages[index].mGranule});
    return getUndecodedPartLength(stated, kMostSamplesPerByte);
}

ResultCode sVorbisResult(int result)
{
    return makeResultCodeSigned('Vorb', SInt32(result));
}

// libogg takes a page's bytes without changing them.
ogg_page sView(const std::vector<UInt8>& bytes)
{
    auto* data = const_cast<UInt8*>(bytes.data());
    const long header = 27 + bytes[26];
    return ogg_page{data, header, data + header, long(bytes.size()) - header};
}

// A link's pages going into its stream, one after the other.
struct SLinkPages
{
    const std::vector<SOggPage>& mPages;
    const std::vector<size_t>& mLinkPages;
    const OggReadProc& mRead;
    ogg_stream_state& mStream;
    // The link's next page into the stream; false where it is lost (failing its checksum, missing).
    bool mHasSequence = false;
    UInt32 mSequence = 0;

    bool take(size_t at)
    {
        const SOggPage& page = mPages[mLinkPages[at]];
        std::optional<std::vector<UInt8>> bytes = readOggPage(page, mRead);
        if (!bytes || (mHasSequence && (page.mSequence != mSequence + 1)))
            return false;
        mSequence = page.mSequence;
        mHasSequence = true;
        ogg_page view = sView(*bytes);
        ogg_stream_pagein(&mStream, &view);
        return true;
    }
};

// Takes the header packets of the page just put into the stream, up to the third; false where the stream
// can give no more (its packets are broken). A packet that is no header is passed over.
bool sHeaderPacketsIn(ogg_stream_state& stream, vorbis_info& info, vorbis_comment& comment, int& headers)
{
    ogg_packet packet;
    int got = 0;
    while ((headers < 3) && ((got = ogg_stream_packetout(&stream, &packet)) == 1)) {
        if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0)
            break;
        headers++;
    }
    return got >= 0;
}

// Whether a link whose headers were taken can be decoded.
bool sDecodable(vorbis_info& info, int headers)
{
    // libvorbis builds a link's codebooks once, when a decoder is first set up for it: a setup header it
    // takes in but whose codebooks it can't build (a damaged one) leaves them half built, and a second set-up
    // would decode with them and divide by zero. So it is set up here, once, and a link whose set-up fails is
    // never set up again.
    bool decodable = (headers == 3) && (info.channels > 0) && (info.rate > 0);
    if (decodable) {
        vorbis_dsp_state trial;
        decodable = vorbis_synthesis_init(&trial, &info) == 0;
        if (decodable)
            vorbis_dsp_clear(&trial);
    }
    return decodable;
}

// Reads a link's three header packets from its first pages into its info and comment; answers whether it
// can be decoded, and where its audio pages begin among its pages (the header packets end their pages; the
// audio starts on a page of its own).
bool sReadLinkHeaders(SLinkPages& pages, vorbis_info& info, vorbis_comment& comment, size_t& firstAudio)
{
    int headers = 0;
    size_t at = 0;
    for (; (at < pages.mLinkPages.size()) && (headers < 3); at++) {
        if (!pages.take(at) || !sHeaderPacketsIn(pages.mStream, info, comment, headers))
            break;
    }
    firstAudio = at;
    return sDecodable(info, headers);
}

} // namespace

// Where a link lies and plays, as the walk found it.
struct CVorbisStreamDecoder::SLinkPlace
{
    UInt32 mSerial = 0;
    // The link's pages (indices of the walk's), headers first.
    std::vector<size_t> mPages;
    // Where its audio pages begin among them.
    size_t mFirstAudio = 0;
    // The granule of the link's sample 0, and whether the link's first audio page told it (when that page is
    // lost, the link is taken to start at 0, and its audio before the first page that can be read is lost).
    SInt64 mStartGranule = 0;
    bool mStartKnown = false;
    // Decoded frames its granules place before its sample 0 (a cut's pre-roll).
    UInt64 mPreRoll = 0;
    UInt64 mLength = 0;
    // Pages were lost after the last one that placed its audio: the link ends there, and a read that comes to
    // its end is refused.
    bool mEndLost = false;
    // Where its sample 0 stands on the stream's timeline.
    UInt64 mTimelineStart = 0;
};

struct CVorbisStreamDecoder::SLink : SLinkPlace
{
    SLink()
    {
        vorbis_info_init(&mInfo);
        vorbis_comment_init(&mComment);
    }
    ~SLink()
    {
        vorbis_comment_clear(&mComment);
        vorbis_info_clear(&mInfo);
    }
    SLink(const SLink&) = delete;
    SLink& operator=(const SLink&) = delete;

    vorbis_info mInfo;
    vorbis_comment mComment;
};

// What the walk of a file found, kept by the file's identity: the pages (their granules mended as the walk
// placed them), the links that can be read, and what was told of those that can't.
struct CVorbisStreamDecoder::SMap
{
    std::vector<SOggPage> mPages;
    std::vector<SLinkPlace> mLinks;
    SAudioStreamTrim mTimeline;
    UInt64 mAudioBytes = 0;
    UInt64 mReadableEnd = 0;
    std::optional<SRefusedLink> mRefusal;
    // Plain bytes: decoders on other threads read it at once.
    std::string mLostLinks;
};

struct CVorbisStreamDecoder::SState
{
    ~SState() { clear(); }
    void clear()
    {
        if (mReady) {
            vorbis_block_clear(&mBlock);
            vorbis_dsp_clear(&mDSP);
            ogg_stream_clear(&mStream);
            mReady = false;
        }
    }

    bool mReady = false;
    vorbis_dsp_state mDSP{};
    vorbis_block mBlock{};
    ogg_stream_state mStream{};
    size_t mLink = 0;
    // The next page to decode, among the link's.
    size_t mNext = 0;
    std::optional<UInt32> mLastSequence;
    // The granule the audio decoded so far ends at, where the pages up to it were decoded one after the
    // other: an end-of-stream page's audio ends there, cut at its granule.
    std::optional<SInt64> mAnchor;
    // Decoded since the last page that told its granule, interleaved.
    std::vector<float> mChunk;
    // Placed on the timeline, not yet delivered.
    std::vector<float> mPending;
    UInt64 mPendingStart = 0;
};

CVorbisStreamDecoder::CVorbisStreamDecoder() : mState(std::make_unique<SState>()) {}

CVorbisStreamDecoder::~CVorbisStreamDecoder() = default;

UInt32 CVorbisStreamDecoder::getChannels() const
{
    return mLinks.empty() ? 0 : UInt32(std::max(mLinks.front()->mInfo.channels, 0));
}

long CVorbisStreamDecoder::getRate() const
{
    return mLinks.empty() ? 0 : mLinks.front()->mInfo.rate;
}

bool CVorbisStreamDecoder::getLinkFormat(size_t link, UInt32& channels, long& rate) const
{
    if (mRefusal && (link == mRefusal->mIndex) && mRefusal->mCodec.empty()) {
        channels = mRefusal->mChannels;
        rate = mRefusal->mRate;
        return true;
    }
    if (link >= mLinks.size())
        return false;
    channels = UInt32(std::max(mLinks[link]->mInfo.channels, 0));
    rate = mLinks[link]->mInfo.rate;
    return true;
}

const vorbis_comment* CVorbisStreamDecoder::getComments() const
{
    return mLinks.empty() ? nullptr : &mLinks.front()->mComment;
}

bool CVorbisStreamDecoder::openFromMap(const SMap& map)
{
    mPages = map.mPages;
    for (const SLinkPlace& place : map.mLinks) {
        auto link = std::make_unique<SLink>();
        static_cast<SLinkPlace&>(*link) = place;
        ogg_stream_state stream;
        ogg_stream_init(&stream, int(link->mSerial));
        SLinkPages pages{mPages, link->mPages, mRead, stream};
        size_t firstAudio = 0;
        const bool decodable = sReadLinkHeaders(pages, link->mInfo, link->mComment, firstAudio);
        ogg_stream_clear(&stream);
        if (!decodable || (firstAudio != link->mFirstAudio)) {
            mLinks.clear();
            mPages.clear();
            return false;
        }
        mLinks.push_back(std::move(link));
    }
    mTimeline = map.mTimeline;
    mAudioBytes = map.mAudioBytes;
    mReadableEnd = map.mReadableEnd;
    mRefusal = map.mRefusal;
    if (!map.mLostLinks.empty())
        LogWarning(CString(map.mLostLinks), CString());
    seek(0);
    return true;
}

// A link's pages taken one by one as the walk of the file reads them: its three header packets first, then
// its audio pages, whose packets are counted to lay out the link's timeline.
struct CVorbisStreamDecoder::SLinkWalk
{
    explicit SLinkWalk(SLink& link) : mLink(link) { ogg_stream_init(&mStream, int(link.mSerial)); }
    ~SLinkWalk() { ogg_stream_clear(&mStream); }
    SLinkWalk(const SLinkWalk&) = delete;
    SLinkWalk& operator=(const SLinkWalk&) = delete;

    // Takes the link's next page (its bytes none where its checksum is wrong), the last of link.mPages; false
    // where the link's headers can't be read.
    bool take(SOggPage& page, const std::vector<UInt8>* bytes);
    // Whether the headers were all read and can be decoded.
    bool headersRead() const { return mHeadersRead; }
    // The link's length, as its timeline placed its pages, and whether pages were lost after those.
    UInt64 length() const { return mTimeline.getLength(); }
    bool endLost() const { return mTimeline.endLost(); }

private:
    bool takeHeaders(const SOggPage& page, const std::vector<UInt8>* bytes);
    void takeAudio(SOggPage& page, const std::vector<UInt8>* bytes);
    // Decoding starts over: what was counted is lost, and so is where the audio counted so far ends.
    void forget()
    {
        mDecoded = 0;
        mLastPacket = 0;
        mLastBlock = 0;
        mTimeline.loss();
    }

    SLink& mLink;
    ogg_stream_state mStream{};
    // The link's next page into the stream; false where it is lost (failing its checksum, missing).
    bool mHasSequence = false;
    UInt32 mSequence = 0;
    int mHeaders = 0;
    bool mHeadersRead = false;

    SInt64 mDecoded = 0, mLastPacket = 0;
    int mLastBlock = 0;
    CGranuleTimeline mTimeline;
};

bool CVorbisStreamDecoder::SLinkWalk::take(SOggPage& page, const std::vector<UInt8>* bytes)
{
    if (!mHeadersRead)
        return takeHeaders(page, bytes);
    takeAudio(page, bytes);
    return true;
}

bool CVorbisStreamDecoder::SLinkWalk::takeHeaders(const SOggPage& page, const std::vector<UInt8>* bytes)
{
    if ((bytes == nullptr) || (mHasSequence && (page.mSequence != mSequence + 1)))
        return false;
    mSequence = page.mSequence;
    mHasSequence = true;
    ogg_page view = sView(*bytes);
    ogg_stream_pagein(&mStream, &view);
    if (!sHeaderPacketsIn(mStream, mLink.mInfo, mLink.mComment, mHeaders))
        return false;
    if (mHeaders < 3)
        return true;
    if (!sDecodable(mLink.mInfo, mHeaders))
        return false;
    mLink.mFirstAudio = mLink.mPages.size();
    mHeadersRead = true;
    return true;
}

// The link's pages in file order, as a decoder meets the audio: each page that tells its granule states it
// with what the packets decoded since the last such page decode to (each packet but the first gives a
// quarter of its block and the one before it), and the link's timeline places it (media/StreamTimeline.h).
// The granule the page is read by becomes where the timeline ends its audio.
void CVorbisStreamDecoder::SLinkWalk::takeAudio(SOggPage& page, const std::vector<UInt8>* bytes)
{
    SLink& link = mLink;
    if ((bytes == nullptr) || (mHasSequence && (page.mSequence != mSequence + 1))) {
        // Decoding starts over here, as decodeNextPage does.
        ogg_stream_reset(&mStream);
        forget();
    }
    // A page that fails its checksum tells nothing, its granule no more than its audio (the header failed
    // with it): the next page that tells its end places the audio after it.
    if (bytes == nullptr) {
        mHasSequence = false;
        return;
    }
    mSequence = page.mSequence;
    mHasSequence = true;
    ogg_page view = sView(*bytes);
    ogg_stream_pagein(&mStream, &view);
    ogg_packet packet;
    for (int got; (got = ogg_stream_packetout(&mStream, &packet)) != 0;) {
        if (got < 0) {
            forget();
            continue;
        }
        const long block = vorbis_packet_blocksize(&link.mInfo, &packet);
        if (block <= 0)
            continue;
        mLastPacket = (mLastBlock != 0) ? (mLastBlock + block) / 4 : 0;
        mDecoded += mLastPacket;
        mLastBlock = int(block);
    }
    if (page.mGranule == SOggPage::kNoGranule)
        return;
    SInt64 end = 0;
    if (!mTimeline.place(
            {sHasGranule(page), page.mGranule, mDecoded, mLastPacket, (page.mFlags & SOggPage::kEnd) != 0},
            end))
        return;
    page.mGranule = end;
    if (!link.mStartKnown && mTimeline.startKnown()) {
        link.mStartGranule = mTimeline.getStart();
        link.mPreRoll = mTimeline.getPreRoll();
        link.mStartKnown = true;
    }
    mDecoded = 0;
}

ResultCode CVorbisStreamDecoder::open(UInt64 fileLength, const OggReadProc& read,
                                      const std::optional<SAudioStreamIdentity>& identity)
{
    mRead = read;
    mReadableEnd = 0;
    mAudioBytes = 0;
    mRefusal.reset();
    mLinks.clear();
    mPages.clear();
    mState->clear();
    if (identity) {
        const std::shared_ptr<const SMap> kept =
            findKeptStreamMap<SMap>(*identity, EStreamMapKind::kOggVorbis);
        if (kept && openFromMap(*kept))
            return kNoError;
    }

    // One walk reads the file, each page whole and once, and every page is taken as it comes: which link it
    // belongs to, then that link's headers or its audio's place on the timeline. The links follow each
    // other in the file, so each is taken whole before the next begins.
    //
    // The first pages that begin streams say which streams the file holds: without Vorbis among them (Opus,
    // FLAC, a damaged first page), the rest of the file is not read.
    bool inBeginnings = true, vorbisFound = false, given = false;
    // The links, in file order: a Vorbis stream begun after the last one ended (or after it had audio, its
    // end page lost) is the next link; one begun beside it (two audio streams multiplexed) is passed over.
    SLink* current = nullptr;
    bool ended = false, beginningsOnly = false;
    // Streams begun where a link would begin that hold no Vorbis stream (an Opus link) are a link of another
    // codec: the first such, by the Vorbis links before it and its codec. One begun where a link would begin
    // is such a link unless a Vorbis stream begins beside it before the first page that begins none.
    std::optional<std::pair<size_t, std::string>> otherCodecBegun, otherCodecLink;
    std::unique_ptr<SLinkWalk> walking;
    // The first link whose headers can't be read, where there is one: it ends what can be read.
    std::optional<size_t> unreadableLink;
    auto finishLink = [&] {
        if (!walking)
            return;
        if (walking->headersRead()) {
            current->mLength = walking->length();
            current->mEndLost = walking->endLost();
        } else {
            unreadableLink = mLinks.size() - 1;
        }
        walking.reset();
    };
    walkWholeOggPages(fileLength, read, [&](const SOggPage& found, const std::vector<UInt8>* bytes) {
        if (inBeginnings) {
            if ((found.mFlags & SOggPage::kBeginning) == 0) {
                inBeginnings = false;
                given = !vorbisFound;
            } else if (sIsVorbisStart(found) && !vorbisFound) {
                vorbisFound = true;
                given = bytes == nullptr;
            }
            if (given)
                return true;
        }
        mPages.push_back(found);
        const size_t index = mPages.size() - 1;
        SOggPage& page = mPages.back();
        const bool linkMayBegin = (current == nullptr) || ended || !beginningsOnly;
        if (sIsVorbisStart(page) && linkMayBegin) {
            finishLink();
            mLinks.push_back(std::make_unique<SLink>());
            current = mLinks.back().get();
            current->mSerial = page.mSerial;
            ended = false;
            beginningsOnly = true;
            otherCodecBegun.reset();
            if (!unreadableLink)
                walking = std::make_unique<SLinkWalk>(*current);
        } else if ((page.mFlags & SOggPage::kBeginning) == 0) {
            beginningsOnly = false;
            if (otherCodecBegun && !otherCodecLink)
                otherCodecLink = otherCodecBegun;
            otherCodecBegun.reset();
        } else if ((current != nullptr) && linkMayBegin && !otherCodecBegun) {
            otherCodecBegun = std::pair(mLinks.size(), sOtherCodecName(page));
        }
        if ((current != nullptr) && !ended && (page.mSerial == current->mSerial)) {
            current->mPages.push_back(index);
            ended = (page.mFlags & SOggPage::kEnd) != 0;
            if (walking && !walking->take(page, bytes)) {
                unreadableLink = mLinks.size() - 1;
                walking.reset();
            }
        }
        // Without the first link there is nothing to read: the rest is not read.
        return unreadableLink == size_t(0);
    });
    finishLink();
    if (given || (unreadableLink == size_t(0)))
        mLinks.clear();
    // The file ends with the streams begun.
    if (otherCodecBegun && !otherCodecLink)
        otherCodecLink = otherCodecBegun;

    // Each link as the walk found it: decoded up to the first whose headers can't be read, which the walk
    // went no further than, and up to the first link of another codec; the chain's timeline places them
    // (media/StreamTimeline.h).
    std::vector<SChainPart> parts;
    for (size_t index = 0; index < mLinks.size(); index++) {
        if (otherCodecLink && (index == otherCodecLink->first))
            break;
        const SLink& link = *mLinks[index];
        if (unreadableLink && (index >= *unreadableLink))
            parts.push_back({false, sUndecodedLength(mPages, link.mPages)});
        else
            parts.push_back({true, link.mLength, UInt32(std::max(link.mInfo.channels, 0)),
                             UInt64(std::max(link.mInfo.rate, 0L))});
    }
    if (otherCodecLink && !mLinks.empty())
        parts.push_back({.mOtherCodec = true});
    const SChainTimeline chain = placeChainParts(parts);
    for (size_t index = 0; index < chain.mReadableParts; index++)
        mLinks[index]->mTimelineStart = chain.mStarts[index];
    if (chain.mRefusedPart) {
        const size_t refused = *chain.mRefusedPart;
        mRefusal = SRefusedLink();
        mRefusal->mIndex = refused;
        if (parts[refused].mOtherCodec) {
            mRefusal->mCodec = otherCodecLink->second;
        } else {
            mRefusal->mChannels = parts[refused].mChannels;
            mRefusal->mRate = long(parts[refused].mRate);
        }
    }
    // What can be read ends before a link whose headers can't be read, unless a refused link ends it first.
    CString lostLinks;
    if ((chain.mReadableParts > 0) && (chain.mReadableParts < parts.size()) && !chain.mRefusedPart) {
        lostLinks = CString("Vorbis - the headers of link ") + CString(UInt64(chain.mReadableParts + 1)) +
                    CString(" of the chain can't be read: the stream ends before it, and ") +
                    CString(chain.mSamples - chain.mReadableEnd) +
                    CString(" sample frames its granules tell of are lost");
        LogWarning(lostLinks, CString());
    }
    mLinks.resize(chain.mReadableParts);
    if (!vorbisFound || mLinks.empty())
        return sVorbisResult(OV_ENOTVORBIS);
    // The bit rate is that of the audio that can be read.
    for (const std::unique_ptr<SLink>& link : mLinks)
        for (size_t page = link->mFirstAudio; page < link->mPages.size(); page++)
            mAudioBytes += mPages[link->mPages[page]].mLength;

    mTimeline = SAudioStreamTrim();
    mTimeline.mOrigin = UInt64(mLinks.front()->mStartGranule);
    mTimeline.mLeadingFrames = mLinks.front()->mPreRoll;
    mTimeline.mFrameCount = chain.mSamples;
    mReadableEnd = chain.mReadableEnd;
    if (identity) {
        auto map = std::make_shared<SMap>();
        map->mPages = mPages;
        for (const std::unique_ptr<SLink>& link : mLinks)
            map->mLinks.push_back(static_cast<const SLinkPlace&>(*link));
        map->mTimeline = mTimeline;
        map->mAudioBytes = mAudioBytes;
        map->mReadableEnd = mReadableEnd;
        map->mRefusal = mRefusal;
        map->mLostLinks = lostLinks.getUTF8String();
        size_t bytes = sizeof(SMap) + map->mPages.capacity() * sizeof(SOggPage) +
                       map->mLinks.capacity() * sizeof(SLinkPlace) + map->mLostLinks.capacity() +
                       (mRefusal ? mRefusal->mCodec.capacity() : 0);
        for (const SLinkPlace& link : map->mLinks)
            bytes += link.mPages.capacity() * sizeof(size_t);
        keepStreamMap(*identity, EStreamMapKind::kOggVorbis, std::move(map), bytes);
    }
    seek(0);
    return kNoError;
}

ResultCode CVorbisStreamDecoder::startLink(size_t linkIndex, size_t page)
{
    SState& state = *mState;
    SLink& link = *mLinks[linkIndex];
    if (!state.mReady || (state.mLink != linkIndex)) {
        state.clear();
        if (vorbis_synthesis_init(&state.mDSP, &link.mInfo) != 0)
            return sVorbisResult(OV_EBADHEADER);
        vorbis_block_init(&state.mDSP, &state.mBlock);
        ogg_stream_init(&state.mStream, int(link.mSerial));
        state.mReady = true;
    }
    {
        vorbis_synthesis_restart(&state.mDSP);
        ogg_stream_reset(&state.mStream);
    }
    state.mLink = linkIndex;
    state.mNext = page;
    state.mLastSequence.reset();
    state.mAnchor.reset();
    // Where the link's first audio page's audio starts, its pre-roll before 0 included: an end page's
    // audio is placed from there.
    if ((page == link.mFirstAudio) && link.mStartKnown)
        state.mAnchor = link.mStartGranule - SInt64(link.mPreRoll);
    state.mChunk.clear();
    state.mPending.clear();
    return kNoError;
}

void CVorbisStreamDecoder::seek(UInt64 position)
{
    mPosition = position;
    mSeekResult = kNoError;
    mState->mPending.clear();
    if (mLinks.empty() || (position >= mReadableEnd)) {
        mState->mLink = mLinks.size();
        return;
    }
    size_t linkIndex = 0;
    while ((linkIndex + 1 < mLinks.size()) && (mLinks[linkIndex + 1]->mTimelineStart <= position))
        linkIndex++;
    const SLink& link = *mLinks[linkIndex];
    const SInt64 target = link.mStartGranule + SInt64(position - link.mTimelineStart);
    // The page whose audio holds the position, and the one before it that tells its granule: decoding starts
    // there, so that the packet the position's packet overlaps is decoded first.
    // Where that page goes on with a packet begun before it, the packet it finishes may be the only one:
    // decoding starts a page that tells its granule earlier, so that a whole packet is decoded before the
    // position's.
    size_t holding = link.mPages.size(), from = link.mFirstAudio, before = link.mFirstAudio;
    for (size_t page = link.mFirstAudio; page < link.mPages.size(); page++) {
        const SOggPage& audio = mPages[link.mPages[page]];
        if (!sHasGranule(audio))
            continue;
        if (audio.mGranule > target) {
            holding = page;
            break;
        }
        before = from;
        from = page;
    }
    if (holding == link.mPages.size())
        from = link.mFirstAudio;
    else if ((mPages[link.mPages[from]].mFlags & SOggPage::kContinued) != 0)
        from = before;
    mSeekResult = startLink(linkIndex, from);
    if (mSeekResult != kNoError)
        mState->mLink = mLinks.size();
}

void CVorbisStreamDecoder::placeChunk(const SOggPage& page)
{
    SState& state = *mState;
    const SLink& link = *mLinks[state.mLink];
    const UInt32 channels = UInt32(link.mInfo.channels);
    const SInt64 frames = SInt64(state.mChunk.size() / channels);
    SInt64 start = page.mGranule - frames, end = page.mGranule;
    if (((page.mFlags & SOggPage::kEnd) != 0) && state.mAnchor) {
        start = *state.mAnchor;
        end = std::max(start, std::min(start + frames, page.mGranule));
    }
    state.mAnchor = page.mGranule;
    // Only the link's own stretch: not its pre-roll, nor what its granules place past its end.
    const SInt64 first = std::max(start, link.mStartGranule);
    const SInt64 last = std::min(end, link.mStartGranule + SInt64(link.mLength));
    state.mPending.clear();
    if (first < last) {
        const size_t skip = size_t(first - start) * channels;
        state.mPending.assign(state.mChunk.begin() + SInt64(skip),
                              state.mChunk.begin() + SInt64(skip + size_t(last - first) * channels));
        state.mPendingStart = link.mTimelineStart + UInt64(first - link.mStartGranule);
    }
    state.mChunk.clear();
}

ResultCode CVorbisStreamDecoder::decodeNextPage(bool& decoded)
{
    SState& state = *mState;
    decoded = false;
    if (state.mLink >= mLinks.size())
        return kNoError;
    while (state.mNext >= mLinks[state.mLink]->mPages.size()) {
        // How much audio the pages lost at the link's end held, no page tells: the next link's is no
        // answer for it.
        if (mLinks[state.mLink]->mEndLost) {
            mLostUntil = mPosition;
            return sVorbisResult(OV_HOLE);
        }
        const size_t next = state.mLink + 1;
        if (next >= mLinks.size())
            return kNoError;
        ResultCode result = startLink(next, mLinks[next]->mFirstAudio);
        if (result != kNoError)
            return result;
    }
    SLink& link = *mLinks[state.mLink];
    const SOggPage& page = mPages[link.mPages[state.mNext++]];
    decoded = true;
    auto restart = [&] {
        vorbis_synthesis_restart(&state.mDSP);
        ogg_stream_reset(&state.mStream);
        state.mChunk.clear();
        state.mAnchor.reset();
    };
    std::optional<std::vector<UInt8>> bytes = readOggPage(page, mRead);
    if (!bytes || (state.mLastSequence && (page.mSequence != *state.mLastSequence + 1)))
        restart();
    if (!bytes) {
        // A page that fails its checksum is lost, its audio with it.
        state.mLastSequence.reset();
        return kNoError;
    }
    state.mLastSequence = page.mSequence;
    ogg_page view = sView(*bytes);
    ogg_stream_pagein(&state.mStream, &view);
    const UInt32 channels = UInt32(link.mInfo.channels);
    ogg_packet packet;
    for (int got; (got = ogg_stream_packetout(&state.mStream, &packet)) != 0;) {
        if (got < 0) {
            vorbis_synthesis_restart(&state.mDSP);
            state.mChunk.clear();
            state.mAnchor.reset();
            continue;
        }
        // Header packets (odd first byte) in among the audio are no audio.
        if ((packet.bytes > 0) && ((packet.packet[0] & 1) != 0))
            continue;
        // libvorbis would trim by the granule itself, and wrongly where it starts reading mid-stream.
        packet.granulepos = -1;
        if (vorbis_synthesis(&state.mBlock, &packet) != 0) {
            // A packet that is no audio: the next one only primes the decoder.
            vorbis_synthesis_restart(&state.mDSP);
            continue;
        }
        vorbis_synthesis_blockin(&state.mDSP, &state.mBlock);
        float** pcm = nullptr;
        const int frames = vorbis_synthesis_pcmout(&state.mDSP, &pcm);
        // Pages that never tell their granule would keep their audio waiting without end: past what pages
        // of any stream hold, it is lost as unplaced.
        if ((frames > 0) && (state.mChunk.size() + size_t(frames) * channels > kMostChunkSamples)) {
            state.mChunk.clear();
            state.mAnchor.reset();
        }
        if (frames > 0) {
            const size_t at = state.mChunk.size();
            state.mChunk.resize(at + size_t(frames) * channels);
            float* out = state.mChunk.data() + at;
            for (int frame = 0; frame < frames; frame++)
                for (UInt32 channel = 0; channel < channels; channel++)
                    *out++ = pcm[channel][frame];
            vorbis_synthesis_read(&state.mDSP, frames);
        }
    }
    if (sHasGranule(page))
        placeChunk(page);
    return kNoError;
}

ResultCode CVorbisStreamDecoder::read(UInt32 maxFrames, std::vector<float>& interleaved)
{
    SState& state = *mState;
    const UInt32 channels = getChannels();
    if ((channels == 0) || (maxFrames == 0))
        return kParamError;
    while (true) {
        if (!state.mPending.empty()) {
            const UInt64 frames = state.mPending.size() / channels;
            if (state.mPendingStart + frames <= mPosition) {
                state.mPending.clear();
            } else if (state.mPendingStart > mPosition) {
                mLostUntil = state.mPendingStart;
                return sVorbisResult(OV_HOLE);
            } else {
                const UInt64 offset = mPosition - state.mPendingStart;
                const UInt64 count = std::min<UInt64>(maxFrames, frames - offset);
                const auto from = state.mPending.begin() + SInt64(offset * channels);
                interleaved.insert(interleaved.end(), from, from + SInt64(count * channels));
                mPosition += count;
                return kNoError;
            }
        }
        if (mPosition >= mReadableEnd)
            return endResult();
        if (mSeekResult != kNoError)
            return mSeekResult;
        bool decoded = false;
        ResultCode result = decodeNextPage(decoded);
        if (result != kNoError)
            return result;
        if (!decoded) {
            // The granules promise audio the pages no longer hold.
            mLostUntil = mReadableEnd;
            return sVorbisResult(OV_HOLE);
        }
    }
}

ResultCode CVorbisStreamDecoder::endResult()
{
    if (!mLinks.empty() && mLinks.back()->mEndLost) {
        mLostUntil = mPosition;
        return sVorbisResult(OV_HOLE);
    }
    if (mRefusal) {
        mRefusedLink = mRefusal->mIndex;
        return sVorbisResult(OV_EBADLINK);
    }
    return kEndOfDataError;
}
