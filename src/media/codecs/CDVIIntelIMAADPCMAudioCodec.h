// The WAVE IMA ADPCM codec (format tag 0x0011, "DVI/Intel IMA ADPCM 4:1"): 4-bit IMA ADPCM in blocks of
// B bytes per channel, 16-bit linear samples on the other side. It is the program's own coder; no library
// is involved. It writes blocks of 256 bytes per channel (505 sample frames); it reads the block size the
// file's 'fmt ' body states (the stream's magic cookie), 256 bytes per channel when there is none: other
// programs write 512, 1024 or 2048.
//
// A block of c channels is B × c bytes, numbers little-endian:
//   header, 4 bytes per channel from channel 0: Int16 predictor (also the block's first sample of that
//   channel), UInt8 step index 0-88, UInt8 reserved (0 written, ignored read);
//   (B − 4) ÷ 4 groups, each 4 bytes per channel in channel order = 8 samples of that channel, the earlier
//   sample in the low nibble.
// So frame 0 comes from the headers and frame 1 + 8g + k (k = 0-7) from group g: a block holds
// (B − 4) × 2 + 1 frames, of which the 'fmt ' body's samples per block are delivered.
//
// The encoder carries each channel's step index from block to block for the whole stream; decoding
// clamps the predictor to ±32767, so −32768 never comes out (and the encoder never starts a block on it,
// so that both sides track the same values).
#pragma once

#include "media/codecs/CAudioCodec.h"
#include "media/codecs/CAudioCodecEncodingSettings.h"

inline constexpr UInt32 kDVIIntelIMAADPCMCodecID = 0x6D730011;

// How the blocks of a stream are cut: bytes of one channel's share of a block (a multiple of 4 above 4)
// and the sample frames delivered from each block (at most the (B − 4) × 2 + 1 it holds).
struct SIMAADPCMBlockLayout
{
    UInt32 mBytesPerChannel = 256;
    UInt32 mFramesPerBlock = 505;
};
// The layout a WAVE 'fmt ' body of IMA ADPCM states: block align ÷ channels and, when the body holds it,
// the samples per block of its extra bytes (else all the block holds). False, with the reason in *reason,
// for 4 bits per sample missing, a block align that isn't a multiple of 4 bytes per channel above the
// header, or more samples per block than the block holds; an empty body is the codec's own layout.
bool readIMAADPCMBlockLayout(const CData& formatBody, UInt16 channels, SIMAADPCMBlockLayout& layout,
                             CString* reason = nullptr);

class CDVIIntelIMAADPCMAudioCodec : public CAudioCodec
{
public:
    CDVIIntelIMAADPCMAudioCodec();
    ~CDVIIntelIMAADPCMAudioCodec() override;

    // Bytes of one block it writes: 256 × the low byte of the channel count.
    static UInt32 getBytesPerBlock(UInt16 channels);
    // Sample frames of one block it writes: 505.
    static UInt32 getFramesPerBlock();

    // One entry: 16-bit integer PCM at the track's rate with its full channel map.
    TPtrArray<CAudioTrackMediaInfo*>
    getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack) override;
    // Counts whole blocks of the stream: duration = blocks × frames per block; bit rate = rate × (bytes × 8
    // ÷ (blocks × frames per block)), the division in integers, left as it was when there is no whole block.
    // A track without channels is 'Core' 'Parm'.
    [[nodiscard]] ResultCode updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags) override;
    // Fills the buffer with as many 16-bit interleaved frames as it holds. A seek within the buffered block
    // starts at the sample asked for; any other seek moves the stream to the start of the block that holds
    // it and delivers from that block's first frame (the time stamp says which). A last block cut short is
    // not decoded: the frames delivered before it are answered with 0, a call that delivers none answers
    // 'OSSt' -39. A buffer smaller than one frame, or a block layout the stream's cookie can't
    // have, is 'Core' 'Parm'.
    [[nodiscard]] ResultCode decode(CAudioData* data, const SAudioReadPosition& position) override;

    // One entry: 16-bit integer PCM at the track's rate with its full channel map.
    TPtrArray<CAudioTrackMediaInfo*>
    getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack) override;
    // Blocks written so far.
    UInt32 getEncodedPacketCount() override;
    // Takes 16-bit interleaved frames; every full block is written at once and adds 505 samples to the
    // duration. A write failure is answered at once.
    [[nodiscard]] ResultCode performEncode(CAudioData* data, CTimeInfo* position,
                                           CTimeInfo* duration) override;
    // Writes the frames still buffered as a last block padded with silence; the duration gains only the
    // real frames.
    [[nodiscard]] ResultCode finishEncode(CTimeInfo* position, CTimeInfo* duration) override;

    // Registers 0x6D730011 as decoder and encoder with setUpIMAADPCMEncodingSettings.
    static void registerCodec();

private:
    struct SRecord;
    std::unique_ptr<SRecord> mRecord;
};

// The encoding choices of the IMA ADPCM formats, by the settings' codec ID: 'ima4' (AIFF-C) allows every
// standard rate, 0x6D730011 (WAVE) the rates up to 48000 Hz; both 16 bits only and 1 to 10 channels. Any
// other codec ID is left as it is.
void setUpIMAADPCMEncodingSettings(CAudioCodecEncodingSettings& settings);

// The coder itself, for tests and for containers that frame the blocks their own way.
struct SIMAADPCMChannelState
{
    SInt16 mStepIndex = 0;
    SInt32 mPredictor = 0;
};
// The sample a nibble gives; the state moves on.
SInt16 decodeIMAADPCMNibble(SIMAADPCMChannelState& state, UInt8 nibble);
// The nibble for a sample; the state moves on exactly as decodeIMAADPCMNibble does with that nibble.
UInt8 encodeIMAADPCMSample(SIMAADPCMChannelState& state, SInt16 sample);
