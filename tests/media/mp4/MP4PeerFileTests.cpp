// MPEG-4 files that ffmpeg made and mutagen tagged, identified through the media file registry, their tags
// and durations compared with what the tools were given, and their audio decoded against ffmpeg's decode.
#include "media/mp4/CMP4MediaFile.h"

#include "../../TemporaryFolder.h"
#include "../../platform/AudioTestSupport.h"
#include "framework/CDictionaryX.h"
#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using audiotest::runTool;

namespace {

const SAudioReadPosition kMP4PeerContinue{SAudioReadPosition::kModeContinue, CTimeInfo()};

class MP4PeerFiles : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        ASSERT_TRUE(runTool(
            shell("sox -n -r 44100 -c 2 -b 16 sweep.wav synth 1 sine 200-3000 sine 300-5000 gain -3")));
        ASSERT_TRUE(
            runTool(shell("ffmpeg -v error -y -f lavfi -i color=c=red:s=16x16 -frames:v 1 cover.jpg")));
    }

    std::string shell(const std::string& command) { return "cd '" + mFolder + "' && " + command; }

    // ffmpeg's encode of the sweep with the tags and the cover.
    void encode(const std::string& codec, const std::string& name, bool fastStart)
    {
        ASSERT_TRUE(runTool(
            shell("ffmpeg -v error -y -i sweep.wav -i cover.jpg -map 0 -map 1 -c:a " + codec +
                  " -c:v copy -disposition:v attached_pic -metadata title='Sweep Title' -metadata "
                  "artist='The Artist'"
                  " -metadata album='An Album' -metadata track=3/12 -metadata disc=1/2 -metadata date=2019"
                  " -metadata genre=Jazz" +
                  (fastStart ? " -movflags +faststart " : " ") + name)));
    }

    // Identified through the registry; decoded to the end through the reader the registry makes.
    bool readThroughRegistry(const std::string& name, CFileMediaInfo& info, std::vector<float>& samples,
                             UInt32 track = 0)
    {
        CFileX file(CURLX(CString(pathOf(name)), false, 0));
        CMediaFileMetadata metadata;
        if (!CMediaFileRegistry::canIDFile(&file, &info, &metadata))
            return false;
        std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
        EXPECT_NE(reader, nullptr);
        if (!reader)
            return false;
        EXPECT_EQ(reader->prepareForRead(), kNoError);
        TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(track);
        EXPECT_EQ(formats.getCount(), 1u);
        if (formats.getCount() == 0)
            return false;
        reader->setDecodingAudioTrackMediaInfo(track, *formats[0]);
        CAudioData data(8192);
        for (int guard = 0; guard < 10000; guard++) {
            ResultCode result = reader->readAudioData(track, &data, kMP4PeerContinue);
            if (result != kNoError) {
                EXPECT_EQ(result, kEndOfDataError);
                return true;
            }
            const float* values = static_cast<const float*>(data.getBytes());
            samples.insert(samples.end(), values, values + data.getUsedByteCount() / 4);
        }
        return false;
    }

    // The largest difference between ffmpeg's decode and ours over the frames both hold, ours shifted by
    // priming frames that one decode has and the other hasn't, for the first shift that lines up.
    static float sDifference(const std::vector<float>& ours, const std::vector<float>& theirs,
                             UInt32 channels, UInt32& primingFrames)
    {
        float best = 1e9f;
        for (UInt32 priming : {0u, 1024u, 2048u}) {
            size_t skip = size_t(priming) * channels;
            if (ours.size() < skip + theirs.size() / 2)
                continue;
            float worst = 0;
            for (size_t i = 0; (i < theirs.size()) && (skip + i < ours.size()); i++)
                worst = std::max(worst, std::fabs(ours[skip + i] - theirs[i]));
            if (worst < best) {
                best = worst;
                primingFrames = priming;
            }
        }
        return best;
    }
};

} // namespace

TEST_F(MP4PeerFiles, FFmpegFilesReadTagsDurationsAndAudio)
{
    struct SCase
    {
        const char* mName;
        const char* mCodec;
        bool mFastStart;
        UInt32 mCodecID;
    };
    const SCase cases[] = {
        {"aac.m4a", "aac -b:a 128k", false, 'mp4a'},
        {"aac-faststart.m4a", "aac -b:a 128k", true, 'mp4a'},
        {"alac.m4a", "alac", false, 'alac'},
        {"alac-faststart.m4a", "alac", true, 'alac'},
    };
    std::string cover = contentsOf("cover.jpg");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        encode(c.mCodec, c.mName, c.mFastStart);
        CFileMediaInfo info(nullptr);
        std::vector<float> ours;
        ASSERT_TRUE(readThroughRegistry(c.mName, info, ours));
        EXPECT_EQ(info.getFileTypeID(), UInt32('MP4 '));
        ASSERT_EQ(info.getNumAudioTrackMediaInfos(), 1u);
        CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
        EXPECT_EQ(track.getCodecTypeID(), c.mCodecID);
        EXPECT_EQ(track.getSampleRate(), 44100.0f);
        EXPECT_EQ(track.getChannels(), 2u);
        EXPECT_GT(track.getBitRate(), 32000u);
        if (c.mCodecID == 'alac') {
            EXPECT_EQ(track.getBits(), 16u);
        }
        // The edit list leaves out the encoder's priming and the last packet's padding.
        EXPECT_EQ(track.getDuration().getSampleCount(), 44100);

        EXPECT_EQ(info.getString('M4Ti'), CString("Sweep Title"));
        EXPECT_EQ(info.getString('M4Ar'), CString("The Artist"));
        EXPECT_EQ(info.getString('M4Al'), CString("An Album"));
        EXPECT_EQ(info.getString('M4Tr'), CString("3 of 12"));
        EXPECT_EQ(info.getString('M4Di'), CString("1 of 2"));
        EXPECT_EQ(info.getString('M4Yr'), CString("2019"));
        EXPECT_EQ(info.getString('M4Ge'), CString("Jazz"));
        CDictionaryX reference = info.getDictionary('MsCv');
        EXPECT_EQ(reference.getUInt32(CString("imageType")), UInt32('JPEG'));
        EXPECT_EQ(contentsOf(c.mName).substr(reference.getUInt64(CString("start")),
                                             reference.getUInt32(CString("count"))),
                  cover);

        std::vector<float> theirs = audiotest::decodeWithFFmpeg(pathOf(c.mName));
        ASSERT_GT(theirs.size(), 80000u);
        // Both decodes drop the priming; ffmpeg's keeps the padding after the audio, ours not.
        UInt32 priming = 99;
        EXPECT_LT(sDifference(ours, theirs, 2, priming), 1e-4f);
        EXPECT_EQ(priming, 0u);
        EXPECT_EQ(SInt64(ours.size() / 2), track.getDuration().getSampleCount());
    }
}

TEST_F(MP4PeerFiles, TagsMutagenWrote)
{
    encode("alac", "tagged.m4a", false);
    ASSERT_TRUE(runTool(shell(
        "/usr/bin/python3 -c \"from mutagen.mp4 import MP4, MP4Cover; f = MP4('tagged.m4a'); f.delete();"
        " f['trkn'] = [(300, 400)]; f['disk'] = [(2, 3)]; f['cpil'] = True; f['pgap'] = True;"
        " f['\\xa9nam'] = ['Mutagen \\u00e9t\\u00e9']; f['aART'] = ['Band']; f['tvsh'] = ['Show'];"
        " f['covr'] = [MP4Cover(open('cover.jpg','rb').read(), MP4Cover.FORMAT_JPEG),"
        " MP4Cover(b'\\x89PNG....', MP4Cover.FORMAT_PNG)]; f['tmpo'] = [0]; f.save()\"")));
    CFileMediaInfo info(nullptr);
    CFileX file(CURLX(CString(pathOf("tagged.m4a")), false, 0));
    ASSERT_TRUE(CMP4MediaFile::identify(&file, &info, nullptr));
    EXPECT_EQ(info.getString('M4Tr'), CString("300 of 400"));
    EXPECT_EQ(info.getString('M4Di'), CString("2 of 3"));
    EXPECT_EQ(info.getString('M4Cp'), CString("Yes"));
    EXPECT_EQ(info.getString('M4Ga'), CString("Yes"));
    EXPECT_EQ(info.getString('M4Ti'), CString("Mutagen \xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(info.getString('M4AA'), CString("Band"));
    EXPECT_EQ(info.getString('M4T5'), CString("Show"));
    EXPECT_FALSE(info.hasValue('M4Ar'));
    CDictionaryX reference = info.getDictionary('MsCv');
    EXPECT_EQ(reference.getUInt32(CString("imageType")), UInt32('JPEG'));
    EXPECT_EQ(contentsOf("tagged.m4a")
                  .substr(reference.getUInt64(CString("start")), reference.getUInt32(CString("count"))),
              contentsOf("cover.jpg"));
    EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), 44100);
}

// ffmpeg's decode of one audio track of the file, as 32-bit float.
static std::vector<float> sFFmpegTrack(const std::string& path, UInt32 track)
{
    std::string raw = path + "." + std::to_string(track) + ".f32";
    if (!runTool("ffmpeg -v error -y -i '" + path + "' -map 0:a:" + std::to_string(track) +
                 " -f f32le -c:a pcm_f32le '" + raw + "'"))
        return {};
    std::vector<UInt8> bytes = audiotest::readFileBytes(raw);
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// Two sound tracks side by side, their chunks interleaved in one 'mdat': each track decodes its own
// packets alone, exactly as the peer decodes that track.
TEST_F(MP4PeerFiles, EachTrackOfAFileWithTwoReadsOnlyItsOwnPackets)
{
    ASSERT_TRUE(runTool(shell("sox -n -r 44100 -c 2 -b 16 noise.wav synth 1 pinknoise gain -6")));
    for (const char* codec : {"aac -b:a 128k", "alac"}) {
        SCOPED_TRACE(codec);
        ASSERT_TRUE(
            runTool(shell(std::string("ffmpeg -v error -y -i sweep.wav -i noise.wav -map 0 -map 1 -c:a ") +
                          codec + " two.m4a")));
        bool alac = std::string(codec) == "alac";
        for (UInt32 track : {0u, 1u}) {
            SCOPED_TRACE(track);
            CFileMediaInfo info(nullptr);
            std::vector<float> ours;
            ASSERT_TRUE(readThroughRegistry("two.m4a", info, ours, track));
            ASSERT_EQ(info.getNumAudioTrackMediaInfos(), 2u);
            std::vector<float> theirs = sFFmpegTrack(pathOf("two.m4a"), track);
            ASSERT_GT(theirs.size(), 80000u);
            UInt32 priming = 99;
            // The same decoder on the same packets: the same samples, bit for bit, both without the
            // priming the track's edit list skips.
            EXPECT_EQ(sDifference(ours, theirs, 2, priming), 0.0f);
            EXPECT_EQ(priming, 0u);
            // None of the other track's packets: the track ends where its own edit does.
            SInt64 stated = info.getAudioTrackMediaInfoAtIndex(track)->getDuration().getSampleCount();
            EXPECT_EQ(SInt64(ours.size() / 2), stated);
            (void)alac;
        }
    }
}

// Fragmented files: the movie holds no samples, the fragments after it all of them.
TEST_F(MP4PeerFiles, AFragmentedFileReadsItsFragmentsPackets)
{
    struct SCase
    {
        const char* mName;
        const char* mOptions;
    };
    const SCase cases[] = {
        {"fragments.m4a", "-c:a alac -movflags frag_keyframe+empty_moov -frag_duration 200000"},
        {"fragments-moof-base.m4a",
         "-c:a alac -movflags frag_keyframe+empty_moov+default_base_moof -frag_duration 200000"},
        {"fragments-aac.m4a", "-c:a aac -b:a 128k -movflags frag_keyframe+empty_moov -frag_duration 300000"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(
            runTool(shell(std::string("ffmpeg -v error -y -i sweep.wav ") + c.mOptions + " " + c.mName)));
        ASSERT_NE(contentsOf(c.mName).find("moof"), std::string::npos);
        CFileMediaInfo info(nullptr);
        std::vector<float> ours;
        ASSERT_TRUE(readThroughRegistry(c.mName, info, ours));
        bool alac = std::string(c.mOptions).find("alac") != std::string::npos;
        SInt64 stated = info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount();
        if (alac)
            EXPECT_EQ(stated, 44100);
        else
            EXPECT_GE(stated, 44100);
        std::vector<float> theirs = audiotest::decodeWithFFmpeg(pathOf(c.mName));
        ASSERT_GT(theirs.size(), 80000u);
        // Without an edit list in the movie, the peer leaves the encoder's priming in as well.
        UInt32 priming = 99;
        EXPECT_EQ(sDifference(ours, theirs, 2, priming), 0.0f);
        EXPECT_EQ(priming, 0u);
        EXPECT_GE(SInt64(ours.size() / 2), stated);
        EXPECT_LT(SInt64(ours.size() / 2), stated + (alac ? 1 : 1024));
    }
}
