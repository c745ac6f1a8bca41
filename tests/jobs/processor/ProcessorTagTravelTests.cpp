// Tags travel with the audio: a file of each format, tagged by the tools that make such files, converted
// to every other format, keeps its common fields in the output's own tag family, as mutagen reads the
// output (and exiftool the RIFF INFO list of a WAVE, which mutagen leaves unread). Each family keeps the
// same meaning under other names and forms: the ID3 comment is a record where the others hold a text, the
// MP4 track a number pair, the WAVE album the INFO "Product".
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"

#include "library/CMetadataRegistry.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

using namespace processortest;

namespace {

// The tag families an output is read back in.
enum EFamily {
    kID3,
    kMP4,
    kVorbisComment,
    kRIFFInfo,
    kFamilyCount,
};

struct SField
{
    const char* mName;
    // The line the reader prints for the value in each family; null where the family has no such field.
    const char* mLines[kFamilyCount];
};

// mutagen-inspect's lines (ID3 as mutagen updates it to v2.4, Vorbis comment names in capitals, MP4 names
// with their copyright sign) and exiftool's short RIFF names.
const SField kFields[] = {
    {"title", {"TIT2=Dawn Chorus", "\302\251nam=Dawn Chorus", "TITLE=Dawn Chorus", "Title: Dawn Chorus"}},
    {"artist", {"TPE1=Field Crew", "\302\251ART=Field Crew", "ARTIST=Field Crew", "Artist: Field Crew"}},
    {"album",
     {"TALB=Morning Sides", "\302\251alb=Morning Sides", "ALBUM=Morning Sides", "Product: Morning Sides"}},
    {"genre", {"TCON=Ambient", "\302\251gen=Ambient", "GENRE=Ambient", "Genre: Ambient"}},
    {"date", {"TDRC=2019", "\302\251day=2019", "DATE=2019", "DateCreated: 2019"}},
    {"track", {"TRCK=3", "trkn=(3, 0)", "TRACKNUMBER=3", nullptr}},
    {"comment",
     {"COMM==eng=Take 3, the keeper", "\302\251cmt=Take 3, the keeper", "COMMENT=Take 3, the keeper",
      "Comment: Take 3, the keeper"}},
    {"copyright",
     {"TCOP=2019 Wren Hall", "cprt=2019 Wren Hall", "COPYRIGHT=2019 Wren Hall", "Copyright: 2019 Wren Hall"}},
};

struct SFormat
{
    const char* mExtension;
    // Makes lib/src.<extension> from lib/tone.wav, tagged with every field's value.
    std::string mMake;
    UInt32 mFileType;
    UInt32 mCodec;
    UInt8 mBits;
    // The families an output of this format carries.
    std::vector<EFamily> mFamilies;
    // A field the tool can't write into the format.
    const char* mLacks = nullptr;
};

// mutagen writes an AIFF's ID3 chunk as v2.4, with the recording time (TDRC) in place of the year.
const char* const kTagAIFF =
    "import sys\n"
    "from mutagen.id3 import TIT2, TPE1, TALB, TCON, TDRC, TRCK, COMM, TCOP\n"
    "from mutagen.aiff import AIFF\n"
    "f = AIFF(sys.argv[1])\n"
    "f.add_tags()\n"
    "for frame in (TIT2(encoding=3, text='Dawn Chorus'),\n"
    "              TPE1(encoding=3, text='Field Crew'),\n"
    "              TALB(encoding=3, text='Morning Sides'),\n"
    "              TCON(encoding=3, text='Ambient'),\n"
    "              TDRC(encoding=3, text='2019'),\n"
    "              TRCK(encoding=3, text='3'),\n"
    "              COMM(encoding=3, lang='eng', desc='', text='Take 3, the keeper'),\n"
    "              TCOP(encoding=3, text='2019 Wren Hall')):\n"
    "    f.tags.add(frame)\n"
    "f.save()\n";

std::vector<SFormat> sFormats()
{
    const std::string ffmpegTags =
        " -metadata title='Dawn Chorus' -metadata artist='Field Crew'"
        " -metadata album='Morning Sides' -metadata genre=Ambient -metadata date=2019"
        " -metadata track=3 -metadata comment='Take 3, the keeper'"
        " -metadata copyright='2019 Wren Hall' ";
    return {
        // The genre as id3v2 writes it, a number of the ID3 genre list: "(26)" for Ambient.
        {"mp3",
         "lame --quiet --tt 'Dawn Chorus' --ta 'Field Crew' --tl 'Morning Sides' --ty 2019 --tn 3 "
         "--tc 'Take 3, the keeper' --tv 'TCOP=2019 Wren Hall' tone.wav src.mp3 && "
         "id3v2 --id3v2-only -g 26 src.mp3",
         'MP3 ',
         'LAME',
         0,
         {kID3}},
        {"aif", "sox tone.wav src.aif && /usr/bin/python3 tag.py src.aif", 'AIFF', 'NONE', 16, {kID3}},
        // ffmpeg writes the RIFF INFO list, which has no track; our WAVE output carries an ID3 chunk too.
        {"wav",
         "ffmpeg -v error -y -i tone.wav" + ffmpegTags + "src.wav",
         'WAVE',
         'NONE',
         16,
         {kID3, kRIFFInfo},
         "track"},
        {"m4a",
         "ffmpeg -v error -y -i tone.wav -c:a aac" + ffmpegTags + "src.m4a",
         'MP4 ',
         'mp4a',
         0,
         {kMP4}},
        // With the encoder's name, as ffmpeg and most taggers leave it, which must not stand for the album.
        {"flac",
         "flac -s -f -T 'ENCODER=Lavf59.27.100' -T 'TITLE=Dawn Chorus' -T 'ARTIST=Field Crew' "
         "-T 'ALBUM=Morning Sides' -T GENRE=Ambient -T DATE=2019 -T TRACKNUMBER=3 "
         "-T 'COMMENT=Take 3, the keeper' -T 'COPYRIGHT=2019 Wren Hall' -o src.flac tone.wav",
         'FLAC',
         'FLAC',
         16,
         {kVorbisComment}},
        // oggenc writes the names it knows in small letters.
        {"ogg",
         "oggenc -Q -t 'Dawn Chorus' -a 'Field Crew' -l 'Morning Sides' -G Ambient -d 2019 -N 3 "
         "-c 'COMMENT=Take 3, the keeper' -c 'COPYRIGHT=2019 Wren Hall' -o src.ogg tone.wav",
         'OGG ',
         'Vorb',
         0,
         {kVorbisComment}},
    };
}

// The lines the family's reader prints for the file; Vorbis comment names in capitals, as they are
// matched without regard to case.
std::set<std::string> sReadBack(EFamily family, const std::string& path)
{
    std::string text = (family == kRIFFInfo) ? sRun("exiftool -s -s -RIFF:all " + sQuoted(path))
                                             : sRun("mutagen-inspect " + sQuoted(path));
    std::set<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (family == kVorbisComment) {
            size_t equals = line.find('=');
            for (size_t at = 0; (equals != std::string::npos) && (at < equals); at++)
                line[at] = char(std::toupper(static_cast<unsigned char>(line[at])));
        }
        lines.insert(line);
    }
    return lines;
}

class ProcessorTagTravel : public ProcessorRunFixture
{
};

} // namespace

TEST_F(ProcessorTagTravel, CommonFieldsReachEveryOtherFormat)
{
    const std::vector<SFormat> formats = sFormats();
    for (const SFormat& to : formats) {
        SCOPED_TRACE(std::string("to ") + to.mExtension);
        TearDown();
        SetUp();
        makeFile("lib/tag.py", kTagAIFF);
        sRun("cd " + sQuoted(pathOf("lib")) + " && sox -n -r 44100 -c 2 -b 16 tone.wav synth 0.3 sine 440");
        std::vector<const SFormat*> sources;
        for (const SFormat& from : formats) {
            if (&from == &to)
                continue;
            // Each source under a name of its own: src-<format>.<extension>.
            std::string make = from.mMake;
            std::string placeholder = std::string("src.") + from.mExtension;
            std::string name = std::string("src-") + from.mExtension + "." + from.mExtension;
            for (size_t at = make.find(placeholder); at != std::string::npos;
                 at = make.find(placeholder, at + name.size()))
                make.replace(at, placeholder.size(), name);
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
            for (EFamily family : to.mFamilies) {
                std::set<std::string> lines = sReadBack(family, output);
                std::string all;
                for (const std::string& line : lines)
                    all += line + "\n";
                for (const SField& field : kFields) {
                    if ((field.mLines[family] == nullptr) ||
                        ((from->mLacks != nullptr) && (std::strcmp(from->mLacks, field.mName) == 0)))
                        continue;
                    EXPECT_TRUE(lines.count(field.mLines[family]) == 1)
                        << field.mName << ": " << field.mLines[family] << "\n"
                        << all;
                }
            }
        }
    }
}
