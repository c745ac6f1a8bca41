// In what order and at what sample a stream's units (frames, or the audio of pages) play, where a part
// begins, what was lost and what is trimmed at a part's ends: decided here for every format. Each format's
// walk reads its own bytes and states what each unit says, in the order the units stand in the file; it
// never places them itself. Units play in file order, as other readers play them: a join, a chain and a cut
// are one question.
//
// What the formats state differs in how far a unit's own claim of its place is trusted:
// - A FLAC frame's number is exact and checked by a CRC: where it moves from what the frame before leads to
//   expect, a part begins, or audio was lost where the walk saw bytes lost (placeStreamUnits).
// - An Ogg page's granule is rewritten by whoever remuxes it, and damage with a checksum made anew may
//   change it: it places the audio only at a link's start and after a loss the walk saw, and otherwise the
//   page's audio follows the page before (CGranuleTimeline). A page that fails its checksum tells nothing.
// - An MP3 frame claims no place at all; a header before the frames states the part's priming and padding
//   (trimPartEnds).
// Parts chained one after another, each a stream with its own header, play in file order, each right after
// the one before by its whole length, up to one the first part's decoder can't read (placeChainParts).
#pragma once

#include "media/AudioStreamTrim.h"
#include "toolbox/Types.h"

#include <optional>
#include <span>
#include <vector>

// A unit that claims its place by a number, as the walk met it.
struct SStreamUnit
{
    UInt64 mOffset = 0;
    // The samples it decodes to.
    UInt32 mSamples = 0;
    // Where it says it lies: its first sample's number, or (mClaimCountsSamples false) its index in units
    // of its own size.
    UInt64 mClaim = 0;
    bool mClaimCountsSamples = false;
    // It begins a stream chained after another (with its own header): it begins a part whatever it claims.
    bool mBeginsPart = false;
    // Units may have been lost right before it (a page that failed its checksum or is missing): a claim
    // moved forward by any count of units is audio lost from the part, not a part cut elsewhere.
    bool mAfterLoss = false;
};

struct SStreamUnitPlace
{
    UInt64 mSample = 0;
    // Audio was lost right before it, by an amount no claim can tell (the end of one part or the start of
    // the next): a read going on into it from the unit before is refused.
    bool mLossBefore = false;
};

struct SStreamUnitTimeline
{
    // Every unit, in the order it stands, at the sample it plays at (the first unit at 0).
    std::vector<SStreamUnitPlace> mPlaces;
    // The samples from the first unit's to the end of the last unit that plays, lost ones among them.
    UInt64 mSamples = 0;
    // Whether any unit plays elsewhere than its claim says (another part, or audio lost before it).
    bool mMoved = false;
    // Whether some unit begins a part, rather than only moving past lost units.
    bool mParts = false;
};

// Where units that claim their place by number play. A unit whose claim follows the one before it, in the
// same measure (samples, or units of one size, the last of a stream shorter), goes on from it. Otherwise what
// the walk saw decides, never how far the claim moved:
// - after a loss the walk saw (bytes that are no unit, a page missing or failing its checksum), a claim moved
//   forward in the same measure is audio lost from the part, by any count of units: the unit plays at its
//   place, after the lost samples, and a read across them is refused.
// - anything else begins a part, which plays right after the unit before it: parts joined (encodes numbered
//   from 0, cuts made anywhere, a cut repeating the unit the cut before ends with, streams of other block
//   sizes), a chained stream, and units taken out, put out of order or renumbered with their checks made
//   anew, where no byte is missing: other readers play the units in file order, and so does every read here.
//   A part begun after a loss the walk saw has the loss told at its place (mLossBefore).
SStreamUnitTimeline placeStreamUnits(std::span<const SStreamUnit> units);

// Granules beyond this are no count of samples a stream could hold at all: a damaged page's, which places
// nothing and ends nothing.
constexpr SInt64 kMostStreamSamples = SInt64(1) << 52;
inline bool isStreamSampleCount(SInt64 granule)
{
    return (granule >= 0) && (granule <= kMostStreamSamples);
}

// What a walk of granule-placed pages states of a page that tells where its audio ends.
struct SGranulePage
{
    // The page's granule, where it is a count of samples a stream could hold at all (false: a damaged
    // page's, which places nothing).
    bool mToldEnd = false;
    SInt64 mGranule = 0;
    // What the packets decoded since the last page that told its end decode to, and the last one alone.
    SInt64 mDecoded = 0;
    SInt64 mLastPacket = 0;
    // The page ends the link: its granule may cut its audio short.
    bool mEndsLink = false;
};

// The timeline of one link of granule-placed pages, page by page in file order, as a decoder meets the
// audio: the first audio page's granule less the samples its packets decode to is where the link starts
// (before 0: a cut's pre-roll), and each page after ends its audio where the samples decoded since say. A
// granule that says otherwise (a damaged page whose checksum was made anew, or parts joined whose granules
// leave out the join's audio) is mended to that, so that the page's audio is read after the page before
// it; only after a loss, where the counting starts over, does a page's own granule place its audio. The
// link's last page may cut its audio short of what it decodes to, never place it elsewhere. A page lost (its
// checksum wrong) tells nothing, its granule no more than its audio: its header failed the checksum with
// it. Where pages are lost at a link's end, nothing tells how much audio they held: the link ends where the
// last page read ended its audio, as other readers end it, and its end is told as lost.
class CGranuleTimeline
{
public:
    // Where the page's audio ends on the link's granules (the granule to read it by), or false where the
    // page places nothing yet and its samples count on into the next page's.
    bool place(const SGranulePage& page, SInt64& end);
    // The walk lost pages or a packet: the counting starts over at the next page that tells its end, and
    // until one does, the link's end is lost.
    void loss();

    bool startKnown() const { return mStartKnown; }
    // The granule of the link's sample 0, and the decoded samples its granules place before it.
    SInt64 getStart() const { return mStart; }
    UInt64 getPreRoll() const { return mPreRoll; }
    // The link's samples from its sample 0 to where the last page that told a count of samples ended its
    // audio (that of pages lost on the way among them): none where no page did.
    UInt64 getLength() const;
    // Whether audio was lost after that page (or, where no page told a count, at all): the link ran on past
    // its length by what no page tells, and a read that comes to its end is refused there, never answered
    // with what follows it.
    bool endLost() const { return mEndLost; }

private:
    bool mStartKnown = false;
    bool mLostBeforeStart = false;
    SInt64 mStart = 0;
    UInt64 mPreRoll = 0;
    // Where the audio counted so far ends.
    bool mHasAnchor = false;
    SInt64 mAnchor = 0;
    // The granule the page before wrote, as it stands: the last page cuts its own audio by what its granule
    // says past that, as a decoder reading it counts the cut. Plain values rather than an optional: the
    // optimiser of the thread-checking build can't see an optional's value set.
    bool mHasWritten = false;
    SInt64 mWritten = 0;
    // Where the last page that told a count of samples ended its audio.
    bool mHasEnd = false;
    SInt64 mEnd = 0;
    bool mEndLost = false;
};

// What a walk states of a page of a part whose audio it did not decode: its bytes, and the granule its header
// gives.
struct SUndecodedPage
{
    UInt64 mBytes = 0;
    SInt64 mGranule = 0;
};

// The samples a part whose audio was not decoded (its header can't be read) is taken to hold: as far as the
// last of its granules that is a count of samples, and no more than its bytes could hold at the most
// samples a byte can decode to, so that a damaged granule can't make the stream last for days.
UInt64 getUndecodedPartLength(std::span<const SUndecodedPage> pages, UInt64 mostSamplesPerByte);

// What a walk states of one part of a chain: a stream with its own header, following the one before it in
// the file.
struct SChainPart
{
    // The walk decoded the part's audio: its length is where its units placed its end. Otherwise (its header
    // can't be read, or the walk went no further) it is the length its granules tell
    // (getUndecodedPartLength).
    bool mDecoded = false;
    UInt64 mLength = 0;
    // Its header's channels and rate, where it was decoded.
    UInt32 mChannels = 0;
    UInt64 mRate = 0;
    // Its header begins a stream of another codec than the first part's (Opus after Vorbis), decoded or not.
    bool mOtherCodec = false;
};

struct SChainTimeline
{
    // Where each part's sample 0 plays, in file order, up to the part the chain ends at, which (with every
    // part after it) has no place.
    std::vector<UInt64> mStarts;
    // The parts that can be read: those before the first one that was not decoded or is refused.
    size_t mReadableParts = 0;
    // Where the audio that can be read ends, and the stream's length, that of parts not decoded after it
    // among it.
    UInt64 mReadableEnd = 0;
    UInt64 mSamples = 0;
    // The part of another codec, other channels or another rate than the first at which what can be read
    // ends, where it does: a read that comes to it is refused, naming it.
    std::optional<size_t> mRefusedPart;
};

// Where the parts of a chain play: each right after the one before it in the file, by its whole length,
// whatever its own granules or numbers say of its start. A part of another codec, other channels or another
// rate than the first ends the chain there (its audio would read as other frames, or at the first part's
// speed, and other readers stop at another codec's): neither it nor any part after it counts in the
// length, which is then what a read delivers, and a read that comes to it is refused. The first part that
// was not decoded ends what can be read, as other readers end it; its audio and that of every part after it
// up to such a part still count in the length, so that a read ending before them is told as ending short,
// never taken for the whole stream.
SChainTimeline placeChainParts(std::span<const SChainPart> parts);

// What a stream states of a part's ends: the samples an encoder put before its audio (priming) and after
// it (padding), and the samples by which a decoder's output lags its input, which move both later. The
// padding ends the part only where the stream counts the part's samples.
struct SPartEnds
{
    UInt64 mPriming = 0;
    UInt64 mPadding = 0;
    UInt64 mDecoderLag = 0;
    // Whether the stream counts the part's samples, and the samples: the count where it does, else the
    // samples a walk found.
    bool mCounted = false;
    UInt64 mSamples = 0;
    // Units follow the part's counted ones (another encode appended): its padding is a gap, and the audio
    // runs on after it to the end.
    bool mMoreFollow = false;
};

// What a walk states of a part whose header states its own size (the samples its units decode to, and the
// bytes they take), and of what the stream holds past that.
struct SStatedPartSize
{
    bool mSamplesStated = false;
    bool mBytesStated = false;
    UInt64 mStatedBytes = 0;
    // The bytes the stream holds from the part's start (as the walk counts it) to its end.
    UInt64 mHeldBytes = 0;
    // A consistent run of units of the part's kind starts right where the stated bytes end.
    bool mUnitsAtStatedEnd = false;
};

// What a part's stated size makes of its ends (the SPartEnds fields of the same names).
struct SStatedPartCount
{
    // The header's count of samples is the part's.
    bool mCounted = false;
    // Units play on after the counted ones.
    bool mMoreFollow = false;
};

// Whether a part's stated count stands. A header speaks of its own part only, so a stream that holds more
// after it than the stated bytes by more than a sixteenth is parts appended one to another (a `cat` of two
// encodes): the count is dropped, its units are counted by a walk, and nothing but the last ends the audio.
// Less than that more (a tag, a little junk or zeros) leaves the count standing; where units start right at
// the stated end even so, the count still ends the part, but those units play on after it. Without a stated
// byte count nothing past the part can be told, and the count stands.
SStatedPartCount decideStatedPartCount(const SStatedPartSize& size);

// Whether the priming and padding fit in the part's samples (the padding only where they are counted). A
// statement of more than the part holds was written wrong.
bool trimFits(const SPartEnds& ends);
// The trim of a stream whose first part's ends are stated so. Where they don't fit, nothing is trimmed, and
// the stream is read whole rather than as no audio. The padding ends the audio only where the part's samples
// are counted: a count a walk made may have met damage or a cut, and the padding then lies in units that
// aren't there.
SAudioStreamTrim trimPartEnds(const SPartEnds& ends);
