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
// Decoding delivers the audio, not the stream: where the container (an MPEG-4 edit list or 'iTunSMPB'
// item, through the read callbacks' trim) or the stream (an MP3 LAME header) says how many frames of
// priming and padding the encoder added, they are dropped, and positions count from the first frame of
// audio. Without such a word the whole stream is delivered.
//
// Encoding: AAC Low Complexity ('mp4a'), Apple Lossless, IMA4, A-law and µ-law. The converter cuts the PCM
// into the encoder's frames (1024, 4096, 64 or 1 sample frames), padding the last, and turns integer or
// float input into what the encoder takes. AAC is steered by its settings record
// (CAACAudioCodecEncodingSettings.h), whose values pass unchanged to the converter: modes 0 (constant)
// and 1 (long-term average) encode at the record's bit rate ("Recommended": 64 kbit/s a channel, less
// where the rate can't carry it), both keeping to it on average, as the encoder has no constant mode; mode 3 (variable) at the record's quality, 0 to 127 on the encoder's
// scale 0.1 to 2.0; mode 2 (variable constrained) at the bit rate when one is chosen (its menu offers
// ranges by their lower bound) and at the quality when it is "Recommended". The AAC priming frames
// (1024) are not claimed by the track's duration: the codec tells the file their count
// (getPrimingFrameCount), which records it for readers. AAC Low Delay ('aacl') is read, never written.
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

    // Encoding (CCoreAudioAudioCodecEncoding.cpp).
    // One entry at the output track's rate and channel count: for Apple Lossless integer PCM of the
    // output's bits ('NONE'), for the others 32-bit float ('fPCM').
    TPtrArray<CAudioTrackMediaInfo*>
    getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack) override;
    // The AAC settings record, read when the first buffer is encoded.
    void setEncodingSettings(const CData& settings) override;
    UInt32 getEncodedPacketCount() override;
    // The cookie the file stores with AAC or Apple Lossless packets: there only after finishEncode.
    CData getMagicCookie() override;
    // AAC's priming frames, once the encoder made its first packet; 0 for the other formats.
    UInt32 getPrimingFrameCount() override;
    // The first call sets up the converter and the encoder; each call hands its input to the converter
    // once and writes every packet made of it. A property the converter refuses is logged and encoding
    // goes on.
    [[nodiscard]] ResultCode performEncode(CAudioData* data, CTimeInfo* position,
                                           CTimeInfo* duration) override;
    // Drains the converter and, for AAC and Apple Lossless, takes the cookie: fails without a readable one.
    [[nodiscard]] ResultCode finishEncode(CTimeInfo* position, CTimeInfo* duration) override;

    // Registers the ten codec IDs in the order of the codec table, as decoders.
    static void registerCodecs();
    // Registers the encoders of 'mp4a', 'alaw', 'ima4', 'alac' and 'ulaw' under the decoders' names, with
    // their encoding-settings set-ups. 'aacl' stays a decoder: no encoder makes AAC Low Delay here.
    static void registerEncoders();

private:
    friend class CCoreAudioCodecDecoder;
    friend class CCoreAudioCodecEncoder;
    friend struct CCoreAudioAudioCodecInternals;

    std::unique_ptr<CCoreAudioAudioCodecInternals> mInternals;
};
