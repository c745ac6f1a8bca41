// The records of the MPEG audio frame scanner (CMPEGAudioFrameScanner.h) its sources share: the fields of a
// frame header word, what the walk of a stream found, and the scanner's state over its byte source. The
// frame search (MPEGAudioFrameSearch.cpp), the VBR and LAME headers (MPEGAudioVBRHeader.cpp), the frame walk
// and the reads by it (MPEGAudioFrameWalk.cpp) and the opening (CMPEGAudioFrameScanner.cpp) each define
// their part of it.
#pragma once

#include "media/CAudioData.h"
#include "media/StreamTimeline.h"
#include "media/mp3/CMPEGAudioFrameScanner.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace mpegaudio {

// [MPEG-1][layer]; the layer index is 0 reserved, 1 Layer III, 2 Layer II, 3 Layer I.
inline constexpr UInt32 kSamplesPerFrame[2][4] = {{0, 576, 1152, 384}, {0, 1152, 1152, 384}};
// [version][rate index]; reserved entries are 0.
inline constexpr UInt32 kSampleRates[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};
// The entries of a Xing or Info header's table of contents.
inline constexpr UInt32 kTableOfContentsCount = 100;
inline constexpr UInt32 kSearchBlockSize = 4096;

// Version index: 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1.
inline UInt32 versionOf(UInt32 header)
{
    return (header >> 19) & 3;
}
inline UInt32 layerOf(UInt32 header)
{
    return (header >> 17) & 3;
}
inline UInt32 bitRateIndexOf(UInt32 header)
{
    return (header >> 12) & 15;
}
inline UInt32 sampleRateIndexOf(UInt32 header)
{
    return (header >> 10) & 3;
}
inline bool isMPEG1(UInt32 version)
{
    return version == 3;
}
inline bool isSingleChannel(UInt32 header)
{
    return ((header >> 6) & 3) == CMPEGAudioFrameScanner::kChannelModeSingleChannel;
}

inline UInt32 readBE32(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | bytes[3];
}

// What the walk of a stream found: the opening's findings, and the frames' starts as far as they were walked.
// Kept by the stream's identity, and taken whole by a scanner opened on it afterwards.
struct SWalk
{
    UInt32 mFirstVersionIndex = 0;
    UInt32 mFirstLayerIndex = 0;
    UInt32 mFirstSampleRateIndex = 0;
    bool mFirstSingleChannel = false;

    UInt64 mAudioStart = 0;
    UInt64 mDataLength = 0;
    UInt32 mFrameCount = 0;
    UInt64 mTotalSamples = 0;

    // Where the VBR header frame starts and how long it is; it is never handed out as audio.
    OSType mVBRHeaderID = 0;
    UInt64 mVBRHeaderPosition = 0;
    UInt32 mVBRHeaderLength = 0;

    UInt32 mTableOfContentsCount = 0;
    std::vector<UInt64> mTableOfContents;

    // The LAME header's encoder delay and padding, and whether the VBR header gave the frame count.
    bool mHasEncoderDelays = false;
    UInt32 mEncoderDelay = 0;
    UInt32 mEncoderPadding = 0;
    bool mFrameCountFromHeader = false;
    // Whether the VBR header gave the byte count (then mDataLength).
    bool mDataLengthFromHeader = false;
    // Where more frames follow the ones the VBR header counts (decideStatedPartCount), the samples of its
    // count; mFrameCount is then the walk's.
    bool mFramesFollowCount = false;
    UInt64 mStatedSamples = 0;

    // Where the first audio frame starts (after the VBR header frame), and the frames found so far from
    // there, by the walk of the opening, of seekToSample or of readFrame from the start; complete once the
    // walk met the end.
    UInt64 mFirstAudioFrame = 0;
    std::vector<UInt64> mFrameStarts;
    // For each frame found, how many of the frames up to it (itself included) hold two channels.
    std::vector<UInt32> mTwoChannelFramesUpTo;
    bool mFrameStartsComplete = false;
    // Where a part of another rate or other channels than the first frame's begins (findNextAudioFrame),
    // which ends the audio that can be read (the file's rate and channels are the first frame's), and the
    // samples its frames and those after them last at the first frame's rate: the stream states them, so that
    // a read that ends there tells the loss.
    std::optional<UInt64> mPartOfAnotherKind;
    UInt64 mPartOfAnotherKindSamples = 0;
};

} // namespace mpegaudio

struct CMPEGAudioFrameScanner::SInternals : mpegaudio::SWalk
{
    SMPEGAudioFrameScannerCallbacks mCallbacks;
    CAudioData mHeaderBuffer{4};
    CAudioData mSearchBuffer{mpegaudio::kSearchBlockSize};

    UInt32 mHeader = 0;
    UInt32 mVersionIndex = 0;
    UInt32 mLayerIndex = 0;
    UInt32 mBitRateIndex = 0;
    UInt32 mSampleRateIndex = 0;

    // Whether the source is where the frame readFrame handed out last ended (or on the first audio
    // frame), so that the next frame is due right there.
    bool mAfterFrame = false;
    // The index of the frame readFrame hands out next, where the source came to it from the first audio
    // frame or a frame whose start is known: its start is then the walk's, and is added where the walk
    // hadn't come so far. None after a seek by bytes.
    std::optional<UInt64> mNextFrame;
    // The stream's identity, where the callbacks tell it, and the frames found when a walk was last kept.
    std::optional<SAudioStreamIdentity> mIdentity;
    // Whether the last search for a frame ended at a part of another kind.
    bool mMetPartOfAnotherKind = false;
    size_t mKeptFrames = 0;
    bool mKeptComplete = false;

    UInt64 getLength() const { return mCallbacks.mGetLength(mCallbacks.mContext); }
    UInt64 getPosition() const { return mCallbacks.mGetPosition(mCallbacks.mContext); }
    ResultCode seek(SInt32 whence, SInt64 offset) const
    {
        return mCallbacks.mSeek(mCallbacks.mContext, whence, offset);
    }
    ResultCode seekTo(UInt64 position) const
    {
        if (position > UInt64(std::numeric_limits<SInt64>::max()))
            return kEndOfDataError;
        return seek(0, SInt64(position));
    }
    ResultCode read(CAudioData* data) const { return mCallbacks.mRead(mCallbacks.mContext, data); }

    // Where the audio ends: the data length after the audio start, within the source.
    UInt64 getAudioEnd() const
    {
        UInt64 length = getLength();
        UInt64 end = (mDataLength > std::numeric_limits<UInt64>::max() - mAudioStart)
                         ? length
                         : mAudioStart + mDataLength;
        return std::min(end, length);
    }

    void clearHeader()
    {
        mHeader = 0;
        mVersionIndex = mLayerIndex = mBitRateIndex = mSampleRateIndex = 0;
    }

    void takeHeader(UInt32 word)
    {
        clearHeader();
        mHeader = word;
        if (isValidHeader(word)) {
            mVersionIndex = mpegaudio::versionOf(word);
            mLayerIndex = mpegaudio::layerOf(word);
            mBitRateIndex = mpegaudio::bitRateIndexOf(word);
            mSampleRateIndex = mpegaudio::sampleRateIndexOf(word);
        }
    }

    bool matchesFirstFrame(UInt32 header) const
    {
        return (mpegaudio::versionOf(header) == mFirstVersionIndex) &&
               (mpegaudio::layerOf(header) == mFirstLayerIndex) &&
               (mpegaudio::sampleRateIndexOf(header) == mFirstSampleRateIndex);
    }

    // The frame search (MPEGAudioFrameSearch.cpp).

    // The header word at the current position, which stays where it was. 'OSSt' -39 when fewer than four
    // bytes are left; an invalid word is no failure (isHeaderValid tells).
    ResultCode readHeader();
    // The next valid header at or after the current position that starts before the limit, with the source
    // on it. Scans blocks in memory rather than a read and two seeks per byte.
    ResultCode synchronise(UInt64 limit);
    // Whether the frame at the position is followed by two more of its version, layer and rate (or by the
    // end of the stream). The source is left anywhere.
    bool startsConsistentRun(UInt64 position, UInt32 header);
    // The first frame at or after `from` that starts a stream: one followed by two more of its kind (or by
    // the end of the stream), and in the search for the stream's first frame (first) one that holds a VBR
    // header or starts a run past damage (startsRunPastDamage), beginning before `limit`. The search reads
    // each byte once. Its header is taken, and afterOtherBytes tells whether bytes other than zeros lie
    // before it; the source is left anywhere.
    ResultCode findStreamStart(UInt64 from, UInt64 limit, bool first, UInt64& found, bool& afterOtherBytes);
    // Whether the frame at the position, followed by one of its kind and then by damage, starts the stream
    // the walk reads on from it: the walk past the damage (which loses the first frame of the kind after it,
    // as a decoder loses it) goes on into a frame that starts a consistent run. Decoders start at two frames
    // that follow each other, and lose only the frames the damage takes. The source is left anywhere.
    bool startsRunPastDamage(UInt64 position, UInt32 header);
    // Where the ID3v1 and ID3v2 tags at the position end (the position where none starts there): bytes that
    // are no frame, which end a part and start the next without ending the stream. The source is left
    // anywhere.
    UInt64 passTags(UInt64 position);
    // Whether the frame whose header was taken, at the position, begins a part: two more of its own kind and
    // channels follow it before the end of the source (one frame of another kind alone is damage). Its
    // header stays taken; the source is left anywhere.
    bool startsPartOfAnotherKind(UInt64 position);
    // The samples that the frames from the position to the end last at the first frame's rate, each at its
    // own, as a walk that passes over headers in damage finds them; the source is left anywhere.
    UInt64 countPartSamples(UInt64 position);
    // Whether the bytes from `from` up to `to` are all zeros; the source is left anywhere.
    bool holdsOnlyZeros(UInt64 from, UInt64 to);
    // From the current position, the next frame readFrame hands out: past the VBR header frame and past
    // frames of another version, layer or rate. With afterFrame, the current position is where the frame
    // before ended: a frame found after other bytes than zeros there is lost with them, as decoders lose it
    // (its main data begins in the bytes before it, which are damage, and a decoder that finds the frame
    // after such bytes takes them for the start of the frame and fails on it). Tags between the parts of a
    // join are such bytes too: the decoder takes the tag for the start of the frame after it. The source is
    // left on it, its header taken. Where a part of another rate or other channels begins (one of one
    // channel in a stream of two only with its own VBR header frame or after bytes that are no frame), the
    // stream ends ('OSSt' -39): mPartOfAnotherKind holds where, mMetPartOfAnotherKind is set and its header
    // is taken.
    ResultCode findNextAudioFrame(bool afterFrame);

    // The VBR and LAME headers (MPEGAudioVBRHeader.cpp).

    // Reads a VBR header in the Layer III frame at the position; the source is left anywhere.
    void readVBRHeader(UInt64 position);
    // The Fraunhofer encoder's VBR header ("VBRI", version 1), 32 bytes after the frame header whatever the
    // side information's size. Its frame carries no audio either: a decoder that played it would put a
    // frame of silence before the audio. Its counts and table are not taken: the walk counts the frames
    // that are read.
    void readVBRIHeader(UInt64 position);
    // The LAME header at `at` of the VBR header's bytes, when its encoder is one that writes the delays
    // there and it lies within the VBR header frame (whose length after `frameOffset` bounds it).
    void readLAMEHeader(const UInt8* bytes, UInt32 size, UInt32 at, UInt32 frameOffset);
    // Whether the Layer III frame at the position carries a VBR header: a frame whose header and identifier
    // agree is the stream's first, even where one of the frames after it is damaged (then the first audio
    // frames would be taken for the encoder's delay and played). The VBR header is read, and the source
    // left anywhere.
    bool holdsVBRHeader(UInt64 position, UInt32 header);
    // What the stream states of the size of the part whose VBR header frame is at `first`, and what it holds
    // past that; the source is left anywhere.
    SStatedPartSize getStatedPartSize(UInt64 first);
    // What the LAME header states of the first part's ends. Its padding ends the part only where the VBR
    // header counts the frames: a count the walk made may have met damage or a cut. Where frames follow the
    // counted ones, the part is the counted frames.
    SPartEnds getPartEnds() const;
    void warnOfTrimPassingSamples() const;
    // Says that a read ends at the part of another kind whose header is taken.
    void warnOfPartOfAnotherKind() const;

    // The frame walk (MPEGAudioFrameWalk.cpp).

    // The frame the source is on, its header taken, as the next one found.
    void addFrameStart();
    bool holdsTwoChannels(UInt64 frame) const;
    // Walks the frames until `count` are known or the stream ends, from the first audio frame on as
    // readFrame goes from the start; the source is left anywhere. Only failures of the source are failures.
    ResultCode findFrameStarts(UInt64 count);
    // Keeps the walk for the stream where it found more frames than were kept, and more than a map kept
    // by another scanner of it holds.
    void keepWalk();
    // Takes the walk kept for the stream, if any, and stands on the first audio frame as the opening leaves
    // the source; false when none is kept.
    bool takeKeptWalk();
    // The source on the first audio frame, as the opening leaves it.
    void standOnFirstAudioFrame();

    // The opening (CMPEGAudioFrameScanner.cpp).

    void forgetStream();
};
