// The codec 'Vorb': decodes Ogg Vorbis streams page by page with libvorbis (CVorbisStreamDecoder, which
// places every page's audio by its granule position) and encodes them with libvorbis and libvorbisenc,
// building the Ogg pages itself with libogg. The Ogg file lends it its callbacks; the codec reads and writes
// the whole container. The first logical stream's comments map to and from the 'Vorb' family ("Vorbis
// Comment").
//
// Decoding delivers interleaved 32-bit floats, or integer samples (16-bit in either byte order, 8-bit
// offset binary, rounded as libvorbisfile rounds them) when the decoding track set on the codec is integer
// PCM. Encoding takes interleaved 32-bit floats and adds the frames it takes to the track's duration.
#pragma once

#include "media/codecs/CAudioCodec.h"
#include "media/vorbis/VorbisAudioCodecSettings.h"

class CAudioCodecEncodingSettings;
class CVorbisStreamDecoder;
class CMetadataValueStorage;

// One choice of the encoder settings window's bit-rate menu.
struct CVorbisAudioCodecBitRangeMenuItem
{
    UInt32 mBitRate;
    CString mName;
};

class CVorbisAudioCodec : public CAudioCodec
{
public:
    static constexpr UInt32 kCodecID = 'Vorb';
    // libvorbis results are told as this domain and the (negative) result.
    static constexpr OSType kErrorDomain = 'Vorb';

    // Flags of updateTrackMediaInfo beside the base's duration and bit rate.
    enum VorbisUpdateFlags : UInt32 {
        kUpdateBits = 1,
        kUpdateSampleRate = 2,
        kUpdateChannelMap = 4,
        // The first logical stream's comments into the metadata target.
        kUpdateMetadata = 32,
    };

    CVorbisAudioCodec();
    ~CVorbisAudioCodec() override;

    // 'Vorb' when the stream's first pages begin an Ogg Vorbis stream whose headers can be read, else 0.
    // Identification and the first decode of one stream walk its pages once.
    UInt32 canDecode() override;
    // Four entries, kept by the codec, each with the file track's rate and channel count: 32-bit float;
    // 8-bit integer, offset binary; 16-bit integer big-endian; 16-bit integer little-endian.
    TPtrArray<CAudioTrackMediaInfo*>
    getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack) override;
    // Without a metadata target: the comments are not read.
    [[nodiscard]] ResultCode updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags) override;
    // Fills the track by the flags: bits (32), the first stream's rate and channel count, the duration
    // over all streams (from the first link's start, its pre-roll left out), the average bit rate, and the
    // first stream's comments into the target.
    [[nodiscard]] ResultCode updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags,
                                                  CMetadataValueStorage* metadataTarget);
    // Fills the buffer with whole frames; 'OSSt' -39 when the stream ends before the call delivered any.
    // Audio lost with a page (missing, or failing its checksum) is refused with 'Vorb' OV_HOLE where a read
    // comes to it; the audio before it is delivered first. A seek to the end of the stream or past it is the
    // end of the stream.
    [[nodiscard]] ResultCode decode(CAudioData* data, const SAudioReadPosition& position) override;

    // Three entries, kept by the codec, with the file track's rate and channel count: interleaved 32-bit
    // float, then interleaved little-endian 16- and 24-bit integers, which performEncode converts into the
    // encoder's planar floats as it copies them.
    TPtrArray<CAudioTrackMediaInfo*>
    getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack) override;
    // The settings record (SVorbisAudioCodecSettings), used when the stream starts.
    void setEncodingSettings(const CData& settings) override;
    const SVorbisAudioCodecSettings& getEncodingSettings() const;
    // The first call sets the encoder up and writes the header pages (ENCODER, then the write's comments).
    [[nodiscard]] ResultCode performEncode(CAudioData* data, CTimeInfo* position,
                                           CTimeInfo* duration) override;
    // Ends the stream and writes its last pages; nothing when no audio was encoded.
    [[nodiscard]] ResultCode finishEncode(CTimeInfo* position, CTimeInfo* duration) override;

    // The bit-rate choices for the track's rate and channel count (all when the rate is 0, none when no
    // band holds it). The items are shared, not copied.
    static TPtrArray<CVorbisAudioCodecBitRangeMenuItem*>
    getBitRangeMenuItems(const CAudioTrackMediaInfo& track);

    // The settings window's correction: the nominal bit rate into the band of the track's rate, quality
    // mode where no band holds it; written back as the track's codec settings.
    static void makeLegal(const CAudioCodecEncodingSettings& settings, CAudioTrackMediaInfo& track);

    // Registers the codec 'Vorb' "Vorbis" with its start-up (the bit-rate menu items, then the 'Vorb'
    // family) and its encoding settings. Called from the media start-up list.
    static void registerCodec();

private:
    struct SRecord;
    std::unique_ptr<SRecord> mRecord;

    [[nodiscard]] ResultCode startEncoder();
    [[nodiscard]] ResultCode writePage(const void* header, long headerLength, const void* body,
                                       long bodyLength);
    [[nodiscard]] ResultCode drainEncoder();
    // The stream's decoder, opened by identification or the first decode and kept while the stream keeps its
    // length; none when the stream is no Vorbis stream ('Vorb' result).
    [[nodiscard]] ResultCode openStream(CVorbisStreamDecoder*& decoder);
    [[nodiscard]] ResultCode decodeInteger(CAudioData* data, UInt32 channels);
    [[nodiscard]] ResultCode decodeFloat(CAudioData* data, UInt32 channels);
};

// The layout of a Vorbis stream of that many channels, in the order Vorbis fixes for it; a plain count
// where it fixes none.
UInt16 getVorbisChannelMap(UInt32 channels);
