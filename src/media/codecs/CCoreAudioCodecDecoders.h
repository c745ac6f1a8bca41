// The packet sources of CCoreAudioAudioCodec: each reads the next compressed packets of its stream into
// the codec's input buffer and moves to the packet that holds a sample frame.
// - CCoreAudioCodecMPEGDecoder: MPEG audio frames found by the frame scanner (MP3);
// - CCoreAudioCodecCBRDecoder: packets of the converter's fixed size (A-law, µ-law, IMA4, Qualcomm);
// - CCoreAudioCodecCBRWithMagicCookieDecoder: the same, with the container's cookie (QDesign Music 2);
// - CCoreAudioCodecVBRDecoder: the container's packet table (AAC, Apple Lossless).
#pragma once

#include "library/CAudioTrackMediaInfo.h"
#include "media/AudioStreamTrim.h"
#include "media/CAudioData.h"
#include "media/codecs/AudioCodecCallbacks.h"
#include "platform/AudioStreamFormat.h"

#include <optional>

class CCoreAudioAudioCodec;
class CMPEGAudioFrameScanner;

class CCoreAudioCodecDecoder
{
public:
    // The source format is the codec's, brought up to date by the converter; it outlives the decoder.
    CCoreAudioCodecDecoder(CCoreAudioAudioCodec& codec, const platform::SAudioStreamFormat& sourceFormat);
    virtual ~CCoreAudioCodecDecoder();
    CCoreAudioCodecDecoder(const CCoreAudioCodecDecoder&) = delete;
    CCoreAudioCodecDecoder& operator=(const CCoreAudioCodecDecoder&) = delete;

    // The codec ID the stream was recognised as, or 0. Base: 0.
    virtual UInt32 canDecode();
    // Base: 'Core' '!imp'.
    [[nodiscard]] virtual ResultCode updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags);
    // The converter's decompression cookie. Base: none.
    virtual CData getMagicCookie();
    // Where the audio lies in the decoded frames. Base: what the container says.
    virtual SAudioStreamTrim getTrim();
    // Moves to the packet that decoding must start at for the sample frame to come out as it does in a
    // decode from the start: the packet that holds it, or one before it that the codec needs decoded first.
    // The position becomes that packet's first frame; the codec drops the frames up to the one asked for.
    [[nodiscard]] virtual ResultCode seek(SInt64& samplePosition) = 0;
    // Reads the next packets into the buffer and sets its used bytes and packet count. 'OSSt' -39 when none
    // is left.
    [[nodiscard]] virtual ResultCode readPacketData(CAudioData* buffer) = 0;

protected:
    // The codec's stream.
    static UInt64 sGetDataLength(CCoreAudioAudioCodec& codec);
    static CData sGetMagicCookie(CCoreAudioAudioCodec& codec);
    static const TIArray<SAudioPacketLocationInfo>* sGetPacketLocations(CCoreAudioAudioCodec& codec);
    static SAudioStreamTrim sGetTrim(CCoreAudioAudioCodec& codec);
    [[nodiscard]] static ResultCode sSetPosition(CCoreAudioAudioCodec& codec, SInt32 whence, SInt64 offset);
    static UInt64 sGetPosition(CCoreAudioAudioCodec& codec);
    [[nodiscard]] static ResultCode sReadData(CCoreAudioAudioCodec& codec, CAudioData* data);
    static std::optional<SAudioStreamIdentity> sGetIdentity(CCoreAudioAudioCodec& codec);

    CCoreAudioAudioCodec& mCodec;
    const platform::SAudioStreamFormat& mSourceFormat;
};

class CCoreAudioCodecMPEGDecoder : public CCoreAudioCodecDecoder
{
public:
    // Opens the scanner over the codec's read callbacks.
    CCoreAudioCodecMPEGDecoder(CCoreAudioAudioCodec& codec, const platform::SAudioStreamFormat& sourceFormat);
    ~CCoreAudioCodecMPEGDecoder() override;

    // '.mp3' with a Xing table of contents, 0x6D730055 with a valid first frame, else 0.
    UInt32 canDecode() override;
    // Flags 1: 16 bits; 2: the scanner's rate; 4: mono for a single-channel stream, else stereo; 8: the
    // duration of the audio frames, less the encoder's delay and padding the LAME header states (the
    // padding where it lies, when frames follow it); 16: the
    // bit rate (the average over the stream for a Xing stream, else the first frame's). Always 0.
    [[nodiscard]] ResultCode updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags) override;
    // The LAME header's, which the stream carries whatever its container.
    SAudioStreamTrim getTrim() override;
    // Through the scanner, to the frames the bit reservoir and the filter bank need.
    [[nodiscard]] ResultCode seek(SInt64& samplePosition) override;
    // One frame.
    [[nodiscard]] ResultCode readPacketData(CAudioData* buffer) override;

private:
    std::unique_ptr<CMPEGAudioFrameScanner> mScanner;
};

class CCoreAudioCodecCBRDecoder : public CCoreAudioCodecDecoder
{
public:
    using CCoreAudioCodecDecoder::CCoreAudioCodecDecoder;

    // To the packet that holds the frame: packets of a fixed size stand alone.
    [[nodiscard]] ResultCode seek(SInt64& samplePosition) override;
    // As many whole packets as the buffer holds.
    [[nodiscard]] ResultCode readPacketData(CAudioData* buffer) override;
};

class CCoreAudioCodecCBRWithMagicCookieDecoder : public CCoreAudioCodecCBRDecoder
{
public:
    using CCoreAudioCodecCBRDecoder::CCoreAudioCodecCBRDecoder;

    CData getMagicCookie() override;
};

class CCoreAudioCodecVBRDecoder : public CCoreAudioCodecDecoder
{
public:
    // Larger packets are damage: no format the converter decodes comes near.
    static constexpr UInt32 kMaxPacketSize = 64 * 1024 * 1024;

    using CCoreAudioCodecDecoder::CCoreAudioCodecDecoder;

    CData getMagicCookie() override;
    // To the packet of the container's packet table that holds the frame, counting each packet's frames;
    // for AAC the packet before it, whose transform overlaps it. The stream is not moved.
    [[nodiscard]] ResultCode seek(SInt64& samplePosition) override;
    // The next packet of the container's packet table; 'OSSt' -39 past its last.
    [[nodiscard]] ResultCode readPacketData(CAudioData* buffer) override;

private:
    UInt32 mPacketIndex = 0;
};
