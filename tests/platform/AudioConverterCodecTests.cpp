// Compressed audio through the audio converter: files made at test time by ffmpeg, lame and sox decode
// to what ffmpeg decodes from them, and what we encode decodes in ffmpeg.
#include "../AACFirstPacketFixtures.h"
#include "../TemporaryFolder.h"
#include "AudioTestSupport.h"

#include "platform/AudioCodecCookies.h"
#include "platform/AudioFormatInfo.h"

using namespace platform;
using namespace audiotest;

namespace {

const UInt32 kRate = 44100;
// Half a second at kRate, and a multiple of none of the packet lengths 64, 1024 and 4096, so those
// encodes must deal with a part-filled last packet. Apple Lossless gets 5 full packets (20480
// frames) and 1570 frames in a sixth.
const size_t kFrames = 22050;

// The packets are copied out one vector apiece, because the buffer they are made in is used again
// by the next fill. mCookie stays empty when the converter reports no cookie.
struct SEncoded
{
    std::vector<std::vector<UInt8>> mPackets;
    std::vector<UInt8> mCookie;
    // Read once the input has ended, as the trailing count depends on how many frames were fed in
    // all.
    SAudioPrimeInfo mPrime;
};

// Encodes all the feed gives, `perFill` packets asked for at a time.
SInt32 sEncodeAll(CAudioConverter& converter, SPCMFeed& feed, SEncoded& encoded, UInt32 perFill)
{
    // Room for perFill packets of the largest size the converter admits to. The loop below holds
    // it to that figure: a packet larger than maxPacket fails the test.
    UInt32 maxPacket = 0;
    EXPECT_EQ(converter.getMaximumOutputPacketSize(maxPacket), 0);
    std::vector<UInt8> buffer(size_t(maxPacket) * perFill);
    std::vector<SAudioPacketDescription> descriptions(perFill);
    // The guard keeps a converter that reports neither an end nor an error from hanging the test.
    // The ordinary way out is the break on zero packets with status 0.
    for (int guard = 0; guard < 100000; guard++) {
        // The capacity and the packet count are set afresh before the fill: packets comes back as
        // the number made, and audio is handed over by pointer, so neither can be relied on to
        // keep its earlier value.
        SAudioBuffer audio{converter.getOutputFormat().mChannelsPerFrame, UInt32(buffer.size()),
                           buffer.data()};
        SAudioBufferList list{1, &audio};
        UInt32 packets = perFill;
        SInt32 status = converter.fill(&SPCMFeed::proc, &feed, packets, list, descriptions.data());
        // Packets are collected before the status is looked at, so those delivered together with a
        // depleted status or an error are still kept. The description says where a packet lies in
        // the buffer; it must end within the bytes the buffer reports.
        for (UInt32 p = 0; p < packets; p++) {
            const SAudioPacketDescription& d = descriptions[p];
            EXPECT_LE(d.mDataByteSize, maxPacket);
            EXPECT_LE(UInt64(d.mStartOffset) + d.mDataByteSize, audio.mDataByteSize);
            encoded.mPackets.emplace_back(buffer.begin() + d.mStartOffset,
                                          buffer.begin() + d.mStartOffset + d.mDataByteSize);
        }
        // Depletion is a pause in the input and not a failure, so the loop asks again. Other
        // nonzero statuses go back to the caller, and then neither cookie nor prime info is filled
        // in.
        if ((status != 0) && (status != kAudioConverterInputDepleted))
            return status;
        // Zero packets mean the end only together with status 0. With kAudioConverterInputDepleted
        // they mean that the feed had nothing just then.
        if ((packets == 0) && (status == 0))
            break;
    }
    UInt32 size = 0;
    if (converter.getCompressionCookieSize(size) == 0) {
        encoded.mCookie.resize(size);
        EXPECT_EQ(converter.getCompressionCookie(encoded.mCookie.data(), size), 0);
    }
    EXPECT_EQ(converter.getPrimeInfo(encoded.mPrime), 0);
    return 0;
}

// Lays the packets end to end with nothing between them, as a CAF data chunk holds them. Where
// packets differ in size the boundaries are lost here, so the caller must keep the sizes
// separately.
std::vector<UInt8> sJoin(const std::vector<std::vector<UInt8>>& packets)
{
    std::vector<UInt8> joined;
    for (const auto& packet : packets)
        joined.insert(joined.end(), packet.begin(), packet.end());
    return joined;
}

// The same sine is kept in memory and written to in.wav, so what the converter makes from mSource
// can be compared with what ffmpeg makes from the file. Both channels carry different tones,
// measured below as 440 Hz in the first and 880 Hz in the second, which shows up swapped channels.
class AudioConverterCodecs : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        mSource = sineInt16(kFrames, 2, 440, kRate, 0.6);
        writeFileBytes(pathOf("in.wav"), makeWave16(mSource, 2, kRate));
    }

    // Decodes the feed's packets into floats at the description's rate.
    std::vector<float> decode(const SAudioStreamFormat& format, const std::vector<UInt8>& cookie,
                              SPacketFeed& feed, Float64 outputRate = 0)
    {
        std::unique_ptr<CAudioConverter> converter;
        // An outputRate of 0 stands for the description's own rate. A caller whose description is
        // deliberately wrong passes the true rate: the raw AAC case describes 22050 but asks for
        // 44100.
        EXPECT_EQ(CAudioConverter::create(
                      format,
                      floatOutput(outputRate > 0 ? outputRate : format.mSampleRate, format.mChannelsPerFrame),
                      converter),
                  0);
        // The function returns a value, so the ASSERT macros, which return nothing, can't be used
        // here. A failed create is recorded above and the null pointer is caught by hand.
        if (!converter)
            return {};
        // The cookie has to go in before the first fill, since a converter that has started
        // refuses it.
        if (!cookie.empty()) {
            EXPECT_EQ(converter->setDecompressionCookie(cookie.data(), UInt32(cookie.size())), 0);
        }
        // Taken after the cookie, which can correct the description. The caller checks the packet
        // sizes and the channel count against this settled format and not against the one it
        // passed in.
        mInputFormat = converter->getInputFormat();
        std::vector<float> out;
        EXPECT_EQ(convertToFloats(*converter, feed, out, 999), 0);
        return out;
    }

    std::vector<int16_t> mSource;
    SAudioStreamFormat mInputFormat;
};

// The AudioSpecificConfig of an ADTS header.
std::vector<UInt8> sConfigOfADTS(const UInt8* header)
{
    // The third header byte holds two bits of profile, four of rate index, a private bit and the
    // top bit of the channel count, whose other two bits start the next byte. The profile is the
    // object type less one. Bytes 0x50 0x80 give type 2, index 4 and 2 channels.
    UInt32 objectType = (header[2] >> 6) + 1;
    UInt32 rateIndex = (header[2] >> 2) & 15;
    UInt32 channels = ((header[2] & 1) << 2) | (header[3] >> 6);
    // Packs five bits of object type, four of rate index and four of channels, so the index
    // straddles the bytes: its upper three bits end the first and its lowest bit starts the
    // second. Type 2, index 4 and 2 channels give 0x12 0x10.
    return {UInt8((objectType << 3) | (rateIndex >> 1)), UInt8(((rateIndex & 1) << 7) | (channels << 3))};
}

// An ES descriptor as a QuickTime writer lays it out, every length in four bytes.
std::vector<UInt8> sLongFormESDescriptor(const std::vector<UInt8>& config)
{
    // A descriptor length carries seven bits a byte, the top bit saying that another byte follows.
    // Three bytes of 0x80 add nothing, so the last one holds the whole length, and n must stay
    // below 128.
    auto length = [](std::vector<UInt8>& b, size_t n) { b.insert(b.end(), {0x80, 0x80, 0x80, UInt8(n)}); };
    // The descriptors are built from the innermost outwards, because an outer length counts the
    // finished inner descriptor with its tag and its four length bytes. A two-byte configuration
    // makes 7 bytes here, a decoder descriptor of 25 and an ES descriptor of 39.
    std::vector<UInt8> specific = {5};
    length(specific, config.size());
    specific.insert(specific.end(), config.begin(), config.end());
    std::vector<UInt8> decoder = {4};
    // The 13 bytes are the fixed fields ahead of the decoder-specific part: object type, stream
    // type, three bytes of buffer size and four each for the maximum and average bit rate.
    // 0x0001F400 is 128000.
    length(decoder, 13 + specific.size());
    decoder.insert(decoder.end(), {0x40, 0x15, 0, 0x18, 0, 0, 1, 0xF4, 0, 0, 1, 0xF4, 0});
    decoder.insert(decoder.end(), specific.begin(), specific.end());
    std::vector<UInt8> es = {3};
    // Counts the ES id and flags (3 bytes), the decoder descriptor, and the closing SL descriptor
    // of 6 bytes: its tag, four length bytes and one byte of content.
    length(es, 3 + decoder.size() + 6);
    es.insert(es.end(), {0, 0, 0});
    es.insert(es.end(), decoder.begin(), decoder.end());
    es.insert(es.end(), {6, 0x80, 0x80, 0x80, 1, 2});
    return es;
}

} // namespace

// Every decoder against ffmpeg's decode of the same file. The encoder delay stays in our output (ffmpeg
// trims it where the file says), so the lossy formats are compared after aligning the start.
TEST_F(AudioConverterCodecs, DecodesFilesAsFFmpegDoes)
{
    // Sweeps, so that the start of a lossy decode lines up in one place only.
    ASSERT_TRUE(runTool("sox -n -r 44100 -c 2 -b 16 '" + pathOf("sweep.wav") +
                        "' synth 0.5 sine 200-3000 sine 300-5000 gain -3"));
    // At 22.05 kHz lame writes MPEG-2 Layer III, whose frames hold 576 samples a channel in place
    // of 1152. The mono file therefore covers the other frame length as well as the other channel
    // count.
    ASSERT_TRUE(
        runTool("sox -n -r 22050 -c 1 -b 16 '" + pathOf("mono22.wav") + "' synth 0.5 sine 200-3000 gain -3"));
    // Encoded once and used by two cases: with the ADTS headers left on, and stripped to raw
    // packets that need a cookie.
    ASSERT_TRUE(runTool("ffmpeg -v error -y -i '" + pathOf("sweep.wav") + "' -c:a aac -b:a 128k -f adts '" +
                        pathOf("x.aac") + "'"));
    ASSERT_TRUE(runTool("lame --quiet -b 128 '" + pathOf("sweep.wav") + "' '" + pathOf("cbr.mp3") + "'"));
    ASSERT_TRUE(runTool("lame --quiet -V 5 '" + pathOf("mono22.wav") + "' '" + pathOf("vbr.mp3") + "'"));
    // CAF keeps the lossless cookie and the table of packet sizes, both of which the loop below
    // reads back to feed the decoder.
    ASSERT_TRUE(
        runTool("ffmpeg -v error -y -i '" + pathOf("sweep.wav") + "' -c:a alac '" + pathOf("x.caf") + "'"));
    ASSERT_TRUE(runTool("sox -n -b 24 -r 48000 -c 2 '" + pathOf("in24.wav") +
                        "' synth 0.3 sine 1000 sine 1500 gain -3"));
    ASSERT_TRUE(
        runTool("ffmpeg -v error -y -i '" + pathOf("in24.wav") + "' -c:a alac '" + pathOf("x24.caf") + "'"));
    ASSERT_TRUE(runTool("ffmpeg -v error -y -i '" + pathOf("sweep.wav") + "' -c:a adpcm_ima_qt '" +
                        pathOf("ima.caf") + "'"));
    ASSERT_TRUE(runTool("sox '" + pathOf("sweep.wav") + "' -e a-law '" + pathOf("alaw.wav") + "'"));
    ASSERT_TRUE(runTool("sox '" + pathOf("sweep.wav") + "' -e u-law '" + pathOf("ulaw.wav") + "'"));

    struct SCase
    {
        const char* mName;
        const char* mFile;
        OSType mFormatID;
        // The largest difference allowed on a full scale of 1.0. Zero asks for equality sample for
        // sample, which the lossless formats and the laws can meet.
        double mTolerance;
        // How many frames the two decodes may be shifted against each other. Zero demands the same
        // start and also the same length; the MP3 cases need a range because the encoder delay
        // stays in our output.
        int mMaxLag;
        // What the converter should report once it has the cookie. Zero stands for packets that
        // vary in size.
        UInt32 mBytesPerPacket;
        UInt32 mFramesPerPacket;
    } cases[] = {
        {"AAC in ADTS", "x.aac", kAudioFormatAACLowComplexity, 1e-5, 0, 0, 1024},
        {"AAC raw with ES descriptor", "x.aac", kAudioFormatAACLowComplexity, 1e-5, 0, 0, 1024},
        {"MP3 CBR", "cbr.mp3", kAudioFormatMPEGLayer3, 1e-5, 3000, 0, 1152},
        {"MP3 VBR MPEG-2 mono", "vbr.mp3", kAudioFormatMPEGLayer3, 1e-5, 3000, 0, 576},
        {"Apple Lossless 16-bit", "x.caf", kAudioFormatAppleLossless, 0, 0, 0, 4096},
        {"Apple Lossless 24-bit", "x24.caf", kAudioFormatAppleLossless, 0, 0, 0, 4096},
        // Each IMA4 packet decodes on its own from its header, as the format lays it out (and as libsndfile
        // decodes it); ffmpeg carries a channel's predictor over from the previous packet, which moves
        // samples by up to 128 steps.
        {"IMA4", "ima.caf", kAudioFormatIMA4, 128.0 / 32768, 0, 68, 64},
        {"A-law", "alaw.wav", kAudioFormatALaw, 0, 0, 2, 1},
        {"mu-law", "ulaw.wav", kAudioFormatULaw, 0, 0, 2, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<UInt8> file = readFileBytes(pathOf(c.mFile));
        SAudioStreamFormat format{};
        format.mFormatID = c.mFormatID;
        std::vector<UInt8> cookie;
        SPacketFeed feed;
        if (c.mFormatID == kAudioFormatAACLowComplexity) {
            std::vector<SAudioPacketDescription> frames = splitADTS(file);
            ASSERT_GT(frames.size(), 10u);
            format.mSampleRate = kRate;
            format.mChannelsPerFrame = 2;
            // The case's name selects the path here: only a name containing "raw" has its headers
            // taken off and gets a cookie, so renaming a case can change what it tests.
            bool raw = std::string(c.mName).find("raw") != std::string::npos;
            // The 7 bytes are an ADTS header without a checksum. With them gone the packets no
            // longer state rate or channels, and the decoder has to learn these from the cookie.
            for (const SAudioPacketDescription& frame : frames)
                feed.add(file.data() + frame.mStartOffset + (raw ? 7 : 0),
                         frame.mDataByteSize - (raw ? 7 : 0));
            if (raw) {
                // The first frame's header supplies the configuration for the whole stream. It is
                // wrapped with four-byte lengths, so the cookie reader must cope with that longer
                // form too.
                cookie = sLongFormESDescriptor(sConfigOfADTS(file.data()));
                // The cookie, not the description, says the rate.
                format.mSampleRate = 22050;
            }
        } else if (c.mFormatID == kAudioFormatMPEGLayer3) {
            std::vector<SAudioPacketDescription> frames = splitMPEGAudio(file);
            ASSERT_GT(frames.size(), 10u);
            // The expected packet length tells the two MP3 files apart: 576 belongs to the mono
            // 22.05 kHz file, 1152 to the stereo one.
            bool mono = c.mFramesPerPacket == 576;
            format.mSampleRate = mono ? 22050 : kRate;
            format.mChannelsPerFrame = mono ? 1 : 2;
            for (const SAudioPacketDescription& frame : frames)
                feed.add(file.data() + frame.mStartOffset, frame.mDataByteSize);
        } else if ((c.mFormatID == kAudioFormatALaw) || (c.mFormatID == kAudioFormatULaw)) {
            std::vector<UInt8> data;
            UInt32 tag = 0, channels = 0;
            ASSERT_TRUE(readWaveData(file, data, tag, channels));
            // 6 and 7 are the WAVE format tags of A-law and mu-law. They confirm that sox wrote
            // companded data and not PCM under the same file name.
            EXPECT_EQ(tag, (c.mFormatID == kAudioFormatALaw) ? 6u : 7u);
            format.mSampleRate = kRate;
            format.mChannelsPerFrame = channels;
            // One byte per channel makes a frame, and a frame is a packet in these formats. The
            // condition leaves out an incomplete frame at the end instead of reading past the
            // data.
            for (size_t at = 0; at + channels <= data.size(); at += channels)
                feed.add(data.data() + at, channels);
            feed.mPerCall = 1000;
            // Packets of a constant size can be found by counting, so the feed hands them over
            // without descriptions, and the converter must manage without them.
            feed.mDescribe = false;
        } else {
            SCAFFile caf;
            ASSERT_TRUE(readCAF(file, caf));
            ASSERT_EQ(caf.mFormat.mFormatID, c.mFormatID);
            format.mSampleRate = caf.mFormat.mSampleRate;
            format.mChannelsPerFrame = caf.mFormat.mChannelsPerFrame;
            cookie = caf.mCookie;
            // Constant packets are cut at fixed steps, 68 bytes for stereo IMA4. Otherwise the
            // CAF's packet table gives the sizes and a running sum gives the offsets.
            if (caf.mFormat.mBytesPerPacket > 0) {
                for (size_t at = 0; at + caf.mFormat.mBytesPerPacket <= caf.mData.size();
                     at += caf.mFormat.mBytesPerPacket)
                    feed.add(caf.mData.data() + at, caf.mFormat.mBytesPerPacket);
                feed.mPerCall = 5;
                feed.mDescribe = false;
            } else {
                size_t at = 0;
                for (UInt32 size : caf.mPacketSizes) {
                    // Checked before the packet is read, as a size table that disagrees with the
                    // data would send the copy past its end.
                    ASSERT_LE(at + size, caf.mData.size());
                    feed.add(caf.mData.data() + at, size);
                    at += size;
                }
            }
        }
        feed.mChannels = format.mChannelsPerFrame;

        // Only AAC names an output rate, because its raw case describes 22050 on purpose. Asking
        // for 44100 keeps the output comparable with ffmpeg's.
        std::vector<float> ours =
            decode(format, cookie, feed, c.mFormatID == kAudioFormatAACLowComplexity ? kRate : 0);
        std::vector<float> theirs = decodeWithFFmpeg(pathOf(c.mFile));
        UInt32 channels = mInputFormat.mChannelsPerFrame;
        EXPECT_EQ(mInputFormat.mBytesPerPacket, c.mBytesPerPacket);
        EXPECT_EQ(mInputFormat.mFramesPerPacket, c.mFramesPerPacket);
        ASSERT_FALSE(theirs.empty());
        // A shift is searched for only where one is allowed. In the other cases the lag is fixed
        // at 0, so a start that has moved shows up as a difference and isn't quietly aligned away.
        int lag = (c.mMaxLag > 0) ? bestLag(ours, theirs, channels, c.mMaxLag, 4096) : 0;
        size_t compared = 0;
        EXPECT_LE(maxDifference(ours, theirs, channels, lag, compared), c.mTolerance) << "lag " << lag;
        // A small difference means little over a short overlap, so nine tenths of ffmpeg's frames
        // must have been compared. For 22050 frames that is 19845.
        EXPECT_GE(compared, theirs.size() / channels * 9 / 10);
        if (c.mMaxLag == 0) {
            EXPECT_EQ(ours.size(), theirs.size());
        }
    }
}

// A cookie decides what the packets are; one that can't be read is refused, and a cookie comes before
// converting starts.
TEST_F(AudioConverterCodecs, CookiesAreCheckedAndComeFirst)
{
    SAudioStreamFormat aac{kRate, kAudioFormatAACLowComplexity, 0, 0, 0, 0, 2, 0, 0};
    SAudioStreamFormat alac{kRate, kAudioFormatAppleLossless, 0, 0, 0, 0, 2, 0, 0};
    // The cases below alter this atom by position. Its header takes 12 bytes; then come the frame
    // length in bytes 12 to 15, high byte first, the bit depth in byte 17 and the channels in byte
    // 21. A frame length of 4096 has its only nonzero byte, 0x10, at 14.
    std::vector<UInt8> goodAtom = makeAppleLosslessAtom(SAppleLosslessConfiguration{4096, 16, 2, kRate});
    // Takes the bytes by value, so goodAtom stays whole for the next case and calls can be nested
    // to change two bytes.
    auto withByte = [](std::vector<UInt8> bytes, size_t at, UInt8 value) {
        bytes[at] = value;
        return bytes;
    };
    // Of the AAC cookies, the first claims 127 bytes where three follow. 0xF8 0x10 begins with
    // five set bits, the escape to a longer object type, which comes out as 32. 0x16 0x90 reads as
    // type 2 with rate index 13, which is reserved.
    struct SCase
    {
        const char* mName;
        SAudioStreamFormat mFormat;
        std::vector<UInt8> mCookie;
        SInt32 mStatus;
    } cases[] = {
        {"ES descriptor whose length runs past the end", aac, {3, 0x7F, 0, 0, 0}, kAudioConverterBadCookie},
        {"ES descriptor without decoder configuration", aac, {3, 3, 0, 0, 0}, kAudioConverterBadCookie},
        {"configuration of an unknown object type", aac, {0xF8, 0x10}, kAudioConverterBadCookie},
        {"configuration of a reserved rate", aac, {0x16, 0x90}, kAudioConverterBadCookie},
        {"ALAC of 12 bits", alac, withByte(goodAtom, 17, 12), kAudioConverterBadCookie},
        {"ALAC of 9 channels", alac, withByte(goodAtom, 21, 9), kAudioConverterBadCookie},
        {"ALAC of frame length 0", alac, withByte(withByte(goodAtom, 14, 0), 13, 0),
         kAudioConverterBadCookie},
        {"ALAC of frame length 2^24", alac, withByte(withByte(goodAtom, 13, 0), 12, 1),
         kAudioConverterBadCookie},
        {"ALAC cut short", alac, std::vector<UInt8>(goodAtom.begin(), goodAtom.begin() + 30),
         kAudioConverterBadCookie},
        {"ALAC atom", alac, goodAtom, 0},
        {"ALAC bare configuration", alac, std::vector<UInt8>(goodAtom.begin() + 12, goodAtom.end()), 0},
        {"ALAC frma form", alac, makeAppleLosslessCookie(goodAtom), 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::unique_ptr<CAudioConverter> converter;
        // A new converter for the case, so an earlier accepted or refused cookie can't influence
        // the result. Creating one without a cookie must succeed, even for formats that can't
        // decode until they have it.
        ASSERT_EQ(CAudioConverter::create(c.mFormat, floatOutput(kRate, 2), converter), 0);
        EXPECT_EQ(converter->setDecompressionCookie(c.mCookie.data(), UInt32(c.mCookie.size())), c.mStatus);
    }

    // A decoder that can't start (QDesign needs its cookie) fails every fill, before and after a reset.
    std::unique_ptr<CAudioConverter> unstartable;
    ASSERT_EQ(CAudioConverter::create(SAudioStreamFormat{kRate, kAudioFormatQDesign2, 0, 0, 0, 0, 2, 0, 0},
                                      floatOutput(kRate, 2), unstartable),
              0);
    // The second round shows that reset doesn't turn the failure into an ordinary empty stream.
    // The feed has no packets, so a status of 0 would look just like the end of the data.
    for (int attempt = 0; attempt < 2; attempt++) {
        SPacketFeed none;
        std::vector<float> nothing;
        EXPECT_EQ(convertToFloats(*unstartable, none, nothing), kAudioConverterCodecFailed);
        unstartable->reset();
    }

    // Once converting has started the cookie stays.
    std::unique_ptr<CAudioConverter> converter;
    ASSERT_EQ(CAudioConverter::create(alac, floatOutput(kRate, 2), converter), 0);
    SPacketFeed empty;
    std::vector<float> out;
    // A fill with no input gives status 0, and that is enough to count as started. The cookie
    // refused next is one that was accepted in the table above, so its timing is the cause and not
    // its content.
    EXPECT_EQ(convertToFloats(*converter, empty, out), 0);
    EXPECT_EQ(converter->setDecompressionCookie(goodAtom.data(), UInt32(goodAtom.size())),
              kAudioConverterPropertyLocked);
}

// Damaged input: descriptions outside the buffer are refused; a packet the decoder refuses ends decoding
// with the decoder's error (never a quiet end of data), after the audio decoded before it.
// ffmpeg's decoder takes libfaac's name in a fill element for 1,024 frames of that encoder's priming. They
// are left out of the packet that names it alone: where the configuration's packets are shorter (960
// frames), a decode that runs through that packet makes as many frames of the packets after it as one that
// starts after it, which a read from a position does.
TEST_F(AudioConverterCodecs, LibfaacsPrimingIsLeftOutOfThePacketThatNamesItAlone)
{
    using namespace aacpackets;
    struct SCase
    {
        const char* mName;
        bool mShortPackets;
        size_t mPacketFrames;
    };
    const SCase cases[] = {{"packets of 1,024 frames", false, 1024}, {"packets of 960 frames", true, 960}};
    // Only the first packet names libfaac. The silent ones that follow are what gets counted, with
    // or without the named packet ahead of them.
    const Bytes named = libfaacFirstPacket(2);
    const Bytes silent = silentPacket(2);
    SAudioStreamFormat format{kRate, kAudioFormatAACLowComplexity, 0, 0, 0, 0, 2, 0, 0};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<UInt8> config;
        ASSERT_TRUE(makeAudioSpecificConfig(2, kRate, 2, config));
        // The frame length flag, after the object type, the rate's index and the channels.
        if (c.mShortPackets)
            config[1] |= 0x04;
        // In the short case the configuration is now 0x12 0x14. Type, index and channels take the
        // first 13 bits, which makes the next bit, 0x04 of the second byte, the flag for 960-frame
        // packets.
        const std::vector<UInt8> cookie = sLongFormESDescriptor(config);
        for (bool fromNamed : {true, false}) {
            SCOPED_TRACE(fromNamed ? "from the packet that names libfaac" : "from the packet after it");
            SPacketFeed feed;
            feed.mChannels = 2;
            if (fromNamed)
                feed.add(named.data(), named.size());
            for (int n = 0; n < 3; n++)
                feed.add(silent.data(), silent.size());
            // Three packets of 960 frames in two channels make 5760 floats on both routes. If the
            // 1,024 frames of priming were counted across packets, the named packet would use up
            // 960 and the next would lose the remaining 64, leaving 2816 frames where a start
            // after it gives 2880.
            EXPECT_EQ(decode(format, cookie, feed).size(), 3 * c.mPacketFrames * 2);
        }
    }
}

// Two sorts of bad input are kept apart by their status: contents the decoder rejects give
// kAudioConverterDecoderError, while a description that points outside its buffer gives
// kAudioConverterBadInput and no output.
TEST_F(AudioConverterCodecs, DamagedInputIsRefused)
{
    ASSERT_TRUE(runTool("ffmpeg -v error -y -i '" + pathOf("in.wav") + "' -c:a aac -b:a 96k -f adts '" +
                        pathOf("x.aac") + "'"));
    std::vector<UInt8> file = readFileBytes(pathOf("x.aac"));
    std::vector<SAudioPacketDescription> frames = splitADTS(file);
    ASSERT_GT(frames.size(), 10u);
    SAudioStreamFormat format{kRate, kAudioFormatAACLowComplexity, 0, 0, 0, 0, 2, 0, 0};

    SPacketFeed damaged;
    damaged.mChannels = 2;
    for (size_t i = 0; i < frames.size(); i++) {
        // The 7-byte header is dropped and no cookie is set, so the decoder works from the
        // description alone.
        std::vector<UInt8> packet(file.begin() + frames[i].mStartOffset + 7,
                                  file.begin() + frames[i].mStartOffset + frames[i].mDataByteSize);
        // Packets 1, 4, 7 and so on keep a third of their bytes; packets 2, 7, 12 and so on have
        // one byte in seven altered, and packet 7 gets both. Packet 0 is left whole.
        if (i % 3 == 1)
            packet.resize(packet.size() / 3);
        if (i % 5 == 2)
            for (size_t b = 0; b < packet.size(); b += 7)
                packet[b] ^= 0x5A;
        damaged.add(packet.data(), packet.size());
    }
    damaged.mPerCall = 3;
    std::unique_ptr<CAudioConverter> decoder;
    ASSERT_EQ(CAudioConverter::create(format, floatOutput(kRate, 2), decoder), 0);
    std::vector<float> out;
    EXPECT_EQ(convertToFloats(*decoder, damaged, out, 999), kAudioConverterDecoderError);
    // Decoding must stop at the refused packet and not skip it and carry on. With three packets
    // handed over per call, the feed may stand a little beyond the one that was refused.
    EXPECT_LT(damaged.mNext, frames.size());
    // At most 1024 stereo frames can come from a packet, so this bounds the output by what was
    // handed over. It would catch audio made up to stand in for damaged packets.
    EXPECT_LE(out.size(), damaged.mNext * 1024 * 2);
    for (float sample : out)
        ASSERT_TRUE(std::isfinite(sample));

    // An input that offers a single packet in a 100-byte buffer with whatever description the loop
    // below gives it. It reports a packet at each call and no end, so the fill can finish early
    // only by refusing it.
    struct SOutside
    {
        UInt8 mBytes[100] = {};
        SAudioPacketDescription mDescription;
        static SInt32 proc(UInt32& ioPackets, SAudioBufferList& ioData,
                           const SAudioPacketDescription** descriptions, void* context)
        {
            auto& self = *static_cast<SOutside*>(context);
            ioData.mBuffers[0] = SAudioBuffer{2, sizeof(self.mBytes), self.mBytes};
            // The converter may pass null when it wants no descriptions, so the pointer is tested
            // before it is written through.
            if (descriptions != nullptr)
                *descriptions = &self.mDescription;
            ioPackets = 1;
            return 0;
        }
    };
    // The first ends at byte 101 of 100 and the second starts before the buffer. The third has its
    // offset at 2^62, whose low 32 bits are zero: cut to 32 bits, it would appear to lie at the
    // start of the buffer.
    for (SAudioPacketDescription outside :
         {SAudioPacketDescription{90, 0, 11}, SAudioPacketDescription{-1, 0, 10},
          SAudioPacketDescription{SInt64(1) << 62, 0, 1}}) {
        std::unique_ptr<CAudioConverter> converter;
        ASSERT_EQ(CAudioConverter::create(format, floatOutput(kRate, 2), converter), 0);
        SOutside input;
        input.mDescription = outside;
        float buffer[2048];
        SAudioBuffer audio{2, sizeof(buffer), buffer};
        SAudioBufferList list{1, &audio};
        // PCM output has one frame to a packet, and 1024 stereo frames fill the 2048 floats
        // exactly. The count must come back as 0, so that the caller doesn't take the buffer for
        // audio.
        UInt32 packets = 1024;
        EXPECT_EQ(converter->fill(&SOutside::proc, &input, packets, list, nullptr), kAudioConverterBadInput);
        EXPECT_EQ(packets, 0u);
    }
}

// A reset forgets what was in flight: decoding from a later packet gives what a decode from the start
// gives there, once the first packet's overlap has passed. A stream at another rate than described
// comes out at the described rate.
TEST_F(AudioConverterCodecs, ResetAndRateFollowTheDescription)
{
    ASSERT_TRUE(runTool("ffmpeg -v error -y -i '" + pathOf("in.wav") +
                        "' -ar 48000 -c:a aac -b:a 128k -f adts '" + pathOf("x48.aac") + "'"));
    std::vector<UInt8> file = readFileBytes(pathOf("x48.aac"));
    std::vector<SAudioPacketDescription> frames = splitADTS(file);
    ASSERT_GT(frames.size(), 20u);
    SPacketFeed feed;
    feed.mChannels = 2;
    // The headers stay on here, so the frames themselves say 48 kHz. The last part of the test
    // relies on this when the description says 44.1 kHz.
    for (const SAudioPacketDescription& frame : frames)
        feed.add(file.data() + frame.mStartOffset, frame.mDataByteSize);
    SAudioStreamFormat format{48000, kAudioFormatAACLowComplexity, 0, 0, 0, 0, 2, 0, 0};
    std::unique_ptr<CAudioConverter> converter;
    ASSERT_EQ(CAudioConverter::create(format, floatOutput(48000, 2), converter), 0);
    std::vector<float> whole;
    ASSERT_EQ(convertToFloats(*converter, feed, whole), 0);
    // Each packet gives its full 1024 frames. Nothing is trimmed for the encoder's delay, which
    // lets packet numbers be turned into sample positions below.
    EXPECT_EQ(whole.size(), frames.size() * 1024 * 2);

    // Reset clears the converter but knows nothing of the feed, whose position has to be moved
    // separately. Sample i of the later decode then corresponds to 10 * 1024 * 2 + i of the whole
    // one.
    converter->reset();
    feed.mNext = 10;
    std::vector<float> later;
    ASSERT_EQ(convertToFloats(*converter, feed, later), 0);
    ASSERT_EQ(later.size(), (frames.size() - 10) * 1024 * 2);
    // (Noise substitution draws on the decoder's random state, which the reset starts afresh.)
    for (size_t i = 3 * 1024 * 2; i < later.size(); i++)
        ASSERT_NEAR(later[i], whole[10 * 1024 * 2 + i], 1e-2) << i;

    // Described at 44.1 kHz (the frames are 48 kHz): out at 44.1 kHz, as long in time.
    feed.mNext = 0;
    format.mSampleRate = kRate;
    std::unique_ptr<CAudioConverter> resampling;
    ASSERT_EQ(CAudioConverter::create(format, floatOutput(kRate, 2), resampling), 0);
    std::vector<float> resampled;
    ASSERT_EQ(convertToFloats(*resampling, feed, resampled), 0);
    // The frame count must shrink with the rate: 25600 frames at 48 kHz become 23520 at 44.1 kHz.
    // Two frames either way are left for rounding at the ends.
    EXPECT_NEAR(double(resampled.size() / 2), double(whole.size() / 2) * kRate / 48000, 2.0);
    // Samples passed through under the wrong rate would read as about 404 Hz (440 * 44100 /
    // 48000), so the tone shows that the stream was really resampled.
    EXPECT_NEAR(zeroCrossingFrequency(resampled, 2, 0, kRate, 4096), 440.0, 1.0);
}

// What we encode decodes in ffmpeg: Apple Lossless and the laws sample for sample, IMA4 and the laws
// byte for byte as ffmpeg's own encoders make them, AAC as the same sine.
TEST_F(AudioConverterCodecs, EncodedStreamsDecodeInFFmpeg)
{
    // These three files are the references for the byte comparisons at the end. The laws are
    // written without a container, so the file is nothing but the coded bytes.
    ASSERT_TRUE(runTool("ffmpeg -v error -y -i '" + pathOf("in.wav") + "' -c:a adpcm_ima_qt '" +
                        pathOf("ima.caf") + "'"));
    ASSERT_TRUE(
        runTool("ffmpeg -v error -y -i '" + pathOf("in.wav") + "' -f alaw '" + pathOf("ff.alaw") + "'"));
    ASSERT_TRUE(
        runTool("ffmpeg -v error -y -i '" + pathOf("in.wav") + "' -f mulaw '" + pathOf("ff.ulaw") + "'"));
    std::vector<UInt8> source = bytesOf(mSource);

    struct SCase
    {
        const char* mName;
        OSType mFormatID;
        UInt32 mBits;
        // Packets asked for in one fill. The laws count a frame as a packet, so 5000 at a time
        // takes five fills for the 22050 frames, where one at a time would take thousands.
        UInt32 mPerFill;
    } cases[] = {
        {"Apple Lossless 16-bit", kAudioFormatAppleLossless, 16, 1},
        {"Apple Lossless 24-bit", kAudioFormatAppleLossless, 24, 1},
        {"AAC", kAudioFormatAACLowComplexity, 16, 1},
        {"IMA4", kAudioFormatIMA4, 16, 100},
        {"A-law", kAudioFormatALaw, 16, 5000},
        {"mu-law", kAudioFormatULaw, 16, 5000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SPCMFeed feed;
        // 3000 is a multiple of neither 64, 1024 nor 4096, so the converter has to hold leftover
        // frames between calls to its input.
        feed.mSlice = 3000;
        if (c.mBits == 24) {
            for (int16_t sample : mSource) {
                // Repeats the sample's low byte beneath it, so the lowest 8 bits carry data: 1000
                // (0x03E8) becomes 0x03E8E8. A stream that kept only 16 bits would fail the exact
                // comparison. The bytes are stored lowest first.
                SInt32 wide = SInt32(sample) * 256 + (sample & 0xFF);
                feed.mBytes.insert(feed.mBytes.end(), {UInt8(wide), UInt8(wide >> 8), UInt8(wide >> 16)});
            }
        } else {
            feed.mBytes = source;
        }
        feed.mBytesPerFrame = 2 * c.mBits / 8;
        SAudioStreamFormat destination{kRate, c.mFormatID, 0, 0, 0, 0, 2, 0, 0};
        std::unique_ptr<CAudioConverter> converter;
        ASSERT_EQ(CAudioConverter::create(pcmFormat(kRate, 2, c.mBits, false), destination, converter), 0);
        SEncoded encoded;
        ASSERT_EQ(sEncodeAll(*converter, feed, encoded, c.mPerFill), 0);
        // The destination named only rate, format and channels. The converter's completed version
        // is what the CAF header needs, and its bytes per packet decide whether a packet table is
        // written.
        SAudioStreamFormat out = converter->getOutputFormat();

        SCAFFile caf;
        caf.mFormat = out;
        caf.mData = sJoin(encoded.mPackets);
        // Packets of varying size can't be found in the joined data without a table. The same
        // table tells ffmpeg which frames are input and which are priming or padding.
        if (out.mBytesPerPacket == 0) {
            for (const auto& packet : encoded.mPackets)
                caf.mPacketSizes.push_back(UInt32(packet.size()));
            caf.mValidFrames = kFrames;
            caf.mPrimingFrames = encoded.mPrime.mLeadingFrames;
            caf.mRemainderFrames = encoded.mPrime.mTrailingFrames;
        }
        if (c.mFormatID == kAudioFormatAACLowComplexity) {
            // A CAF cookie for AAC is an 'esds' atom's contents: version and flags, then the descriptor.
            caf.mCookie = {0, 0, 0, 0};
            caf.mCookie.insert(caf.mCookie.end(), encoded.mCookie.begin(), encoded.mCookie.end());
            EXPECT_EQ(encoded.mPrime.mLeadingFrames, 1024u);
            // The packets must account for the input, the priming and the padding with nothing
            // left over. With 23 packets that is 23552 frames, of which 22050 are input, 1024
            // leading and 478 trailing.
            EXPECT_EQ(UInt64(encoded.mPackets.size()) * 1024,
                      UInt64(kFrames) + encoded.mPrime.mLeadingFrames + encoded.mPrime.mTrailingFrames);
        } else {
            caf.mCookie = encoded.mCookie;
        }
        writeFileBytes(pathOf("ours.caf"), makeCAF(caf));
        std::vector<float> decoded = decodeWithFFmpeg(pathOf("ours.caf"));
        ASSERT_FALSE(decoded.empty());

        switch (c.mFormatID) {
        case kAudioFormatAppleLossless: {
            ASSERT_EQ(decoded.size(), mSource.size());
            for (size_t i = 0; i < decoded.size(); i++) {
                // The expected value is worked out as the input was and scaled by 2^23 or 2^15. A
                // float holds 24-bit samples exactly, so equality can be asked for without a
                // tolerance.
                double expected = (c.mBits == 24) ? (mSource[i] * 256.0 + (mSource[i] & 0xFF)) / 8388608.0
                                                  : mSource[i] / 32768.0;
                ASSERT_EQ(decoded[i], float(expected)) << i;
            }
            // The cookie is the lossless atom with a 12-byte 'frma' atom before it and an 8-byte
            // terminator after it.
            EXPECT_EQ(encoded.mCookie.size(), 12 + kAppleLosslessAtomSize + 8);
            break;
        }
        case kAudioFormatAACLowComplexity: {
            std::vector<float> reference(mSource.begin(), mSource.end());
            for (float& sample : reference)
                sample /= 32768.0f;
            // ffmpeg plays the priming frames: the input starts after them. libavcodec's encoder fades
            // in over its first frame (its own encodes do too), so the comparison starts a frame later.
            reference.erase(reference.begin(), reference.begin() + 2048);
            // Dropping 2048 samples removed 1024 stereo frames, so the reference now begins at
            // input frame 1024. In the decode that frame comes after the 1024 priming frames,
            // which makes the lag 2048.
            size_t compared = 0;
            EXPECT_LE(
                maxDifference(decoded, reference, 2, int(encoded.mPrime.mLeadingFrames) + 1024, compared),
                0.05);
            // The overlap must reach the last input frame, so an encoder that dropped the tail
            // when it was flushed would fail here: 22050 - 1024 leaves 21026 frames.
            EXPECT_EQ(compared, kFrames - 1024);
            EXPECT_NEAR(zeroCrossingFrequency(decoded, 2, 1, kRate, 4096), 880.0, 1.0);
            break;
        }
        case kAudioFormatIMA4: {
            SCAFFile theirs;
            ASSERT_TRUE(readCAF(readFileBytes(pathOf("ima.caf")), theirs));
            EXPECT_EQ(caf.mData, theirs.mData);
            EXPECT_EQ(out.mBytesPerPacket, 68u);
            // The last packet is padded out to 64 frames. 22050 frames need 345 packets, and at 68
            // bytes these make 23460.
            EXPECT_EQ(caf.mData.size(), (kFrames + 63) / 64 * 68);
            break;
        }
        default: {
            EXPECT_EQ(caf.mData,
                      readFileBytes(pathOf(c.mFormatID == kAudioFormatALaw ? "ff.alaw" : "ff.ulaw")));
            ASSERT_EQ(decoded.size(), mSource.size());
            break;
        }
        }
    }
}

// The encoding calls as a file writer makes them: each call's input handed over once ('depl' when it
// is used up), one packet drained per fill; the packets are those of a one-pass encode.
TEST_F(AudioConverterCodecs, EncodingInSlicesMatchesOnePass)
{
    // depleteEvery is the slice length in frames, with 0 for a single pass. An ASSERT that fails
    // in here leaves only the lambda; the comparisons at the end of the test still run.
    auto encode = [&](size_t depleteEvery, SEncoded& encoded) {
        std::unique_ptr<CAudioConverter> converter;
        ASSERT_EQ(CAudioConverter::create(
                      pcmFormat(kRate, 2, 16, false),
                      SAudioStreamFormat{kRate, kAudioFormatAACLowComplexity, 0, 0, 0, 0, 2, 0, 0},
                      converter),
                  0);
        SPCMFeed feed;
        feed.mBytes = bytesOf(mSource);
        feed.mBytesPerFrame = 4;
        if (depleteEvery == 0) {
            ASSERT_EQ(sEncodeAll(*converter, feed, encoded, 1), 0);
            return;
        }
        // A copy of the whole input, because feed.mBytes is cut down for the slices.
        std::vector<UInt8> all = feed.mBytes;
        size_t depletions = 0;
        for (size_t start = 0; start < kFrames; start += depleteEvery) {
            size_t end = std::min(kFrames, start + depleteEvery);
            // The feed gets everything up to the end of the slice and not just the slice, since
            // mNext counts frames from the start of the input. Its depletion mark is set to the
            // same end, so reaching it reads as a pause and not as the end of the audio.
            feed.mBytes.assign(all.begin(), all.begin() + SInt64(end * 4));
            feed.mNext = start;
            feed.mDepleteAt = end;
            feed.mDepleted = false;
            UInt32 maxPacket = 0;
            ASSERT_EQ(converter->getMaximumOutputPacketSize(maxPacket), 0);
            std::vector<UInt8> buffer(maxPacket);
            for (;;) {
                SAudioPacketDescription description;
                SAudioBuffer audio{2, maxPacket, buffer.data()};
                SAudioBufferList list{1, &audio};
                UInt32 packets = 1;
                SInt32 status = converter->fill(&SPCMFeed::proc, &feed, packets, list, &description);
                ASSERT_TRUE((status == 0) || (status == kAudioConverterInputDepleted)) << status;
                // A packet is kept whatever the status that came with it. Only a fill that gives
                // none ends the slice.
                if (packets == 1)
                    encoded.mPackets.emplace_back(buffer.begin(), buffer.begin() + description.mDataByteSize);
                if (packets == 0) {
                    // Counts a slice only if it ended in depletion. A plain 0 here would mean that
                    // the converter took the pause for the end and finished the stream early; the
                    // count of 5 expected below (22050 / 4410) would then fall short.
                    depletions += (status == kAudioConverterInputDepleted);
                    break;
                }
            }
        }
        EXPECT_EQ(depletions, (kFrames + depleteEvery - 1) / depleteEvery);
        // With depletion turned off and the position at the end, the feed now reports a real end.
        // This last call draws out the frames still held inside the encoder, with their padding,
        // and collects the cookie.
        feed.mDepleteAt = 0;
        feed.mNext = kFrames;
        ASSERT_EQ(sEncodeAll(*converter, feed, encoded, 1), 0);
    };
    SEncoded whole, sliced;
    encode(0, whole);
    // 4410 frames are four packets and 314 frames, so slices end inside a packet and the rest must
    // be carried into the next slice for the packets to match.
    encode(4410, sliced);
    EXPECT_EQ(sliced.mPackets, whole.mPackets);
    EXPECT_EQ(sliced.mCookie, whole.mCookie);
}

// 16- and 24-bit integers go straight into the AAC encoder's planar float frames, skipping the working
// doubles; the packets must be the very ones their float form makes through the doubles, and the ones the
// same integers make when a channel map (even one that changes nothing) sends them the long way round.
TEST_F(AudioConverterCodecs, IntegersFeedTheEncoderAsTheirFloatsDo)
{
    const SAudioStreamFormat aac{kRate, kAudioFormatAACLowComplexity, 0, 0, 0, 0, 2, 0, 0};
    // Returns the packets alone. The three calls below differ in input format and route while the
    // destination stays the same, so unequal packets point to the conversion ahead of the encoder.
    auto encode = [&](const SAudioStreamFormat& input, const std::vector<UInt8>& bytes, bool mapped) {
        std::unique_ptr<CAudioConverter> converter;
        SEncoded encoded;
        EXPECT_EQ(CAudioConverter::create(input, aac, converter), 0);
        if (!converter)
            return encoded.mPackets;
        if (mapped) {
            // The map sends both channels to themselves. It has to be set before the first fill,
            // and its presence alone is what changes the route.
            const SInt32 map[] = {0, 1};
            EXPECT_EQ(converter->setChannelMap(map, 2), 0);
        }
        SPCMFeed feed;
        feed.mBytes = bytes;
        feed.mBytesPerFrame = input.mBytesPerFrame;
        // Slices that are no multiple of the encoder's 1024-frame frames.
        feed.mSlice = 1500;
        EXPECT_EQ(sEncodeAll(*converter, feed, encoded, 3), 0);
        return encoded.mPackets;
    };
    for (UInt32 bits : {16u, 24u}) {
        SCOPED_TRACE(bits);
        std::vector<UInt8> integers;
        std::vector<UInt8> floats;
        for (size_t i = 0; i < mSource.size(); i++) {
            // 24-bit samples get low bits of their own, so that every bit of the width is carried.
            SInt32 sample = (bits == 16) ? SInt32(mSource[i]) : (SInt32(mSource[i]) * 256 + SInt32(i % 251));
            // Writes the low byte first, 2 or 3 bytes to a sample. The shift is made on the
            // unsigned value, so negative samples give their two's complement bytes.
            for (UInt32 byte = 0; byte < bits / 8; byte++)
                integers.push_back(UInt8(UInt32(sample) >> (8 * byte)));
            // Divides by 32768 or 8388608. Both are powers of two and the samples fit a float's 24
            // bits of precision, so nothing is rounded and the two inputs hold the same values.
            float value = float(sample) / float(1u << (bits - 1));
            const UInt8* valueBytes = reinterpret_cast<const UInt8*>(&value);
            floats.insert(floats.end(), valueBytes, valueBytes + 4);
        }
        std::vector<std::vector<UInt8>> direct = encode(pcmFormat(kRate, 2, bits, false), integers, false);
        // Two empty encodes would also compare equal, so there must be a real number of packets
        // first.
        ASSERT_GT(direct.size(), 10u);
        EXPECT_TRUE(direct == encode(pcmFormat(kRate, 2, 32, true), floats, false));
        EXPECT_TRUE(direct == encode(pcmFormat(kRate, 2, bits, false), integers, true));
    }
}

// AAC's bit rate, mode and quality: what the encoder takes, what it refuses, and that they steer it.
TEST_F(AudioConverterCodecs, AACSettingsSteerTheEncoder)
{
    // Encodes the same half second with the given settings and returns the packet bytes without
    // cookie or container, so the result can be turned straight into a bit rate.
    auto bytesFor = [&](UInt32 mode, UInt32 bitRate, UInt32 quality) -> size_t {
        std::unique_ptr<CAudioConverter> converter;
        EXPECT_EQ(CAudioConverter::create(
                      pcmFormat(kRate, 2, 16, false),
                      SAudioStreamFormat{kRate, kAudioFormatAACLowComplexity, 0, 0, 0, 0, 2, 0, 0},
                      converter),
                  0);
        // The settings go in before encoding starts, and sEncodeAll asks for the cookie only at
        // its end, because that request fixes them.
        EXPECT_EQ(converter->setBitRateControlMode(mode), 0);
        EXPECT_EQ(converter->setEncodeBitRate(bitRate), 0);
        EXPECT_EQ(converter->setCodecQuality(quality), 0);
        SPCMFeed feed;
        feed.mBytes = bytesOf(mSource);
        feed.mBytesPerFrame = 4;
        SEncoded encoded;
        EXPECT_EQ(sEncodeAll(*converter, feed, encoded, 4), 0);
        return sJoin(encoded.mPackets).size();
    };
    double seconds = double(kFrames) / kRate;
    // 64000 bits a second for half a second is 4000 bytes, and 20 percent allows 3200 to 4800. On
    // so short a stream the priming and the final padding weigh noticeably.
    EXPECT_NEAR(bytesFor(kAudioBitRateModeConstant, 64000, 127) * 8 / seconds, 64000, 64000 * 0.2);
    EXPECT_NEAR(bytesFor(kAudioBitRateModeLongTermAverage, 192000, 127) * 8 / seconds, 192000, 192000 * 0.2);
    // The variable mode has no rate to hit, so only the direction is checked: the same audio at
    // quality 127 must take more bytes than at 0.
    EXPECT_GT(bytesFor(kAudioBitRateModeVariable, kAudioBitRateRecommended, 127),
              bytesFor(kAudioBitRateModeVariable, kAudioBitRateRecommended, 0));

    std::unique_ptr<CAudioConverter> converter;
    ASSERT_EQ(CAudioConverter::create(
                  pcmFormat(kRate, 2, 16, false),
                  SAudioStreamFormat{kRate, kAudioFormatAACLowComplexity, 0, 0, 0, 0, 2, 0, 0}, converter),
              0);
    // These refusals have to be tested before the cookie is asked for. Afterwards a setter answers
    // kAudioConverterPropertyLocked, which would hide whether the value itself was rejected.
    EXPECT_EQ(converter->setBitRateControlMode(4), kAudioConverterBadPropertyValue);
    EXPECT_EQ(converter->setEncodeBitRate(1000), kAudioConverterBadPropertyValue);
    EXPECT_EQ(converter->setEncodeBitRate(2000000), kAudioConverterBadPropertyValue);
    EXPECT_EQ(converter->setCodecQuality(128), kAudioConverterBadPropertyValue);
    UInt32 size = 0;
    EXPECT_EQ(converter->getMaximumOutputPacketSize(size), 0);
    // AAC allows at most 6144 bits per channel in a packet, which is 768 bytes, and there are two
    // channels.
    EXPECT_EQ(size, 1536u);
    EXPECT_EQ(converter->getOutputFormat().mFramesPerPacket, 1024u);
    // The cookie exists from the start and fixes the settings.
    EXPECT_EQ(converter->getCompressionCookieSize(size), 0);
    EXPECT_GT(size, 20u);
    EXPECT_EQ(converter->setEncodeBitRate(128000), kAudioConverterPropertyLocked);

    std::unique_ptr<CAudioConverter> lossless;
    ASSERT_EQ(CAudioConverter::create(
                  pcmFormat(kRate, 2, 16, false),
                  SAudioStreamFormat{kRate, kAudioFormatAppleLossless, 0, 0, 0, 0, 2, 0, 0}, lossless),
              0);
    EXPECT_EQ(lossless->setEncodeBitRate(128000), kAudioConverterPropertyNotSupported);
    EXPECT_EQ(lossless->getOutputFormat().mFormatFlags, kAppleLosslessFlag16BitSource);

    // A buffer too small for the next packet is refused without losing the packet.
    SPCMFeed feed;
    feed.mBytes = bytesOf(mSource);
    feed.mBytesPerFrame = 4;
    std::vector<UInt8> buffer(20000);
    SAudioPacketDescription description;
    // The vector has 20000 bytes but the list admits to 4, so the converter must go by the stated
    // size and leave the rest untouched.
    SAudioBuffer audio{2, 4, buffer.data()};
    SAudioBufferList list{1, &audio};
    UInt32 packets = 1;
    EXPECT_EQ(lossless->fill(&SPCMFeed::proc, &feed, packets, list, &description), kAudioConverterBadOutput);
    EXPECT_EQ(packets, 0u);
    SEncoded encoded;
    // The same converter and feed carry on from the refused fill. Frames it had already taken are
    // no longer in the feed, so the six packets expected (26145 / 4096, rounded down) come out
    // only if the refused one was kept.
    ASSERT_EQ(sEncodeAll(*lossless, feed, encoded, 1), 0);
    EXPECT_EQ(encoded.mPackets.size(), (kFrames + 4095) / 4096);
}

// What the converter says about formats without making a converter.
TEST(AudioFormatInfo, FormatsNamesAndPacketSizes)
{
    // The decodable list is searched for certain members and may hold more. The encodable list is
    // compared whole, so adding an encoder or changing the order means changing this test.
    std::vector<OSType> decodable = getDecodableAudioFormats();
    for (OSType format : {kAudioFormatAACLowComplexity, kAudioFormatAACLowDelay, kAudioFormatAppleLossless,
                          kAudioFormatMPEGLayer3, kAudioFormatALaw, kAudioFormatULaw, kAudioFormatIMA4,
                          kAudioFormatQDesign2, kAudioFormatQualcommPureVoice})
        EXPECT_NE(std::find(decodable.begin(), decodable.end(), format), decodable.end())
            << describeFormatID(format);
    EXPECT_EQ(getEncodableAudioFormats(),
              (std::vector<OSType>{kAudioFormatAACLowComplexity, kAudioFormatAppleLossless, kAudioFormatALaw,
                                   kAudioFormatULaw, kAudioFormatIMA4}));
    EXPECT_EQ(getAudioFormatName(kAudioFormatAppleLossless), "Apple Lossless");
    EXPECT_EQ(getAudioFormatName('zzzz'), "'zzzz'");
    // One of the four bytes is zero and can't be shown as a character, so the ID is printed in
    // hexadecimal and not in quotes like 'zzzz'.
    EXPECT_EQ(describeFormatID(0x6D730055), "0x6D730055");

    struct SCase
    {
        OSType mFormatID;
        Float64 mRate;
        UInt32 mChannels;
        UInt32 mBytesPerPacket;
        UInt32 mFramesPerPacket;
    } cases[] = {
        {kAudioFormatALaw, 8000, 2, 2, 1},
        {kAudioFormatULaw, 8000, 1, 1, 1},
        {kAudioFormatIMA4, 44100, 2, 68, 64},
        {kAudioFormatAACLowComplexity, 44100, 2, 0, 1024},
        {kAudioFormatAppleLossless, 96000, 6, 0, 4096},
        {kAudioFormatMPEGLayer3, 44100, 2, 0, 1152},
        {kAudioFormatMPEGLayer3, 22050, 1, 0, 576},
        {kAudioFormatAACLowDelay, 48000, 2, 0, 512},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(describeFormatID(c.mFormatID));
        // Only rate, format and channels are given, and the zeros are for
        // completeAudioStreamFormat to fill in. The rate matters for MP3, where 22050 gives 576
        // frames and 44100 gives 1152, and the channels for the constant formats, as with IMA4's
        // 34 bytes a channel.
        SAudioStreamFormat format{c.mRate, c.mFormatID, 0, 0, 0, 0, c.mChannels, 0, 0};
        ASSERT_EQ(completeAudioStreamFormat(format), 0);
        EXPECT_EQ(format.mBytesPerPacket, c.mBytesPerPacket);
        EXPECT_EQ(format.mFramesPerPacket, c.mFramesPerPacket);
    }
    SAudioStreamFormat unknown{44100, 'what', 0, 0, 0, 0, 2, 0, 0};
    EXPECT_EQ(completeAudioStreamFormat(unknown), kAudioConverterFormatNotSupported);

    std::vector<UInt32> rates;
    ASSERT_EQ(getAvailableEncodeBitRates(kAudioFormatAACLowComplexity, 44100, 2, rates), 0);
    // Being sorted is what lets front and back stand for the lowest and the highest rate below.
    EXPECT_TRUE(std::is_sorted(rates.begin(), rates.end()));
    EXPECT_EQ(rates.front(), 16000u);
    EXPECT_EQ(rates.back(), 320000u);
    ASSERT_EQ(getAvailableEncodeBitRates(kAudioFormatAACLowComplexity, 8000, 1, rates), 0);
    // The packet limit shows here: 6144 bits for every 1024 frames at 8000 frames a second is
    // 48000 bits a second for one channel.
    EXPECT_EQ(rates.back(), 48000u);
    EXPECT_EQ(getAvailableEncodeBitRates(kAudioFormatMPEGLayer3, 44100, 2, rates),
              kAudioConverterFormatNotSupported);
    // The vector still holds the AAC rates, so finding it empty shows that the call cleared it.
    // A-law succeeds with no choices, whereas MP3, which isn't among the encodable formats, is an
    // error.
    ASSERT_EQ(getAvailableEncodeBitRates(kAudioFormatALaw, 8000, 1, rates), 0);
    EXPECT_TRUE(rates.empty());
}

// What the AAC decoder makes of a stream's first packet is the decoder's word, not the packet's syntax: a
// channel element gives 1,024 frames, but none after a fill element that names libfaac (the decoder takes
// it for that encoder's priming); a packet of fill alone, or of the end alone, gives none. A packet that
// runs short of what its elements promise is refused.
TEST(AudioFormatInfo, FirstPacketsDecodeToTheFramesTheDecoderMakes)
{
    using namespace aacpackets;
    // 269 bytes is the most a single fill element can hold: 15 in its four-bit count plus 255 in
    // the byte after it, less one. Cut to 10 bytes, the packet still promises all of them.
    Bytes cut = fillAndEndPacket(269);
    cut.resize(10);
    struct SCase
    {
        const char* mName;
        UInt32 mChannels;
        Bytes mPacket;
        SInt32 mStatus;
        UInt32 mFrames;
    } cases[] = {
        {"a CPE", 2, silentPacket(2), kAudioConverterNoError, 1024},
        {"an SCE", 1, silentPacket(1), kAudioConverterNoError, 1024},
        {"libfaac's fill element, then a CPE", 2, libfaacFirstPacket(2), kAudioConverterNoError, 0},
        {"libfaac's fill element, then an SCE", 1, libfaacFirstPacket(1), kAudioConverterNoError, 0},
        {"a 269-byte fill element", 2, fillAndEndPacket(269), kAudioConverterNoError, 0},
        {"the end alone", 2, endOnlyPacket(), kAudioConverterNoError, 0},
        {"a fill element cut short", 2, cut, kAudioConverterDecoderError, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<UInt8> config;
        ASSERT_TRUE(makeAudioSpecificConfig(2, 44100, c.mChannels, config));
        // Starts at a value that no case expects, so a 0 must have been written by the call. That
        // holds for the refused packet too, which has to report no frames along with its error.
        UInt32 frames = 99;
        Float64 rate = 0;
        EXPECT_EQ(getFirstPacketDecodedFrames(kAudioFormatAACLowComplexity, config.data(),
                                              UInt32(config.size()), c.mPacket.data(),
                                              UInt32(c.mPacket.size()), frames, rate),
                  c.mStatus);
        EXPECT_EQ(frames, c.mFrames);
        // The rate is checked only where the decoder accepted the packet. It is checked even when
        // no frames came out, so it can't depend on audio having been made.
        if (c.mStatus == kAudioConverterNoError) {
            EXPECT_EQ(rate, 44100);
        }
    }
    UInt32 frames = 0;
    Float64 rate = 0;
    Bytes packet = silentPacket(2);
    // Without a configuration the AAC call is refused for its cookie, although the packet is one
    // that decoded above.
    EXPECT_EQ(getFirstPacketDecodedFrames(kAudioFormatAACLowComplexity, nullptr, 0, packet.data(),
                                          UInt32(packet.size()), frames, rate),
              kAudioConverterBadCookie);
    // One byte is passed as the configuration so that it isn't empty; the refusal then comes from
    // the format and not from a lacking cookie.
    EXPECT_EQ(getFirstPacketDecodedFrames(kAudioFormatMPEGLayer3, packet.data(), 1, packet.data(),
                                          UInt32(packet.size()), frames, rate),
              kAudioConverterFormatNotSupported);
}
