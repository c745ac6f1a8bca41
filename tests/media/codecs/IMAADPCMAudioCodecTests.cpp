/*
 * Checks the IMA ADPCM codec end to end over streams held in memory, comparing encoded bytes,
 * decoded samples, time stamps and result codes. The helpers build a track and a test signal, run
 * an encoder to its finish, and wrap a decoder that keeps the result and stamp of its last read.
 * Most data makes a round trip: samples are encoded into a memory stream, the stream's position is
 * set back to 0, and a decoder reads it again. Hand-built blocks cover what an encoder would not
 * produce. The codecs reach a stream through callbacks that hold a plain pointer to it, so a
 * stream has to stay in place for as long as its codec is used.
 */
#include "media/MediaStartup.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/codecs/CDVIIntelIMAADPCMAudioCodec.h"

#include "../../LogCapture.h"
#include "MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A block has 256 bytes per channel. Its 4-byte header carries the first frame, and the other 252
// bytes hold two nibbles each, so 1 + 504 = 505 frames.
constexpr UInt32 kIMAFrames = 505;

std::unique_ptr<CAudioTrackMediaInfo> sIMATrack(UInt16 channelMap, Float32 rate = 44100)
{
    auto track = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    track->setCodecTypeID(kDVIIntelIMAADPCMCodecID);
    track->setBits(16);
    track->setChannelMap(channelMap);
    track->setSampleRate(rate);
    return track;
}

// A loud two-channel signal that sweeps the step sizes up and down.
std::vector<SInt16> sSignal(UInt32 frames, UInt32 channels)
{
    // Samples are interleaved, so channel c of frame f is at f * channels + c. The indexing in the
    // tests below relies on this.
    std::vector<SInt16> samples(size_t(frames) * channels);
    for (UInt32 frame = 0; frame < frames; frame++)
        for (UInt32 channel = 0; channel < channels; channel++)
            samples[size_t(frame) * channels + channel] =
                SInt16(std::lround(20000 * std::sin(frame * (0.05 + 0.03 * channel))));
    return samples;
}

// Encodes the samples in buffers of the given frame count, then finishes.
struct SIMAEncoded
{
    // The write callbacks point at this stream, so the struct is filled in place through a
    // reference and not returned by value.
    CMemoryStream mStream;
    CTimeInfo mDuration;
    // Counted before finish(), so it shows what encode() wrote by itself. The difference from
    // mBlocks is what finish() added.
    UInt32 mBlocksAfterPerform = 0;
    UInt32 mBlocks = 0;
};

// Returns void because ASSERT_EQ needs a void function. A failed assertion leaves only this
// function, and the calling test goes on with whatever is in out. The channels value is used both
// as channel map and as divisor, so it has to be a plain count such as 1 or 2.
void sIMAEncode(SIMAEncoded& out, const std::vector<SInt16>& samples, UInt16 channels, UInt32 framesPerBuffer)
{
    CDVIIntelIMAADPCMAudioCodec codec;
    codec.setWriteCallbacks(out.mStream.writeCallbacks());
    // The temporary track and the returned array both live until the end of this statement, which
    // keeps the first format valid during the call.
    codec.setEncodingAudioTrackMediaInfo(*codec.getEncodingAudioTrackMediaInfos(*sIMATrack(channels))[0]);
    UInt32 frames = UInt32(samples.size() / channels);
    for (UInt32 done = 0; done < frames; done += framesPerBuffer) {
        // The last buffer takes what is left: 1000 frames in buffers of 333 go in as 333, 333, 333
        // and 1. With no samples the loop does not run, and finish() is called on an unused
        // encoder.
        UInt32 count = std::min(framesPerBuffer, frames - done);
        // Wraps the caller's samples without copying them, hence the cast. Capacity and used bytes
        // are equal, at two bytes per sample: 333 stereo frames make 1332 bytes.
        CAudioData data(const_cast<SInt16*>(samples.data()) + size_t(done) * channels, count * 2 * channels,
                        count * 2 * channels, count, count);
        ASSERT_EQ(codec.encode(&data, &out.mDuration), 0);
    }
    out.mBlocksAfterPerform = codec.getEncodedPacketCount();
    ASSERT_EQ(codec.finish(&out.mDuration), 0);
    out.mBlocks = codec.getEncodedPacketCount();
}

// Decodes from a stream that the caller owns and has to keep alive longer than this object. The
// members are public so that tests can look at the outcome of the last read.
class CIMADecoder
{
public:
    // The channels value becomes the track's channel map and also scales the buffer sizes, so a
    // map with more than a plain count in it would give wrong sizes here.
    CIMADecoder(CMemoryStream& stream, UInt16 channels) : mChannels(channels)
    {
        mCodec.setReadCallbacks(stream.readCallbacks());
        mCodec.setDecodingAudioTrackMediaInfo(
            *mCodec.getDecodingAudioTrackMediaInfos(*sIMATrack(channels))[0]);
    }

    // Frames decoded into a buffer of the frame count; the result and time stamp are kept.
    std::vector<SInt16> read(UInt32 frames, const SAudioReadPosition& position = SAudioReadPosition())
    {
        // A new buffer for each read, so no count or stamp of an earlier read can be mistaken for
        // a result of this one.
        CAudioData data(frames * 2 * mChannels);
        mResult = mCodec.decode(&data, position);
        mStamp = data.getSampleCount();
        const SInt16* samples = static_cast<const SInt16*>(data.getBytes());
        // Ties the frame count to the byte count before the bytes are turned into samples. It does
        // not stop the read, so a mismatch still returns the samples.
        EXPECT_EQ(data.getFrameCount() * 2 * mChannels, data.getUsedByteCount());
        return std::vector<SInt16>(samples, samples + data.getUsedByteCount() / 2);
    }

    std::vector<SInt16> readAll()
    {
        std::vector<SInt16> all;
        for (;;) {
            // 300 does not divide 505, so the reads cross block borders: the second one takes the
            // last 205 frames of block 0 and continues with block 1.
            std::vector<SInt16> some = read(300);
            // Samples that came with an error are dropped. This loses nothing as long as the codec
            // delivers the last frames with 0 and reports the end on the next read, which the
            // short-block test checks.
            if (mResult != 0)
                break;
            all.insert(all.end(), some.begin(), some.end());
        }
        EXPECT_EQ(mResult, kEndOfDataError);
        return all;
    }

    CDVIIntelIMAADPCMAudioCodec mCodec;
    UInt32 mChannels;
    ResultCode mResult = 0;
    SInt64 mStamp = -1;
};

// The position is counted in samples at 44100, the default rate of sIMATrack(), so the sample
// number is also the frame number in the track.
SAudioReadPosition sSeek(SInt64 sample)
{
    SAudioReadPosition position;
    position.mMode = SAudioReadPosition::kModeSeek;
    position.mTime = CTimeInfo(CTimeInfo::kFormatSamples, sample, 44100);
    return position;
}

// A block of the channels with the headers given and every data byte the same.
std::vector<UInt8> sBlock(const std::vector<std::pair<SInt16, UInt8>>& headers, UInt8 dataByte)
{
    std::vector<UInt8> block(256 * headers.size(), dataByte);
    for (size_t channel = 0; channel < headers.size(); channel++) {
        // The predictor is stored low byte first. Going through UInt16 keeps the bit pattern of
        // negative values: -2000 is 0xF830 and is stored as 0x30, 0xF8.
        block[channel * 4] = UInt8(UInt16(headers[channel].first));
        block[channel * 4 + 1] = UInt8(UInt16(headers[channel].first) >> 8);
        block[channel * 4 + 2] = headers[channel].second;
        block[channel * 4 + 3] = 0xEE; // reserved: ignored
    }
    return block;
}

} // namespace

TEST(IMAADPCMAudioCodec, AStereoBlockIs512BytesOf505FramesWithTheHeadersAsFrameZero)
{
    EXPECT_EQ(CDVIIntelIMAADPCMAudioCodec::getBytesPerBlock(2), 512u);
    // A channel map of 0x0106 counts as six channels here, so the size comes from the low byte and
    // not from the whole value.
    EXPECT_EQ(CDVIIntelIMAADPCMAudioCodec::getBytesPerBlock(0x0106), 256u * 6);
    EXPECT_EQ(CDVIIntelIMAADPCMAudioCodec::getFramesPerBlock(), kIMAFrames);

    // Nibble 0 adds step >> 3 and lowers the index by one: from index 10 (step 17) the right channel
    // climbs by 2, 2, 2, 1, … while the left (index 0, step 7) stays where its header put it.
    CMemoryStream stream(sBlock({{1000, 0}, {-2000, 10}}, 0x00));
    CIMADecoder decoder(stream, 2);
    // Asks for more than the single block holds. The 505 frames come with result 0, and the end of
    // the data is reported only by the next read.
    std::vector<SInt16> samples = decoder.read(600);
    ASSERT_EQ(decoder.mResult, 0);
    ASSERT_EQ(samples.size(), 2u * kIMAFrames);
    EXPECT_EQ(decoder.mStamp, 0);
    // At indices 10, 9, 8, 7 and 6 the steps are 19, 17, 16, 14 and 13. Shifted right by three
    // they give 2, 2, 2, 1 and 1, which takes -2000 to -1992 in five frames.
    const SInt16 right[] = {-2000, -1998, -1996, -1994, -1993, -1992};
    for (UInt32 frame = 0; frame < 6; frame++) {
        EXPECT_EQ(samples[2 * frame], 1000) << frame;
        EXPECT_EQ(samples[2 * frame + 1], right[frame]) << frame;
    }
    // Frame 504 is the last of the block. The left channel has not moved because 7 >> 3 is 0 and
    // the index cannot go below 0.
    EXPECT_EQ(samples[2 * 504], 1000);
    EXPECT_EQ(decoder.read(10).size(), 0u);
    EXPECT_EQ(decoder.mResult, kEndOfDataError);
}

TEST(IMAADPCMAudioCodec, NeverDecodesMinus32768)
{
    // A header at −32768 and nibbles that keep going down as far as they can; a header step index above
    // 88 is read as 88.
    CMemoryStream stream(sBlock({{-32768, 200}}, 0xFF));
    CIMADecoder decoder(stream, 1);
    std::vector<SInt16> samples = decoder.read(kIMAFrames);
    ASSERT_EQ(samples.size(), kIMAFrames);
    // The minimum covers frame 0 too, so the header's own -32768 has to be raised to -32767 and
    // not just the samples computed from nibbles.
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -32767);

    // Encoding full-scale negative samples gives back −32767 at best.
    SIMAEncoded encoded;
    sIMAEncode(encoded, std::vector<SInt16>(2 * kIMAFrames, -32768), 1, 1000);
    // The encoder leaves the position behind its last block. Setting it directly rewinds the
    // stream without adding an entry to mSeeks.
    encoded.mStream.mPosition = 0;
    CIMADecoder again(encoded.mStream, 1);
    std::vector<SInt16> decoded = again.readAll();
    ASSERT_EQ(decoded.size(), 2 * kIMAFrames);
    EXPECT_EQ(*std::min_element(decoded.begin(), decoded.end()), -32767);
    EXPECT_EQ(decoded.back(), -32767);
}

TEST(IMAADPCMAudioCodec, EncodesWholeBlocksAndPadsTheLastWithOnlyItsRealFramesCounted)
{
    std::vector<SInt16> input = sSignal(1000, 2);
    // 1000 frames fill one block of 505 and leave 495, so 10 frames of padding complete the
    // second. Whether they arrive at once, in uneven pieces or one by one must not change the
    // bytes or the counts.
    for (UInt32 framesPerBuffer : {1000u, 333u, 1u}) {
        SCOPED_TRACE(framesPerBuffer);
        SIMAEncoded encoded;
        sIMAEncode(encoded, input, 2, framesPerBuffer);
        // encode() writes a block once it is full. The 495 remaining frames wait in the codec
        // until finish().
        EXPECT_EQ(encoded.mBlocksAfterPerform, 1u);
        EXPECT_EQ(encoded.mBlocks, 2u);
        EXPECT_EQ(encoded.mDuration.getSampleCount(), 1000);
        EXPECT_EQ(encoded.mDuration.getSampleRate(), 44100.0f);
        ASSERT_EQ(encoded.mStream.mBytes.size(), 1024u);

        // The first block starts from index 0; the second block's header indices are where the first
        // block's last nibbles left them (a loud signal never ends a block at 0).
        const std::vector<UInt8>& bytes = encoded.mStream.mBytes;
        // Byte 2 is the step index in the first channel's header and byte 6 the one in the second
        // channel's header.
        EXPECT_EQ(bytes[2], 0);
        EXPECT_EQ(bytes[6], 0);
        for (UInt32 channel = 0; channel < 2; channel++) {
            // Starts from the header of block 0: step index 0, as checked above, and the predictor
            // put together from its two bytes. Running the nibbles through this state gives the
            // index the encoder must have reached.
            SIMAADPCMChannelState state{0, SInt16(bytes[channel * 4] | (bytes[channel * 4 + 1] << 8))};
            for (UInt32 g = 0; g < 63; g++)
                for (UInt32 k = 0; k < 4; k++) {
                    // After the two 4-byte headers the channels take turns with 4 bytes each, so a
                    // group is 8 bytes. The last byte read is 8 + 62 * 8 + 4 + 3 = 511, the end of
                    // the block. The low nibble is the earlier frame.
                    UInt8 byte = bytes[8 + g * 8 + channel * 4 + k];
                    (void)decodeIMAADPCMNibble(state, byte & 15);
                    (void)decodeIMAADPCMNibble(state, byte >> 4);
                }
            // If the index were 0, the next check would also pass for an encoder that resets it at
            // each block.
            EXPECT_NE(state.mStepIndex, 0);
            EXPECT_EQ(bytes[512 + channel * 4 + 2], state.mStepIndex) << channel;
            EXPECT_EQ(bytes[512 + channel * 4 + 3], 0);
        }
        // Header predictors are the block's first input frame.
        EXPECT_EQ(SInt16(bytes[512] | (bytes[513] << 8)), input[2 * 505]);
        EXPECT_EQ(SInt16(bytes[516] | (bytes[517] << 8)), input[2 * 505 + 1]);

        // Decoded, the signal comes back closely once the step size has caught up with it.
        encoded.mStream.mPosition = 0;
        CIMADecoder decoder(encoded.mStream, 2);
        std::vector<SInt16> decoded = decoder.readAll();
        // The stream does not tell padding from signal, so the decoder delivers two full blocks.
        // Only the encoder's duration knows about the 1000 real frames.
        ASSERT_EQ(decoded.size(), 2u * 1010);
        // Starts at frame 32, since the first block begins with the smallest step and lags behind
        // the loud signal. The bound is the input size, which leaves the 10 padding frames out.
        for (size_t i = 2 * 32; i < input.size(); i++)
            ASSERT_LE(std::abs(decoded[i] - input[i]), 1200) << i;
    }
}

TEST(IMAADPCMAudioCodec, FinishingWithNothingBufferedWritesNothing)
{
    SIMAEncoded none;
    sIMAEncode(none, {}, 2, 100);
    EXPECT_EQ(none.mBlocks, 0u);
    EXPECT_TRUE(none.mStream.mBytes.empty());

    SIMAEncoded exact;
    // 1010 frames in buffers of 64 leave 50 for the last one, which completes block 2 exactly.
    // finish() then has nothing to pad and must not add a third block.
    sIMAEncode(exact, sSignal(2 * kIMAFrames, 1), 1, 64);
    EXPECT_EQ(exact.mBlocks, 2u);
    EXPECT_EQ(exact.mStream.mBytes.size(), 512u);
    EXPECT_EQ(exact.mDuration.getSampleCount(), SInt64(2 * kIMAFrames));
}

TEST(IMAADPCMAudioCodec, SeeksWithinTheBufferedBlockOrToTheBlockThatHoldsTheSampleStartAtTheSample)
{
    SIMAEncoded encoded;
    sIMAEncode(encoded, sSignal(3 * kIMAFrames, 2), 2, 3 * kIMAFrames);
    std::vector<SInt16> all;
    {
        // Each part works on its own copy of the encoded bytes, so position and mSeeks start
        // fresh.
        CMemoryStream stream(encoded.mStream.mBytes);
        all = CIMADecoder(stream, 2).readAll();
        ASSERT_EQ(all.size(), 2u * 3 * kIMAFrames);
    }

    // Block 1 buffered: delivery starts at its frame 495, stamped 1000, without moving the stream.
    {
        CMemoryStream stream(encoded.mStream.mBytes);
        CIMADecoder decoder(stream, 2);
        (void)decoder.read(kIMAFrames + 1);
        // 506 frames take all of block 0 and one frame of block 1, which leaves block 1 buffered.
        // Sample 1000 is its frame 1000 - 505 = 495.
        ASSERT_EQ(decoder.mResult, 0);
        std::vector<SInt16> samples = decoder.read(4, sSeek(1000));
        ASSERT_EQ(decoder.mResult, 0);
        EXPECT_EQ(decoder.mStamp, 1000);
        EXPECT_TRUE(stream.mSeeks.empty());
        // Frame 1000 begins at interleaved sample 2000, and four stereo frames are eight samples.
        EXPECT_EQ(samples, std::vector<SInt16>(all.begin() + 2000, all.begin() + 2008));
        // And it goes on from there into block 2.
        samples = decoder.read(20);
        EXPECT_EQ(decoder.mStamp, 1004);
        // Frames 1004 to 1009 are the last six of block 1, and the other 14 come from block 2. A
        // seek that lost track of the place in the block would show at this border.
        EXPECT_EQ(samples, std::vector<SInt16>(all.begin() + 2008, all.begin() + 2048));
    }
    // Nothing or another block buffered: the stream moves to byte 512, and block 1 is decoded and delivered
    // from the sample on, stamped 1000, and goes on into block 2.
    for (UInt32 before : {0u, 10u}) {
        SCOPED_TRACE(before);
        CMemoryStream stream(encoded.mStream.mBytes);
        CIMADecoder decoder(stream, 2);
        if (before != 0)
            (void)decoder.read(before);
        std::vector<SInt16> samples = decoder.read(4, sSeek(1000));
        ASSERT_EQ(decoder.mResult, 0);
        EXPECT_EQ(decoder.mStamp, 1000);
        // 1000 / 505 is 1, so the block starts at byte 1 * 512. One entry means the codec goes
        // straight there, whether or not it had read before.
        EXPECT_EQ(stream.mSeeks, std::vector<SInt64>{512});
        EXPECT_EQ(samples, std::vector<SInt16>(all.begin() + 2000, all.begin() + 2008));
        samples = decoder.read(20);
        EXPECT_EQ(decoder.mStamp, 1004);
        EXPECT_EQ(samples, std::vector<SInt16>(all.begin() + 2008, all.begin() + 2048));
    }
    // A failing seek is answered.
    {
        CMemoryStream stream(encoded.mStream.mBytes);
        stream.mSeekFailure = makePOSIXResultCode(5);
        CIMADecoder decoder(stream, 2);
        (void)decoder.read(4, sSeek(600));
        // Sample 600 is in block 1 and nothing is buffered, so the codec has to move the stream.
        // The stream's own error code must come back unchanged.
        EXPECT_EQ(decoder.mResult, makePOSIXResultCode(5));
    }
}

TEST(IMAADPCMAudioCodec, AShortLastBlockEndsTheStreamWithoutLosingTheFramesBeforeIt)
{
    SIMAEncoded encoded;
    sIMAEncode(encoded, sSignal(2 * kIMAFrames, 1), 1, 2 * kIMAFrames);
    std::vector<UInt8> bytes = encoded.mStream.mBytes;
    // Keeps block 0 and the first 100 bytes of block 1. A mono block needs 256 bytes, so no frame
    // of the cut block is delivered.
    bytes.resize(256 + 100);
    CMemoryStream stream(bytes);
    CIMADecoder decoder(stream, 1);
    EXPECT_EQ(decoder.read(400).size(), 400u);
    EXPECT_EQ(decoder.mResult, 0);
    // The rest of block 0, then the cut block: the 105 frames still come with 0.
    EXPECT_EQ(decoder.read(400).size(), 105u);
    EXPECT_EQ(decoder.mResult, 0);
    EXPECT_EQ(decoder.read(400).size(), 0u);
    EXPECT_EQ(decoder.mResult, kEndOfDataError);
}

TEST(IMAADPCMAudioCodec, UpdatesDurationAndBitRateFromWholeBlocks)
{
    struct SCase
    {
        UInt32 mBytes;
        SInt64 mDuration;
        UInt32 mBitRate; // 12345: left as it was
    };
    // Stereo at 44100 Hz: 512-byte blocks. 1124 bytes: 2 blocks, 8992 / 1010 = 8 bits per frame.
    const SCase cases[] = {{0, 0, 12345}, {511, 0, 12345}, {512, 505, 44100 * 8}, {1124, 1010, 44100 * 8}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mBytes);
        CMemoryStream stream(std::vector<UInt8>(c.mBytes));
        CDVIIntelIMAADPCMAudioCodec codec;
        codec.setReadCallbacks(stream.readCallbacks());
        std::unique_ptr<CAudioTrackMediaInfo> trackInfo = sIMATrack(2);
        CAudioTrackMediaInfo& track = *trackInfo;
        track.setBitRate(12345);
        // Both starting values differ from every expected result, so the test can tell a field
        // that was written from one left alone. The duration becomes 0 even when there is no whole
        // block.
        track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, 77, 44100);
        ASSERT_EQ(
            codec.updateTrackMediaInfo(&track, CAudioCodec::kUpdateDuration | CAudioCodec::kUpdateBitRate),
            0);
        EXPECT_EQ(track.getDuration().getSampleCount(), c.mDuration);
        EXPECT_EQ(track.getBitRate(), c.mBitRate);
    }
}

TEST(IMAADPCMAudioCodec, OffersSixteenBitPCMAtTheTracksRateAndChannels)
{
    CDVIIntelIMAADPCMAudioCodec codec;
    for (bool decoding : {true, false}) {
        std::unique_ptr<CAudioTrackMediaInfo> track = sIMATrack(0x0106, 22050);
        // Decoder output and encoder input have the same format, so one set of checks serves both
        // directions. The file's own codec ID must not show up in it.
        TPtrArray<CAudioTrackMediaInfo*> formats = decoding ? codec.getDecodingAudioTrackMediaInfos(*track)
                                                            : codec.getEncodingAudioTrackMediaInfos(*track);
        ASSERT_EQ(formats.getCount(), 1u);
        EXPECT_EQ(formats[0]->getCodecTypeID(), UInt32('NONE'));
        EXPECT_EQ(formats[0]->getBits(), 16);
        EXPECT_EQ(formats[0]->getSampleRate(), 22050.0f);
        EXPECT_EQ(formats[0]->getChannelMap(), 0x0106);
    }
}

TEST(IMAADPCMAudioCodec, RegistersItsSettingsSharedWithTheAIFFCFormat)
{
    // Runs before the registry is asked for the codec's name, its decoder and encoder, and its
    // settings.
    startupMediaLayer();
    EXPECT_EQ(CAudioCodecRegistry::getEncoderNameForID(kDVIIntelIMAADPCMCodecID),
              CString("DVI/Intel IMA ADPCM 4:1"));
    EXPECT_TRUE(CAudioCodecRegistry::createDecoder(kDVIIntelIMAADPCMCodecID));
    EXPECT_TRUE(CAudioCodecRegistry::createEncoder(kDVIIntelIMAADPCMCodecID));

    std::unique_ptr<CAudioCodecEncodingSettings> wave =
        CAudioCodecRegistry::createEncodingSettings(kDVIIntelIMAADPCMCodecID);
    ASSERT_TRUE(wave);
    CAudioCodecEncodingSettings aiff;
    // setUpIMAADPCMEncodingSettings() chooses the rates by codec ID, so the ID has to be set
    // before the call.
    aiff.mCodecID = 'ima4';
    setUpIMAADPCMEncodingSettings(aiff);
    for (CAudioCodecEncodingSettings* settings : {wave.get(), &aiff}) {
        bool isWave = settings == wave.get();
        SCOPED_TRACE(isWave);
        EXPECT_TRUE(settings->mAllowUnchangedSampleRate);
        EXPECT_TRUE(settings->mAllowOtherSampleRate);
        EXPECT_TRUE(settings->mAllowPullUpPullDownSampleRates);
        EXPECT_EQ(settings->mAllowHighSampleRates, !isWave);
        EXPECT_FALSE(settings->mAllowUnchangedBits);
        EXPECT_TRUE(settings->mAllowUnchangedChannels);
        ASSERT_EQ(settings->getBitsCount(), 1u);
        EXPECT_EQ(settings->getBitsAtIndex(0), 16);
        // The WAVE list ends at 48000 with 8 rates. The 'ima4' list has 4 more and goes up to
        // 192000, in line with mAllowHighSampleRates.
        ASSERT_EQ(settings->getSampleRateCount(), isWave ? 8u : 12u);
        EXPECT_EQ(settings->getSampleRateAtIndex(0), 8000.0f);
        EXPECT_EQ(settings->getSampleRateAtIndex(settings->getSampleRateCount() - 1),
                  isWave ? 48000.0f : 192000.0f);
        ASSERT_EQ(settings->getChannelMapCount(), 10u);
        EXPECT_EQ(settings->getChannelMapAtIndex(0), 1);
        EXPECT_EQ(settings->getChannelMapAtIndex(9), 10);

        // The default correction takes 96 kHz to 48 kHz for WAVE only.
        std::unique_ptr<CAudioTrackMediaInfo> track = sIMATrack(2, 96000);
        // makeLegal() changes the track it is given, so each pass builds a new one.
        settings->makeLegal(*track);
        EXPECT_EQ(track->getSampleRate(), isWave ? 48000.0f : 96000.0f);
    }

    CAudioCodecEncodingSettings other;
    // With an ID that is neither of the two, the call adds no rates and leaves the flag off.
    other.mCodecID = 'alaw';
    setUpIMAADPCMEncodingSettings(other);
    EXPECT_EQ(other.getSampleRateCount(), 0u);
    EXPECT_FALSE(other.mAllowOtherSampleRate);
}
