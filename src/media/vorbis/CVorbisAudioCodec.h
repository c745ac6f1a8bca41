// The codec 'Vorb': decodes Ogg Vorbis streams through libvorbisfile and encodes them with libvorbis and
// libvorbisenc, building the Ogg pages itself with libogg. The Ogg file lends it its callbacks; the codec
// reads and writes the whole container. The first logical stream's comments map to and from the 'Vorb'
// family ("Vorbis Comment").
//
// Decoding delivers interleaved 32-bit floats, or integer samples (16-bit in either byte order, 8-bit
// offset binary) when the decoding track set on the codec is integer PCM. Encoding takes interleaved 32-bit
// floats and adds the frames it takes to the track's duration.
#pragma once

#include "media/codecs/CAudioCodec.h"
#include "media/vorbis/VorbisAudioCodecSettings.h"

#include <cstddef>

class CAudioCodecEncodingSettings;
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
    // libvorbis and libvorbisfile results are told as this domain and the (negative) result.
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

    // 'Vorb' when the stream, read from its start, opens as Ogg Vorbis, else 0.
    UInt32 canDecode() override;
    // Four entries, kept by the codec, each with the file track's rate and channel count: 32-bit float;
    // 8-bit integer, offset binary; 16-bit integer big-endian; 16-bit integer little-endian.
    TPtrArray<CAudioTrackMediaInfo*>
    getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack) override;
    // Without a metadata target: the comments are not read.
    [[nodiscard]] ResultCode updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags) override;
    // Fills the track by the flags: bits (32), the first stream's rate and channel count, the duration
    // over all streams, the average bit rate, and the first stream's comments into the target.
    [[nodiscard]] ResultCode updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags,
                                                  CMetadataValueStorage* metadataTarget);
    // Fills the buffer with whole frames; 'OSSt' -39 when the stream ends before the call delivered any.
    // A hole in the stream is warned about and skipped in float output and is a failure in integer output.
    // A seek to the end of the stream or past it is the end of the stream.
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

    // libvorbisfile's stream callbacks over the read callbacks; the data source is the codec.
    static size_t readFunc(void* buffer, size_t size, size_t count, void* dataSource);
    static int seekFunc(void* dataSource, SInt64 offset, int whence);
    static int closeFunc(void* dataSource);
    static long tellFunc(void* dataSource);
    // The stream libvorbisfile reads: the file's Vorbis pages alone while decoding a file where pages of
    // other streams lie among them (COggVorbisPageView), else the stream as it is.
    UInt64 getVorbisStreamLength() const;
    UInt64 getVorbisStreamPosition() const;
    [[nodiscard]] ResultCode setVorbisStreamPosition(SInt32 whence, SInt64 offset);
    // Up to wanted bytes at the position, which moves past them; 'OSSt' -39 when none is left.
    [[nodiscard]] ResultCode readVorbisStream(UInt8* bytes, UInt32 wanted, UInt32& delivered);

    [[nodiscard]] ResultCode startEncoder();
    [[nodiscard]] ResultCode writePage(const void* header, long headerLength, const void* body,
                                       long bodyLength);
    [[nodiscard]] ResultCode drainEncoder();
    // Opens libvorbisfile over the stream from its start, through the page view where it leaves other
    // streams' pages out; the position is the first frame.
    [[nodiscard]] ResultCode openDecoder();
    // Moves to the stream frame; one at or past the end of the stream is its end.
    [[nodiscard]] ResultCode seekDecoder(UInt64 frame);
    [[nodiscard]] ResultCode decodeInteger(CAudioData* data, UInt32 channels);
    [[nodiscard]] ResultCode decodeFloat(CAudioData* data, UInt32 channels);
    // What decode answers when libvorbisfile finds no more audio: the end, or damage when pages follow.
    [[nodiscard]] ResultCode endOrDamage();
};

// The layout of a Vorbis stream of that many channels, in the order Vorbis fixes for it; a plain count
// where it fixes none.
UInt16 getVorbisChannelMap(UInt32 channels);
