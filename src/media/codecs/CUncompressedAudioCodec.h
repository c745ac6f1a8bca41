// The codec of PCM audio: integer samples ('NONE') and 32-bit floating-point samples ('fl32' in files,
// 'fPCM' as the program's float format). It converts nothing: decoding reads whole sample frames of the
// stream straight into the caller's buffer and stamps them with their position; encoding writes the
// caller's buffers as they are. Byte order, offset-binary 8-bit data and the sample width stay as the
// track describes them; the converters of the processing graph turn them into what they need. AIFF, WAVE,
// Sound Designer II and AU all use it.
//
// A frame is one whole-byte sample of every channel: the track's bits must be a non-zero multiple of 8 and
// its channel count 1 to 255, else decoding and the track updates answer 'Core' 'Parm' and deliver
// nothing.
#pragma once

#include "media/codecs/CAudioCodec.h"

class CUncompressedAudioCodec : public CAudioCodec
{
public:
    CUncompressedAudioCodec();
    ~CUncompressedAudioCodec() override;

    // One entry: the file track's format, as 'fPCM' for an 'fl32' track.
    TPtrArray<CAudioTrackMediaInfo*>
    getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack) override;
    // Duration: the stream's whole frames; bit rate: bits × channels × rate, truncated.
    [[nodiscard]] ResultCode updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags) override;
    // Trims the buffer's capacity to whole frames, fills it from the stream and drops a partial frame at
    // the end. A seek moves the stream only when the byte offset differs from where the next read starts.
    // A buffer smaller than one frame is 'Core' 'Parm'.
    [[nodiscard]] ResultCode decode(CAudioData* data, const SAudioReadPosition& position) override;

    // One entry: exactly the output format.
    TPtrArray<CAudioTrackMediaInfo*>
    getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack) override;
    // The frames written so far (AIFF stores it as its frame count).
    UInt32 getEncodedPacketCount() override;
    [[nodiscard]] ResultCode performEncode(CAudioData* data, CTimeInfo* position,
                                           CTimeInfo* duration) override;

    // Registers 'NONE' and 'fl32' as decoders and encoders and 'fPCM' as a decoder. Their settings set-up
    // adds nothing: each file type that offers them fills the lists itself.
    static void registerCodecs();

private:
    struct SRecord;
    std::unique_ptr<SRecord> mRecord;
};
