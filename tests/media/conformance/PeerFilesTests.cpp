// Files other programs made, read here: ffmpeg, sox, flac, lame and oggenc make a second of the same
// stereo source in each form they write, some with tags from themselves, eyeD3, mutagen and id3v2; we
// must identify each with the right type, codec, rate, channels, duration and tags, and decode it to the
// source within the codec's tolerance.
#include "ConformanceSupport.h"

using namespace conformance;

namespace {

constexpr UInt32 kWAVEIMA = 0x6D730011;
constexpr UInt32 kWAVEMP3 = 0x6D730055;

struct SPeerCase
{
    // Names the peer and what it made, for the failure messages.
    const char* mName;
    const char* mOutput;
    // The peer's arguments; "{in}" is the source WAVE file, "{out}" the file made. Further commands
    // (taggers) run on "{out}" in order.
    std::vector<std::vector<std::string>> mCommands;
    UInt32 mFileType;
    UInt32 mCodecID;
    UInt8 mBits; // 0: not checked
    // kExact when 0: the decoded samples equal the 16-bit source; else the least signal to noise (dB).
    double mMinSNR;
    // Frames of delay the codec makes on purpose (encoder delay, priming), and how far the identified and
    // decoded lengths may stray from the source's.
    UInt32 mMaxDelay;
    UInt32 mLengthSlack;
    // Item ID to the text identification must find.
    std::vector<std::pair<UInt32, std::string>> mTags;
    // A form we do not read on purpose: identification must refuse it rather than decode it wrongly.
    bool mRefused = false;
};

const char* const kMutagenM4A = "import sys, mutagen.mp4 as m\n"
                                "f = m.MP4(sys.argv[1])\n"
                                "f['\\xa9nam'] = ['Mutagen Title']\n"
                                "f['\\xa9ART'] = ['Mutagen Artist']\n"
                                "f['trkn'] = [(3, 12)]\n"
                                "f.save()\n";

const char* const kMutagenFLAC = "import sys, mutagen.flac as m\n"
                                 "f = m.FLAC(sys.argv[1])\n"
                                 "f['TITLE'] = 'Mutagen Title'\n"
                                 "f['ARTIST'] = 'Mutagen Artist'\n"
                                 "f.save()\n";

using Commands = std::vector<std::vector<std::string>>;

std::vector<SPeerCase> sFFmpegCases()
{
    auto ffmpeg = [](std::vector<std::string> codec) {
        std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-y", "-i", "{in}"};
        arguments.insert(arguments.end(), codec.begin(), codec.end());
        arguments.push_back("{out}");
        return Commands{arguments};
    };
    return {
        {"ffmpeg", "pcm16.wav", ffmpeg({"-c:a", "pcm_s16le"}), 'WAVE', 'NONE', 16, 0, 0, 0, {}},
        {"ffmpeg", "float.wav", ffmpeg({"-c:a", "pcm_f32le"}), 'WAVE', 'fl32', 32, 0, 0, 0, {}},
        // 24 bits make ffmpeg write the extensible format chunk.
        {"ffmpeg", "extensible.wav", ffmpeg({"-c:a", "pcm_s24le"}), 'WAVE', 'NONE', 24, 0, 0, 0, {}},
        // IMA ADPCM in blocks of 256 bytes per channel, the last one filled up with silence.
        {"ffmpeg",
         "ima.wav",
         ffmpeg({"-c:a", "adpcm_ima_wav", "-block_size", "512"}),
         'WAVE',
         kWAVEIMA,
         0,
         18,
         0,
         504,
         {}},
        // ffmpeg's own block size (1024 bytes a block, 512 per channel of stereo: 1017 frames), read as
        // the file states it.
        {"ffmpeg", "ima1024.wav", ffmpeg({"-c:a", "adpcm_ima_wav"}), 'WAVE', kWAVEIMA, 0, 18, 0, 1016, {}},
        {"ffmpeg", "alaw.wav", ffmpeg({"-c:a", "pcm_alaw"}), 'WAVE', 'alaw', 0, 30, 0, 0, {}},
        {"ffmpeg", "ulaw.wav", ffmpeg({"-c:a", "pcm_mulaw"}), 'WAVE', 'ulaw', 0, 30, 0, 0, {}},
        {"ffmpeg", "plain.aif", ffmpeg({"-c:a", "pcm_s16be"}), 'AIFF', 'NONE', 16, 0, 0, 0, {}},
        // Little-endian 16 bits make ffmpeg write AIFF-C 'sowt'.
        {"ffmpeg", "aifc.aif", ffmpeg({"-c:a", "pcm_s16le"}), 'AIFF', 'NONE', 16, 0, 0, 0, {}},
        // AIFF-C 'fl32' is not taken by the AIFF identification.
        {"ffmpeg", "aifcfloat.aif", ffmpeg({"-c:a", "pcm_f32be"}), 0, 0, 0, 0, 0, 0, {}, true},
        {"ffmpeg", "pcm.au", ffmpeg({"-c:a", "pcm_s16be"}), '.snd', 'NONE', 16, 0, 0, 0, {}},
        {"ffmpeg",
         "aac.m4a",
         ffmpeg(
             {"-c:a", "aac", "-b:a", "160k", "-metadata", "title=FF Title", "-metadata", "artist=FF Artist"}),
         'MP4 ',
         'mp4a',
         0,
         10,
         2112,
         2112,
         {{'M4Ti', "FF Title"}, {'M4Ar', "FF Artist"}}},
        {"ffmpeg", "alac.m4a", ffmpeg({"-c:a", "alac"}), 'MP4 ', 'alac', 16, 0, 0, 0, {}},
        {"ffmpeg",
         "vorbis.ogg",
         ffmpeg({"-c:a", "libvorbis", "-q:a", "4", "-metadata", "title=FF Title"}),
         'OGG ',
         'Vorb',
         0,
         10,
         0,
         0,
         {{'VoTi', "FF Title"}}},
    };
}

std::vector<SPeerCase> sToolCases()
{
    return {
        {"sox", "sox.aif", {{"sox", "{in}", "{out}"}}, 'AIFF', 'NONE', 16, 0, 0, 0, {}},
        {"sox", "sox.au", {{"sox", "{in}", "{out}"}}, '.snd', 'NONE', 16, 0, 0, 0, {}},
        {"sox", "sox24.wav", {{"sox", "{in}", "-b", "24", "{out}"}}, 'WAVE', 'NONE', 24, 0, 0, 0, {}},
        {"sox", "sox.flac", {{"sox", "{in}", "{out}"}}, 'FLAC', 'FLAC', 16, 0, 0, 0, {}},
        {"flac",
         "native.flac",
         {{"flac", "-s", "-f", "-T", "TITLE=Flac Title", "-T", "ARTIST=Flac Artist", "-o", "{out}", "{in}"}},
         'FLAC',
         'FLAC',
         16,
         0,
         0,
         0,
         {{'FLTi', "Flac Title"}, {'FLAr', "Flac Artist"}}},
        {"flac --ogg",
         "flac.ogg",
         {{"flac", "-s", "-f", "--ogg", "-T", "TITLE=Ogg Flac", "-o", "{out}", "{in}"}},
         'OGG ',
         'FLAC',
         16,
         0,
         0,
         0,
         {{'FLTi', "Ogg Flac"}}},
        // The encoder delay and the last frame's padding; lame's own header tells readers both.
        {"lame CBR",
         "cbr.mp3",
         {{"lame", "--quiet", "-b", "128", "--tt", "Lame Title", "--ta", "Lame Artist", "{in}", "{out}"}},
         'MP3 ',
         kWAVEMP3,
         0,
         10,
         2400,
         2400,
         {{'TIT2', "Lame Title"}, {'TPE1', "Lame Artist"}}},
        {"lame VBR",
         "vbr.mp3",
         {{"lame", "--quiet", "-V", "4", "{in}", "{out}"}},
         'MP3 ',
         0,
         0,
         10,
         2400,
         2400,
         {}},
        {"oggenc",
         "oggenc.ogg",
         {{"oggenc", "-Q", "-q", "3", "-t", "Oggenc Title", "-a", "Oggenc Artist", "-o", "{out}", "{in}"}},
         'OGG ',
         'Vorb',
         0,
         10,
         0,
         0,
         {{'VoTi', "Oggenc Title"}, {'VoAr', "Oggenc Artist"}}},
        // Taggers over a file lame made without tags.
        {"eyeD3",
         "eyed3.mp3",
         {{"lame", "--quiet", "-b", "128", "{in}", "{out}"},
          {"eyeD3", "-Q", "--no-color", "-t", "Eye Title", "-a", "Eye Artist", "-A", "Eye Album", "-n", "3",
           "-N", "12", "{out}"}},
         'MP3 ',
         kWAVEMP3,
         0,
         10,
         2400,
         2400,
         {{'TIT2', "Eye Title"}, {'TPE1', "Eye Artist"}, {'TALB', "Eye Album"}, {'TRCK', "03/12"}}},
        {"mutagen (mid3v2)",
         "mid3v2.mp3",
         {{"lame", "--quiet", "-b", "128", "{in}", "{out}"},
          {"mid3v2", "-t", "Mutagen Title", "-a", "Mutagen Artist", "-T", "3/12", "{out}"}},
         'MP3 ',
         kWAVEMP3,
         0,
         10,
         2400,
         2400,
         {{'TIT2', "Mutagen Title"}, {'TPE1', "Mutagen Artist"}, {'TRCK', "3/12"}}},
        {"mutagen (MP4)",
         "mutagen.m4a",
         {{"ffmpeg", "-v", "error", "-y", "-i", "{in}", "-c:a", "alac", "{out}"},
          {"/usr/bin/python3", "-c", kMutagenM4A, "{out}"}},
         'MP4 ',
         'alac',
         16,
         0,
         0,
         0,
         {{'M4Ti', "Mutagen Title"}, {'M4Ar', "Mutagen Artist"}}},
        {"mutagen (FLAC)",
         "mutagen.flac",
         {{"flac", "-s", "-f", "-o", "{out}", "{in}"}, {"/usr/bin/python3", "-c", kMutagenFLAC, "{out}"}},
         'FLAC',
         'FLAC',
         16,
         0,
         0,
         0,
         {{'FLTi', "Mutagen Title"}, {'FLAr', "Mutagen Artist"}}},
        {"id3v2",
         "id3v2.mp3",
         {{"lame", "--quiet", "-b", "128", "{in}", "{out}"},
          {"id3v2", "-t", "Id3v2 Title", "-a", "Id3v2 Artist", "-A", "Id3v2 Album", "-T", "3/12", "{out}"}},
         'MP3 ',
         kWAVEMP3,
         0,
         10,
         2400,
         2400,
         {{'TIT2', "Id3v2 Title"}, {'TPE1', "Id3v2 Artist"}, {'TALB', "Id3v2 Album"}, {'TRCK', "3/12"}}},
    };
}

class PeerFiles : public CConformanceFolderTest
{
protected:
    void SetUp() override
    {
        CConformanceFolderTest::SetUp();
        // The source: one second of 16-bit stereo, made by sox from samples of our own.
        mSource = quantize(makeSignal(44100, 2, 44100), 16);
        CAudioTrackMediaInfo format(nullptr);
        format.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
        format.setBits(16);
        writeFileBytes(mFolder + "/source.raw", pack(mSource, format));
        peerOutput({"sox", "-t", "raw", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-L",
                    mFolder + "/source.raw", mFolder + "/source.wav"});
    }

    void check(const SPeerCase& c);

    std::vector<double> mSource;
};

void PeerFiles::check(const SPeerCase& c)
{
    SCOPED_TRACE(std::string("peer ") + c.mName + " made " + c.mOutput);
    std::string path = mFolder + "/" + c.mOutput;
    for (std::vector<std::string> arguments : c.mCommands) {
        for (std::string& argument : arguments) {
            if (argument == "{in}")
                argument = mFolder + "/source.wav";
            else if (argument == "{out}")
                argument = path;
        }
        SPeerRun run = runPeer(arguments);
        ASSERT_EQ(run.mStatus, 0) << describe(arguments) << "\n" << run.mOutput;
    }

    CFileMediaInfo info(nullptr);
    if (c.mRefused) {
        CLogCapture log;
        EXPECT_FALSE(identify(path, info)) << "taken, though it is not read correctly";
        return;
    }
    ASSERT_TRUE(identify(path, info)) << "not identified";
    EXPECT_EQ(info.getFileTypeID(), c.mFileType);
    ASSERT_EQ(info.getNumAudioTrackMediaInfos(), 1u);
    CAudioTrackMediaInfo* track = info.getAudioTrackMediaInfoAtIndex(0);
    if (c.mCodecID != 0) {
        EXPECT_EQ(track->getCodecTypeID(), c.mCodecID) << std::hex << track->getCodecTypeID();
    }
    if (c.mBits != 0) {
        EXPECT_EQ(track->getBits(), c.mBits);
    }
    EXPECT_EQ(track->getSampleRate(), 44100.0f);
    EXPECT_EQ(track->getChannels(), 2);
    SInt64 frames = track->getDuration().getSampleCount();
    EXPECT_LE(std::abs(frames - 44100), SInt64(c.mLengthSlack)) << "identified " << frames << " frames";
    for (const auto& [itemID, text] : c.mTags) {
        char id[5] = {char(itemID >> 24), char(itemID >> 16), char(itemID >> 8), char(itemID), 0};
        EXPECT_EQ(info.getString(itemID).getUTF8String(), text) << "tag '" << id << "'";
    }

    std::string step;
    std::vector<double> decoded = decodeThroughRegistry(path, info, step);
    ASSERT_FALSE(decoded.empty()) << "decoding failed at " << step;
    SInt64 decodedFrames = SInt64(decoded.size() / 2);
    EXPECT_LE(std::abs(decodedFrames - 44100), SInt64(c.mLengthSlack)) << "decoded " << decodedFrames;
    if (c.mMinSNR == 0) {
        ASSERT_EQ(decoded.size(), mSource.size());
        size_t differ = 0;
        while ((differ < decoded.size()) && (std::abs(decoded[differ] - mSource[differ]) < 1e-9))
            differ++;
        EXPECT_EQ(differ, decoded.size()) << "first differing sample " << differ;
    } else {
        auto [delay, snr] = bestAlignment(mSource, decoded, 2, c.mMaxDelay);
        EXPECT_GE(snr, c.mMinSNR) << "at a delay of " << delay << " frames";
    }
}

TEST_F(PeerFiles, MadeByFFmpegAreRead)
{
    for (const SPeerCase& c : sFFmpegCases())
        check(c);
}

TEST_F(PeerFiles, MadeBySoxFlacLameOggencAndTheTaggersAreRead)
{
    for (const SPeerCase& c : sToolCases())
        check(c);
}

} // namespace
