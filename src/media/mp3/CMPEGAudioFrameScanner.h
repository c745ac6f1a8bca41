// Walks an MPEG-1, MPEG-2 or MPEG-2.5 audio elementary stream (in practice MP3) through four callbacks:
// finds the frame headers, counts the frames or takes their count from a VBR header, keeps the VBR
// header's table of contents for seeking, hands out one whole frame per read, and answers what a reader
// asks about the stream. It knows nothing of files: positions are those of the byte source behind the
// callbacks (the stream a media file hands its codec).
//
// Opening never fails as a whole. A stream whose first frame can't be found (no three consistent frame
// headers, nor a VBR header frame, anywhere after an ID3v2 tag, or within the span decoders search where
// there is none) has no frames, and isHeaderValid answers false. Without a VBR header's count, the frames
// are counted as readFrame hands them out, past damage, so that the length stated is the one a read holds
// (a last frame cut short counts, and a read that ends before it tells).
// A part of another rate or other channels (files joined by `cat`) ends the frames readFrame hands out, as
// the stream's rate and channels are its first frame's; the samples of the part and of what follows it count
// in the length, so that a read that ends there is told as short, and the log says why. Frames of one
// channel in a stream of two are the stream's own passage, unless they begin with a VBR header frame or
// after bytes that are no frame, as an appended file's do.
//
// A VBR header frame ("Xing", or "Info" as LAME writes it into constant-bit-rate files, or the Fraunhofer
// encoder's "VBRI") carries no audio: it is left out of the frame count and never handed out by readFrame.
// The LAME header that encoders append to a Xing or Info header says how many frames of the decoded stream
// are the encoder's delay and padding (getTrim); one that states more than the stream holds is passed
// over, with a warning.
//
// What the walk found (the opening's findings and the frames' starts, as far as any reader walked them) is
// kept for the run by the stream's identity when the callbacks tell it (media/KeptStreamMaps.h): a scanner
// opened on the same stream afterwards takes it instead of walking the frames again, and a whole read from
// the start leaves every frame's start for the seeks of the readers after it.
#pragma once

#include "media/AudioStreamTrim.h"
#include "media/codecs/AudioCodecCallbacks.h"
#include "platform/Types.h"

#include <memory>

class CAudioData;

struct SMPEGAudioFrameScannerCallbacks
{
    // Bytes in the source.
    UInt64 (*mGetLength)(void* context) = nullptr;
    // Whence 0 from the start, 1 from the current position.
    ResultCode (*mSeek)(void* context, SInt32 whence, SInt64 offset) = nullptr;
    UInt64 (*mGetPosition)(void* context) = nullptr;
    // Fills the buffer up to its capacity from the current position, sets its used byte count and moves
    // past the bytes; 'OSSt' -39 when no byte is left.
    ResultCode (*mRead)(void* context, CAudioData* data) = nullptr;
    // The stream's identity; false (or no entry) where it can't be told, and then nothing is kept.
    bool (*mGetIdentity)(void* context, SAudioStreamIdentity* identity) = nullptr;
    void* mContext = nullptr;
};

class CMPEGAudioFrameScanner
{
public:
    // Channel mode of a single-channel stream.
    static constexpr UInt32 kChannelModeSingleChannel = 3;
    // The span after an ID3v2 tag (or the start) within which decoders skip to the first frame. One that
    // starts further on after bytes that are not all zeros is lost with them, as a frame after damage is:
    // a decoder takes those bytes for the start of the frame and fails on it.
    static constexpr UInt64 kFirstFrameSkipSpan = 64 * 1024;
    // The most frames seekToSample goes back for the second channel's history past single-channel frames.
    static constexpr UInt64 kMostSecondChannelFrames = 256;

    static std::unique_ptr<CMPEGAudioFrameScanner> open(const SMPEGAudioFrameScannerCallbacks& callbacks);
    ~CMPEGAudioFrameScanner();
    CMPEGAudioFrameScanner(const CMPEGAudioFrameScanner&) = delete;
    CMPEGAudioFrameScanner& operator=(const CMPEGAudioFrameScanner&) = delete;

    // The next frame whose version, layer and sample rate are the first frame's, from its header's first
    // byte: the buffer's capacity becomes the frame length, its packet count 1 and its frame count the
    // samples per frame. A frame found after bytes that are neither a frame nor zeros is lost with them, as
    // decoders lose it (its main data begins in them). 'OSSt' -39 when no frame is left, at a last frame
    // cut short by the end of the source, and where a part of another rate or more channels begins (logged).
    [[nodiscard]] ResultCode readFrame(CAudioData* buffer);
    // Positions the source near the sample (by the table of contents when there is one, else in
    // proportion to the data length); the next readFrame synchronises from there. A sample at or past the
    // total takes the table's last entry; with no total known the source goes to the audio start.
    [[nodiscard]] ResultCode seek(UInt64 samplePosition);
    // Positions the source where decoding must start for the sample's frame (frames counted from the first
    // audio frame, as readFrame hands them out from the start) to decode as it does in a read from the
    // start: the synthesis filter bank carries the last 480 samples of each channel before it into it (the
    // frame before, or two of Layer I's short frames; a second channel's from the last frames that held
    // two, at most kMostSecondChannelFrames back), and a Layer III frame takes its main data from up to 511
    // bytes of the frames before those (the bit reservoir), whose own reservoir is read too. firstSample
    // becomes the first sample of the frame the source is on. The frames are found by walking their headers
    // once, as readFrame would, and kept. 'OSSt' -39 when the stream has no such frame.
    [[nodiscard]] ResultCode seekToSample(UInt64 sample, UInt64& firstSample);

    bool hasTableOfContents() const;
    // The VBR header's identifier, 'Xing', 'Info' or 'VBRI', or 0 when the stream has none.
    OSType getVBRHeaderID() const;
    // The current header: after opening, the first audio frame's.
    bool isHeaderValid() const;
    UInt32 getFrameCount() const;
    UInt64 getTotalSamples() const;
    UInt32 getSamplesPerFrame() const;
    Float32 getSampleRate() const;
    // Bits 7-6 of the header.
    UInt32 getChannelMode() const;
    // Bits per second.
    UInt32 getBitRate() const;
    // Bytes of the ID3v2 tag at the start of the source, where the audio and the seek offsets start.
    UInt64 getAudioStart() const;
    // Bytes of audio after the audio start (the VBR header's byte count when it gives one).
    UInt64 getDataLength() const;
    // Where the audio lies in the decoded frames, as the LAME header of the VBR header frame says (written
    // by LAME and by FFmpeg's MP3 writers, "LAME", "Lavf" or "Lavc"): the encoder's delay plus the
    // decoder's (529 frames) lead, and with the VBR header's frame count the padding ends the audio that
    // much before the decoded end, the decoder's delay later. Nothing is trimmed without such a header, nor
    // where its delay and padding pass the stream's samples.
    SAudioStreamTrim getTrim() const;
    // The LAME header's encoder delay and padding in frames; false when the stream has no LAME header.
    bool getEncoderDelayAndPadding(UInt32& delay, UInt32& padding) const;

    // The frame length in bytes of a header word; 0 when the word is no valid header.
    static UInt32 getFrameLength(UInt32 header);
    static bool isValidHeader(UInt32 header);

private:
    struct SInternals;

    explicit CMPEGAudioFrameScanner(const SMPEGAudioFrameScannerCallbacks& callbacks);
    void runOpening();

    std::unique_ptr<SInternals> mInternals;
};
