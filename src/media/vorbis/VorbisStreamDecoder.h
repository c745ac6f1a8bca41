// The Vorbis streams of an Ogg file decoded page by page with libvorbis, each page's audio placed by its
// granule position: the one timeline of the stream, the same for the identified length, a read from the
// start and a read from any position.
//
// A link (one Vorbis stream; a chained file holds several, one after the other) starts at the granule its
// first audio page places its first sample at: a stream a muxer cut on the output side starts there, and a
// stream cut on the input side starts with a pre-roll its granules place before 0, which no read delivers.
// The packets play in file order, each page's audio after the page before it: parts joined into one stream
// (ffmpeg's concat demuxer) play part after part, the audio of the join that their granules leave out
// included, as every decoder plays it. A link whose headers can't be read ends what can be read, its audio
// still counted in the length, so that a read ending there is told as ending short. A link of another codec
// (Opus), or of other channels or another rate than the first, ends what can be read too, and the links after
// it are dropped with it: the length is what a read delivers, and a read that comes to the end is refused,
// naming the link. Pages of other streams multiplexed beside the audio (Theora video) are passed over. A
// page lost or damaged (missing from the sequence, failing its checksum) takes its audio with it, and the
// first packet after it, which can only prime the decoder: a read that comes to that audio is refused, never
// answered with the audio after it, and a read from after the loss gets the stream's audio at its own
// positions. Pages lost at a link's end leave no page to tell how much audio they held: the link ends where
// the pages read end it, and a read that comes to its end is refused there. libvorbis is never told the
// granules, so that it trims nothing of its own.
//
// The walk of a file's pages (where they lie, each link's pages and timeline) reads the whole file, each page
// once, whole, as it is found, and takes from it at once all it needs of that page: it is kept for the run by
// the file's identity (media/KeptStreamMaps.h), and every decoder opened on the same file
// afterwards takes it, reading only its links' header pages.
#pragma once

#include "media/AudioStreamTrim.h"
#include "media/codecs/AudioCodecCallbacks.h"
#include "media/ogg/OggPageWalk.h"
#include "toolbox/ResultCodes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct vorbis_comment vorbis_comment;

class CVorbisStreamDecoder
{
public:
    CVorbisStreamDecoder();
    ~CVorbisStreamDecoder();
    CVorbisStreamDecoder(const CVorbisStreamDecoder&) = delete;
    CVorbisStreamDecoder& operator=(const CVorbisStreamDecoder&) = delete;

    // Walks the file's pages and reads each link's headers and where its audio starts. A file whose first
    // pages hold no Vorbis stream is given up at once. Fails with 'Vorb' and libvorbis's code (OV_ENOTVORBIS
    // when there is no Vorbis stream whose headers can be read). With the file's identity, a walk kept for it
    // is taken instead, and a walk made is kept.
    [[nodiscard]] ResultCode open(UInt64 fileLength, const OggReadProc& read,
                                  const std::optional<SAudioStreamIdentity>& identity = std::nullopt);

    // The first link's format and comments.
    UInt32 getChannels() const;
    long getRate() const;
    const vorbis_comment* getComments() const;
    // Where the stream's sample 0 is (the first link's start and pre-roll) and the frames of every link,
    // those of links whose headers can't be read as their granules tell.
    const SAudioStreamTrim& getTimeline() const { return mTimeline; }
    // The bytes of the audio pages (without the headers), for the average bit rate.
    UInt64 getAudioBytes() const { return mAudioBytes; }

    // Moves to the position; at or past the end of the links that can be read, reads find the end.
    void seek(UInt64 position);
    UInt64 getPosition() const { return mPosition; }
    // Appends up to maxFrames frames from the position on, interleaved, and moves past them. 'OSSt' -39 at
    // the end; 'Vorb' OV_HOLE where the audio at the position was lost (nothing is appended; the stream's
    // audio goes on at getLostUntil(), which is the position itself where no page tells how much was lost),
    // and OV_EBADLINK at or past the end where a link of another codec, channel count or rate ends what can
    // be read (getRefusedLink() says which).
    [[nodiscard]] ResultCode read(UInt32 maxFrames, std::vector<float>& interleaved);
    UInt64 getLostUntil() const { return mLostUntil; }
    // The index of the link a read or seek was last refused at, counted from 0.
    size_t getRefusedLink() const { return mRefusedLink; }
    // A link's channels and rate (those of the refused link among them); false where the stream has no such
    // Vorbis link.
    bool getLinkFormat(size_t link, UInt32& channels, long& rate) const;
    // The codec of the refused link where it is no Vorbis stream ("Opus"); empty otherwise.
    std::string getRefusedLinkCodec() const { return mRefusal ? mRefusal->mCodec : std::string(); }

private:
    // The link at which what can be read ends, being of another codec, or of other channels or another rate
    // than the first: its index in the chain, and its format or its codec.
    struct SRefusedLink
    {
        size_t mIndex = 0;
        UInt32 mChannels = 0;
        long mRate = 0;
        // Empty where it is a Vorbis stream.
        std::string mCodec;
    };
    struct SLinkPlace;
    struct SLink;
    struct SState;
    struct SMap;
    struct SLinkWalk;

    // Takes the kept walk: false (and nothing taken) where a link's headers can't be read as they were.
    bool openFromMap(const SMap& map);

    // Decodes the next page of the current link (or the first of the next link) into the pending audio;
    // false at the end of the last link.
    [[nodiscard]] ResultCode decodeNextPage(bool& decoded);
    [[nodiscard]] ResultCode startLink(size_t link, size_t page);
    void placeChunk(const struct SOggPage& page);
    // What a read at or past the end of what can be read answers: the end, or the loss or the refused link
    // that ends it there.
    [[nodiscard]] ResultCode endResult();

    OggReadProc mRead;
    std::vector<SOggPage> mPages;
    std::vector<std::unique_ptr<SLink>> mLinks;
    std::unique_ptr<SState> mState;
    SAudioStreamTrim mTimeline;
    UInt64 mAudioBytes = 0;
    // Where the links that can be read end: short of the timeline's length where a link's headers can't be
    // read, and reads find the end there.
    UInt64 mReadableEnd = 0;
    std::optional<SRefusedLink> mRefusal;
    UInt64 mPosition = 0;
    UInt64 mLostUntil = 0;
    size_t mRefusedLink = 0;
    // Why the last seek found nothing to read from (a link whose decoder can't be set up).
    ResultCode mSeekResult = kNoError;
};
