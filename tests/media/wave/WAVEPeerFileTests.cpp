// WAVE files made by sox, ffmpeg and mutagen: identified through the registry with the format, duration and
// tag values the tools wrote, and read to the samples ffmpeg decodes from them.
#include "WAVETestSupport.h"

#include "library/CAudioTrackMediaInfo.h"
#include "media/wave/WAVEFormatChunk.h"

using namespace wavetest;

class WAVEPeerFiles : public CWAVEFileFixture
{
protected:
    std::string quoted(const std::string& name) const { return "'" + pathOf(name) + "'"; }

    // ffmpeg's decode of the file as raw samples of the format ("s16le", "f32le", …).
    std::string ffmpegSamples(const std::string& name, const std::string& format) const
    {
        run("ffmpeg -v error -y -i " + quoted(name) + " -f " + format + " -c:a pcm_" + format + " " +
            quoted(name + ".raw"));
        return contentsOf(name + ".raw");
    }

    // The body of the file's first chunk of the identifier, found without the code under test.
    std::string chunkBody(const std::string& name, const std::string& id) const
    {
        std::string bytes = contentsOf(name);
        for (size_t offset = 12; offset + 8 <= bytes.size();) {
            UInt32 size = UInt8(bytes[offset + 4]) | (UInt8(bytes[offset + 5]) << 8) |
                          (UInt8(bytes[offset + 6]) << 16) | (UInt32(UInt8(bytes[offset + 7])) << 24);
            if (bytes.compare(offset, 4, id) == 0)
                return bytes.substr(offset + 8, size);
            offset += 8 + size + (size & 1);
        }
        ADD_FAILURE() << "no " << id << " in " << name;
        return std::string();
    }
};

TEST_F(WAVEPeerFiles, PCMFilesReadToTheSamplesFFmpegDecodes)
{
    struct SCase
    {
        const char* mName;
        std::string mCommand;
        UInt32 mCodec;
        UInt8 mBits;
        UInt16 mChannelMap;
        Float32 mRate;
        SInt64 mFrames;
        const char* mRawFormat;
    };
    const SCase cases[] = {
        {"sox8.wav", "sox -n -r 8000 -e unsigned -b 8 -c 1 %s synth 0.5 sine 440", 'NONE', 8, 1, 8000, 4000,
         "u8"},
        {"sox16.wav", "sox -n -r 44100 -e signed -b 16 -c 2 %s synth 0.25 sine 300 whitenoise", 'NONE', 16, 2,
         44100, 11025, "s16le"},
        {"sox24.wav", "sox -n -r 48000 -e signed -b 24 -c 2 %s synth 0.2 sine 300-900 whitenoise", 'NONE', 24,
         2, 48000, 9600, "s24le"},
        {"sox32.wav", "sox -n -r 96000 -e signed -b 32 -c 1 %s synth 0.1 sine 1000", 'NONE', 32, 1, 96000,
         9600, "s32le"},
        {"soxfloat.wav", "sox -n -r 44100 -e floating-point -b 32 -c 2 %s synth 0.1 sine 500 pinknoise",
         'fl32', 32, 2, 44100, 4410, "f32le"},
        {"ffmpeg16.wav", "ffmpeg -v error -f lavfi -i sine=f=440:d=0.3:r=22050 -c:a pcm_s16le %s", 'NONE', 16,
         1, 22050, 6615, "s16le"},
        {"ffmpeg24.wav", "ffmpeg -v error -f lavfi -i sine=f=440:d=0.3 -ac 2 -c:a pcm_s24le %s", 'NONE', 24,
         2, 44100, 13230, "s24le"},
        {"ffmpegfloat.wav", "ffmpeg -v error -f lavfi -i sine=f=440:d=0.2 -c:a pcm_f32le %s", 'fl32', 32, 1,
         44100, 8820, "f32le"},
        // WAVE_FORMAT_EXTENSIBLE with the speaker masks of 5.1 (0x3F) and of 5.1 with side speakers (0x60F,
        // ffmpeg's usual 5.1), each a layout of ours.
        {"ffmpeg51.wav",
         "ffmpeg -v error -f lavfi -i sine=f=440:d=0.1 -af aformat=channel_layouts=5.1 -c:a pcm_s16le %s",
         'NONE', 16, 0x106, 44100, 4410, "s16le"},
        {"ffmpeg51side.wav",
         "ffmpeg -v error -f lavfi -i sine=f=440:d=0.1 -af 'aformat=channel_layouts=5.1(side)' -c:a "
         "pcm_s24le %s",
         'NONE', 24, 0x706, 44100, 4410, "s24le"},
    };
    for (const SCase& c : cases) {
        std::string command = c.mCommand;
        command.replace(command.find("%s"), 2, quoted(c.mName));
        run(command);
        SWAVEIdentified result = identify(c.mName);
        ASSERT_TRUE(result.mRecognised) << c.mName;
        EXPECT_EQ(result.mInfo->getFileTypeID(), UInt32('WAVE')) << c.mName;
        EXPECT_EQ(result.track().getCodecTypeID(), c.mCodec) << c.mName;
        EXPECT_EQ(result.track().getBits(), c.mBits) << c.mName;
        EXPECT_EQ(result.track().getChannelMap(), c.mChannelMap) << c.mName;
        EXPECT_EQ(result.track().getSampleRate(), c.mRate) << c.mName;
        EXPECT_EQ(result.track().getDuration().getSampleCount(), c.mFrames) << c.mName;
        EXPECT_EQ(result.track().getBitRate(), UInt32(c.mRate * c.mBits * (c.mChannelMap & 0xFF))) << c.mName;
        std::string ours = readAll(c.mName, result, 3000);
        EXPECT_EQ(ours.size(), size_t(c.mFrames) * c.mBits / 8 * (c.mChannelMap & 0xFF)) << c.mName;
        EXPECT_TRUE(ours == ffmpegSamples(c.mName, c.mRawFormat)) << c.mName;
    }
}

TEST_F(WAVEPeerFiles, CompressedFormatsFromSoxTakeTheirCodecs)
{
    // Their decoders come from the system-converter and IMA ADPCM codecs; the format chunk alone is
    // checked here.
    struct SCase
    {
        const char* mEncoding;
        UInt32 mCodec;
        bool mBigEndian;
    };
    const SCase cases[] = {
        {"a-law", 'alaw', true}, {"u-law", 'ulaw', true}, {"ima-adpcm", kWAVEIMAADPCMCodecID, false}};
    for (const SCase& c : cases) {
        std::string name = std::string(c.mEncoding) + ".wav";
        run("sox -n -r 8000 -c 2 -e " + std::string(c.mEncoding) + " " + quoted(name) +
            " synth 0.1 sine 300");
        CAudioTrackMediaInfo track(nullptr);
        std::string body = chunkBody(name, "fmt ");
        EXPECT_NE(readWAVEFormatChunk(CData(body.data(), UInt32(body.size())), track), 0u) << c.mEncoding;
        EXPECT_EQ(track.getCodecTypeID(), c.mCodec) << c.mEncoding;
        EXPECT_EQ(track.getBits(), 16) << c.mEncoding;
        EXPECT_EQ(track.getChannelMap(), 2) << c.mEncoding;
        EXPECT_EQ(track.getSampleRate(), 8000.0f) << c.mEncoding;
        EXPECT_EQ(track.isDataBigEndian(), c.mBigEndian) << c.mEncoding;
    }
}

// ffmpeg writes every layout beyond stereo under WAVE_FORMAT_EXTENSIBLE with its speaker mask, float
// samples as much as integers: the float file names the speakers its integer twin names, never a plain
// count that would read as the count's usual layout (a hexagon's back centre as the 5.1's back right).
TEST_F(WAVEPeerFiles, FloatFilesKeepTheirSpeakerMask)
{
    const std::pair<const char*, UInt16> cases[] = {
        {"hexagonal", 0x806}, {"7.0", 0x707}, {"quad", 0x504}, {"quad(side)", 0x904}, {"5.1", 0x106}};
    for (const auto& [layout, channelMap] : cases) {
        SCOPED_TRACE(layout);
        for (const char* codec : {"pcm_s16le", "pcm_f32le"}) {
            const std::string name = std::string(codec) + ".wav";
            run("ffmpeg -v error -y -f lavfi -i 'anullsrc=r=8000:cl=" + std::string(layout) + "' -t 0.05 -c:a " +
                codec + " " + quoted(name));
            CAudioTrackMediaInfo track(nullptr);
            const std::string body = chunkBody(name, "fmt ");
            ASSERT_NE(readWAVEFormatChunk(CData(body.data(), UInt32(body.size())), track), 0u) << codec;
            EXPECT_EQ(track.getChannelMap(), channelMap) << codec;
        }
    }
}

// IMA ADPCM comes in blocks of any size (ffmpeg writes 1024 bytes by default, sox 256 per channel); a
// format chunk is refused only when its blocks can't be cut into channel headers and 4-byte groups, or
// state more samples than a block holds, as such a file would decode to noise.
TEST_F(WAVEPeerFiles, IMAADPCMBlocksOfAnySizeAreTakenUnlessTheyCantBeCut)
{
    struct SCase
    {
        UInt16 mChannels;
        UInt16 mBlockAlign;
        // 0: as many as the block holds.
        UInt16 mSamplesPerBlock;
        UInt8 mBits;
        const char* mRefusal;
    };
    const SCase cases[] = {
        {1, 256, 0, 4, nullptr},
        {2, 512, 0, 4, nullptr},
        {1, 1024, 0, 4, nullptr},
        {2, 2048, 0, 4, nullptr},
        {2, 256, 0, 4, nullptr},
        {6, 6144, 0, 4, nullptr},
        // Fewer samples than the block holds: the rest is padding.
        {1, 512, 1000, 4, nullptr},
        {2, 510, 0, 4, "Unsupported IMA ADPCM block size: 510"},
        {2, 8, 0, 4, "Unsupported IMA ADPCM block size: 8"},
        {1, 256, 506, 4, "IMA ADPCM samples per block 506 don't fit a block of 256 bytes"},
        {1, 256, 0, 3, "Unsupported IMA ADPCM bits per sample: 3"},
    };
    for (const SCase& c : cases) {
        // Tag, channels, rate, bytes per second, block align, bits, extra size 2, samples per block.
        UInt16 samplesPerBlock = (c.mSamplesPerBlock != 0)
                                     ? c.mSamplesPerBlock
                                     : UInt16((c.mBlockAlign / c.mChannels - 4) * 2 + 1);
        const UInt8 body[] = {0x11,
                              0,
                              UInt8(c.mChannels),
                              0,
                              0x44,
                              0xAC,
                              0,
                              0,
                              0,
                              0x40,
                              0,
                              0,
                              UInt8(c.mBlockAlign),
                              UInt8(c.mBlockAlign >> 8),
                              c.mBits,
                              0,
                              2,
                              0,
                              UInt8(samplesPerBlock),
                              UInt8(samplesPerBlock >> 8)};
        SCOPED_TRACE(std::to_string(c.mChannels) + " channels in blocks of " + std::to_string(c.mBlockAlign));
        CAudioTrackMediaInfo track(nullptr);
        CLogCapture log;
        UInt32 bits = readWAVEFormatChunk(CData(body, sizeof(body)), track);
        std::string logged = log.take();
        EXPECT_EQ(bits == 0, c.mRefusal != nullptr);
        if (c.mRefusal != nullptr)
            EXPECT_NE(logged.find(std::string("WAVE Media File - ") + c.mRefusal), std::string::npos)
                << logged;
        else
            EXPECT_EQ(track.getCodecTypeID(), kWAVEIMAADPCMCodecID);
    }
}

TEST_F(WAVEPeerFiles, FFmpegsBroadcastExtensionAndInfoListAreRead)
{
    run("ffmpeg -v error -f lavfi -i sine=f=440:d=0.5:r=48000 -c:a pcm_s24le -write_bext 1"
        " -metadata description='Take 5' -metadata originator=Field -metadata origination_date=2024-03-05"
        " -metadata origination_time=14:07:00 -metadata time_reference=96000"
        " -metadata artist='Ann Example' -metadata title='Rain on tin' -metadata genre=Ambience " +
        quoted("bext.wav"));
    SWAVEIdentified result = identify("bext.wav");
    ASSERT_TRUE(result.mRecognised);
    EXPECT_EQ(result.mInfo->getFileTypeID(), UInt32('BWF '));
    EXPECT_EQ(result.mInfo->getString('BEDe'), CString("Take 5"));
    EXPECT_EQ(result.mInfo->getString('BEOr'), CString("Field"));
    EXPECT_EQ(result.mInfo->getString('BEOD'), CString("2024-03-05"));
    EXPECT_EQ(result.mInfo->getString('BEOT'), CString("14:07:00"));
    EXPECT_EQ(result.mInfo->getUInt64('BETR'), 96000u);
    EXPECT_DOUBLE_EQ(result.mInfo->getFloat64('BETS'), 2.0);
    EXPECT_EQ(result.mInfo->getString('IART'), CString("Ann Example"));
    EXPECT_EQ(result.mInfo->getString('INAM'), CString("Rain on tin"));
    EXPECT_EQ(result.mInfo->getString('IGNR'), CString("Ambience"));
    EXPECT_EQ(result.track().getDuration().getSampleCount(), 24000);
    EXPECT_TRUE(readAll("bext.wav", result) == ffmpegSamples("bext.wav", "s24le"));
}

TEST_F(WAVEPeerFiles, AnID3ChunkFromMutagenIsRead)
{
    run("sox -n -r 44100 -b 16 -c 1 " + quoted("id3.wav") + " synth 0.1 sine 440");
    makeFile("tag.py", "import sys\n"
                       "from mutagen.wave import WAVE\n"
                       "from mutagen.id3 import TIT2, TPE1\n"
                       "f = WAVE(sys.argv[1])\n"
                       "f.add_tags()\n"
                       "f.tags.add(TIT2(encoding=3, text='Door slam'))\n"
                       "f.tags.add(TPE1(encoding=3, text='Foley crew'))\n"
                       "f.save()\n");
    run("/usr/bin/python3 " + quoted("tag.py") + " " + quoted("id3.wav"));
    SWAVEIdentified result = identify("id3.wav");
    ASSERT_TRUE(result.mRecognised);
    EXPECT_EQ(result.mInfo->getString('TIT2'), CString("Door slam"));
    EXPECT_EQ(result.mInfo->getString('TPE1'), CString("Foley crew"));
    EXPECT_EQ(result.track().getDuration().getSampleCount(), 4410);
}

// sox fills the last IMA ADPCM block with padding and counts the source's frames in the 'fact' chunk: the
// file holds that many, as ffprobe lists it, and reads end there, from the start or from a position.
// ffmpeg counts its padding as audio in the chunk: its files keep every frame of their blocks.
TEST_F(WAVEPeerFiles, IMAADPCMEndsWhereTheFactChunkSays)
{
    struct SCase
    {
        const char* mName;
        const char* mMake;
        UInt32 mChannels;
        SInt64 mFrames;
    };
    const SCase cases[] = {
        {"sox mono", "sox {src} -e ima-adpcm {out}", 1, 44100},
        {"sox stereo", "sox {src} -c 2 -e ima-adpcm {out}", 2, 44100},
        // 22 blocks of 2,041 frames.
        {"ffmpeg", "ffmpeg -v error -y -i {src} -c:a adpcm_ima_wav {out}", 1, 44902},
    };
    run("sox -n -r 44100 -b 16 -c 1 " + quoted("source.wav") + " synth 1 sine 440 gain -3");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string make = c.mMake;
        make.replace(make.find("{src}"), 5, quoted("source.wav"));
        make.replace(make.find("{out}"), 5, quoted("ima.wav"));
        run(make);
        std::string listed =
            run("ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 " + quoted("ima.wav"));
        EXPECT_EQ(std::stoll(listed), c.mFrames);

        SWAVEIdentified result = identify("ima.wav");
        ASSERT_TRUE(result.mRecognised);
        EXPECT_EQ(result.track().getDuration().getSampleCount(), c.mFrames);
        run("sox " + quoted("ima.wav") + " -t raw -e signed -b 16 " + quoted("ima.raw"));
        std::string theirs = contentsOf("ima.raw");
        size_t frameSize = 2 * c.mChannels;
        ASSERT_GE(theirs.size(), size_t(c.mFrames) * frameSize);
        std::string ours = readAll("ima.wav", result, 3000);
        EXPECT_EQ(ours.size(), size_t(c.mFrames) * frameSize);
        EXPECT_TRUE(ours == theirs.substr(0, size_t(c.mFrames) * frameSize));

        // From a position: the frames to the end and no more; at the end, nothing.
        CFileX file = fileAt("ima.wav");
        CFileMediaInfo info(nullptr);
        info = *result.mInfo;
        std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
        ASSERT_TRUE(reader);
        ASSERT_EQ(reader->prepareForRead(), kNoError);
        reader->setDecodingAudioTrackMediaInfo(0, *reader->getDecodingAudioTrackMediaInfos(0)[0]);
        for (SInt64 position : {c.mFrames - 5, c.mFrames}) {
            SAudioReadPosition seek{SAudioReadPosition::kModeSeek,
                                    CTimeInfo(CTimeInfo::kFormatSamples, position, 44100)};
            CAudioData data(4000);
            ResultCode read = reader->readAudioData(0, &data, seek);
            if (position == c.mFrames) {
                EXPECT_EQ(read, kEndOfDataError);
                continue;
            }
            ASSERT_EQ(read, kNoError);
            EXPECT_EQ(data.getFrameCount(), 5u);
            EXPECT_EQ(std::string(static_cast<const char*>(data.getBytes()), data.getUsedByteCount()),
                      theirs.substr(size_t(position) * frameSize, 5 * frameSize));
            EXPECT_EQ(reader->readAudioData(0, &data, SAudioReadPosition()), kEndOfDataError);
        }
    }
}
