// Tags travel with the audio: a file of each format, tagged by the tools that make such files, converted
// to every other format, keeps its title, artist and comment, as mutagen reads the output. The comment
// crosses between the ID3 comment record and the other families' comment texts.
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"

#include "library/CMetadataRegistry.h"

#include <cstring>
#include <filesystem>

using namespace processortest;

namespace {

struct SFormat
{
    const char* mExtension;
    // Makes lib/<stem>.<extension> from lib/tone.wav, tagged with the title "Dawn Chorus", the artist
    // "Field Crew" and the comment "Take 3, the keeper".
    std::string mMake;
    UInt32 mFileType;
    UInt32 mCodec;
    UInt8 mBits;
    // The lines mutagen-inspect prints for the three values of an output of this format.
    std::vector<std::string> mLines;
    // Its title lies in the RIFF INFO list, which nothing pairs with the ID3 title.
    bool mTitleStaysInINFO = false;
};

const char* const kTagID3 = "import sys\n"
                            "from mutagen.id3 import ID3, TIT2, TPE1, COMM\n"
                            "from mutagen.aiff import AIFF\n"
                            "f = AIFF(sys.argv[1])\n"
                            "f.add_tags()\n"
                            "f.tags.add(TIT2(encoding=3, text='Dawn Chorus'))\n"
                            "f.tags.add(TPE1(encoding=3, text='Field Crew'))\n"
                            "f.tags.add(COMM(encoding=3, lang='eng', desc='', text='Take 3, the keeper'))\n"
                            "f.save()\n";

const std::vector<std::string> kID3Lines = {"TIT2=Dawn Chorus", "TPE1=Field Crew",
                                            "COMM==eng=Take 3, the keeper"};
const std::vector<std::string> kCommentLines = {"TITLE=Dawn Chorus", "ARTIST=Field Crew",
                                                "COMMENT=Take 3, the keeper"};

std::vector<SFormat> sFormats()
{
    const std::string ffmpegTags = " -metadata title='Dawn Chorus' -metadata artist='Field Crew' -metadata "
                                   "comment='Take 3, the keeper' ";
    return {
        {"mp3",
         "lame --quiet --tt 'Dawn Chorus' --ta 'Field Crew' --tc 'Take 3, the keeper' tone.wav src.mp3",
         'MP3 ', 'LAME', 0, kID3Lines},
        {"aif", "sox tone.wav src.aif && /usr/bin/python3 tag.py src.aif", 'AIFF', 'NONE', 16, kID3Lines},
        // ffmpeg writes the RIFF INFO list (INAM, IART, ICMT); our WAVE output carries an ID3 chunk too.
        {"wav", "ffmpeg -v error -y -i tone.wav" + ffmpegTags + "src.wav", 'WAVE', 'NONE', 16, kID3Lines,
         true},
        {"m4a",
         "ffmpeg -v error -y -i tone.wav -c:a aac" + ffmpegTags + "src.m4a",
         'MP4 ',
         'mp4a',
         0,
         {"\xC2\xA9nam=Dawn Chorus",
          "\xC2\xA9"
          "ART=Field Crew",
          "\xC2\xA9"
          "cmt=Take 3, the keeper"}},
        {"flac",
         "flac -s -f -T 'TITLE=Dawn Chorus' -T 'ARTIST=Field Crew' -T 'COMMENT=Take 3, the keeper' "
         "-o src.flac tone.wav",
         'FLAC', 'FLAC', 16, kCommentLines},
        {"ogg",
         "oggenc -Q -t 'Dawn Chorus' -a 'Field Crew' -c 'COMMENT=Take 3, the keeper' -o src.ogg tone.wav",
         'OGG ', 'Vorb', 0, kCommentLines},
    };
}

class ProcessorTagTravel : public ProcessorRunFixture
{
};

} // namespace

TEST_F(ProcessorTagTravel, TitleArtistAndCommentReachEveryOtherFormat)
{
    const std::vector<SFormat> formats = sFormats();
    for (const SFormat& to : formats) {
        SCOPED_TRACE(std::string("to ") + to.mExtension);
        TearDown();
        SetUp();
        makeFile("lib/tag.py", kTagID3);
        sRun("cd " + sQuoted(pathOf("lib")) + " && sox -n -r 44100 -c 2 -b 16 tone.wav synth 0.5 sine 440");
        std::vector<const SFormat*> sources;
        for (const SFormat& from : formats) {
            if (&from == &to)
                continue;
            // Each source under a name of its own: src-<format>.<extension>.
            std::string make = from.mMake;
            std::string name = std::string("src-") + from.mExtension + "." + from.mExtension;
            for (size_t at = make.find(std::string("src.") + from.mExtension); at != std::string::npos;
                 at = make.find(std::string("src.") + from.mExtension, at + name.size()))
                make.replace(at, 4 + std::strlen(from.mExtension), name);
            sRun("cd " + sQuoted(pathOf("lib")) + " && " + make);
            addIdentifiedAsset(name);
            sources.push_back(&from);
        }
        mSettings.mFileMediaInfo = CFileMediaInfo(nullptr);
        mSettings.mFileMediaInfo.setFileTypeID(to.mFileType);
        CAudioTrackMediaInfo* track = mSettings.mFileMediaInfo.addAudioTrackMediaInfo();
        track->setCodecTypeID(to.mCodec);
        track->setBits(to.mBits);
        track->setSampleRate(0);
        track->setChannelMap(0);
        // The registry whose equivalences carry a value to the other formats' items, as the windows pass it.
        mProcessor = std::make_unique<CMediaAssetProcessor>();
        mProcessor->setup(&mUIInfo, &mListener, &mSettings, mAssets,
                          &CHYMetadataRegistry::getSharedRegistry());
        CLogCapture capture;
        run();
        std::string log = capture.take();

        for (const SFormat* from : sources) {
            SCOPED_TRACE(std::string("from ") + from->mExtension);
            std::string output = out(std::string("src-") + from->mExtension + "." + to.mExtension);
            ASSERT_TRUE(std::filesystem::exists(output)) << log;
            std::string inspected = sRun("mutagen-inspect " + sQuoted(output));
            for (size_t field = 0; field < to.mLines.size(); field++) {
                if ((field == 0) && from->mTitleStaysInINFO && (to.mLines == kID3Lines))
                    continue;
                EXPECT_NE(inspected.find(to.mLines[field] + "\n"), std::string::npos)
                    << to.mLines[field] << "\n"
                    << inspected;
            }
        }
    }
}
