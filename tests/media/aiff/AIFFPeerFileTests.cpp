// AIFF files made by ffmpeg and sox are identified and decode as ffmpeg decodes them; the files we write
// are accepted by sox, libsndfile and ffprobe, decode to what we wrote, and name their speakers to ffmpeg.
#include "AIFFTestSupport.h"

#include "../../SpeakerTones.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/UnnamedChannelMaps.h"
#include "media/wave/WAVEChannelSpeakers.h"
#include "media/wave/WAVEFormatChunk.h"

#include <bit>
#include <cmath>
#include <cstring>

using namespace aifftest;

class AIFFPeerFiles : public CAIFFFileFixture
{
protected:
    // ffmpeg's decode of the file as raw samples of the format ("s16be", "f32le", …).
    std::string ffmpegSamples(const std::string& name, const std::string& format) const
    {
        run("ffmpeg -v error -y -i " + quoted(name) + " -f " + format + " -c:a pcm_" + format + " " +
            quoted(name + ".raw"));
        return contentsOf(name + ".raw");
    }

    // Our decode as floats, for the compressed codecs (which deliver 32-bit float frames).
    std::vector<float> ourFloats(const std::string& name, const SAIFFIdentified& identified) const
    {
        CFileX file = fileAt(name);
        CFileMediaInfo info(nullptr);
        info = *identified.mInfo;
        std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
        if (!reader || (reader->prepareForRead() != kNoError))
            return {};
        TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(0);
        if (formats.getCount() == 0)
            return {};
        EXPECT_EQ(formats[0]->getCodecTypeID(), UInt32('fPCM'));
        bool bigEndian = formats[0]->isDataBigEndian();
        reader->setDecodingAudioTrackMediaInfo(0, *formats[0]);
        std::string bytes;
        CAudioData data(8192);
        const SAudioReadPosition next{SAudioReadPosition::kModeContinue, CTimeInfo()};
        while (reader->readAudioData(0, &data, next) == kNoError)
            bytes.append(static_cast<const char*>(data.getBytes()), data.getUsedByteCount());
        std::vector<float> samples(bytes.size() / 4);
        for (size_t index = 0; index < samples.size(); index++) {
            UInt32 word;
            std::memcpy(&word, bytes.data() + 4 * index, 4);
            if (bigEndian)
                word = __builtin_bswap32(word);
            std::memcpy(&samples[index], &word, 4);
        }
        return samples;
    }
};

TEST_F(AIFFPeerFiles, PCMFilesReadToTheSamplesFFmpegDecodes)
{
    struct SCase
    {
        const char* mName;
        std::string mCommand;
        UInt8 mBits;
        UInt16 mChannelMap;
        Float32 mRate;
        SInt64 mFrames;
        bool mBigEndian;
        const char* mRawFormat;
    };
    const SCase cases[] = {
        {"s16be.aif", "ffmpeg -v error -f lavfi -i sine=f=440:d=0.3:r=22050 -ac 2 -c:a pcm_s16be %s", 16, 2,
         22050, 6615, true, "s16be"},
        {"sowt.aif", "ffmpeg -v error -f lavfi -i sine=f=440:d=0.2 -c:a pcm_s16le %s", 16, 1, 44100, 8820,
         false, "s16le"},
        {"s24be.aif", "ffmpeg -v error -f lavfi -i sine=f=300:d=0.1:r=48000 -ac 2 -c:a pcm_s24be %s", 24, 2,
         48000, 4800, true, "s24be"},
        {"51.aif",
         "ffmpeg -v error -f lavfi -i sine=f=440:d=0.1 -af aformat=channel_layouts=5.1 -c:a pcm_s16be %s", 16,
         6, 44100, 4410, true, "s16be"},
        {"sox32.aiff", "sox -n -r 96000 -b 32 -c 1 %s synth 0.1 sine 1000", 32, 1, 96000, 9600, true,
         "s32be"},
        {"sox8.aif", "sox -n -r 8000 -b 8 -c 1 %s synth 0.5 sine 440", 8, 1, 8000, 4000, true, "s8"},
    };
    for (const SCase& c : cases) {
        std::string command = c.mCommand;
        command.replace(command.find("%s"), 2, quoted(c.mName));
        run(command);
        SAIFFIdentified result = identify(c.mName);
        ASSERT_TRUE(result.mRecognised) << c.mName << result.mLog;
        EXPECT_EQ(result.mInfo->getFileTypeID(), UInt32('AIFF')) << c.mName;
        EXPECT_EQ(result.track().getCodecTypeID(), UInt32('NONE')) << c.mName;
        EXPECT_EQ(result.track().getBits(), c.mBits) << c.mName;
        EXPECT_EQ(result.track().getChannelMap() & 0xFF, c.mChannelMap) << c.mName;
        EXPECT_EQ(result.track().getSampleRate(), c.mRate) << c.mName;
        EXPECT_EQ(result.track().isDataBigEndian(), c.mBigEndian) << c.mName;
        EXPECT_EQ(result.track().getDuration().getSampleCount(), c.mFrames) << c.mName;
        std::string ours = readAll(c.mName, result, 3000);
        EXPECT_EQ(ours.size(), size_t(c.mFrames) * c.mBits / 8 * c.mChannelMap) << c.mName;
        EXPECT_TRUE(ours == ffmpegSamples(c.mName, c.mRawFormat)) << c.mName;
    }
}

TEST_F(AIFFPeerFiles, CompressedFilesFromFFmpegDecodeAsPeersDecodeThem)
{
    struct SCase
    {
        const char* mCodec;
        UInt32 mCodecID;
        SInt64 mFrames;
    };
    // 0.25 s at 16000 Hz: 4000 frames; IMA4 rounds up to whole blocks of 64.
    const SCase cases[] = {
        {"adpcm_ima_qt", 'ima4', 63 * 64},
        {"pcm_alaw", 'alaw', 4000},
        {"pcm_mulaw", 'ulaw', 4000},
    };
    for (const SCase& c : cases) {
        std::string name = std::string(c.mCodec) + ".aif";
        run("ffmpeg -v error -f lavfi -i sine=f=440:d=0.25:r=16000 -ac 2 -c:a " + std::string(c.mCodec) +
            " " + quoted(name));
        SAIFFIdentified result = identify(name);
        ASSERT_TRUE(result.mRecognised) << name << result.mLog;
        EXPECT_EQ(result.track().getCodecTypeID(), c.mCodecID) << name;
        EXPECT_EQ(result.track().getChannelMap(), 2) << name;
        EXPECT_EQ(result.track().getSampleRate(), 16000.0f) << name;
        EXPECT_EQ(result.track().getDuration().getSampleCount(), c.mFrames) << name;
        std::vector<float> ours = ourFloats(name, result);
        // IMA4 packets stand alone; ffmpeg's decoder carries the predictor over from the packet before,
        // libsndfile's does not.
        std::string reference = name;
        if (c.mCodecID == 'ima4') {
            reference = name + ".sndfile.wav";
            run("sndfile-convert -pcm16 " + quoted(name) + " " + quoted(reference));
        }
        std::string raw = ffmpegSamples(reference, "f32le");
        std::vector<float> theirs(raw.size() / 4);
        std::memcpy(theirs.data(), raw.data(), theirs.size() * 4);
        ASSERT_EQ(ours.size(), theirs.size()) << name;
        EXPECT_TRUE(ours == theirs) << name;
    }
}

TEST_F(AIFFPeerFiles, WhatWeWriteOtherToolsAccept)
{
    struct SCase
    {
        const char* mName;
        UInt32 mCodecID;
        UInt8 mBits;
        Float32 mRate;
        UInt16 mChannels;
        const char* mFFprobeCodec;
        // sox reads no AIFF-C compression but 'NONE', 'twos' and 'sowt' (nor 'raw ', which 8-bit files get).
        bool mSoxReads;
    };
    const SCase cases[] = {
        {"ours16.aif", 'NONE', 16, 44100, 2, "pcm_s16be", true},
        {"ours24.aif", 'NONE', 24, 22050, 6, "pcm_s24be", true},
        {"ours32.aif", 'NONE', 32, 11025, 1, "pcm_s32be", true},
        {"ours8.aif", 'NONE', 8, 8000, 1, "pcm_u8", false},
        {"oursima4.aif", 'ima4', 16, 22050, 2, "adpcm_ima_qt", false},
        {"oursalaw.aif", 'alaw', 16, 8000, 1, "pcm_alaw", false},
        {"oursulaw.aif", 'ulaw', 16, 8000, 2, "pcm_mulaw", false},
    };
    std::unique_ptr<CMultiFileMediaInfo> source = std::make_unique<CMultiFileMediaInfo>();
    auto* sourceFile = new CFileMediaInfo(nullptr);
    sourceFile->addAudioTrackMediaInfo()->setChannelMap(0x106);
    source->addFileMediaInfo(sourceFile);
    auto* marker = new CMarker;
    marker->mName = CString("Hit");
    marker->mTime = CTimeInfo(CTimeInfo::kFormatSamples, 100, 8000);
    source->getMediaFileMetadata().mMarkers.add(marker);
    auto* loop = new CLoop;
    loop->mName = CString("Pad");
    loop->mType = CLoop::kTypeForward;
    loop->mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 200, 8000);
    loop->mDuration = CTimeInfo(CTimeInfo::kFormatSamples, 300, 8000);
    source->getMediaFileMetadata().mLoops.add(loop);
    CFileMediaInfo metadata(nullptr);
    metadata.setString('TIT2', CString("Storm"));
    metadata.setString('FlPT', CString("Rain on tin"));

    for (const SCase& c : cases) {
        SAIFFWrite how;
        how.mCodecID = c.mCodecID;
        how.mBits = c.mBits;
        how.mRate = c.mRate;
        how.mChannels = c.mChannels;
        how.mSource = source.get();
        how.mMetadata = &metadata;
        how.mOptions = kMediaFileWriteTagMetadata | kMediaFileWriteExtendedMetadata;
        UInt32 sampleBytes = (c.mCodecID == 'NONE') ? c.mBits / 8 : 2;
        std::string samples;
        for (UInt32 index = 0; index < 2000u * c.mChannels * sampleBytes; index++)
            samples += char((index * 37 / sampleBytes) & 0x7F);
        how.mSamples = samples;
        write(c.mName, how);

        if (c.mSoxReads) {
            std::string sox = run("sox --i " + quoted(c.mName));
            EXPECT_NE(sox.find("Channels       : " + std::to_string(c.mChannels)), std::string::npos)
                << c.mName << sox;
            EXPECT_NE(sox.find("Sample Rate    : " + std::to_string(UInt32(c.mRate))), std::string::npos)
                << c.mName << sox;
        }
        std::string sndfile = run("sndfile-info " + quoted(c.mName));
        EXPECT_NE(sndfile.find("Channels    : " + std::to_string(c.mChannels)), std::string::npos)
            << c.mName << sndfile;
        EXPECT_EQ(sndfile.find("rror"), std::string::npos) << c.mName << sndfile;
        std::string probe = run("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of "
                                "default=noprint_wrappers=1 " +
                                quoted(c.mName));
        EXPECT_NE(probe.find(std::string("codec_name=") + c.mFFprobeCodec), std::string::npos)
            << c.mName << probe;
        EXPECT_NE(probe.find("sample_rate=" + std::to_string(UInt32(c.mRate))), std::string::npos)
            << c.mName << probe;
        EXPECT_NE(probe.find("channels=" + std::to_string(c.mChannels)), std::string::npos)
            << c.mName << probe;
        if (c.mCodecID == 'NONE') {
            // 8-bit data is written unsigned, as the writer marks the track.
            const char* format = (c.mBits == 8)    ? "u8"
                                 : (c.mBits == 16) ? "s16be"
                                 : (c.mBits == 24) ? "s24be"
                                                   : "s32be";
            EXPECT_TRUE(ffmpegSamples(c.mName, format) == samples) << c.mName;
        }
        // And we read back the markers, loops and tags.
        SAIFFIdentified result = identify(c.mName);
        ASSERT_TRUE(result.mRecognised) << c.mName;
        EXPECT_EQ(result.mInfo->getString('TIT2'), CString("Storm")) << c.mName;
        EXPECT_EQ(result.mMetadata.mMarkers.getCount(), 3u) << c.mName;
        EXPECT_EQ(result.mMetadata.mLoops.getCount(), 1u) << c.mName;
    }
}

// Each layout a WAVE mask names, written to AIFF, names its speakers to ffmpeg: ffprobe calls the file's
// layout by the mask's name, and ffmpeg's decode into WAVE states the mask again with each speaker's tone
// in the channel of its bit, side pairs apart from back pairs: among them the layouts of a back pair whose
// tags ffmpeg would take for side surrounds, which are written by their labels.
TEST_F(AIFFPeerFiles, FFmpegHearsTheSpeakersWeName)
{
    struct SCase
    {
        UInt32 mMask;
        const char* mFFprobeLayout;
        // By the channel-layout table's names, for their tones; in the order of the mask's bits.
        std::vector<std::string> mSpeakers;
    };
    const SCase cases[] = {
        {0x7, "3.0", {"L", "R", "C"}},
        {0xB, "2.1", {"L", "R", "LFE"}},
        {0xC, "2 channels (FC+LFE)", {"C", "LFE"}},
        {0xF, "3.1", {"L", "R", "C", "LFE"}},
        {0x30, "2 channels (BL+BR)", {"Ls", "Rs"}},
        {0x33, "quad", {"L", "R", "Ls", "Rs"}},
        {0x103, "3.0(back)", {"L", "R", "Cs"}},
        {0x107, "4.0", {"L", "R", "C", "Cs"}},
        {0x10B, "4 channels (FL+FR+LFE+BC)", {"L", "R", "LFE", "Cs"}},
        {0x10F, "4.1", {"L", "R", "C", "LFE", "Cs"}},
        {0x37, "5.0", {"L", "R", "C", "Ls", "Rs"}},
        {0x3B, "5 channels (FL+FR+LFE+BL+BR)", {"L", "R", "LFE", "Ls", "Rs"}},
        {0x3F, "5.1", {"L", "R", "C", "LFE", "Ls", "Rs"}},
        {0x13F, "6.1(back)", {"L", "R", "C", "LFE", "Ls", "Rs", "Cs"}},
        {0xFF, "7.1(wide)", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"}},
        {0x603, "quad(side)", {"L", "R", "Ls", "Rs"}},
        {0x607, "5.0(side)", {"L", "R", "C", "Ls", "Rs"}},
        {0x60F, "5.1(side)", {"L", "R", "C", "LFE", "Ls", "Rs"}},
        {0x137, "hexagonal", {"L", "R", "C", "Ls", "Rs", "Cs"}},
        {0x707, "6.0", {"L", "R", "C", "Cs", "Ls", "Rs"}},
        {0x6C3, "6.0(front)", {"L", "R", "Lc", "Rc", "Ls", "Rs"}},
        {0x70F, "6.1", {"L", "R", "C", "LFE", "Cs", "Ls", "Rs"}},
        {0x6CB, "6.1(front)", {"L", "R", "LFE", "Lc", "Rc", "Ls", "Rs"}},
        {0x637, "7.0", {"L", "R", "C", "Ls", "Rs", "Rls", "Rrs"}},
        {0x6C7, "7.0(front)", {"L", "R", "C", "Lc", "Rc", "Ls", "Rs"}},
        {0x83F, "7 channels (FL+FR+FC+LFE+BL+BR+TC)", {"L", "R", "C", "LFE", "Ls", "Rs", "Tc"}},
        {0x63F, "7.1", {"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs"}},
        {0x6CF, "7.1(wide-side)", {"L", "R", "C", "LFE", "Lc", "Rc", "Ls", "Rs"}},
        {0x737, "octagonal", {"L", "R", "C", "Ls", "Rs", "Cs", "Lw", "Rw"}},
    };
    constexpr UInt32 kRate = 48000;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mFFprobeLayout);
        const UInt16 channelMap = getWAVEChannelMapFromChannelMask(c.mMask);
        ASSERT_NE(channelMap, 0);
        const UInt16 channels = UInt16(c.mSpeakers.size());
        auto source = std::make_unique<CMultiFileMediaInfo>();
        auto* sourceFile = new CFileMediaInfo(nullptr);
        sourceFile->addAudioTrackMediaInfo()->setChannelMap(channelMap);
        source->addFileMediaInfo(sourceFile);
        SAIFFWrite how;
        how.mRate = kRate;
        how.mChannels = channels;
        how.mSource = source.get();
        for (UInt32 frame = 0; frame < kRate / 4; frame++)
            for (const std::string& speaker : c.mSpeakers)
                how.mSamples += be16(UInt16(
                    SInt16(8000.0 * std::sin(2 * M_PI * speakertones::toneOf(speaker) * frame / kRate))));
        write("tones.aif", how);

        SAIFFIdentified ours = identify("tones.aif");
        ASSERT_TRUE(ours.mRecognised);
        EXPECT_EQ(ours.track().getChannelMap(), channelMap);
        EXPECT_EQ(
            run("ffprobe -v error -show_entries stream=channel_layout -of csv=p=0 " + quoted("tones.aif")),
            std::string(c.mFFprobeLayout) + "\n");
        run("ffmpeg -v error -y -i " + quoted("tones.aif") + " -c:a pcm_s16le " + quoted("theirs.wav"));
        EXPECT_EQ(speakertones::speakersHeard(pathOf("theirs.wav"), channels), c.mSpeakers);
        // ffmpeg gives two channels a mask only when they are no front pair; ffprobe named them above.
        if (channels > 2) {
            EXPECT_EQ(speakertones::waveFormatTagAndMask(pathOf("theirs.wav")),
                      std::make_pair(0xFFFEu, c.mMask));
        }
    }
}

// A 'CHAN' chunk may name its speakers by a bitmap of WAVE's speaker bits (ffmpeg reads it so). Each channel
// must hold the tone of the speaker we name for it, and a bitmap must read as the descriptions of the same
// speakers do: one or two speakers that are no mono or stereo pair (a front left and an LFE, a lone LFE, a
// side pair) are never taken for the bare count, whose second channel is the right speaker.
TEST_F(AIFFPeerFiles, ChannelBitmapsNameTheSpeakersTheirChannelsHold)
{
    // Our tone names of WAVE's first speaker bits.
    const char* const kToneOfBit[] = {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "Cs", "Rls", "Rrs", "Tc"};
    const std::string kRate48000("\x40\x0E\xBB\x80\0\0\0\0\0\0", 10);
    constexpr UInt32 kRate = 48000;
    for (UInt32 bitmap : {0x9u, 0x8u, 0x600u, 0xCu, 0x30u, 0x3u, 0x4u, 0x60Fu, 0x80Fu}) {
        SCOPED_TRACE(::testing::Message() << std::hex << bitmap);
        std::vector<UInt32> bits;
        for (UInt32 bit = 1; bit != 0; bit <<= 1)
            if ((bitmap & bit) != 0)
                bits.push_back(bit);
        const UInt16 channels = UInt16(bits.size());
        std::string samples;
        for (UInt32 frame = 0; frame < kRate / 4; frame++)
            for (UInt32 bit : bits)
                samples += be16(UInt16(SInt16(
                    8000.0 * std::sin(2 * M_PI * speakertones::toneOf(kToneOfBit[std::countr_zero(bit)]) *
                                      frame / kRate))));
        const std::string common = chunk("COMM", commonBody(channels, 16, kRate48000));
        // The layout by bitmap, and by one description a speaker (label = the bit's number + 1).
        std::string descriptions = be32(0) + be32(0) + be32(channels);
        for (UInt32 bit : bits)
            descriptions += be32(UInt32(std::countr_zero(bit)) + 1) + std::string(16, '\0');
        SAIFFIdentified ours = identifyBytes(
            form(common + chunk("CHAN", be32(0x10000) + be32(bitmap) + be32(0) + std::string(20, '\0')) +
                 soundChunk(samples)),
            "bitmap.aif");
        ASSERT_TRUE(ours.mRecognised);
        SAIFFIdentified described =
            identifyBytes(form(common + chunk("CHAN", descriptions) + soundChunk(samples)), "described.aif");
        ASSERT_TRUE(described.mRecognised);
        EXPECT_EQ(ours.track().getChannelMap(), described.track().getChannelMap());
        EXPECT_EQ(ours.track().getChannelMask(), described.track().getChannelMask());

        // The speakers we name, by the map, or by the mask that goes with a map naming none.
        const UInt16 map = ours.track().getChannelMap();
        std::vector<UInt32> named;
        if (isUnnamedChannelMap(map)) {
            for (UInt32 bit = 1; bit != 0; bit <<= 1)
                if ((ours.track().getChannelMask() & bit) != 0)
                    named.push_back(bit);
        } else if (map == 1)
            named = {0x4};
        else if (map == 2)
            named = {0x1, 0x2};
        else
            named = getWAVESpeakerBitsOfChannelMap(map);
        std::vector<std::string> namedTones;
        for (UInt32 bit : named)
            namedTones.push_back(kToneOfBit[std::countr_zero(bit)]);
        EXPECT_EQ(speakertones::speakersHeard(pathOf("bitmap.aif"), channels), namedTones);

        // ffmpeg reads the bitmap too: its WAVE names the same speakers (by its mask, or plain mono's centre
        // and stereo's pair), each holding its tone.
        run("ffmpeg -v error -y -i " + quoted("bitmap.aif") + " -c:a pcm_s16le " + quoted("theirs.wav"));
        const auto [tag, mask] = speakertones::waveFormatTagAndMask(pathOf("theirs.wav"));
        std::vector<UInt32> theirs;
        for (UInt32 bit = 1; bit != 0; bit <<= 1)
            if ((((tag == 0xFFFE) ? mask : (channels == 1) ? 0x4u : 0x3u) & bit) != 0)
                theirs.push_back(bit);
        EXPECT_EQ(theirs, named);
        std::vector<std::string> theirTones;
        for (UInt32 bit : theirs)
            theirTones.push_back(kToneOfBit[std::countr_zero(bit)]);
        EXPECT_EQ(speakertones::speakersHeard(pathOf("theirs.wav"), channels), theirTones);
    }
}
