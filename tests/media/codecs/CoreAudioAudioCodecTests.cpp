// The system-converter codec decoding files that lame, ffmpeg and sox made, through the read callbacks a
// media file installs, against ffmpeg's own decode of the same files; its seeks, its ends and its
// measurements of MPEG streams.
#include "media/codecs/CCoreAudioAudioCodec.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../../platform/AudioTestSupport.h"
#include "MemoryStream.h"
#include "media/MediaStartup.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "platform/AudioCodecCookies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

using audiotest::runTool;

namespace {

// A stream as a container hands it over: bytes, and for some formats a cookie and a packet table.
class CCodecStream : public CMemoryStream
{
public:
    using CMemoryStream::CMemoryStream;

    CData mCookie;
    TIArray<SAudioPacketLocationInfo> mPackets;

    void addPacket(UInt64 offset, UInt32 bytes, UInt32 frames)
    {
        mPackets.add(new SAudioPacketLocationInfo{frames, bytes, offset});
    }

    SAudioCodecReadCallbacks callbacks()
    {
        SAudioCodecReadCallbacks callbacks = readCallbacks();
        callbacks.mGetMagicCookie = [](void* context) {
            return static_cast<CCodecStream*>(context)->mCookie;
        };
        callbacks.mGetPacketLocations = [](void* context) -> const TIArray<SAudioPacketLocationInfo>* {
            return &static_cast<CCodecStream*>(context)->mPackets;
        };
        return callbacks;
    }
};

SAudioReadPosition sSeekTo(SInt64 sample, Float32 rate)
{
    return SAudioReadPosition{SAudioReadPosition::kModeSeek,
                              CTimeInfo(CTimeInfo::kFormatSamples, sample, rate)};
}

const SAudioReadPosition kContinue{SAudioReadPosition::kModeContinue, CTimeInfo()};

// A codec of the ID over the stream, set to decode the file track's rate and channels as the reader would.
struct SDecoder
{
    SDecoder(UInt32 codecID, CCodecStream& stream, Float32 rate, UInt16 channels, bool bigEndian = false)
        : mCodec(codecID)
    {
        mCodec.setReadCallbacks(stream.callbacks());
        CAudioTrackMediaInfo fileTrack(nullptr);
        fileTrack.setCodecTypeID(codecID);
        fileTrack.setSampleRate(rate);
        fileTrack.setChannelMap(channels);
        TPtrArray<CAudioTrackMediaInfo*> formats = mCodec.getDecodingAudioTrackMediaInfos(fileTrack);
        EXPECT_EQ(formats.getCount(), 1u);
        CAudioTrackMediaInfo& format = *formats[0];
        EXPECT_EQ(format.getCodecTypeID(), UInt32(CAudioTrackMediaInfo::kCodecTypeFloatPCM));
        EXPECT_EQ(format.getBits(), 32u);
        format.setDataIsBigEndian(bigEndian);
        mCodec.setDecodingAudioTrackMediaInfo(format);
    }

    // Decodes to the end from where the codec is (or from the first position), `capacity` bytes per call.
    // Each buffer's time stamp follows on from the one before.
    ResultCode decodeAll(std::vector<float>& out, SAudioReadPosition first = kContinue,
                         UInt32 capacity = 9000)
    {
        CAudioData data(capacity);
        UInt32 channels = mCodec.getTrackInfo().getChannels();
        SAudioReadPosition position = first;
        SInt64 start = -1;
        size_t before = out.size();
        for (int guard = 0; guard < 100000; guard++) {
            ResultCode result = mCodec.decode(&data, position);
            position = kContinue;
            if (result != kNoError) {
                EXPECT_EQ(data.getUsedByteCount(), 0u);
                EXPECT_EQ(data.getFrameCount(), 0u);
                EXPECT_EQ(data.getPacketCount(), 0u);
                return result;
            }
            EXPECT_EQ(data.getUsedByteCount(), data.getFrameCount() * channels * 4);
            if (start < 0)
                start = data.getSampleCount();
            EXPECT_EQ(data.getSampleCount(), start + SInt64((out.size() - before) / channels));
            const float* samples = static_cast<const float*>(data.getBytes());
            out.insert(out.end(), samples, samples + data.getFrameCount() * channels);
        }
        return kParamError;
    }

    CCoreAudioAudioCodec mCodec;
};

// The ES descriptor of an ADTS stream's first header.
CData sCookieOfADTS(const std::vector<UInt8>& stream)
{
    UInt32 objectType = (stream[2] >> 6) + 1;
    UInt32 rateIndex = (stream[2] >> 2) & 15;
    UInt32 channels = ((stream[2] & 1) << 2) | (stream[3] >> 6);
    std::vector<UInt8> config;
    EXPECT_TRUE(platform::makeAudioSpecificConfig(objectType, platform::getMPEG4SampleRate(rateIndex),
                                                  channels, config));
    std::vector<UInt8> descriptor = platform::makeESDescriptor(config, 6144, 128000, 128000);
    return CData(descriptor.data(), UInt32(descriptor.size()));
}

class CoreAudioAudioCodec : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        ASSERT_TRUE(runTool("sox -n -r 44100 -c 2 -b 16 '" + pathOf("sweep.wav") +
                            "' synth 0.6 sine 200-3000 sine 300-5000 gain -3"));
        ASSERT_TRUE(runTool("sox -n -r 22050 -c 1 -b 16 '" + pathOf("mono22.wav") +
                            "' synth 0.6 sine 200-3000 gain -3"));
    }

    std::string shell(const std::string& command) { return "cd '" + mFolder + "' && " + command; }

    // An AAC stream of raw packets with its packet table and cookie, from ffmpeg's ADTS.
    void makeAAC(CCodecStream& stream)
    {
        // Without noise substitution: the noise a decoder makes for it runs on from packet to packet, and a
        // decode started at a packet makes other noise.
        ASSERT_TRUE(
            runTool(shell("ffmpeg -v error -y -i sweep.wav -c:a aac -b:a 128k -aac_pns 0 -f adts x.aac")));
        std::vector<UInt8> adts = audiotest::readFileBytes(pathOf("x.aac"));
        std::vector<platform::SAudioPacketDescription> frames = audiotest::splitADTS(adts);
        ASSERT_GT(frames.size(), 10u);
        for (const auto& frame : frames) {
            stream.addPacket(stream.mBytes.size(), frame.mDataByteSize - 7, 1024);
            stream.mBytes.insert(stream.mBytes.end(), adts.begin() + frame.mStartOffset + 7,
                                 adts.begin() + frame.mStartOffset + frame.mDataByteSize);
        }
        stream.mCookie = sCookieOfADTS(adts);
    }

    // An Apple Lossless stream from ffmpeg's CAF.
    void makeALAC(CCodecStream& stream)
    {
        ASSERT_TRUE(runTool(shell("ffmpeg -v error -y -i sweep.wav -c:a alac x.caf")));
        audiotest::SCAFFile caf;
        ASSERT_TRUE(audiotest::readCAF(audiotest::readFileBytes(pathOf("x.caf")), caf));
        stream.mBytes = caf.mData;
        UInt64 at = 0;
        for (UInt32 size : caf.mPacketSizes) {
            stream.addPacket(at, size, caf.mFormat.mFramesPerPacket);
            at += size;
        }
        stream.mCookie = CData(caf.mCookie.data(), UInt32(caf.mCookie.size()));
    }

    std::vector<UInt8> cafData(const std::string& name)
    {
        audiotest::SCAFFile caf;
        EXPECT_TRUE(audiotest::readCAF(audiotest::readFileBytes(pathOf(name)), caf));
        return caf.mData;
    }

    std::vector<UInt8> waveData(const std::string& name)
    {
        std::vector<UInt8> data;
        UInt32 tag = 0, channels = 0;
        EXPECT_TRUE(audiotest::readWaveData(audiotest::readFileBytes(pathOf(name)), data, tag, channels));
        return data;
    }
};

} // namespace

// Every format the converter decodes, against ffmpeg. MP3 leaves out the delay and padding its LAME header
// states, as ffmpeg does; a stream of AAC packets without a container says nothing of its priming: the
// lossy formats are compared after aligning the start.
TEST_F(CoreAudioAudioCodec, DecodesFilesAsFFmpegDoes)
{
    ASSERT_TRUE(runTool(shell("lame --quiet -b 128 sweep.wav cbr.mp3")));
    ASSERT_TRUE(runTool(shell("lame --quiet -V 4 sweep.wav vbr.mp3")));
    ASSERT_TRUE(runTool(shell("lame --quiet -V 6 mono22.wav vbr22.mp3")));
    ASSERT_TRUE(runTool(shell("lame --quiet -t -b 96 mono22.wav bare22.mp3")));
    ASSERT_TRUE(runTool(shell("ffmpeg -v error -y -i sweep.wav -c:a libmp3lame -b:a 160k ff.mp3")));
    ASSERT_TRUE(runTool(shell("ffmpeg -v error -y -i sweep.wav -c:a adpcm_ima_qt ima.caf")));
    ASSERT_TRUE(runTool(shell("ffmpeg -v error -y -i mono22.wav -c:a adpcm_ima_qt ima22.caf")));
    ASSERT_TRUE(runTool(shell("sox sweep.wav -e a-law alaw.wav")));
    ASSERT_TRUE(runTool(shell("sox sweep.wav -e u-law ulaw.wav")));

    struct SCase
    {
        const char* mName;
        UInt32 mCodecID;
        const char* mFile;
        Float32 mRate;
        UInt16 mChannels;
        // Largest difference allowed and largest start lag searched.
        double mTolerance;
        int mMaxLag;
        bool mBigEndian = false;
    } cases[] = {
        {"MP3 CBR", CCoreAudioAudioCodec::kCodecIDMP3CBR, "cbr.mp3", 44100, 2, 1e-5, 3000},
        {"MP3 VBR", CCoreAudioAudioCodec::kCodecIDMP3VBR, "vbr.mp3", 44100, 2, 1e-5, 3000},
        {"MP3 VBR MPEG-2 mono", CCoreAudioAudioCodec::kCodecIDMP3VBR, "vbr22.mp3", 22050, 1, 1e-5, 3000},
        {"MP3 MPEG-2 without a VBR header", CCoreAudioAudioCodec::kCodecIDMP3CBR, "bare22.mp3", 22050, 1,
         1e-5, 3000},
        {"MP3 by ffmpeg, big-endian output", CCoreAudioAudioCodec::kCodecIDMP3CBR, "ff.mp3", 44100, 2, 1e-5,
         3000, true},
        {"AAC", 'mp4a', "x.aac", 44100, 2, 1e-5, 3000},
        {"Apple Lossless", 'alac', "x.caf", 44100, 2, 0, 0},
        {"Apple Lossless, cookie as QuickTime stores it", 'alac', "x.caf", 44100, 2, 0, 0},
        // IMA4 packets stand alone; ffmpeg's decoder carries the predictor over from the packet before
        // when the header rounds to it, within the header's 7 dropped bits (libsndfile decodes as we do:
        // AIFFPeerFiles).
        {"IMA4", 'ima4', "ima.caf", 44100, 2, 128.0 / 32768, 0},
        {"IMA4 mono 22.05 kHz", 'ima4', "ima22.caf", 22050, 1, 128.0 / 32768, 0},
        {"A-law", 'alaw', "alaw.wav", 44100, 2, 0, 0},
        {"mu-law, big-endian output", 'ulaw', "ulaw.wav", 44100, 2, 0, 0, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CCodecStream stream;
        std::string name = c.mFile;
        if (c.mCodecID == 'mp4a') {
            makeAAC(stream);
        } else if (c.mCodecID == 'alac') {
            makeALAC(stream);
            if (std::string(c.mName).find("QuickTime") != std::string::npos) {
                // 'frma' "alac", the 36-byte 'alac' atom, the terminator.
                std::vector<UInt8> atom;
                platform::SAppleLosslessConfiguration configuration;
                ASSERT_TRUE(
                    platform::findAppleLosslessAtom(static_cast<const UInt8*>(stream.mCookie.getBytePtr()),
                                                    stream.mCookie.getLength(), atom, configuration));
                std::vector<UInt8> cookie = platform::makeAppleLosslessCookie(atom);
                ASSERT_EQ(cookie.size(), 12u + 36u + 8u);
                stream.mCookie = CData(cookie.data(), UInt32(cookie.size()));
            }
        } else if (c.mCodecID == 'ima4') {
            stream.mBytes = cafData(name);
        } else if ((c.mCodecID == 'alaw') || (c.mCodecID == 'ulaw')) {
            stream.mBytes = waveData(name);
        } else {
            stream.mBytes = audiotest::readFileBytes(pathOf(name));
        }
        ASSERT_FALSE(stream.mBytes.empty());

        SDecoder decoder(c.mCodecID, stream, c.mRate, c.mChannels, c.mBigEndian);
        std::vector<float> ours;
        EXPECT_EQ(decoder.decodeAll(ours), kEndOfDataError);
        if (c.mBigEndian)
            for (float& sample : ours) {
                UInt32 bits;
                std::memcpy(&bits, &sample, 4);
                bits = __builtin_bswap32(bits);
                std::memcpy(&sample, &bits, 4);
            }
        std::vector<float> theirs = audiotest::decodeWithFFmpeg(pathOf(name));
        ASSERT_FALSE(theirs.empty());
        int lag = (c.mMaxLag > 0) ? audiotest::bestLag(ours, theirs, c.mChannels, c.mMaxLag, 4096) : 0;
        size_t compared = 0;
        EXPECT_LE(audiotest::maxDifference(ours, theirs, c.mChannels, lag, compared), c.mTolerance)
            << "lag " << lag;
        EXPECT_GE(compared, theirs.size() / c.mChannels * 95 / 100);
        if (c.mMaxLag == 0) {
            EXPECT_EQ(ours.size(), theirs.size());
        }

        // Past the end: the end again, with nothing in the buffer.
        CAudioData data(4096);
        data.setUsedByteCount(100);
        EXPECT_EQ(decoder.mCodec.decode(&data, kContinue), kEndOfDataError);
        EXPECT_EQ(data.getUsedByteCount(), 0u);
        EXPECT_EQ(data.getFrameCount(), 0u);
    }
}

// The MP3 identification: what canDecode answers and what the scanner tells of the track, against lame's
// files, ffprobe and ffmpeg: the duration leaves out the encoder delay and padding that lame's header
// states, as ffmpeg's decode does.
TEST_F(CoreAudioAudioCodec, RecognisesAndMeasuresMPEGAudio)
{
    ASSERT_TRUE(runTool(shell("lame --quiet -b 128 sweep.wav cbr.mp3")));
    ASSERT_TRUE(runTool(shell("lame --quiet -V 4 --add-id3v2 --tt Title sweep.wav vbr.mp3")));
    ASSERT_TRUE(runTool(shell("lame --quiet -b 64 mono22.wav mono22.mp3")));
    ASSERT_TRUE(runTool(shell("lame --quiet -t -b 64 mono22.wav bare.mp3")));
    audiotest::writeFileBytes(pathOf("noise.bin"), std::vector<UInt8>(50000, 0xFF));

    struct SCase
    {
        const char* mName;
        const char* mFile;
        UInt32 mCodecID;
        UInt16 mChannels;
        Float32 mRate;
        UInt32 mSamplesPerFrame;
    } cases[] = {
        {"VBR with a Xing table", "vbr.mp3", CCoreAudioAudioCodec::kCodecIDMP3VBR, 2, 44100, 1152},
        {"CBR with an Info header", "cbr.mp3", CCoreAudioAudioCodec::kCodecIDMP3CBR, 2, 44100, 1152},
        {"MPEG-2 mono", "mono22.mp3", CCoreAudioAudioCodec::kCodecIDMP3CBR, 1, 22050, 576},
        {"no VBR header", "bare.mp3", CCoreAudioAudioCodec::kCodecIDMP3CBR, 1, 22050, 576},
        {"a WAVE file", "sweep.wav", 0, 0, 0, 0},
        {"sync bytes only", "noise.bin", 0, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CCodecStream stream(audiotest::readFileBytes(pathOf(c.mFile)));
        CCoreAudioAudioCodec codec(CCoreAudioAudioCodec::kCodecIDMP3CBR);
        codec.setReadCallbacks(stream.callbacks());
        ASSERT_EQ(codec.canDecode(), c.mCodecID);
        if (c.mCodecID == 0)
            continue;

        CAudioTrackMediaInfo track(nullptr);
        track.setBits(0);
        track.setSampleRate(0);
        ASSERT_EQ(codec.updateTrackMediaInfo(&track, 31), kNoError);
        EXPECT_EQ(track.getBits(), 16u);
        EXPECT_EQ(track.getSampleRate(), c.mRate);
        EXPECT_EQ(track.getChannelMap(), c.mChannels);

        std::string probed =
            audiotest::outputOf("ffprobe -v error -show_entries stream=duration,bit_rate -of "
                                "default=noprint_wrappers=1 '" +
                                pathOf(c.mFile) + "'");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(probed, match, std::regex("duration=([0-9.]+)")));
        double duration = std::stod(match[1]);
        ASSERT_TRUE(std::regex_search(probed, match, std::regex("bit_rate=([0-9]+)")));
        double streamBitRate = std::stod(match[1]);
        SInt64 samples = track.getDuration().getSampleCount();
        EXPECT_EQ(SInt64(audiotest::decodeWithFFmpeg(pathOf(c.mFile)).size() / c.mChannels), samples);
        if (std::string(c.mFile) == "bare.mp3") {
            // No header: whole frames, of which ffprobe estimates the duration from the bit rate.
            EXPECT_EQ(samples % c.mSamplesPerFrame, 0);
            EXPECT_NEAR(double(samples), duration * c.mRate, 1200.0);
        }
        // The first frame's rate for a constant rate, the average for a Xing stream.
        EXPECT_NEAR(double(track.getBitRate()), streamBitRate, streamBitRate * 0.01);

        // What was measured is what decodes.
        TPtrArray<CAudioTrackMediaInfo*> formats = codec.getDecodingAudioTrackMediaInfos(track);
        codec.setDecodingAudioTrackMediaInfo(*formats[0]);
        CAudioData data(8 * 4096);
        SInt64 frames = 0;
        ResultCode result = kNoError;
        for (int guard = 0; (guard < 10000) && (result == kNoError); guard++) {
            result = codec.decode(&data, kContinue);
            frames += data.getFrameCount();
        }
        EXPECT_EQ(result, kEndOfDataError);
        EXPECT_EQ(frames, samples);
    }
}

// A seek starts the decode at the very frame asked for: IMA4 (64 frames a packet, 68 bytes in stereo) moves
// the stream to the packet that holds it, AAC's packet table to the packet before (its transform overlaps
// the next), MP3 goes to the frames the bit reservoir needs; the frames before the position are dropped by
// the codec, and what follows is what a decode from the start holds there (exactly for IMA4, whose packets
// stand alone).
TEST_F(CoreAudioAudioCodec, SeeksStartAtTheFrameAskedFor)
{
    ASSERT_TRUE(runTool(shell("ffmpeg -v error -y -i sweep.wav -c:a adpcm_ima_qt ima.caf")));
    CCodecStream ima(cafData("ima.caf"));
    std::vector<float> whole;
    {
        SDecoder decoder('ima4', ima, 44100, 2);
        ASSERT_EQ(decoder.decodeAll(whole), kEndOfDataError);
    }
    struct SCase
    {
        SInt64 mSample;
        SInt64 mPacket;
    } imaCases[] = {{1000, 15}, {1055, 16}, {1056, 16}, {0, 0}, {31, 0}, {64, 1}};
    for (const SCase& c : imaCases) {
        SCOPED_TRACE(c.mSample);
        SDecoder decoder('ima4', ima, 44100, 2);
        ima.mSeeks.clear();
        std::vector<float> tail;
        ASSERT_EQ(decoder.decodeAll(tail, sSeekTo(c.mSample, 44100)), kEndOfDataError);
        ASSERT_FALSE(ima.mSeeks.empty());
        EXPECT_EQ(ima.mSeeks.front(), c.mPacket * 68);
        ASSERT_EQ(tail.size(), whole.size() - size_t(c.mSample) * 2);
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), whole.begin() + c.mSample * 2));
    }

    // The packet table of AAC: 1024 frames a packet.
    CCodecStream aac;
    makeAAC(aac);
    std::vector<float> wholeAAC;
    {
        SDecoder decoder('mp4a', aac, 44100, 2);
        ASSERT_EQ(decoder.decodeAll(wholeAAC), kEndOfDataError);
    }
    for (const SCase& c : {SCase{511, 0}, SCase{1024, 0}, SCase{5000, 3}}) {
        SCOPED_TRACE(c.mSample);
        SDecoder decoder('mp4a', aac, 44100, 2);
        CAudioData data(4096 * 8);
        aac.mSeeks.clear();
        ASSERT_EQ(decoder.mCodec.decode(&data, sSeekTo(c.mSample, 44100)), kNoError);
        EXPECT_EQ(data.getSampleCount(), c.mSample);
        ASSERT_FALSE(aac.mSeeks.empty());
        EXPECT_EQ(UInt64(aac.mSeeks.front()), aac.mPackets[UInt32(c.mPacket)].mByteOffset);
        const float* samples = static_cast<const float*>(data.getBytes());
        double most = 0;
        for (UInt32 i = 0; i < data.getFrameCount() * 2; i++)
            most = std::max(most, double(std::fabs(samples[i] - wholeAAC[size_t(c.mSample) * 2 + i])));
        EXPECT_LE(most, 3.2e-5);
    }

    // MP3: a seek back to the start after decoding to the end gives the same decode again (the converter
    // is reset, the VBR header frame skipped again); a seek into the middle goes on to the end with the
    // frames of the decode from the start.
    ASSERT_TRUE(runTool(shell("lame --quiet -V 4 sweep.wav vbr.mp3")));
    CCodecStream mp3(audiotest::readFileBytes(pathOf("vbr.mp3")));
    SDecoder decoder(CCoreAudioAudioCodec::kCodecIDMP3VBR, mp3, 44100, 2);
    std::vector<float> first, again, tail;
    ASSERT_EQ(decoder.decodeAll(first), kEndOfDataError);
    ASSERT_EQ(decoder.decodeAll(again, sSeekTo(0, 44100)), kEndOfDataError);
    EXPECT_EQ(first, again);
    SInt64 middle = SInt64(first.size() / 4) + 7;
    ASSERT_EQ(decoder.decodeAll(tail, sSeekTo(middle, 44100)), kEndOfDataError);
    ASSERT_EQ(tail.size(), first.size() - size_t(middle) * 2);
    double most = 0;
    for (size_t i = 0; i < tail.size(); i++)
        most = std::max(most, double(std::fabs(tail[i] - first[size_t(middle) * 2 + i])));
    EXPECT_LE(most, 3.2e-5);
}

// The ends of a stream: an exhausted packet table ends decoding though bytes follow; a converter that
// can't be made says why in the log; a codec ID nothing decodes is refused.
TEST_F(CoreAudioAudioCodec, EndsAndFailures)
{
    CCodecStream aac;
    makeAAC(aac);
    while (aac.mPackets.getCount() > 5)
        aac.mPackets.removeAtIndex(aac.mPackets.getCount() - 1);
    SDecoder decoder('mp4a', aac, 44100, 2);
    std::vector<float> out;
    EXPECT_EQ(decoder.decodeAll(out), kEndOfDataError);
    EXPECT_EQ(out.size(), 5u * 1024 * 2);

    // 16-bit float output is not a format: the descriptions go to the log.
    CCodecStream law(std::vector<UInt8>(1000, 0x55));
    CCoreAudioAudioCodec codec('alaw');
    codec.setReadCallbacks(law.callbacks());
    CAudioTrackMediaInfo format(nullptr);
    format.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
    format.setBits(16);
    format.setChannelMap(2);
    CLogCapture capture;
    codec.setDecodingAudioTrackMediaInfo(format);
    CAudioData data(4096);
    ResultCode result = codec.decode(&data, kContinue);
    std::string log = capture.take();
    EXPECT_EQ(getResultCodeDomain(result), kOSStatusErrorDomain);
    EXPECT_NE(result, kEndOfDataError);
    for (const char* line :
         {"Source ASBD:", "Destination ASBD:", "\tFormat ID:          'alaw'", "\tFormat ID:          'lpcm'",
          "\tBits per Channel:   16", "\tChannels per Frame: 2"})
        EXPECT_NE(log.find(line), std::string::npos) << line;

    CCoreAudioAudioCodec unknown('abcd');
    unknown.setReadCallbacks(law.callbacks());
    format.setBits(32);
    CLogCapture quiet;
    unknown.setDecodingAudioTrackMediaInfo(format);
    EXPECT_EQ(unknown.decode(&data, kContinue), kParamError);
    EXPECT_EQ(data.getUsedByteCount(), 0u);
}

// Damaged Apple Lossless stops the decode with an error where the audio is lost, never with the end of the
// data: a packet the decoder makes no frame of (its elements end before a channel's) would leave the frames
// the packet table counts out of the audio, and a cookie the decoder refuses would leave a decode of a
// configuration made up from the description, with other frame lengths than the packets', both unseen.
TEST_F(CoreAudioAudioCodec, DamagedAppleLosslessIsAnErrorWhereTheAudioIsLost)
{
    struct SCase
    {
        const char* mName;
        // The packet whose first element is made the end element; -1: none.
        int mEmptiedPacket;
        // Whether the cookie's bit depth is made 0.
        bool mRefusedCookie;
        // The whole packets before the loss: the audio delivered is at most theirs (the call that meets
        // the loss delivers nothing).
        size_t mPacketsBefore;
    };
    const SCase cases[] = {
        {"a packet of the end element alone", 3, false, 3},
        {"the first packet of the end element alone", 0, false, 0},
        {"a cookie of bit depth 0", -1, true, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CCodecStream stream;
        makeALAC(stream);
        ASSERT_GT(stream.mPackets.getCount(), 4u);
        const UInt32 frames = stream.mPackets[0].mFramesPerPacket;
        if (c.mEmptiedPacket >= 0)
            stream.mBytes[size_t(stream.mPackets[UInt32(c.mEmptiedPacket)].mByteOffset)] = 0xE0;
        if (c.mRefusedCookie) {
            std::vector<UInt8> atom;
            platform::SAppleLosslessConfiguration configuration;
            ASSERT_TRUE(
                platform::findAppleLosslessAtom(static_cast<const UInt8*>(stream.mCookie.getBytePtr()),
                                                stream.mCookie.getLength(), atom, configuration));
            // The 'alac' atom's header, then the frame length and the compatible version.
            atom[12 + 5] = 0;
            stream.mCookie = CData(atom.data(), UInt32(atom.size()));
        }
        CLogCapture quiet;
        SDecoder decoder('alac', stream, 44100, 2);
        std::vector<float> out;
        ResultCode result = decoder.decodeAll(out);
        (void)quiet.take();
        EXPECT_NE(result, kNoError);
        EXPECT_NE(result, kEndOfDataError);
        EXPECT_LE(out.size(), c.mPacketsBefore * frames * 2);
        // The cookie is refused again at every read, a read from a later position too.
        if (c.mRefusedCookie) {
            CAudioData data(4096);
            result = decoder.mCodec.decode(&data, sSeekTo(SInt64(frames) * 2, 44100));
            EXPECT_NE(result, kNoError);
            EXPECT_NE(result, kEndOfDataError);
            EXPECT_EQ(data.getUsedByteCount(), 0u);
        }
    }
}

// Without the MPEG scanner, the duration and bit rate come from the stream length for packets of a fixed
// size; a format of variable packets can't be measured so.
TEST_F(CoreAudioAudioCodec, MeasuresFixedSizePackets)
{
    struct SCase
    {
        UInt32 mCodecID;
        UInt16 mChannels;
        size_t mBytes;
        ResultCode mResult;
        SInt64 mSamples;
        UInt32 mBitRate;
    } cases[] = {
        {'ima4', 2, 68 * 100 + 30, kNoError, 6400, UInt32(44100.0 * 6830 * 8 / 6400)},
        {'ima4', 1, 34 * 10, kNoError, 640, 44100 * 34 * 8 / 64},
        {'ulaw', 2, 44100 * 2, kNoError, 44100, 44100 * 16},
        {'alaw', 1, 0, kNoError, 0, 0},
        {'mp4a', 2, 1000, kUnimplementedError, 12345, 0},
        {'alac', 2, 1000, kUnimplementedError, 12345, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mCodecID);
        CCodecStream stream(std::vector<UInt8>(c.mBytes, 0));
        CCoreAudioAudioCodec codec(c.mCodecID);
        codec.setReadCallbacks(stream.callbacks());
        CAudioTrackMediaInfo track(nullptr);
        track.setSampleRate(44100);
        track.setChannelMap(c.mChannels);
        track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, 12345, 44100);
        track.setBitRate(0);
        EXPECT_EQ(
            codec.updateTrackMediaInfo(&track, CAudioCodec::kUpdateDuration | CAudioCodec::kUpdateBitRate),
            c.mResult);
        EXPECT_EQ(track.getDuration().getSampleCount(), c.mSamples);
        EXPECT_EQ(track.getBitRate(), c.mBitRate);
    }
}

TEST(CoreAudioAudioCodecRegistration, TenDecodersInTableOrder)
{
    startupMediaLayer();
    struct SCase
    {
        UInt32 mCodecID;
        const char* mName;
    } cases[] = {
        {'mp4a', "AAC Low Complexity"},
        {'aacl', "AAC Low Delay"},
        {'alaw', "ALaw 2:1"},
        {'ima4', "Apple IMA ADPCM 4:1"},
        {'alac', "Apple Lossless"},
        {0x6D730055, "MP3 CBR"},
        {'.mp3', "MP3 VBR"},
        {'QDM2', "QDesign Music 2"},
        {'Qclp', "Qualcomm PureVoice\u2122"},
        {'ulaw', "\u00B5Law 2:1"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID(c.mCodecID), CString(c.mName));
        std::unique_ptr<CAudioCodec> codec = CAudioCodecRegistry::createDecoder(c.mCodecID);
        auto* converterCodec = dynamic_cast<CCoreAudioAudioCodec*>(codec.get());
        ASSERT_NE(converterCodec, nullptr);
        EXPECT_EQ(converterCodec->getCodecID(), c.mCodecID);
    }
}
