// The codec of the formats the platform's audio converter (platform/AudioConverter.h) handles: AAC Low
// Complexity and Low Delay, Apple Lossless, MP3 (constant and variable bit rate), A-law, µ-law, IMA4,
// QDesign Music 2 and Qualcomm PureVoice. One class serves every codec ID; the files that carry these
// formats (MP3, MPEG-4, AIFF-C, WAVE, AU) create it through the codec registry by the track's codec ID and
// hand it their stream callbacks.
//
// The converter pulls compressed packets through an input procedure; a small decoder object chosen by the
// codec ID cuts them from the stream (CCoreAudioCodecDecoders.h): fixed-size packets, the packet table
// the file gives, or MPEG frames found by the frame scanner. Decoded audio is interleaved float, in host
// byte order or big-endian as the chosen track format says.
//
// Decoding starts where the stream starts: the priming frames an encoder put before the audio stay in the
// output (the containers that know their count trim them).
#pragma once

#include "media/codecs/CAudioCodec.h"

struct CCoreAudioAudioCodecInternals;
class CCoreAudioCodecDecoder;

class CCoreAudioAudioCodec : public CAudioCodec
{
public:
    // 'm', 's' and WAVE format tag 0x0055: MP3 without a VBR header's table of contents.
    static constexpr UInt32 kCodecIDMP3CBR = 0x6D730055;
    static constexpr UInt32 kCodecIDMP3VBR = '.mp3';

    explicit CCoreAudioAudioCodec(UInt32 codecID);
    ~CCoreAudioAudioCodec() override;

    UInt32 getCodecID() const;

    // Opens the MPEG frame scanner over the stream: '.mp3' when it found a Xing table of contents,
    // kCodecIDMP3CBR when it found MPEG audio frames, else 0. A recognised stream keeps the scanner, so that
    // updateTrackMediaInfo answers from it.
    UInt32 canDecode() override;
    // One entry: interleaved 32-bit float ('fPCM') at the file track's rate, with its channel count.
    TPtrArray<CAudioTrackMediaInfo*>
    getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack) override;
    // Stores the format and, the first time, sets up the converter for it.
    void setDecodingAudioTrackMediaInfo(const CAudioTrackMediaInfo& info) override;
    // From the MPEG scanner when canDecode recognised the stream (flags 1 bits, 2 rate, 4 channels, 8
    // duration, 16 bit rate). Otherwise, for formats of fixed-size packets, the duration and bit rate from
    // the stream length; formats of variable packets answer 'Core' '!imp' (only their packet table knows).
    [[nodiscard]] ResultCode updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags) override;
    // Decodes up to the buffer's capacity. 'OSSt' -39 with empty counts when no frame is left; a failure
    // of the converter or the stream as 'OSSt' << 32 | status.
    [[nodiscard]] ResultCode decode(CAudioData* data, const SAudioReadPosition& position) override;

    // The encoding side (the encoders, performEncode and finishEncode) joins this class in
    // CCoreAudioAudioCodecEncoding.cpp; until then the base answers.

    // Registers the ten codec IDs in the order of the codec table.
    static void registerCodecs();

private:
    friend class CCoreAudioCodecDecoder;
    friend struct CCoreAudioAudioCodecInternals;

    std::unique_ptr<CCoreAudioAudioCodecInternals> mInternals;
};
