// The codec 'FLAC': decodes and encodes FLAC audio through libFLAC's stream decoder and encoder, for native
// FLAC streams and for FLAC carried in Ogg, and maps the stream's Vorbis comments to and from the 'FLAC'
// metadata family. The FLAC and Ogg files lend it their callbacks; it parses the whole container itself.
//
// Decoding delivers one FLAC frame per call, as interleaved little-endian integer samples in whole bytes:
// streams of widths that are not whole bytes (12 or 20 bits) come in the next wider container (16, 24),
// shifted up so that full scale stays full scale, and the track reports the container's width. Each block
// is stamped with the stream sample of its first frame; the first block after a seek starts exactly at the
// sample asked for. Samples are counted from the first frame there is: a stream cut from a longer one keeps
// its frames' numbers (and often STREAMINFO's total), and is read as other readers read it, its first
// frame at sample 0 and its length what STREAMINFO counts after it. A stream whose frames' numbers go back
// (encodes joined one after another, each numbering from 0) is read as its frames stand, each going on from
// the one before, and a seek in it decodes from the frame nearest the target by the walk's map of its frames:
// the numbers place none of them. A later part numbered forward past audio a cut left out, ending where
// STREAMINFO's total does, numbers up wherever the few frames identification looks at stand: a short stream
// is walked whole at identification all the same, and so is one whose bytes between those frames are too
// few for the samples the numbers count. Where the bytes can't bound the numbers (a silent stretch makes the
// smallest frame a few bytes), the frames are walked at the first read from a position, before libFLAC's
// seek by number would find the later part's frame at its number, or when a read from the start meets the
// jump or frames numbered back (that read goes on by the walk's map; a read past where the parts end finds
// the end there, short of the length identification stated, and the next identification states the walk's
// length). In Ogg, a seek decodes
// from the page nearest the target, by a walk of the pages made at the first seek; where the first pages and
// the last disagree on the stream's end, the pages are walked at identification, and parts joined in one
// stream (each numbering its frames from 0) or streams chained after the first play one after another, as
// other readers play them (OggFLACSequence.h). What the walks found is kept for the run by the file's
// identity (FLACStreamMaps.h), so that identification, the record check and each reader of a file walk it
// once. A native stream that doesn't begin as FLAC (an Ogg file named as a FLAC one) is never handed to
// libFLAC, which would search all of it for a header.
//
// Damage other readers get past costs a stream nothing else: a comment block whose vendor length or
// comment count runs past the block gives the comments that lie whole in it; header blocks after one
// wrongly marked as the last are passed over to the first frame, a last block whose mark is missing ends
// the header all the same, and a comment block that ends the header with a wrong length ends where its
// comments do (in Ogg, each block ends with its packet); bytes after the last block that are no block (a
// stray STREAMINFO, a block of the invalid type, a last block's length short of the audio) are passed over
// to the stream's first whole frame (bytes that only begin as a frame does are no frame), and never read
// again; STREAMINFO giving the blocks a size, or a least and a greatest size, the frames don't have gives
// way to the frames' (libFLAC would place and seek every frame after the first by it, or find none); in
// Ogg, pages of audio that fail their checksum are lost as every reader loses them, and a seek into them
// fails rather than answer with the audio after them; the log says what was skipped or set right.
//
// Encoding takes interleaved 8-, 16-, 24- or 32-bit integer samples and writes the header blocks (with the
// write's Vorbis comments and ENCODER, always the application's name and version) on the first call and
// the final STREAMINFO (total samples, MD5) at finish.
#pragma once

#include "media/codecs/CAudioCodec.h"
#include "media/flac/FLACAudioCodecSettings.h"
#include "media/flac/FLACHeaderBlocks.h"

#include <functional>
#include <optional>

class CMetadataValueStorage;
struct SFLACStreamMap;
struct SOggFLACSequence;

class CFLACAudioCodec : public CAudioCodec
{
public:
    static constexpr UInt32 kCodecID = 'FLAC';

    // Flags of updateTrackMediaInfo beside the base's duration and bit rate.
    enum FLACUpdateFlags : UInt32 {
        kUpdateBits = 1,
        kUpdateSampleRate = 2,
        kUpdateChannelMap = 4,
        // The Vorbis comments into the metadata target.
        kUpdateMetadata = 32,
    };

    CFLACAudioCodec();
    ~CFLACAudioCodec() override;

    // 'FLAC' when the stream (native or Ogg, by the container kind) opens and has a STREAMINFO block, else
    // 0. A total sample count of 0 (streaming encoders leave it out) is accepted: the length is unknown and
    // decoding runs to the end. Moves the stream to its start; the kept decoder of decode is not used.
    UInt32 canDecode() override;
    // One entry, kept by the codec: integer PCM, interleaved, with the file track's bits, rate and channel
    // count.
    TPtrArray<CAudioTrackMediaInfo*>
    getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack) override;
    // Without a metadata target: the comments are not read.
    [[nodiscard]] ResultCode updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags) override;
    // Fills the track from STREAMINFO by the flags: bits (the container width), rate, channel map (the
    // layout of the WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment, else FLAC's own of the count), duration (0
    // samples when the stream does not say), bit rate (the stream's bytes over the duration, left alone when
    // the duration is 0), and the Vorbis comments into the target.
    [[nodiscard]] ResultCode updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags,
                                                  CMetadataValueStorage* metadataTarget);
    // One frame into the buffer, which grows to hold it. 'OSSt' -39 at the end of the stream; a seek
    // beyond the last sample is the end too. A seek into audio the stream lost (Ogg pages that failed their
    // checksum) fails with 'FLD3' 1.
    [[nodiscard]] ResultCode decode(CAudioData* data, const SAudioReadPosition& position) override;

    // One entry, kept by the codec: integer PCM, interleaved, with the file track's bits, rate and channel
    // count.
    TPtrArray<CAudioTrackMediaInfo*>
    getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack) override;
    // The settings record (SFLACAudioCodecSettings); used by the next stream the encoder starts.
    void setEncodingSettings(const CData& settings) override;
    const SFLACAudioCodecSettings& getEncodingSettings() const;
    // The first call starts the stream and writes its header blocks. Failures: 'FLE1' and libFLAC's init
    // status, 'FLE3' 1 when libFLAC cannot encode or write, 'Core' 'Parm' for samples that are not 8, 16,
    // 24 or 32 bits.
    [[nodiscard]] ResultCode performEncode(CAudioData* data, CTimeInfo* position,
                                           CTimeInfo* duration) override;
    // Flushes the last frames and rewrites STREAMINFO; 'FLE3' 1 when libFLAC cannot. The next encode
    // starts a new stream.
    [[nodiscard]] ResultCode finishEncode(CTimeInfo* position, CTimeInfo* duration) override;

    // FLAC in Ogg instead of a native stream; set before any other operation.
    void setOggContainer(bool ogg);
    // The speakers of the channels the next stream encodes (a channel map), before its first encode: a
    // layout a WAVE mask names is written in the WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment, and so is the
    // mask of speakers no layout has (unnamedMask, given with a map that names none).
    void setEncodingChannelLayout(UInt16 channelMap, UInt32 unnamedMask = 0);

    // Registers the error texts, then the codec 'FLAC' "FLAC" with the 'FLAC' comment family and its
    // encoding settings. Called from the media start-up list.
    static void registerCodec();

private:
    struct SDecoder;
    struct SEncoder;
    struct SRecord;
    std::unique_ptr<SRecord> mRecord;

    // One block of decode, by the decoder kept for it; it stops short where a read met frames numbered past
    // those before them that no walk placed (SDecoder::mResumeAfterWalk).
    [[nodiscard]] ResultCode decodeBlock(CAudioData* data, const SAudioReadPosition& position);
    // Walks every frame of a native stream, whatever the cheap checks of its numbers said, into the map kept
    // for the file; or, with proveBySeekTable (a read only asked for a position the numbers weren't proven
    // to place), where the stream's seek table proves them, checks the table's points instead.
    void walkStreamFrames(bool proveBySeekTable);
    [[nodiscard]] ResultCode openDecoder(SDecoder& decoder, bool readComments);
    // A libFLAC decoder on the stream from where it stands, through the header blocks; libFLAC reads the
    // comment block when asked to respond to it.
    [[nodiscard]] ResultCode startDecoder(SDecoder& decoder, bool respondToComments);
    // What the walk of the stream found, walking it when no reader of the file has (the stream position is
    // left anywhere); and the map with what update adds, kept in its place.
    const SFLACStreamMap& getStreamMap();
    void updateStreamMap(const std::function<void(SFLACStreamMap&)>& update);
    // The stream's header as its bytes (or, in Ogg, its pages) lay it out; none where they are no header
    // the walk knows. Leaves the stream at its start.
    std::shared_ptr<const SFLACHeaderLayout> readHeaderLayout();
    // libFLAC's reading of the header blocks, which leaves the decoder at the first frame: by the blocks'
    // marks and lengths (where the walk found those wrong in a native header, as the walk set them right,
    // so that libFLAC knows where the audio begins when it seeks), or in Ogg by the walk.
    bool readHeaderBlocks(SDecoder& decoder);
    // What decode answers once libFLAC or a read reported an error: the end after the stated samples,
    // else the error, logged.
    [[nodiscard]] static ResultCode damageResult(SDecoder& decoder);
    // Ogg FLAC: the granule position of the stream's last page that has one (the samples the stream ends
    // at); 0 when none is found. Looked for once for a stream; the stream position is kept.
    UInt64 getLastOggGranulePosition();
    UInt64 findLastOggGranulePosition();
    // Ogg FLAC: the walk of the pages as a read from the start makes it (where it ends, the pages frames
    // begin on); made once for a stream, at its first seek. The stream position is kept.
    const SOggFLACSequence& getOggSequence();
    // Ogg FLAC: the page to decode from for the target, and the position of the first frame that begins on
    // it; none where no page after the header begins a frame at or before it, or the pages' frames don't
    // number up.
    std::optional<std::pair<UInt64, UInt64>> findOggPageMark(const SDecoder& decoder, UInt64 target);
    // Where the stream's sample 0 is and how long it is, from the header walk and STREAMINFO.
    void settleTimeline(SDecoder& decoder);
    // In a stream whose frames play in the order they stand, the index of the last frame after the first
    // that plays at or before the target (in Ogg, the first that begins on its page), by the walk's map;
    // none where the first frame is that one, or there is no map.
    static std::optional<size_t> findFrameMark(const SDecoder& decoder, UInt64 target);
    // Takes the decoder back to the stream's first frame (past the metadata, read again); false when the
    // stream can't be read from its start again.
    bool restartDecoder(SDecoder& decoder);
    // Hands libFLAC, flushed, the next frame of a stream fed a frame at a time: kEndOfDataError past the
    // last. The result of a frame libFLAC could read nothing of, told: the read going on skips it.
    [[nodiscard]] ResultCode feedNextFrame(SDecoder& decoder);
    // In Ogg, puts a native libFLAC decoder in the place of the one that read the header, to be fed the
    // frames' packets.
    [[nodiscard]] ResultCode startPacketDecoder(SDecoder& decoder);
    [[nodiscard]] ResultCode lostFrameResult(SDecoder& decoder);
    [[nodiscard]] ResultCode startEncoder();
};
