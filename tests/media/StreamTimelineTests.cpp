// Where a stream's units play, from what each format's walk states of them: a part begun, audio lost, a
// claim that is wrong, and what is trimmed at a part's ends, for frames that claim their place by number,
// pages placed by their granules (alone, or in links chained one after another) and frames that claim none.
#include "media/StreamTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// How the units of a case claim their place.
enum class EClaims {
    // By number, as FLAC frames do (numbers of units of their own size).
    kNumbers,
    // By the granule their audio ends at, as Ogg Vorbis pages do.
    kGranules,
    // So, in links chained one after another in the file, each with its own header, as chained Ogg Vorbis.
    kChainedGranules,
    // Not at all, as MP3 frames: only the part's ends are stated.
    kNone,
    // Not at all, with a header that states its part's size (an MP3 VBR header's frames and bytes): whether
    // its count ends the part is decided from what the stream holds past the stated bytes.
    kStatedSize,
};

struct SStatedUnit
{
    UInt32 mSamples = 0;
    // The unit's number, or the granule its page ends at.
    SInt64 mClaim = 0;
    bool mBeginsPart = false;
    bool mAfterLoss = false;
    bool mEndsLink = false;
    // Of a page: the last packet's samples.
    SInt64 mLastPacket = 0;
    // Of a chained page: it failed its checksum, its header read; its bytes.
    bool mLost = false;
    UInt64 mBytes = 0;
    // Of a chained link's first page (mBeginsPart, or the first of all): its header can't be read, and
    // its rate.
    bool mUndecodable = false;
    UInt64 mRate = 44100;
    // Of a chained link's first page: it begins a stream of another codec.
    bool mOtherCodec = false;
};

struct STimelineCase
{
    const char* mName;
    EClaims mClaims;
    std::vector<SStatedUnit> mUnits = {};
    SPartEnds mEnds = {};
    // Where each unit's audio ends, counted from sample 0; -1 where it plays nowhere.
    std::vector<SInt64> mPlayedUntil = {};
    // The units before which a loss is told that their places can't show.
    std::vector<size_t> mLossesTold = {};
    // The decoded samples before sample 0, the stream's length from it, and the gap inside it.
    UInt64 mLeading = 0;
    UInt64 mLength = SAudioStreamTrim::kToTheEnd;
    UInt64 mGapPosition = 0;
    UInt64 mGapFrames = 0;
    // Of kStatedSize: what the walk states of the part's size; mEnds gives its stated ends.
    SStatedPartSize mStatedSize = {};
    // Where what can be read of a chain ends.
    UInt64 mReadableEnd = SAudioStreamTrim::kToTheEnd;
    // Of a chain: the link a read is refused at, at the end of what can be read, and the links whose end
    // was lost (a read that comes to it is refused).
    std::optional<size_t> mRefusedLink = std::nullopt;
    std::vector<size_t> mLinksEndingLost = {};
};

struct STimelineOutcome
{
    std::vector<SInt64> mPlayedUntil;
    std::vector<size_t> mLossesTold;
    SAudioStreamTrim mTrim;
    UInt64 mReadableEnd = SAudioStreamTrim::kToTheEnd;
    std::optional<size_t> mRefusedLink;
    std::vector<size_t> mLinksEndingLost;
};

// The most samples a byte of a link whose header can't be read is taken to hold.
constexpr UInt64 kSamplesPerByte = 8;

// A chain of granule-placed links, each decoded page by page as a walk meets it, or (its header unreadable)
// told by its pages' granules and bytes; then placed one after another.
void sPlaceChain(const STimelineCase& test, STimelineOutcome& outcome)
{
    std::vector<std::vector<size_t>> links;
    for (size_t i = 0; i < test.mUnits.size(); i++) {
        if (links.empty() || test.mUnits[i].mBeginsPart)
            links.emplace_back();
        links.back().push_back(i);
    }
    std::vector<CGranuleTimeline> timelines(links.size());
    std::vector<SChainPart> parts;
    // Where each page's audio ends on its link's granules; -1 where it places nothing.
    std::vector<SInt64> ends(test.mUnits.size(), -1);
    for (size_t link = 0; link < links.size(); link++) {
        const SStatedUnit& head = test.mUnits[links[link].front()];
        if (head.mOtherCodec) {
            parts.push_back({.mOtherCodec = true});
            continue;
        }
        if (head.mUndecodable) {
            std::vector<SUndecodedPage> pages;
            for (size_t i : links[link])
                pages.push_back({test.mUnits[i].mBytes, test.mUnits[i].mClaim});
            parts.push_back({false, getUndecodedPartLength(pages, kSamplesPerByte)});
            continue;
        }
        CGranuleTimeline& timeline = timelines[link];
        SInt64 decoded = 0;
        for (size_t i : links[link]) {
            const SStatedUnit& unit = test.mUnits[i];
            const SGranulePage page = {isStreamSampleCount(unit.mClaim), unit.mClaim, decoded + unit.mSamples,
                                       unit.mLastPacket, unit.mEndsLink};
            if (unit.mLost) {
                timeline.loss();
                decoded = 0;
                continue;
            }
            if (unit.mAfterLoss) {
                timeline.loss();
                decoded = 0;
            }
            decoded += unit.mSamples;
            SInt64 end = 0;
            if (!timeline.place({page.mToldEnd, unit.mClaim, decoded, unit.mLastPacket, unit.mEndsLink}, end))
                continue;
            decoded = 0;
            ends[i] = isStreamSampleCount(end) ? end : -1;
        }
        parts.push_back({true, timeline.getLength(), 2, head.mRate});
        if (timeline.endLost())
            outcome.mLinksEndingLost.push_back(link);
    }
    const SChainTimeline chain = placeChainParts(parts);
    EXPECT_LE(chain.mStarts.size(), parts.size());
    EXPECT_LE(chain.mReadableParts, chain.mStarts.size());
    for (size_t link = 0; link < links.size(); link++) {
        const bool plays = link < chain.mReadableParts;
        for (size_t i : links[link])
            outcome.mPlayedUntil.push_back((plays && (ends[i] >= 0)) ? SInt64(chain.mStarts[link]) + ends[i] -
                                                                           timelines[link].getStart()
                                                                     : -1);
    }
    outcome.mRefusedLink = chain.mRefusedPart;
    outcome.mTrim.mLeadingFrames = timelines.empty() ? 0 : timelines.front().getPreRoll();
    outcome.mTrim.mFrameCount = chain.mSamples;
    outcome.mReadableEnd = chain.mReadableEnd;
}

STimelineOutcome sPlace(const STimelineCase& test)
{
    STimelineOutcome outcome;
    switch (test.mClaims) {
    case EClaims::kNumbers: {
        std::vector<SStreamUnit> units;
        for (const SStatedUnit& unit : test.mUnits)
            units.push_back({100 * units.size(), unit.mSamples, UInt64(unit.mClaim), false, unit.mBeginsPart,
                             unit.mAfterLoss});
        const SStreamUnitTimeline timeline = placeStreamUnits(units);
        EXPECT_EQ(timeline.mPlaces.size(), units.size());
        UInt64 previous = 0;
        for (size_t i = 0; i < timeline.mPlaces.size(); i++) {
            const SStreamUnitPlace& place = timeline.mPlaces[i];
            // A read from a position finds its unit by the places: they never go back.
            EXPECT_GE(place.mSample, previous) << "unit " << i;
            previous = place.mSample;
            outcome.mPlayedUntil.push_back(SInt64(place.mSample + units[i].mSamples));
            if (place.mLossBefore)
                outcome.mLossesTold.push_back(i);
        }
        outcome.mTrim.mFrameCount = timeline.mSamples;
        break;
    }
    case EClaims::kGranules: {
        CGranuleTimeline timeline;
        std::vector<SInt64> ends;
        SInt64 decoded = 0;
        for (const SStatedUnit& unit : test.mUnits) {
            if (unit.mAfterLoss) {
                timeline.loss();
                decoded = 0;
            }
            decoded += unit.mSamples;
            SInt64 end = 0;
            if (!timeline.place({true, unit.mClaim, decoded, unit.mLastPacket, unit.mEndsLink}, end)) {
                ends.push_back(-1);
                continue;
            }
            decoded = 0;
            ends.push_back(end);
        }
        EXPECT_TRUE(timeline.startKnown());
        for (SInt64 end : ends)
            outcome.mPlayedUntil.push_back((end < 0) ? -1 : end - timeline.getStart());
        outcome.mTrim.mLeadingFrames = timeline.getPreRoll();
        if (!ends.empty())
            outcome.mTrim.mFrameCount = UInt64(ends.back() - timeline.getStart());
        break;
    }
    case EClaims::kChainedGranules:
        sPlaceChain(test, outcome);
        break;
    case EClaims::kNone:
        outcome.mTrim = trimPartEnds(test.mEnds);
        break;
    case EClaims::kStatedSize: {
        SPartEnds ends = test.mEnds;
        const SStatedPartCount count = decideStatedPartCount(test.mStatedSize);
        ends.mCounted = count.mCounted;
        ends.mMoreFollow = count.mMoreFollow;
        outcome.mTrim = trimPartEnds(ends);
        break;
    }
    }
    return outcome;
}

constexpr UInt32 kFrame = 10;
constexpr UInt32 kPage = 1000;
constexpr UInt32 kMP3Frame = 1152;
constexpr UInt64 kMP3DecoderLag = 529;
// A part stated as ten MP3 frames in 16,000 bytes (a sixteenth is 1,000), with LAME's priming and padding.
constexpr UInt64 kStatedBytes = 16000;
constexpr SPartEnds kStatedEnds = {576, 1000, kMP3DecoderLag, true, 10 * kMP3Frame, false};
constexpr UInt64 kStatedLead = 576 + kMP3DecoderLag;
constexpr UInt64 kStatedAudioEnd = 10 * kMP3Frame + kMP3DecoderLag - 1000;

} // namespace

TEST(StreamTimeline, EachFormatsStatementsPlaceItsUnitsInFileOrder)
{
    const STimelineCase cases[] = {
        // Frames that claim their place by number.
        {"numbered: a later encode begins a part at the end of the one before",
         EClaims::kNumbers,
         {{kFrame, 0}, {kFrame, 1}, {kFrame, 2}, {kFrame, 0}, {kFrame, 1}},
         {},
         {10, 20, 30, 40, 50},
         {},
         0,
         50},
        // Where no byte is missing, numbers that don't follow begin a part: other readers play the frames in
        // file order, and so is each read here.
        {"numbered: a frame taken out, nothing else missing, plays on from the one before",
         EClaims::kNumbers,
         {{kFrame, 0}, {kFrame, 1}, {kFrame, 3}},
         {},
         {10, 20, 30},
         {},
         0,
         30},
        {"numbered: a frame whose number is wrong plays in its place",
         EClaims::kNumbers,
         {{kFrame, 0}, {kFrame, 1}, {kFrame, 12}, {kFrame, 3}},
         {},
         {10, 20, 30, 40},
         {},
         0,
         40},
        {"numbered: frames out of order play as they stand",
         EClaims::kNumbers,
         {{kFrame, 0}, {kFrame, 2}, {kFrame, 1}, {kFrame, 3}},
         {},
         {10, 20, 30, 40},
         {},
         0,
         40},
        {"numbered: a frame lost with bytes the walk saw leaves its place empty",
         EClaims::kNumbers,
         {{kFrame, 0}, {kFrame, 1}, {kFrame, 3, false, true}},
         {},
         {10, 20, 40},
         {},
         0,
         40},
        {"numbered: pages lost inside a stream move the numbers any distance",
         EClaims::kNumbers,
         {{kFrame, 0}, {kFrame, 1}, {kFrame, 30, false, true}},
         {},
         {10, 20, 310},
         {},
         0,
         310},
        {"numbered: a chained stream after a lost page follows, the loss told",
         EClaims::kNumbers,
         {{kFrame, 0}, {kFrame, 1}, {kFrame, 0, true, true}, {kFrame, 1}},
         {},
         {10, 20, 30, 40},
         {2},
         0,
         40},
        // Pages placed by the granule their audio ends at.
        {"granules: one too high (its checksum made anew) is read after the page before",
         EClaims::kGranules,
         {{kPage, 1000}, {kPage, 2000 + (SInt64(1) << 40)}, {kPage, 3000}, {kPage, 4000, false, false, true}},
         {},
         {1000, 2000, 3000, 4000},
         {},
         0,
         4000},
        {"granules: one too low is read after the page before, not early",
         EClaims::kGranules,
         {{kPage, 1000}, {kPage, 2000}, {kPage, 2000}, {kPage, 4000, false, false, true}},
         {},
         {1000, 2000, 3000, 4000},
         {},
         0,
         4000},
        {"granules: a part joined on plays after the one before, its last page cut by its own granules",
         EClaims::kGranules,
         {{kPage, 1000}, {kPage, 2000}, {kPage, 1000}, {kPage, 1500, false, false, true}},
         {},
         {1000, 2000, 3000, 3500},
         {},
         0,
         3500},
        {"granules: a cut's first page places a pre-roll before sample 0",
         EClaims::kGranules,
         {{kPage, 600}, {kPage, 1600}},
         {},
         {600, 1600},
         {},
         400,
         1600},
        {"granules: a link of one page cut at its end has no pre-roll",
         EClaims::kGranules,
         {{kPage, 800, false, false, true, 300}},
         {},
         {800},
         {},
         0,
         800},
        {"granules: after a lost page the granule places the audio",
         EClaims::kGranules,
         {{kPage, 1000}, {kPage, 3000, false, true}, {kPage, 4000}},
         {},
         {1000, 3000, 4000},
         {},
         0,
         4000},
        // Links of granule-placed pages chained one after another.
        {.mName =
             "chained: each link plays right after the one before, whatever its granules say of its start",
         .mClaims = EClaims::kChainedGranules,
         .mUnits = {{kPage, 1000},
                    {kPage, 2000, false, false, true},
                    {kPage, 600, true},
                    {kPage, 1600, false, false, true},
                    {kPage, 5600, true},
                    {kPage, 6600, false, false, true}},
         .mPlayedUntil = {1000, 2000, 2600, 3600, 4600, 5600},
         .mLength = 5600,
         .mReadableEnd = 5600},
        // Its audio would play at the first link's speed: a read ends there, told, and the length is what it
        // delivers.
        {.mName = "chained: a link at another rate ends what can be read, and neither it nor a link after it "
                  "counts in the length",
         .mClaims = EClaims::kChainedGranules,
         .mUnits =
             {{kPage, 1000},
              {kPage, 2000, false, false, true},
              {.mSamples = kPage, .mClaim = 1000, .mBeginsPart = true, .mEndsLink = true, .mRate = 48000},
              {kPage, 1000, true},
              {kPage, 2000, false, false, true}},
         .mPlayedUntil = {1000, 2000, -1, -1, -1},
         .mLength = 2000,
         .mReadableEnd = 2000,
         .mRefusedLink = 1},
        {.mName = "chained: a link of another codec ends what can be read so",
         .mClaims = EClaims::kChainedGranules,
         .mUnits = {{kPage, 1000},
                    {kPage, 2000, false, false, true},
                    {.mBeginsPart = true, .mOtherCodec = true},
                    {kPage, 1000, true},
                    {kPage, 2000, false, false, true}},
         .mPlayedUntil = {1000, 2000, -1, -1, -1},
         .mLength = 2000,
         .mReadableEnd = 2000,
         .mRefusedLink = 1},
        // What can be read ends at the unreadable link, told short of the length; the link of another codec
        // after it ends what counts.
        {.mName = "chained: a link of another codec after one whose header can't be read ends what counts",
         .mClaims = EClaims::kChainedGranules,
         .mUnits = {{kPage, 1000},
                    {kPage, 2000, false, false, true},
                    {.mClaim = 0, .mBeginsPart = true, .mBytes = 100, .mUndecodable = true},
                    {.mClaim = 1500, .mEndsLink = true, .mBytes = 400},
                    {.mBeginsPart = true, .mOtherCodec = true},
                    {kPage, 1000, true},
                    {kPage, 2000, false, false, true}},
         .mPlayedUntil = {1000, 2000, -1, -1, -1, -1, -1},
         .mLength = 2000 + 1500,
         .mReadableEnd = 2000},
        {.mName =
             "chained: a link whose header can't be read ends what can be read; it and the links after it "
             "count in the length as their granules tell",
         .mClaims = EClaims::kChainedGranules,
         .mUnits = {{kPage, 1000},
                    {kPage, 2000, false, false, true},
                    {.mClaim = 0, .mBeginsPart = true, .mBytes = 100, .mUndecodable = true},
                    {.mClaim = 1500, .mEndsLink = true, .mBytes = 400},
                    {kPage, 1000, true},
                    {kPage, 2000, false, false, true}},
         .mPlayedUntil = {1000, 2000, -1, -1, -1, -1},
         .mLength = 2000 + 1500 + 2000,
         .mReadableEnd = 2000},
        {.mName = "chained: an unreadable link's granules count no more than its bytes could hold",
         .mClaims = EClaims::kChainedGranules,
         .mUnits = {{kPage, 1000, false, false, true},
                    {.mClaim = 0, .mBeginsPart = true, .mBytes = 100, .mUndecodable = true},
                    {.mClaim = SInt64(1) << 40, .mEndsLink = true, .mBytes = 100}},
         .mPlayedUntil = {1000, -1, -1},
         .mLength = 1000 + 200 * kSamplesPerByte,
         .mReadableEnd = 1000},
        {.mName = "chained: an unreadable link's granule that is no count of samples counts nothing",
         .mClaims = EClaims::kChainedGranules,
         .mUnits = {{kPage, 1000, false, false, true},
                    {.mClaim = 0, .mBeginsPart = true, .mBytes = 100, .mUndecodable = true},
                    {.mClaim = 700, .mBytes = 100},
                    {.mClaim = SInt64(1) << 60, .mEndsLink = true, .mBytes = 100}},
         .mPlayedUntil = {1000, -1, -1, -1},
         .mLength = 1000 + 700,
         .mReadableEnd = 1000},
        // The lost page's header failed its checksum with it: whether its granule is right, too high (the
        // link would last longer than any read of it) or too low (it would take back audio that was read),
        // nothing tells. The link ends where the audio read ends, and its end is told as lost.
        {.mName = "granules: a link's last page lost ends the link where the page before it ends, told lost",
         .mClaims = EClaims::kChainedGranules,
         .mUnits = {{kPage, 1000},
                    {kPage, 2000},
                    {.mSamples = kPage, .mClaim = 3000, .mEndsLink = true, .mLost = true, .mBytes = 200}},
         .mPlayedUntil = {1000, 2000, -1},
         .mLength = 2000,
         .mReadableEnd = 2000,
         .mLinksEndingLost = {0}},
        {.mName = "granules: a lost last page's granule too high counts nothing",
         .mClaims = EClaims::kChainedGranules,
         .mUnits = {{kPage, 1000},
                    {kPage, 2000},
                    {.mSamples = kPage,
                     .mClaim = SInt64(1) << 40,
                     .mEndsLink = true,
                     .mLost = true,
                     .mBytes = 200}},
         .mPlayedUntil = {1000, 2000, -1},
         .mLength = 2000,
         .mReadableEnd = 2000,
         .mLinksEndingLost = {0}},
        {.mName = "granules: a link whose only audio page is lost holds nothing that can be read",
         .mClaims = EClaims::kChainedGranules,
         .mUnits = {{.mSamples = kPage,
                     .mClaim = SInt64(1) << 40,
                     .mEndsLink = true,
                     .mLost = true,
                     .mBytes = 200}},
         .mPlayedUntil = {-1},
         .mLength = 0,
         .mReadableEnd = 0,
         .mLinksEndingLost = {0}},
        {.mName = "granules: a lost last page's granule before the audio read takes none of it back",
         .mClaims = EClaims::kChainedGranules,
         .mUnits = {{kPage, 1000},
                    {kPage, 2000},
                    {.mSamples = kPage, .mClaim = 500, .mEndsLink = true, .mLost = true, .mBytes = 200}},
         .mPlayedUntil = {1000, 2000, -1},
         .mLength = 2000,
         .mReadableEnd = 2000,
         .mLinksEndingLost = {0}},
        {.mName = "granules: the link after one whose last page is lost plays right after the audio read",
         .mClaims = EClaims::kChainedGranules,
         .mUnits = {{kPage, 1000},
                    {kPage, 2000},
                    {.mSamples = kPage, .mClaim = 3000, .mEndsLink = true, .mLost = true, .mBytes = 200},
                    {kPage, 1000, true},
                    {kPage, 2000, false, false, true}},
         .mPlayedUntil = {1000, 2000, -1, 3000, 4000},
         .mLength = 4000,
         .mReadableEnd = 4000,
         .mLinksEndingLost = {0}},
        {.mName = "granules: a page lost in the middle leaves the link's end as its last page places it",
         .mClaims = EClaims::kChainedGranules,
         .mUnits = {{kPage, 1000},
                    {.mSamples = kPage, .mClaim = 2000, .mLost = true, .mBytes = 200},
                    {.mSamples = kPage, .mClaim = 3000, .mEndsLink = true}},
         .mPlayedUntil = {1000, -1, 3000},
         .mLength = 3000,
         .mReadableEnd = 3000},
        {.mName = "granules: after a loss, a granule that is no count of samples ends nothing",
         .mClaims = EClaims::kChainedGranules,
         .mUnits = {{kPage, 1000}, {.mSamples = kPage, .mClaim = SInt64(1) << 60, .mAfterLoss = true}},
         .mPlayedUntil = {1000, -1},
         .mLength = 1000,
         .mReadableEnd = 1000,
         .mLinksEndingLost = {0}},
        // Frames that claim nothing: a header states the first part's ends.
        {"stated ends: the priming and padding of a counted part",
         EClaims::kNone,
         {},
         {576, 1000, kMP3DecoderLag, true, 10 * kMP3Frame, false},
         {},
         {},
         576 + kMP3DecoderLag,
         10 * kMP3Frame + kMP3DecoderLag - 1000 - (576 + kMP3DecoderLag)},
        {"stated ends: padding within the decoder's lag cuts nothing at the end",
         EClaims::kNone,
         {},
         {576, 300, kMP3DecoderLag, true, 10 * kMP3Frame, false},
         {},
         {},
         576 + kMP3DecoderLag,
         10 * kMP3Frame - (576 + kMP3DecoderLag)},
        {"stated ends: another encode appended makes the padding a gap and the audio runs on",
         EClaims::kNone,
         {},
         {576, 1000, kMP3DecoderLag, true, 10 * kMP3Frame, true},
         {},
         {},
         576 + kMP3DecoderLag,
         SAudioStreamTrim::kToTheEnd,
         10 * kMP3Frame + kMP3DecoderLag - 1000 - (576 + kMP3DecoderLag),
         1000 - kMP3DecoderLag},
        {"stated ends: a count the walk made takes no padding",
         EClaims::kNone,
         {},
         {576, 1000, kMP3DecoderLag, false, 10 * kMP3Frame, false},
         {},
         {},
         576 + kMP3DecoderLag},
        {"stated ends: priming and padding past the part's samples trim nothing",
         EClaims::kNone,
         {},
         {576, 20000, kMP3DecoderLag, true, 10 * kMP3Frame, false},
         {},
         {},
         0},
        // Frames that claim nothing, after a header that states its part's size: what the stream holds
        // past the stated bytes decides whether the count ends the part.
        {.mName = "stated size: a tag after the stated bytes leaves the count ending the part",
         .mClaims = EClaims::kStatedSize,
         .mEnds = kStatedEnds,
         .mLeading = kStatedLead,
         .mLength = kStatedAudioEnd - kStatedLead,
         .mStatedSize = {true, true, kStatedBytes, kStatedBytes + 128, false}},
        {.mName = "stated size: junk of just a sixteenth more leaves the count ending the part",
         .mClaims = EClaims::kStatedSize,
         .mEnds = kStatedEnds,
         .mLeading = kStatedLead,
         .mLength = kStatedAudioEnd - kStatedLead,
         .mStatedSize = {true, true, kStatedBytes, kStatedBytes + kStatedBytes / 16, false}},
        {.mName = "stated size: junk of a byte past a sixteenth more drops the count",
         .mClaims = EClaims::kStatedSize,
         .mEnds = kStatedEnds,
         .mLeading = kStatedLead,
         .mStatedSize = {true, true, kStatedBytes, kStatedBytes + kStatedBytes / 16 + 1, false}},
        {.mName = "stated size: another encode appended (a cat) drops the count, the audio runs to the end",
         .mClaims = EClaims::kStatedSize,
         .mEnds = kStatedEnds,
         .mLeading = kStatedLead,
         .mStatedSize = {true, true, kStatedBytes, 2 * kStatedBytes, true}},
        {.mName = "stated size: frames right at the stated end play on after the padding, a gap",
         .mClaims = EClaims::kStatedSize,
         .mEnds = kStatedEnds,
         .mLeading = kStatedLead,
         .mGapPosition = kStatedAudioEnd - kStatedLead,
         .mGapFrames = 1000 - kMP3DecoderLag,
         .mStatedSize = {true, true, kStatedBytes, kStatedBytes + 2 * 417, true}},
        {.mName = "stated size: without stated bytes nothing past the part is told, the count stands",
         .mClaims = EClaims::kStatedSize,
         .mEnds = kStatedEnds,
         .mLeading = kStatedLead,
         .mLength = kStatedAudioEnd - kStatedLead,
         .mStatedSize = {true, false, 0, 2 * kStatedBytes, false}},
    };
    for (const STimelineCase& test : cases) {
        SCOPED_TRACE(test.mName);
        const STimelineOutcome outcome = sPlace(test);
        EXPECT_EQ(outcome.mPlayedUntil, test.mPlayedUntil);
        EXPECT_EQ(outcome.mLossesTold, test.mLossesTold);
        EXPECT_EQ(outcome.mTrim.mLeadingFrames, test.mLeading);
        EXPECT_EQ(outcome.mTrim.mFrameCount, test.mLength);
        EXPECT_EQ(outcome.mTrim.mGapPosition, test.mGapPosition);
        EXPECT_EQ(outcome.mTrim.mGapFrames, test.mGapFrames);
        EXPECT_EQ(outcome.mReadableEnd, test.mReadableEnd);
        EXPECT_EQ(outcome.mRefusedLink, test.mRefusedLink);
        EXPECT_EQ(outcome.mLinksEndingLost, test.mLinksEndingLost);
    }
}
