// The system-converter codec encoding through the write callbacks a media file installs: A-law, µ-law
// and IMA4 against ffmpeg's own encoders byte for byte, Apple Lossless back to the exact samples in
// ffmpeg and here, AAC packets that ffmpeg plays with the frames they claim, the settings record's effect,
// the cookies, and the registration of the encoders.
#include "media/codecs/CCoreAudioAudioCodec.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../../platform/AudioTestSupport.h"
#include "media/MediaStartup.h"
#include "media/codecs/CAACAudioCodecEncodingSettings.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/codecs/CCoreAudioCodecEncoders.h"
#include "platform/AudioCodecCookies.h"
#include "platform/AudioConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

using audiotest::runTool;

namespace {

// What the codec wrote: the bytes, and each write's size, packets and frames.
struct SEncoded
{
    std::vector<UInt8> mBytes;
    // The three vectors run in parallel, one entry a write, so a write starts in mBytes at the sum
    // of the sizes before it.
    std::vector<UInt32> mSizes;
    std::vector<UInt32> mPackets;
    std::vector<UInt32> mFrames;
    // Fetched after the last encode but before finish, so a test can tell whether a cookie is
    // offered too early.
    CData mCookieBeforeFinish;
    CData mCookie;
    UInt32 mPrimingFrames = 0;
    UInt32 mPacketCount = 0;
    // Comes from the CTimeInfo that encode and finish advance, so it is the codec's own account of
    // the track length. It can differ from totalFrames, which also counts priming: one second of
    // AAC has 44100 here and 45124 there.
    SInt64 mDuration = 0;
    ResultCode mEncodeResult = kNoError;
    ResultCode mFinishResult = kNoError;

    // The UInt64 start value makes accumulate sum in 64 bits; a plain 0 would make it sum in int.
    UInt64 totalFrames() const { return std::accumulate(mFrames.begin(), mFrames.end(), UInt64(0)); }

    // Installed as the write callback with the SEncoded as its context. The bytes are copied
    // during the call, so nothing here depends on the codec keeping its buffer afterwards.
    static ResultCode sWrite(void* context, CAudioData* data)
    {
        auto& encoded = *static_cast<SEncoded*>(context);
        const UInt8* bytes = static_cast<const UInt8*>(data->getBytes());
        encoded.mBytes.insert(encoded.mBytes.end(), bytes, bytes + data->getUsedByteCount());
        encoded.mSizes.push_back(data->getUsedByteCount());
        encoded.mPackets.push_back(data->getPacketCount());
        encoded.mFrames.push_back(data->getFrameCount());
        return kNoError;
    }
};

// The input as a writer feeds it: interleaved samples of one format, in buffers of `chunk` frames.
struct SInput
{
    UInt32 mCodecType = CAudioTrackMediaInfo::kCodecTypeIntegerPCM;
    UInt8 mBits = 16;
    UInt16 mChannels = 2;
    Float32 mRate = 44100;
    std::vector<UInt8> mBytes;

    // Whole frames only, since the integer divisions drop a partial one at the end. At 16 bits and
    // 2 channels, 40008 bytes are 20004 samples and so 10002 frames. The depth must be at least 8
    // bits and the channel count above zero, or this divides by zero.
    UInt32 frames() const { return UInt32(mBytes.size() / (mBits / 8) / mChannels); }
};

SInput sInt16(const std::vector<int16_t>& samples, UInt16 channels, Float32 rate = 44100)
{
    return SInput{CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 16, channels, rate,
                  audiotest::bytesOf(samples)};
}

SInput sFloat(const std::vector<int16_t>& samples, UInt16 channels, Float32 rate = 44100)
{
    std::vector<float> floats(samples.size());
    // A 16-bit value over 32768 is held exactly by a float and lies from -1 to just below 1, so
    // this input carries the same samples as sInt16 and can be expected to encode to the same
    // bytes.
    for (size_t i = 0; i < samples.size(); i++)
        floats[i] = float(samples[i]) / 32768.0f;
    return SInput{CAudioTrackMediaInfo::kCodecTypeFloatPCM, 32, channels, rate, audiotest::bytesOf(floats)};
}

// Runs one whole encode: callbacks, input format and settings go in first, then the buffers, then
// finish, and last the cookie, priming and counts are collected. A failing encode returns at once
// and leaves mFinishResult at kNoError, so a test has to look at mEncodeResult before it trusts
// the rest. The chunk must be above zero, or the loop would not advance.
SEncoded sEncode(UInt32 codecID, const SInput& input, UInt32 chunk, const CData& settings = CData())
{
    // Has to run before the registry is asked for an encoder. It is called again for each encode,
    // so it must tolerate repeated calls.
    startupMediaLayer();
    SEncoded encoded;
    std::unique_ptr<CAudioCodec> codec = CAudioCodecRegistry::createEncoder(codecID);
    EXPECT_NE(codec, nullptr);
    if (!codec)
        return encoded;
    SAudioCodecWriteCallbacks callbacks;
    callbacks.mWriteData = SEncoded::sWrite;
    callbacks.mContext = &encoded;
    codec->setWriteCallbacks(callbacks);
    CAudioTrackMediaInfo format(nullptr);
    format.setCodecTypeID(input.mCodecType);
    format.setBits(input.mBits);
    format.setSampleRate(input.mRate);
    // A bare channel count serves as the map, because the count sits in the map's low byte.
    format.setChannelMap(input.mChannels);
    codec->setEncodingAudioTrackMediaInfo(format);
    codec->setEncodingSettings(settings);

    // The codec is handed pointers into a private copy, so the caller's input stays as it was and
    // can be encoded again or compared with the result.
    std::vector<UInt8> bytes = input.mBytes;
    UInt32 frameSize = (input.mBits / 8) * input.mChannels;
    CTimeInfo duration;
    for (UInt32 frame = 0; frame < input.frames(); frame += chunk) {
        // The last buffer takes what remains: 10002 frames in chunks of 4096 go in as 4096, 4096
        // and 1810.
        UInt32 frames = std::min(chunk, input.frames() - frame);
        // The buffer is full, so its two sizes agree, and a PCM packet is one frame, so its two
        // counts agree as well. The offset is widened to size_t before the multiplication so that
        // it can't wrap at 32 bits.
        CAudioData data(bytes.data() + size_t(frame) * frameSize, frames * frameSize, frames * frameSize,
                        frames, frames);
        encoded.mEncodeResult = codec->encode(&data, &duration);
        if (encoded.mEncodeResult != kNoError)
            return encoded;
    }
    encoded.mCookieBeforeFinish = codec->getMagicCookie();
    // More writes can arrive during this call, because frames that don't fill a packet have to
    // wait until the codec knows that the input has ended. The cookie and the counts are therefore
    // read after it.
    encoded.mFinishResult = codec->finish(&duration);
    encoded.mCookie = codec->getMagicCookie();
    encoded.mPrimingFrames = codec->getPrimingFrameCount();
    encoded.mPacketCount = codec->getEncodedPacketCount();
    encoded.mDuration = duration.getSampleCount();
    return encoded;
}

std::vector<UInt8> sVector(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    return std::vector<UInt8>(bytes, bytes + data.getLength());
}

// The sound data of an AIFF-C file (after the SSND offset and block size).
std::vector<UInt8> sSoundDataOfAIFF(const std::vector<UInt8>& file)
{
    // Starts behind the 12-byte FORM header and goes from chunk to chunk, each with a four-byte ID
    // and a big-endian size.
    for (size_t at = 12; at + 8 <= file.size();) {
        UInt32 size = audiotest::readBE32(file.data() + at + 4);
        // The chunk's data starts at at + 8 and opens with the two four-byte fields, so the sound
        // starts at at + 16. Its end is clipped to the file in case the size runs past it.
        if (!std::memcmp(file.data() + at, "SSND", 4) && (at + 16 <= file.size()))
            return std::vector<UInt8>(file.begin() + SInt64(at + 16),
                                      file.begin() + SInt64(std::min<size_t>(file.size(), at + 8 + size)));
        // A chunk of odd size is followed by a pad byte that its size leaves out: a size of 5
        // moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    // No sound chunk was found; the caller asserts that the result isn't empty before comparing
    // with it.
    return {};
}

// A CAF file of the packets, as a container would store them.
std::vector<UInt8> sCAF(OSType formatID, UInt32 flags, const SInput& input, const SEncoded& encoded,
                        UInt32 bytesPerPacket, UInt32 framesPerPacket, UInt32 bits)
{
    audiotest::SCAFFile caf;
    caf.mFormat = platform::SAudioStreamFormat{
        input.mRate, formatID, flags, bytesPerPacket, framesPerPacket, 0, input.mChannels, bits, 0};
    caf.mCookie = sVector(encoded.mCookie);
    // Zero bytes per packet marks packets of varying size, which a reader can't find without a
    // table of their sizes. The number of writes stands for the number of packets, which holds
    // because such packets are written one at a time. For Apple Lossless, three packets of 4096
    // frames less the 10002 given leave a remainder of 2286.
    if (bytesPerPacket == 0) {
        caf.mPacketSizes = encoded.mSizes;
        caf.mValidFrames = input.frames();
        caf.mRemainderFrames = UInt32(encoded.mPackets.size() * framesPerPacket - input.frames());
    }
    caf.mData = encoded.mBytes;
    return audiotest::makeCAF(caf);
}

// Our own decoding of what was encoded, through the codec's decoder over a stream a reader would give.
std::vector<float> sDecodeHere(UInt32 codecID, const SInput& input, const SEncoded& encoded)
{
    struct SStream
    {
        std::vector<UInt8> mBytes;
        UInt64 mPosition = 0;
        CData mCookie;
        TIArray<SAudioPacketLocationInfo> mPackets;
    } stream{encoded.mBytes, 0, encoded.mCookie, {}};
    UInt64 offset = 0;
    for (size_t i = 0; i < encoded.mSizes.size(); i++) {
        // Each write becomes one entry, placed at the sum of the sizes before it: writes of 300,
        // 200 and 250 bytes start at 0, 300 and 500.
        stream.mPackets.add(new SAudioPacketLocationInfo{encoded.mFrames[i], encoded.mSizes[i], offset});
        offset += encoded.mSizes[i];
    }
    SAudioCodecReadCallbacks callbacks;
    callbacks.mContext = &stream;
    callbacks.mGetDataLength = [](void* c) { return UInt64(static_cast<SStream*>(c)->mBytes.size()); };
    callbacks.mGetMagicCookie = [](void* c) { return static_cast<SStream*>(c)->mCookie; };
    callbacks.mGetPacketLocations = [](void* c) -> const TIArray<SAudioPacketLocationInfo>* {
        return &static_cast<SStream*>(c)->mPackets;
    };
    // The mode is ignored and the offset taken as counted from the start, so this stream serves a
    // codec only as long as it seeks from the start.
    callbacks.mSetPosition = [](void* c, SInt32, SInt64 at) -> ResultCode {
        static_cast<SStream*>(c)->mPosition = UInt64(at);
        return kNoError;
    };
    callbacks.mGetPosition = [](void* c) { return static_cast<SStream*>(c)->mPosition; };
    callbacks.mReadData = [](void* c, CAudioData* data) -> ResultCode {
        auto& s = *static_cast<SStream*>(c);
        // Zero at or past the end, since the unsigned subtraction would otherwise wrap to a huge
        // count and memcpy would read outside the bytes.
        UInt64 left = (s.mPosition < s.mBytes.size()) ? s.mBytes.size() - s.mPosition : 0;
        UInt32 count = UInt32(std::min<UInt64>(left, data->getCapacity()));
        std::memcpy(data->getBytes(), s.mBytes.data() + s.mPosition, count);
        data->setUsedByteCount(count);
        s.mPosition += count;
        // A short read still succeeds. The end is reported only when nothing was left to copy, so
        // the last partial buffer reaches the decoder.
        return (count == 0) ? kEndOfDataError : kNoError;
    };

    CCoreAudioAudioCodec codec(codecID);
    codec.setReadCallbacks(callbacks);
    CAudioTrackMediaInfo fileTrack(nullptr);
    fileTrack.setCodecTypeID(codecID);
    fileTrack.setSampleRate(input.mRate);
    fileTrack.setChannelMap(input.mChannels);
    // The codec lists the formats it can decode this track to and the first is taken, so the list
    // must not be empty. The loop below reads the decoded samples as 32-bit floats.
    codec.setDecodingAudioTrackMediaInfo(*codec.getDecodingAudioTrackMediaInfos(fileTrack)[0]);
    std::vector<float> out;
    CAudioData data(32768);
    SAudioReadPosition position{SAudioReadPosition::kModeSeek,
                                CTimeInfo(CTimeInfo::kFormatSamples, 0, 44100)};
    // The bound keeps a decoder that doesn't report the end from hanging the test.
    for (int guard = 0; guard < 10000; guard++) {
        ResultCode result = codec.decode(&data, position);
        // The first call alone seeks to frame 0. Without this change each pass would start over
        // and decode the same beginning again.
        position.mMode = SAudioReadPosition::kModeContinue;
        if (result != kNoError) {
            // Another error fails the test but still ends the loop, and the caller gets what was
            // decoded up to then.
            EXPECT_EQ(result, kEndOfDataError);
            break;
        }
        const float* samples = static_cast<const float*>(data.getBytes());
        out.insert(out.end(), samples, samples + data.getFrameCount() * input.mChannels);
    }
    return out;
}

// The parts of an ES descriptor with one-byte lengths: the tags in order, and the decoder
// configuration's object type and stream byte.
struct SDescriptor
{
    std::vector<UInt8> mTags;
    UInt8 mObjectType = 0;
    UInt8 mStreamByte = 0;
    std::vector<UInt8> mAudioSpecificConfig;
};

// Flattens nested descriptors into one list of tags: it steps into tags 3 and 4, which hold
// further descriptors after their fixed fields, and over the others by their length. The loop
// condition makes sure that both the tag and the length byte can be read.
SDescriptor sParseESDescriptor(const std::vector<UInt8>& bytes)
{
    SDescriptor descriptor;
    size_t at = 0;
    while (at + 2 <= bytes.size()) {
        UInt8 tag = bytes[at];
        UInt8 length = bytes[at + 1];
        descriptor.mTags.push_back(tag);
        size_t body = at + 2;
        if (tag == 3) {
            // The ES descriptor's own fields are a two-byte ID and a flags byte, and the next
            // descriptor follows them directly as long as the flags announce no optional fields.
            at = body + 3;
        } else if (tag == 4) {
            if (body + 2 <= bytes.size()) {
                descriptor.mObjectType = bytes[body];
                descriptor.mStreamByte = bytes[body + 1];
            }
            // The fixed fields take 13 bytes: object type, stream byte, three bytes of buffer size
            // and two four-byte bit rates. The configuration with tag 5 comes next.
            at = body + 13;
        } else {
            // A configuration that runs past the end is left out instead of being copied in part,
            // so the caller sees it as empty.
            if ((tag == 5) && (body + length <= bytes.size()))
                descriptor.mAudioSpecificConfig.assign(bytes.begin() + SInt64(body),
                                                       bytes.begin() + SInt64(body + length));
            at = body + length;
        }
    }
    return descriptor;
}

// Raw AAC packets in ADTS frames for ffmpeg, from the two-byte AudioSpecificConfig.
std::vector<UInt8> sADTS(const SEncoded& encoded, const std::vector<UInt8>& config)
{
    // The configuration packs five bits of object type, four of rate index and four of channels
    // across the byte boundary, so both bytes must be there. For 0x12 0x10 that gives 0x12 >> 3 =
    // 2, (2 << 1) | 0 = 4 and (0x10 >> 3) & 15 = 2.
    UInt32 objectType = config[0] >> 3;
    UInt32 rateIndex = ((config[0] & 7) << 1) | (config[1] >> 7);
    UInt32 channels = (config[1] >> 3) & 15;
    std::vector<UInt8> stream;
    size_t offset = 0;
    for (UInt32 size : encoded.mSizes) {
        // The length in the header counts the header's own 7 bytes and has 13 bits, spread over
        // three bytes. A packet of 300 bytes gives 307, stored as 0, 38 and 3. A packet above 8184
        // bytes would not fit.
        UInt32 length = size + 7;
        // The profile field holds the object type less one, so 2 is stored as 1. With rate index 4
        // and two channels the third byte is 0x50, and the fourth is 0x80 for lengths below 2048.
        // The low bit of 0xF1 says that no checksum follows, which keeps the header at 7 bytes.
        UInt8 header[7] = {0xFF,
                           0xF1,
                           UInt8(((objectType - 1) << 6) | (rateIndex << 2) | (channels >> 2)),
                           UInt8(((channels & 3) << 6) | (length >> 11)),
                           UInt8(length >> 3),
                           UInt8(((length & 7) << 5) | 0x1F),
                           0xFC};
        stream.insert(stream.end(), header, header + 7);
        stream.insert(stream.end(), encoded.mBytes.begin() + SInt64(offset),
                      encoded.mBytes.begin() + SInt64(offset + size));
        offset += size;
    }
    return stream;
}

// Builds the record through the settings class itself, so the codec gets the bytes that class
// produces. In the tests below mode 0 is a constant rate, mode 3 is variable, and a bit rate of -1
// stands for "Recommended", which sets no target.
CData sAACSettings(SInt32 mode, SInt32 bitRate, UInt32 quality)
{
    CAACLCAudioCodecEncodingSettings settings;
    settings.mBitRateControlMode = mode;
    settings.mBitRate = bitRate;
    settings.mQuality = quality;
    return settings.getData();
}

class CoreAudioAudioCodecEncoding : public CTestFolderFixture
{
protected:
    // 10002 frames: not a whole number of IMA4 (64) or Apple Lossless (4096) packets.
    static constexpr size_t kFrames = 10002;
    // A tone at half scale whose second channel has twice the pitch of the first, 880 Hz against
    // 440, so swapped or merged channels would be noticed.
    std::vector<int16_t> mSamples = audiotest::sineInt16(kFrames, 2, 440, 44100, 0.5);
};

} // namespace

TEST_F(CoreAudioAudioCodecEncoding, LawsAndIMA4AreFFmpegsBytesAndDecodeAlike)
{
    audiotest::writeFileBytes(pathOf("in.wav"), audiotest::makeWave16(mSamples, 2, 44100));
    struct SCase
    {
        UInt32 mCodecID;
        const char* mFFmpegCodec;
        // For both channels together: one byte each for the laws, and 34 bytes each for the 64
        // frames of an IMA4 packet.
        UInt32 mBytesPerPacket;
        UInt32 mFramesPerPacket;
        UInt32 mBits;
        // Frames the stream claims: IMA4 pads its last packet and counts it whole.
        UInt32 mClaimedFrames;
    };
    // 10002 frames fill 156 packets of 64 and leave 18, so IMA4 needs a 157th packet with 46
    // frames of padding and claims 157 * 64 = 10048.
    const SCase cases[] = {
        {'alaw', "pcm_alaw", 2, 1, 8, kFrames},
        {'ulaw', "pcm_mulaw", 2, 1, 8, kFrames},
        {'ima4', "adpcm_ima_qt", 68, 64, 0, 157 * 64},
    };
    for (const SCase& c : cases) {
        std::string name = CString::forOSType(c.mCodecID, false).getUTF8String();
        SCOPED_TRACE(name);
        ASSERT_TRUE(runTool("ffmpeg -v error -y -i '" + pathOf("in.wav") + "' -c:a " + c.mFFmpegCodec +
                            " -f aiff '" + pathOf(name + ".aif") + "'"));
        std::vector<UInt8> theirs = sSoundDataOfAIFF(audiotest::readFileBytes(pathOf(name + ".aif")));
        ASSERT_FALSE(theirs.empty());

        // Integer and float input, in buffers that don't match the packets: the same bytes, each buffer
        // encoded once.
        for (const auto& [input, chunk] :
             {std::pair{sInt16(mSamples, 2), 1000u}, std::pair{sFloat(mSamples, 2), 77u}}) {
            // After a first buffer of 1000 frames, 15 IMA4 packets are complete and 40 frames have
            // to be carried into the next buffer. Frames lost or repeated at such an edge would
            // make the bytes differ.
            SEncoded ours = sEncode(c.mCodecID, input, chunk);
            ASSERT_EQ(ours.mEncodeResult, kNoError);
            ASSERT_EQ(ours.mFinishResult, kNoError);
            EXPECT_EQ(ours.mBytes, theirs);
            // The laws give 20004 bytes in packets of 2, so 10002 packets; IMA4 gives 157 * 68 =
            // 10676 bytes, so 157.
            EXPECT_EQ(ours.mPacketCount, UInt32(theirs.size() / c.mBytesPerPacket));
            EXPECT_EQ(ours.totalFrames(), c.mClaimedFrames);
            EXPECT_EQ(ours.mDuration, SInt64(c.mClaimedFrames));
            EXPECT_TRUE(ours.mCookie.isEmpty());
        }

        // A peer reads ours as we do, sample for sample: ffmpeg, and for IMA4, whose packets stand alone
        // (ffmpeg's decoder carries the predictor over from the packet before), libsndfile over the same
        // bytes in ffmpeg's AIFF-C.
        SInput input = sInt16(mSamples, 2);
        SEncoded ours = sEncode(c.mCodecID, input, 4096);
        audiotest::writeFileBytes(pathOf(name + ".caf"), sCAF(c.mCodecID, 0, input, ours, c.mBytesPerPacket,
                                                              c.mFramesPerPacket, c.mBits));
        std::string peerFile = pathOf(name + ".caf");
        if (c.mCodecID == 'ima4') {
            peerFile = pathOf(name + ".sndfile.wav");
            ASSERT_TRUE(runTool("sndfile-convert -pcm16 '" + pathOf(name + ".aif") + "' '" + peerFile + "'"));
        }
        std::vector<float> peer = audiotest::decodeWithFFmpeg(peerFile);
        std::vector<float> here = sDecodeHere(c.mCodecID, input, ours);
        ASSERT_EQ(here.size(), size_t(c.mClaimedFrames) * 2);
        ASSERT_GE(peer.size(), size_t(kFrames) * 2);
        // The peer must return at least the input but may return a length other than the claimed
        // one. Both sides are brought to the claimed length so that the comparison is about
        // samples; frames added here are zero.
        peer.resize(here.size());
        EXPECT_EQ(here, peer);
        // And near the source (the laws within their step at half scale; IMA4 once it has adapted).
        double worst = 0;
        // Skips 512 samples, which is 256 stereo frames or four IMA4 packets, and stops at the end
        // of the input so that padding isn't held against a source that has none.
        for (size_t i = 512; i < size_t(kFrames) * 2; i++)
            worst = std::max(worst, std::abs(double(here[i]) - mSamples[i] / 32768.0));
        EXPECT_LT(worst, (c.mCodecID == 'ima4') ? 0.05 : 0.02);
    }
}

TEST_F(CoreAudioAudioCodecEncoding, AppleLosslessGivesBackTheSamples)
{
    // 24 bits with every low bit used, and 16 bits.
    std::vector<UInt8> bytes24;
    std::vector<SInt32> values24;
    for (size_t i = 0; i < mSamples.size(); i++) {
        // The 16-bit sample fills the upper two bytes and a pattern the lowest. As 37 is odd, i *
        // 37 goes through all 256 values of that byte, so an encoder that dropped even one low bit
        // would be caught.
        SInt32 value = SInt32(mSamples[i]) * 256 + SInt32((i * 37) % 256);
        values24.push_back(value);
        // Packed with the lowest byte first and no fourth byte: 0x010203 is stored as 03 02 01.
        for (int b = 0; b < 3; b++)
            bytes24.push_back(UInt8(UInt32(value) >> (8 * b)));
    }
    struct SCase
    {
        SInput mInput;
        // Written into the CAF description to name the depth of the source: 1 for 16 bits, 3 for
        // 24.
        UInt32 mFlags;
    };
    const SCase cases[] = {
        {sInt16(mSamples, 2), 1},
        {SInput{CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 24, 2, 44100, bytes24}, 3},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(int(c.mInput.mBits));
        SEncoded ours = sEncode('alac', c.mInput, 3000);
        ASSERT_EQ(ours.mEncodeResult, kNoError);
        ASSERT_EQ(ours.mFinishResult, kNoError);
        // One packet a write; the frames claimed are the frames given, the last packet short.
        EXPECT_EQ(ours.mPackets, std::vector<UInt32>(3, 1));
        EXPECT_EQ(ours.mFrames, (std::vector<UInt32>{4096, 4096, kFrames - 8192}));
        EXPECT_EQ(ours.mDuration, SInt64(kFrames));
        EXPECT_EQ(ours.mPacketCount, 3u);

        // The cookie: 'frma' "alac", the 36-byte atom, an 8-byte terminator; only after the finish.
        EXPECT_TRUE(ours.mCookieBeforeFinish.isEmpty());
        std::vector<UInt8> cookie = sVector(ours.mCookie);
        ASSERT_EQ(cookie.size(), 12u + 36u + 8u);
        // The first four bytes are the size of the first atom, which puts its tags at 4. The
        // 36-byte atom follows at 12 and the terminator at 12 + 36 = 48.
        EXPECT_EQ(std::string(cookie.begin() + 4, cookie.begin() + 12), "frmaalac");
        EXPECT_EQ(audiotest::readBE32(cookie.data() + 12), 36u);
        EXPECT_EQ(std::string(cookie.begin() + 16, cookie.begin() + 20), "alac");
        EXPECT_EQ(audiotest::readBE32(cookie.data() + 48), 8u);

        audiotest::writeFileBytes(pathOf("x.caf"), sCAF('alac', c.mFlags, c.mInput, ours, 0, 4096, 0));
        ASSERT_TRUE(runTool("ffmpeg -v error -y -i '" + pathOf("x.caf") + "' -f s32le -c:a pcm_s32le '" +
                            pathOf("x.s32") + "'"));
        std::vector<UInt8> raw = audiotest::readFileBytes(pathOf("x.s32"));
        ASSERT_GE(raw.size(), mSamples.size() * 4);
        std::vector<float> here = sDecodeHere('alac', c.mInput, ours);
        ASSERT_EQ(here.size(), mSamples.size());
        for (size_t i = 0; i < mSamples.size(); i++) {
            SInt32 theirs;
            std::memcpy(&theirs, raw.data() + i * 4, 4);
            // Both depths are compared as 32-bit integers with the sample in the top bits: a
            // 16-bit 1 becomes 65536 and a 24-bit 1 becomes 256.
            SInt32 expected = (c.mInput.mBits == 16) ? SInt32(mSamples[i]) << 16 : values24[i] << 8;
            ASSERT_EQ(theirs, expected) << i;
            // A float holds integers of up to 24 bits exactly, so our decoding can be held to
            // equality at both depths and needs no tolerance.
            ASSERT_EQ(double(here[i]), double(expected) / 2147483648.0) << i;
        }
    }
}

// Apple Lossless describes at most 8 channels: the settings offer no more, a track of more is not legal,
// and an encode of more fails saying why.
TEST_F(CoreAudioAudioCodecEncoding, AppleLosslessRefusesMoreThanEightChannelsSayingWhy)
{
    startupMediaLayer();
    auto settings = CAudioCodecRegistry::createEncodingSettings('alac');
    ASSERT_NE(settings, nullptr);
    UInt16 most = 0;
    // The low byte of a map is its channel count, so this finds the largest count on offer,
    // whatever the order of the maps.
    for (UInt32 i = 0; i < settings->getChannelMapCount(); i++)
        most = std::max<UInt16>(most, settings->getChannelMapAtIndex(i) & 0xFF);
    EXPECT_EQ(most, 8u);
    CAudioTrackMediaInfo track(nullptr);
    track.setCodecTypeID('alac');
    track.setBits(16);
    track.setSampleRate(44100);
    track.setChannelMap(8);
    EXPECT_TRUE(settings->isLegal(track));
    track.setChannelMap(10);
    EXPECT_FALSE(settings->isLegal(track));

    // 2000 frames don't fill one packet of 4096, so encode has to refuse the format itself and
    // can't leave the error to the first packet written.
    std::vector<int16_t> samples(10 * 2000, 1000);
    CLogCapture log;
    SEncoded ten = sEncode('alac', sInt16(samples, 10), 1000);
    std::string text = log.take();
    EXPECT_EQ(ten.mEncodeResult, kParamError);
    EXPECT_NE(text.find("Apple Lossless holds at most 8 channels: 10 channels can't be written as Apple "
                        "Lossless"),
              std::string::npos)
        << text;
    // The same samples and buffers with two channels go through, which leaves the channel count as
    // the cause of the failure above.
    EXPECT_EQ(sEncode('alac', sInt16(std::vector<int16_t>(2 * 2000, 1000), 2), 1000).mEncodeResult, kNoError);
}

TEST_F(CoreAudioAudioCodecEncoding, AACPacketsClaimTheInputsFramesAndPlay)
{
    // One second of 44100 frames, in buffers of 1000.
    std::vector<int16_t> samples = audiotest::sineInt16(44100, 2, 440, 44100, 0.5);
    SEncoded ours = sEncode('mp4a', sFloat(samples, 2), 1000);
    ASSERT_EQ(ours.mEncodeResult, kNoError);
    ASSERT_EQ(ours.mFinishResult, kNoError);
    // The packets claim the encoder's priming and the input, the track only the input.
    EXPECT_EQ(ours.mPrimingFrames, 1024u);
    EXPECT_EQ(ours.totalFrames(), 1024u + 44100u);
    EXPECT_EQ(ours.mDuration, 44100);
    EXPECT_EQ(*std::max_element(ours.mFrames.begin(), ours.mFrames.end()), 1024u);
    // 1024 + 44100 = 45124 frames fill 44 packets of 1024, which is 45056, and leave 68. The last
    // packet must therefore claim less than a full one, although a decoder still produces 1024
    // frames from it.
    EXPECT_LT(ours.mFrames.back(), 1024u);
    // Packets go one at a time, each its own write.
    EXPECT_EQ(ours.mPackets, std::vector<UInt32>(ours.mPackets.size(), 1));
    EXPECT_EQ(ours.mPacketCount, UInt32(ours.mPackets.size()));
    // The priming packet comes first: the packets cover the input and the encoder's delay.
    EXPECT_GE(ours.mPackets.size() * 1024, 44100u + 1024u);

    // The cookie: an ES descriptor, decoder configuration 0x40 / audio stream, its AudioSpecificConfig
    // (LC, 44.1 kHz, stereo), an SL configuration; only after the finish.
    EXPECT_TRUE(ours.mCookieBeforeFinish.isEmpty());
    SDescriptor descriptor = sParseESDescriptor(sVector(ours.mCookie));
    EXPECT_EQ(descriptor.mTags, (std::vector<UInt8>{3, 4, 5, 6}));
    EXPECT_EQ(descriptor.mObjectType, 0x40);
    // The stream type sits in the upper six bits; the two bits below it are a flag and a reserved
    // bit, so they are shifted off before the comparison.
    EXPECT_EQ(descriptor.mStreamByte >> 2, 5);
    // Has to stop the test on failure, because the checks below and sADTS read both bytes.
    ASSERT_GE(descriptor.mAudioSpecificConfig.size(), 2u);
    EXPECT_EQ(descriptor.mAudioSpecificConfig[0], 0x12);
    EXPECT_EQ(descriptor.mAudioSpecificConfig[1], 0x10);

    // ffmpeg plays them: the tone of each channel, after the priming.
    audiotest::writeFileBytes(pathOf("x.aac"), sADTS(ours, descriptor.mAudioSpecificConfig));
    std::vector<float> decoded = audiotest::decodeWithFFmpeg(pathOf("x.aac"));
    // ADTS has no field for priming or valid frames, so ffmpeg returns all 1024 stereo frames of
    // each packet, more than the packets claim.
    ASSERT_EQ(decoded.size(), ours.mPackets.size() * 1024 * 2);
    EXPECT_NEAR(audiotest::zeroCrossingFrequency(decoded, 2, 0, 44100, 2048), 440, 2);
    EXPECT_NEAR(audiotest::zeroCrossingFrequency(decoded, 2, 1, 44100, 2048), 880, 2);
}

TEST_F(CoreAudioAudioCodecEncoding, AACFollowsItsSettingsRecord)
{
    std::vector<int16_t> samples = audiotest::sineInt16(44100, 2, 440, 44100, 0.5);
    // A pure tone needs few bits at any setting, so a pseudo-random part is added to give the
    // encoder something to spend them on. The tone's peak near 16384 is halved to 8192 and the
    // addition lies from -4096 to 4095, so the sum stays near 12288 at most and can't overflow 16
    // bits.
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = int16_t(samples[i] / 2 + SInt32((i * 7919) % 8192) - 4096);
    SInput input = sFloat(samples, 2);

    // An empty record is the defaults: variable, recommended, quality 127.
    SEncoded empty = sEncode('mp4a', input, 4410);
    SEncoded defaults = sEncode('mp4a', input, 4410, sAACSettings(3, -1, 127));
    ASSERT_EQ(empty.mFinishResult, kNoError);
    EXPECT_EQ(empty.mBytes, defaults.mBytes);

    // Constant bit rates land near their target; quality steers the variable mode.
    for (SInt32 bitRate : {64000, 192000}) {
        SEncoded constant = sEncode('mp4a', input, 4410, sAACSettings(0, bitRate, 127));
        ASSERT_EQ(constant.mFinishResult, kNoError);
        // Bits divided by playing time, where the time is that of whole packets with priming
        // included. 45 packets last 45 * 1024 / 44100 = 1.045 seconds, so a target of 64000 means
        // about 8360 bytes; from 48000 to 80000 passes.
        double rate = double(constant.mBytes.size()) * 8 * 44100 / (double(constant.mPackets.size()) * 1024);
        EXPECT_NEAR(rate, bitRate, bitRate * 0.25) << bitRate;
    }
    SEncoded low = sEncode('mp4a', input, 4410, sAACSettings(3, -1, 0));
    SEncoded high = sEncode('mp4a', input, 4410, sAACSettings(3, -1, 127));
    EXPECT_LT(low.mBytes.size() * 2, high.mBytes.size());
    // Mode 2 with a bit rate targets it; "Recommended" leaves it to the quality.
    SEncoded constrained = sEncode('mp4a', input, 4410, sAACSettings(2, 64000, 127));
    EXPECT_LT(constrained.mBytes.size(), high.mBytes.size());
    // Without a target, mode 2 at quality 0 gives exactly the bytes of mode 3 at quality 0, so
    // neither the mode nor a hidden default rate has changed the result.
    EXPECT_EQ(sEncode('mp4a', input, 4410, sAACSettings(2, -1, 0)).mBytes, low.mBytes);

    // Values the converter refuses are logged where the codec set them, and the encode goes on.
    CLogCapture log;
    // Three unusable values at once: each must leave its own message, so a refused setting may not
    // keep the codec from trying the next one.
    SEncoded refused = sEncode('mp4a', input, 4410, sAACSettings(9, 1, 500));
    std::string text = log.take();
    EXPECT_EQ(refused.mEncodeResult, kNoError);
    EXPECT_EQ(refused.mFinishResult, kNoError);
    EXPECT_EQ(refused.totalFrames(), 1024u + 44100u);
    for (const char* what : {"setting compression bit rate method", "setting compression target bit rate",
                             "setting compression quality"})
        EXPECT_NE(text.find(what), std::string::npos) << what << "\n" << text;
    EXPECT_NE(text.find("CCoreAudioAudioCodecEncoding.cpp"), std::string::npos) << text;
}

TEST_F(CoreAudioAudioCodecEncoding, AnEmptyStreamStillGetsItsCookie)
{
    // With no frames the loop in sEncode doesn't run, so encode is not called and finish alone has
    // to set up what the cookie needs. mEncodeResult just keeps its initial value and says nothing
    // here.
    SEncoded ours = sEncode('mp4a', SInput{CAudioTrackMediaInfo::kCodecTypeFloatPCM, 32, 2, 44100, {}}, 1000);
    EXPECT_EQ(ours.mFinishResult, kNoError);
    // Not even the 1024 priming frames are claimed when there was no input.
    EXPECT_EQ(ours.totalFrames(), 0u);
    EXPECT_EQ(sParseESDescriptor(sVector(ours.mCookie)).mTags, (std::vector<UInt8>{3, 4, 5, 6}));
}

TEST(CoreAudioCodecEncoders, AnEncodeWithoutAReadableCookieFails)
{
    using namespace platform;
    // Makes a real converter from packed 16-bit stereo, 4 bytes a frame, to the given format. The
    // zeros in the destination leave the packet layout for the converter to settle.
    auto converterTo = [](OSType formatID) {
        SAudioStreamFormat source{
            44100, kAudioFormatLinearPCM, kAudioFlagSignedInteger | kAudioFlagPacked, 4, 1, 4, 2, 16, 0};
        SAudioStreamFormat destination{44100, formatID, 0, 0, 0, 0, 2, 0, 0};
        std::unique_ptr<CAudioConverter> converter;
        EXPECT_EQ(CAudioConverter::create(source, destination, converter), 0);
        return converter;
    };
    struct SCase
    {
        OSType mConverterFormat;
        // Where this differs from the converter's format, the encoder is handed a converter that
        // has no cookie or one of another format. That brings about the failures with working
        // converters.
        OSType mEncoderFormat;
        ResultCode mResult;
        // Null where the finish should succeed; the cookie is then checked instead of the log.
        const char* mLogged;
    };
    const SCase cases[] = {
        {kAudioFormatAACLowComplexity, kAudioFormatAACLowComplexity, kNoError, nullptr},
        {kAudioFormatAppleLossless, kAudioFormatAppleLossless, kNoError, nullptr},
        // No cookie to be had.
        {kAudioFormatALaw, kAudioFormatAppleLossless,
         makeOSStatusResultCode(kAudioConverterPropertyNotSupported), "getting magic cookie size"},
        // A cookie that holds no configuration of the format.
        {kAudioFormatAACLowComplexity, kAudioFormatAppleLossless,
         makeOSStatusResultCode(kAudioConverterBadCookie), "checking magic cookie"},
        {kAudioFormatAppleLossless, kAudioFormatAACLowComplexity,
         makeOSStatusResultCode(kAudioConverterBadCookie), "checking magic cookie"},
    };
    for (const SCase& c : cases) {
        std::unique_ptr<CAudioConverter> converter = converterTo(c.mConverterFormat);
        ASSERT_NE(converter, nullptr);
        // A fresh encoder for each case, so a cookie kept from an earlier case can't satisfy the
        // check below.
        CCoreAudioCodecVBREncoder encoder(c.mEncoderFormat);
        CLogCapture log;
        // Called directly with no audio encoded before it, so the result depends on fetching and
        // checking the cookie and not on any packet.
        EXPECT_EQ(encoder.finishEncode(*converter), c.mResult);
        std::string text = log.take();
        if (c.mLogged != nullptr) {
            EXPECT_NE(text.find(c.mLogged), std::string::npos) << text;
            EXPECT_NE(text.find("CCoreAudioCodecEncoders.cpp"), std::string::npos) << text;
        } else {
            EXPECT_FALSE(encoder.getMagicCookie().isEmpty());
        }
    }
}

TEST(CoreAudioAudioCodecEncoders, AreRegisteredBesideTheirDecoders)
{
    startupMediaLayer();
    struct SCase
    {
        UInt32 mCodecID;
        const char* mName;
    };
    const SCase encoders[] = {{'mp4a', "AAC Low Complexity"},
                              {'alaw', "ALaw 2:1"},
                              {'ima4', "Apple IMA ADPCM 4:1"},
                              {'alac', "Apple Lossless"},
                              {'ulaw', "\u00B5Law 2:1"}};
    for (const SCase& c : encoders) {
        SCOPED_TRACE(c.mName);
        EXPECT_NE(CAudioCodecRegistry::createEncoder(c.mCodecID), nullptr);
        EXPECT_EQ(CAudioCodecRegistry::getEncoderNameForID(c.mCodecID), CString(c.mName));
        auto settings = CAudioCodecRegistry::createEncodingSettings(c.mCodecID);
        ASSERT_NE(settings, nullptr);
        EXPECT_GT(settings->getBitsCount(), 0u);
    }
    // AAC Low Delay is read, never written: a decoder without encoder or set-up.
    {
        // The block ends this capture before the one further down begins.
        CLogCapture log;
        EXPECT_NE(CAudioCodecRegistry::createDecoder('aacl'), nullptr);
        EXPECT_EQ(CAudioCodecRegistry::createEncoder('aacl'), nullptr);
        EXPECT_EQ(CAudioCodecRegistry::createEncodingSettings('aacl'), nullptr);
        EXPECT_EQ(CAudioCodecRegistry::getEncoderNameForID('aacl'), CString("Unknown Audio Codec"));
    }
    for (UInt32 decoderOnly : {0x6D730055u, UInt32('.mp3'), UInt32('QDM2'), UInt32('Qclp')})
        EXPECT_EQ(CAudioCodecRegistry::createEncoder(decoderOnly), nullptr);

    // What each encoder is fed: Apple Lossless the output's integer bits, the others 32-bit float.
    CAudioTrackMediaInfo output(nullptr);
    output.setSampleRate(48000);
    // The low byte gives 6 channels. The format fed to the encoder is expected to have the plain
    // map 6, without the upper byte.
    output.setChannelMap(0x0406);
    output.setBits(24);
    for (UInt32 codecID : {UInt32('alac'), UInt32('mp4a'), UInt32('ulaw')}) {
        output.setCodecTypeID(codecID);
        CCoreAudioAudioCodec codec(codecID);
        auto formats = codec.getEncodingAudioTrackMediaInfos(output);
        // Exactly one format is offered, and the test has to stop otherwise because the lines
        // below read the first entry.
        ASSERT_EQ(formats.getCount(), 1u);
        bool lossless = codecID == 'alac';
        EXPECT_EQ(formats[0]->getCodecTypeID(), lossless ? UInt32('NONE') : UInt32('fPCM'));
        EXPECT_EQ(formats[0]->getBits(), lossless ? 24u : 32u);
        EXPECT_EQ(formats[0]->getSampleRate(), 48000.0f);
        EXPECT_EQ(formats[0]->getChannelMap(), 6u);
    }

    // An encoder the converter can't make fails the encode, with both descriptions in the log.
    CLogCapture failure;
    // Constructed directly, since the registry gives no encoder for this ID, as checked above.
    // That lets the encode get as far as asking for a converter.
    CCoreAudioAudioCodec lowDelay('aacl');
    CAudioTrackMediaInfo input(nullptr);
    input.setSampleRate(44100);
    input.setChannelMap(2);
    lowDelay.setEncodingAudioTrackMediaInfo(input);
    // 200 floats are 100 frames of stereo, which matches the counts given to the CAudioData.
    float silence[200] = {};
    CAudioData data(silence, sizeof(silence), sizeof(silence), 100, 100);
    CTimeInfo duration;
    EXPECT_EQ(lowDelay.encode(&data, &duration),
              makeOSStatusResultCode(platform::kAudioConverterFormatNotSupported));
    // Finish gives the encode's error again and not success, so a caller that looks at the finish
    // alone still learns that nothing could be encoded.
    EXPECT_EQ(lowDelay.finish(&duration),
              makeOSStatusResultCode(platform::kAudioConverterFormatNotSupported));
    std::string text = failure.take();
    EXPECT_NE(text.find("Source ASBD:"), std::string::npos) << text;
    EXPECT_NE(text.find("Destination ASBD:"), std::string::npos) << text;
}
