// The packet sinks of CCoreAudioAudioCodec's encoding: each takes the packets the converter made and hands
// them to the media file through the codec's write callbacks, counting them and the frames they hold.
// - CCoreAudioCodecCBREncoder: packets of a fixed size (A-law, µ-law, IMA4), all of one converter call as
//   one buffer; a padded last packet counts its whole frames.
// - CCoreAudioCodecVBREncoder: one packet per buffer (AAC, Apple Lossless), so that the file can build its
//   packet table as they come; the frames claimed never pass the encoder's priming plus the frames that
//   went in, so the last packet carries the shortened count and the padding is claimed by none. The track's
//   duration counts the frames that went in, never the priming. At the end it takes the cookie the file
//   stores beside the packets, and fails when there is none a decoder could read: a file without it would
//   not play.
#pragma once

#include "framework/CTimeInfo.h"
#include "platform/AudioStreamFormat.h"
#include "toolbox/CData.h"

class CCoreAudioAudioCodec;

namespace platform {
class CAudioConverter;
}

class CCoreAudioCodecEncoder
{
public:
    CCoreAudioCodecEncoder() = default;
    virtual ~CCoreAudioCodecEncoder();
    CCoreAudioCodecEncoder(const CCoreAudioCodecEncoder&) = delete;
    CCoreAudioCodecEncoder& operator=(const CCoreAudioCodecEncoder&) = delete;

    virtual bool isVariableBitRate() const = 0;
    // Writes the packets of the buffer; position is the sample frames handed to the encoder so far (none:
    // not known), and duration (the output track's) gains the frames written.
    [[nodiscard]] virtual ResultCode writePackets(CCoreAudioAudioCodec& codec,
                                                  const platform::SAudioStreamFormat& destination,
                                                  const platform::SAudioBufferList& data, UInt32 packetCount,
                                                  const platform::SAudioPacketDescription* descriptions,
                                                  const CTimeInfo* position, CTimeInfo* duration) = 0;
    // After the converter is drained.
    [[nodiscard]] virtual ResultCode finishEncode(platform::CAudioConverter& converter) = 0;

    UInt32 getPacketCount() const { return mPacketCount; }
    const CData& getMagicCookie() const { return mMagicCookie; }
    // The encoder's priming frames, before the first frame that went in; told before the first packet.
    virtual void setPrimingFrames(UInt32) {}

protected:
    // Writes the bytes as one buffer of the packets and frames, then counts them; the duration gains
    // durationFrames of them.
    [[nodiscard]] ResultCode write(CCoreAudioAudioCodec& codec, const platform::SAudioBuffer& buffer,
                                   UInt32 packetCount, UInt32 frames, UInt32 durationFrames,
                                   CTimeInfo* duration);

    UInt32 mPacketCount = 0;
    CData mMagicCookie;
};

class CCoreAudioCodecCBREncoder : public CCoreAudioCodecEncoder
{
public:
    bool isVariableBitRate() const override { return false; }
    [[nodiscard]] ResultCode writePackets(CCoreAudioAudioCodec& codec,
                                          const platform::SAudioStreamFormat& destination,
                                          const platform::SAudioBufferList& data, UInt32 packetCount,
                                          const platform::SAudioPacketDescription* descriptions,
                                          const CTimeInfo* position, CTimeInfo* duration) override;
    [[nodiscard]] ResultCode finishEncode(platform::CAudioConverter& converter) override;
};

class CCoreAudioCodecVBREncoder : public CCoreAudioCodecEncoder
{
public:
    // The format decides which cookie the end must bring: AAC or Apple Lossless.
    explicit CCoreAudioCodecVBREncoder(OSType formatID) : mFormatID(formatID) {}

    bool isVariableBitRate() const override { return true; }
    [[nodiscard]] ResultCode writePackets(CCoreAudioAudioCodec& codec,
                                          const platform::SAudioStreamFormat& destination,
                                          const platform::SAudioBufferList& data, UInt32 packetCount,
                                          const platform::SAudioPacketDescription* descriptions,
                                          const CTimeInfo* position, CTimeInfo* duration) override;
    // Reads the compression cookie; a cookie that can't be had, is empty or holds no configuration a
    // decoder reads fails the call ('OSSt' << 32 | the converter's status, or kAudioConverterBadCookie).
    [[nodiscard]] ResultCode finishEncode(platform::CAudioConverter& converter) override;
    void setPrimingFrames(UInt32 frames) override { mPrimingFrames = frames; }

private:
    const OSType mFormatID;
    UInt32 mPrimingFrames = 0;
    UInt64 mFramesWritten = 0;
};
