// Surround files split into mono files, mono files joined into one surround file, and surround files
// narrowed to fewer speakers, by whole runs of the processor on audio made by sox and ffmpeg with a tone of
// its own in every channel: ffmpeg's decode tells whose tone each written channel holds, and ffprobe, the
// WAVE format chunk and the FLAC comments the speakers a written file names. A mono file's name must say
// the speaker whose tone it holds, a joined channel must hold the tone of the file named for its speaker,
// a narrower layout must hold the speakers it names (silence for those the source lacks; mono of a source
// without a centre its front pair), and a wider one, or one of none of the source's speakers, is refused.
#include "ProcessorRunSupport.h"

#include "../../FileBytes.h"
#include "../../LogCapture.h"
#include "../../SpeakerTones.h"

#include "jobs/importer/CMediaAssetImporter.h"
#include "media/codecs/CAudioCodecEncodingSettings.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/lame/CLAMEAudioCodec.h"
#include "media/mp3/CMP3MediaFile.h"
#include "media/mp4/CMP4MediaFile.h"
#include "media/ogg/COggMediaFile.h"
#include "media/split/SplitChannelSuffixes.h"
#include "media/vorbis/CVorbisAudioCodec.h"
#include "media/wave/WAVEFormatChunk.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

using namespace processortest;
using speakertones::soxSines;
using speakertones::speakersHeard;

namespace {

// Tells when the importer is done.
class CImportDone : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        if (event.getKind() == kImporterFinishedEventKind)
            mDone = true;
        return 0;
    }
    bool mDone = false;
};

struct SOutputType
{
    const char* mName;
    UInt32 mFileType;
    UInt32 mCodec;
    const char* mExtension;
};

const SOutputType kOutputTypes[] = {{"WAVE", 'WAVE', 'NONE', "wav"}, {"FLAC", 'FLAC', 'FLAC', "flac"}};

// A source file: the speaker whose tone sox puts on each channel, and how the file is labelled.
struct SSource
{
    const char* mName;
    std::vector<std::string> mSpeakers;
    // An ffmpeg channel layout the channels are relabelled with as they are; empty: sox's own file.
    std::string mRelabel;
    // sox writes plain PCM, without a channel mask.
    bool mMaskless = false;
    // sox's tones under an extensible format chunk stating this mask (writeWaveStatingMask); 0: none.
    UInt32 mStatedMask = 0;
};

// Every surround file of the tests. The speakers are named as the channel-layout table names them: in a
// 7.1 of side and rear pairs, "Ls Rs" is WAVE's back pair and "Rls Rrs" its side pair; in a 5.1 of side
// surrounds, "Ls Rs" is the side pair.
const SSource kSources[] = {
    {"mask 0x3F (5.1)", {"L", "R", "C", "LFE", "Ls", "Rs"}, "", false},
    {"mask 0x60F (5.1 with side surrounds)", {"L", "R", "C", "LFE", "Ls", "Rs"}, "5.1(side)", false},
    {"mask 0x63F (7.1 with side and rear pairs)",
     {"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs"},
     "",
     false},
    {"mask 0xFF (7.1 with a front-centre pair)",
     {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"},
     "7.1(wide)",
     false},
    {"mask 0x13F (6.1)", {"L", "R", "C", "LFE", "Ls", "Rs", "Cs"}, "6.1(back)", false},
    {"6 channels without a mask", {"L", "R", "C", "LFE", "Ls", "Rs"}, "", true},
    {"8 channels without a mask", {"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs"}, "", true},
};

// A plain 7-channel file, read as every plain count is, as the layout FLAC and Vorbis fix for it (ffmpeg's
// 6.1: FL FR FC LFE BC SL SR), as plain 6 and 8 are: split and joined only, since what other outputs make
// of it is for the layouts.
const SSource kPlainSeven = {"7 channels without a mask", {"L", "R", "C", "LFE", "Cs", "Ls", "Rs"}, "", true};

// Plain 3- and 5-channel files, read as the layouts FLAC and Vorbis fix for their counts (ffmpeg's 3.0 and
// 5.0: WAVE's order of their speakers); with the plain 7 they are the counts whose order Vorbis' differs
// from.
const SSource kPlainThree = {"3 channels without a mask", {"L", "R", "C"}, "", true};
const SSource kPlainFive = {"5 channels without a mask", {"L", "R", "C", "Ls", "Rs"}, "", true};

// The sources a split names by the speakers their channels hold.
std::vector<SSource> sSplitSources()
{
    std::vector<SSource> sources(std::begin(kSources), std::end(kSources));
    sources.push_back(kPlainSeven);
    return sources;
}

// ffmpeg's named layouts of up to 8 channels, and a 5.1 with a top centre (a speaker no output layout has),
// as ffmpeg writes them: the layout ffmpeg labels the tones with, its WAVE mask, and the speakers in WAVE's
// order as the channel-layout table names them ("Ls Rs" is the side pair of a layout without a back pair).
struct SFfmpegLayout
{
    const char* mName;
    UInt32 mMask;
    std::vector<std::string> mSpeakers;
};

const SFfmpegLayout kFfmpegLayouts[] = {
    {"2.1", 0xB, {"L", "R", "LFE"}},
    {"3.0", 0x7, {"L", "R", "C"}},
    {"3.0(back)", 0x103, {"L", "R", "Cs"}},
    {"4.0", 0x107, {"L", "R", "C", "Cs"}},
    {"quad", 0x33, {"L", "R", "Ls", "Rs"}},
    {"quad(side)", 0x603, {"L", "R", "Ls", "Rs"}},
    {"3.1", 0xF, {"L", "R", "C", "LFE"}},
    {"5.0", 0x37, {"L", "R", "C", "Ls", "Rs"}},
    {"5.0(side)", 0x607, {"L", "R", "C", "Ls", "Rs"}},
    {"4.1", 0x10F, {"L", "R", "C", "LFE", "Cs"}},
    {"5.1", 0x3F, {"L", "R", "C", "LFE", "Ls", "Rs"}},
    {"5.1(side)", 0x60F, {"L", "R", "C", "LFE", "Ls", "Rs"}},
    {"6.0", 0x707, {"L", "R", "C", "Cs", "Ls", "Rs"}},
    {"6.0(front)", 0x6C3, {"L", "R", "Lc", "Rc", "Ls", "Rs"}},
    {"hexagonal", 0x137, {"L", "R", "C", "Ls", "Rs", "Cs"}},
    {"6.1", 0x70F, {"L", "R", "C", "LFE", "Cs", "Ls", "Rs"}},
    {"6.1(back)", 0x13F, {"L", "R", "C", "LFE", "Ls", "Rs", "Cs"}},
    {"6.1(front)", 0x6CB, {"L", "R", "LFE", "Lc", "Rc", "Ls", "Rs"}},
    {"7.0", 0x637, {"L", "R", "C", "Ls", "Rs", "Rls", "Rrs"}},
    {"7.0(front)", 0x6C7, {"L", "R", "C", "Lc", "Rc", "Ls", "Rs"}},
    {"7.1", 0x63F, {"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs"}},
    {"7.1(wide)", 0xFF, {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"}},
    {"7.1(wide-side)", 0x6CF, {"L", "R", "C", "LFE", "Lc", "Rc", "Ls", "Rs"}},
    {"octagonal", 0x737, {"L", "R", "C", "Ls", "Rs", "Cs", "Lw", "Rw"}},
    {"FL+FR+FC+LFE+BL+BR+TC", 0x83F, {"L", "R", "C", "LFE", "Ls", "Rs", "Tc"}},
};

// Masks neither sox nor ffmpeg writes a WAVE file of, stated by the format chunk or by the FLAC comment:
// pairs of other speakers than left and right and a lone speaker other than the centre, which a layout names
// ("Stereo - C LFE", "Stereo - Ls Rs") or none does (a front left and a centre, the side pair alone, a lone
// LFE), and speakers no layout of ours has (a back left beside the front pair, the top front pair, a bit no
// standard names). ffprobe's name of each, and the speakers in the mask's order.
struct SStatedMask
{
    UInt32 mMask;
    std::vector<std::string> mSpeakers;
    const char* mProbed;
};

const SStatedMask kStatedMasks[] = {
    {0xC, {"C", "LFE"}, "2 channels (FC+LFE)"},
    {0x30, {"Ls", "Rs"}, "2 channels (BL+BR)"},
    {0x5, {"L", "C"}, "2 channels (FL+FC)"},
    {0x600, {"Rls", "Rrs"}, "2 channels (SL+SR)"},
    {0x8, {"LFE"}, "1 channels (LFE)"},
    {0x13, {"L", "R", "Ls"}, "3 channels (FL+FR+BL)"},
    {0x500F, {"L", "R", "C", "LFE", "Tfl", "Tfr"}, "6 channels (FL+FR+FC+LFE+TFL+TFR)"},
    {0x40000003, {"L", "R", "Bit30"}, "3 channels (FL+FR+DR)"},
};

// The mask of a FLAC stream without a mask comment, by its count: ffmpeg leaves the comment out for the
// layouts it takes FLAC's own orders for, and we read those orders as the flac tool does (FLAC's 5 channels
// are FL FR FC SL SR, its 7 FL FR FC LFE BC SL SR).
UInt32 sFfmpegFLACOrder(size_t channels)
{
    const UInt32 orders[] = {0, 0x4, 0x3, 0x7, 0x33, 0x607, 0x60F, 0x70F, 0x63F};
    return orders[channels];
}
UInt32 sOurFLACOrder(size_t channels)
{
    const UInt32 orders[] = {0, 0x4, 0x3, 0x7, 0x33, 0x607, 0x3F, 0x70F, 0x63F};
    return orders[channels];
}

// The suffix each speaker's mono file carries, by the factory default sets of six (L C R Ls Rs Lf), seven
// (L C R Ls Cs Rs LF) and eight channels (L Lc C Rc R Ls Rs LFE); the side pair of a 7.1, which the eight
// channels' set lacks, is named Lss and Rss.
std::map<std::string, std::string> sSuffixSpeakers(const SSource& source)
{
    const std::map<size_t, std::map<std::string, std::string>> bySpeakerCount = {
        {6, {{"L", "L"}, {"R", "R"}, {"C", "C"}, {"LFE", "Lf"}, {"Ls", "Ls"}, {"Rs", "Rs"}}},
        {7, {{"L", "L"}, {"R", "R"}, {"C", "C"}, {"LFE", "LF"}, {"Ls", "Ls"}, {"Rs", "Rs"}, {"Cs", "Cs"}}},
        {8,
         {{"L", "L"},
          {"R", "R"},
          {"C", "C"},
          {"LFE", "LFE"},
          {"Ls", "Ls"},
          {"Rs", "Rs"},
          {"Lc", "Lc"},
          {"Rc", "Rc"},
          {"Rls", "Lss"},
          {"Rrs", "Rss"}}},
    };
    std::map<std::string, std::string> suffixSpeakers;
    for (const std::string& speaker : source.mSpeakers)
        suffixSpeakers[bySpeakerCount.at(source.mSpeakers.size()).at(speaker)] = speaker;
    return suffixSpeakers;
}

class ProcessorSurroundSplitJoin : public ProcessorRunFixture
{
protected:
    // The files of the output folder.
    std::set<std::string> outputNames() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(pathOf("out")))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Makes lib/<name> of the source: sox's tones, relabelled by ffmpeg where the source says. Each source is
    // made once and copied for the runs after: the runs start from an empty folder.
    void makeSource(const SSource& source, const std::string& name)
    {
        copyMade(std::string(source.mName) + " | " + source.mRelabel, name,
                 [&](const std::string& path) { makeSourceAt(source, path); });
    }

    void makeSourceAt(const SSource& source, const std::string& path)
    {
        if (source.mStatedMask != 0) {
            speakertones::writeWaveStatingMask(path, source.mSpeakers, source.mStatedMask);
            return;
        }
        std::string made = source.mRelabel.empty() ? path : pathOf("made.wav");
        sRun("sox -D -n -r 48000 -e signed -b 16 -c " + std::to_string(source.mSpeakers.size()) +
             (source.mMaskless ? " -t wavpcm " : " ") + sQuoted(made) + " " + soxSines(source.mSpeakers));
        if (!source.mRelabel.empty()) {
            std::string map;
            for (size_t c = 0; c < source.mSpeakers.size(); c++)
                map += (c > 0 ? "|" : "") + std::to_string(c);
            sRun("ffmpeg -v error -y -i " + sQuoted(made) + " -af 'channelmap=map=" + map +
                 ":channel_layout=" + source.mRelabel + "' -c:a pcm_s16le " + sQuoted(path));
            std::remove(made.c_str());
        }
    }

    // Imports the library's folder as the application does: the mono files of a split set become one
    // asset of several files, in the order of the set's suffixes.
    void importLibraryFolder()
    {
        CImportDone done;
        CMediaAssetImporter importer;
        importer.setListener(&done, 0);
        importer.addLibraryToImport(mLibrary.get(), kImportModeWalkFolder);
        ASSERT_EQ(importer.start(), kNoError);
        platform::runMainLoopUntil([&] { return done.mDone; }, 10.0);
        ASSERT_TRUE(done.mDone);
        mAssets = importer.getImportedAssets();
    }

    // The bytes of every file of the output folder, by name.
    std::map<std::string, std::string> outputFiles() const
    {
        std::map<std::string, std::string> files;
        for (const std::string& name : outputNames())
            files[name] = testfiles::sFileBytes(out(name));
        return files;
    }

    // Joins the files into one output of the type, in a library of their own, and answers its path.
    std::string join(const std::map<std::string, std::string>& files, const SOutputType& type)
    {
        TearDown();
        SetUp();
        for (const auto& [name, bytes] : files)
            std::ofstream(pathOf("lib/" + name), std::ios::binary) << bytes;
        importLibraryFolder();
        EXPECT_EQ(mAssets.getCount(), 1u);
        if (mAssets.getCount() > 0) {
            EXPECT_EQ(mAssets[0]->getNumFileMediaInfos(), files.size());
        }
        setOutput(type.mFileType, type.mCodec);
        mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitInterleaved;
        run();
        EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
        EXPECT_EQ(outputNames(), std::set<std::string>{std::string("tones.") + type.mExtension});
        return out(std::string("tones.") + type.mExtension);
    }

    // ffprobe's channel count and layout of the file.
    static std::string probedLayout(const std::string& path)
    {
        return sRun("ffprobe -v error -show_entries stream=channels,channel_layout -of default=nw=1 " +
                    sQuoted(path));
    }

    // lib/<name>: a copy of the file make() writes at the path it is given, made once for the whole suite.
    void copyMade(const std::string& key, const std::string& name,
                  const std::function<void(const std::string&)>& make)
    {
        static std::map<std::string, std::string> made;
        auto found = made.find(key);
        if (found == made.end()) {
            const std::string path = pathOf("made-" + name);
            make(path);
            found = made.emplace(key, testfiles::sFileBytes(path)).first;
            std::remove(path.c_str());
        }
        std::ofstream(pathOf("lib/" + name), std::ios::binary) << found->second;
    }

    // lib/<name> of ffmpeg's layout, a tone per speaker, as WAVE or as ffmpeg's FLAC of it.
    void makeFfmpegSource(const SFfmpegLayout& layout, bool flac, const std::string& name)
    {
        copyMade(std::string(layout.mName) + (flac ? " FLAC" : " WAVE"), name, [&](const std::string& path) {
            const SSource source = {layout.mName, layout.mSpeakers, layout.mName, false};
            if (!flac) {
                makeSourceAt(source, path);
                return;
            }
            const std::string wave = pathOf("ffmpeg-made.wav");
            makeSourceAt(source, wave);
            sRun("ffmpeg -v error -y -i " + sQuoted(wave) + " -c:a flac " + sQuoted(path));
            std::remove(wave.c_str());
        });
    }

    // lib/<name> of the stated mask, as WAVE or as FLAC of the same tones with the mask comment.
    void makeStatedMaskSource(const SStatedMask& stated, bool flac, const std::string& name)
    {
        char mask[16];
        std::snprintf(mask, sizeof mask, "0x%X", unsigned(stated.mMask));
        copyMade(std::string(mask) + (flac ? " FLAC" : " WAVE"), name, [&](const std::string& path) {
            if (!flac) {
                speakertones::writeWaveStatingMask(path, stated.mSpeakers, stated.mMask);
                return;
            }
            const std::string wave = pathOf("stated-made.wav");
            speakertones::writeWaveStatingMask(wave, stated.mSpeakers, stated.mMask);
            sRun("ffmpeg -v error -y -i " + sQuoted(wave) + " -c:a flac " + sQuoted(path));
            sRun("metaflac --remove-tag=WAVEFORMATEXTENSIBLE_CHANNEL_MASK "
                 "--set-tag=WAVEFORMATEXTENSIBLE_CHANNEL_"
                 "MASK=" +
                 std::string(mask) + " " + sQuoted(path));
            std::remove(wave.c_str());
        });
    }

    // A source of a conversion, what each channel written of it must hold, and the mask the written file
    // must state (0: a WAVE file of format tag 1, a FLAC file without a mask comment). Our reader must read
    // the written file as the layout of the mask, or as speakers no layout has under that mask. ffprobe must
    // name the layout mProbed names, when it is given.
    struct SConversion
    {
        std::string mName;
        std::function<void(const std::string& name)> mMake;
        std::string mExtension;
        std::vector<std::string> mHeard;
        UInt32 mMask;
        std::string mProbed = "";
    };

    // Makes the sources and converts them a dozen a run (a run of them all may outlast the time a run is
    // given in the sanitizer build), each run from an empty folder: make makes source c and answers its
    // file's name, setOutputs sets the run's output, check is given each run's first source, its end and its
    // log.
    void convertADozenARun(size_t count, const std::function<std::string(size_t c)>& make,
                           const std::function<void()>& setOutputs,
                           const std::function<void(size_t first, size_t end, const std::string& log)>& check)
    {
        constexpr size_t kFilesPerRun = 12;
        for (size_t first = 0; first < count; first += kFilesPerRun) {
            const size_t end = std::min(count, first + kFilesPerRun);
            TearDown();
            SetUp();
            CLogCapture capture;
            for (size_t c = first; c < end; c++)
                addIdentifiedAsset(make(c));
            setOutputs();
            run();
            const std::string log = capture.take();
            EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
            check(first, end, log);
        }
    }

    // Converts the sources to the type and layout (0: unchanged) a dozen a run (a run of them all may
    // outlast the time a run is given in the sanitizer build) and checks each output by ffmpeg's decode and
    // the mask it states; answers the runs' logs.
    std::string convertInRuns(const std::vector<SConversion>& conversions, const SOutputType& type,
                              UInt16 layout)
    {
        std::string logs;
        auto make = [&](size_t c) {
            const std::string name = "source" + std::to_string(c) + "." + conversions[c].mExtension;
            conversions[c].mMake(name);
            return name;
        };
        auto setOutputs = [&] { setOutput(type.mFileType, type.mCodec, 16, 0, layout); };
        convertADozenARun(
            conversions.size(), make, setOutputs, [&](size_t first, size_t end, const std::string& log) {
                logs += log;
                for (size_t c = first; c < end; c++) {
                    const SConversion& conversion = conversions[c];
                    SCOPED_TRACE(conversion.mName + " as " + type.mName);
                    const std::string path = out("source" + std::to_string(c) + "." + type.mExtension);
                    EXPECT_EQ(speakersHeard(path, UInt32(conversion.mHeard.size())), conversion.mHeard);
                    if (type.mFileType == 'WAVE') {
                        const auto [tag, mask] = speakertones::waveFormatTagAndMask(path);
                        EXPECT_EQ(tag, (conversion.mMask != 0) ? 0xFFFEu : 1u);
                        if (tag == 0xFFFE) {
                            EXPECT_EQ(mask, conversion.mMask);
                        }
                    } else if (type.mFileType == 'FLAC') {
                        char comment[64];
                        std::snprintf(comment, sizeof comment, "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x%04X\n",
                                      unsigned(conversion.mMask));
                        EXPECT_EQ(flacChannelMaskComment(path), (conversion.mMask != 0) ? comment : "");
                    }
                    // Our reader names the same speakers: by the layout of the mask, or by the mask itself
                    // where no layout has them. AIFF's channel layout chunk labels only WAVE's first 18
                    // speakers, and ffmpeg reads no FLAC comment naming others.
                    const UInt16 channels = UInt16(conversion.mHeard.size());
                    const bool standard = conversion.mMask < (1u << 18);
                    const bool labelled = (type.mFileType != 'AIFF') || standard;
                    const UInt16 layout =
                        labelled ? getWAVEChannelMapOfMask(conversion.mMask, channels, nullptr) : channels;
                    const auto [map, mask] = channelMapAndMaskOf(path);
                    EXPECT_EQ(map, layout);
                    EXPECT_EQ(mask, ((layout >> 8) == 0xF0) ? conversion.mMask : 0);
                    if (!conversion.mProbed.empty() && (standard || (type.mFileType != 'FLAC'))) {
                        EXPECT_EQ(probedLayout(path), "channels=" + std::to_string(channels) +
                                                          "\nchannel_layout=" +
                                                          (labelled ? conversion.mProbed : "unknown") + "\n");
                    }
                }
            });
        return logs;
    }

    // The channel map the registry identifies the file's track with, and the mask of the speakers of a map
    // that names none; 0 for a file it doesn't recognise.
    static std::pair<UInt16, UInt32> channelMapAndMaskOf(const std::string& path)
    {
        CFileX file(CURLX(CString(path), false, 0));
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        if (!CMediaFileRegistry::canIDFile(&file, &info, &metadata) ||
            (info.getNumAudioTrackMediaInfos() == 0))
            return {0, 0};
        const CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
        return {track.getChannelMap(), track.getChannelMask()};
    }

    // The FLAC file's channel mask comment as metaflac reads it; empty when it has none.
    static std::string flacChannelMaskComment(const std::string& path)
    {
        return sRun("metaflac --show-tag=WAVEFORMATEXTENSIBLE_CHANNEL_MASK " + sQuoted(path));
    }
};

} // namespace

// Each mono file of a split surround file is named by the default extension set of its channel count for
// the speaker its channel holds, whatever order and mask the source has, and keeps the output's extension
// behind the suffix. Files without a mask are read in WAVE's order for their count.
TEST_F(ProcessorSurroundSplitJoin, SplitFilesAreNamedForTheSpeakerTheyHold)
{
    for (const SSource& source : sSplitSources()) {
        for (const SOutputType& type : kOutputTypes) {
            SCOPED_TRACE(std::string(source.mName) + " split into " + type.mName);
            TearDown();
            SetUp();
            makeSource(source, "tones.wav");
            addIdentifiedAsset("tones.wav");
            setOutput(type.mFileType, type.mCodec);
            mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
            run();
            EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);

            std::map<std::string, std::string> suffixSpeakers = sSuffixSpeakers(source);
            std::set<std::string> expected;
            for (const auto& [suffix, speaker] : suffixSpeakers)
                expected.insert("tones." + suffix + "." + type.mExtension);
            ASSERT_EQ(outputNames(), expected);
            for (const auto& [suffix, speaker] : suffixSpeakers) {
                std::string name = "tones." + suffix + "." + type.mExtension;
                EXPECT_EQ(speakersHeard(out(name), 1), std::vector<std::string>{speaker}) << name;
            }
        }
    }
}

// A split file set joined again is the source: every channel holds its speaker's tone in WAVE's order, and
// the joined WAVE file's mask and FLAC file's mask comment say those speakers. A 5.1 set joins as WAVE's
// 5.1 (0x3F) whichever pair its surrounds were, and a file without a mask joins under the mask of the
// order it was read in (a plain 7's side pair as the 6.1 set's surrounds, WAVE's rear pair).
TEST_F(ProcessorSurroundSplitJoin, SplitFilesJoinIntoTheSource)
{
    struct SJoined
    {
        // The speakers in the order of the joined file, ffprobe's name of its layout and its mask.
        std::vector<std::string> mChannels;
        const char* mLayout;
        UInt32 mMask;
        // The FLAC file's mask comment.
        const char* mFLACMask;
    };
    const SJoined fiveOne = {
        {"L", "R", "C", "LFE", "Ls", "Rs"}, "5.1", 0x3F, "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x003F\n"};
    const SJoined sevenOne = {{"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs"},
                              "7.1",
                              0x63F,
                              "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x063F\n"};
    const std::map<std::string, SJoined> joinedBySource = {
        {kSources[0].mName, fiveOne},
        {kSources[1].mName, fiveOne},
        {kSources[2].mName, sevenOne},
        {kSources[3].mName,
         {{"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"},
          "7.1(wide)",
          0xFF,
          "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x00FF\n"}},
        {kSources[4].mName,
         {{"L", "R", "C", "LFE", "Ls", "Rs", "Cs"},
          "6.1(back)",
          0x13F,
          "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x013F\n"}},
        {kSources[5].mName, fiveOne},
        {kSources[6].mName, sevenOne},
        // Its surrounds join as the set's, WAVE's rear pair.
        {kPlainSeven.mName,
         {{"L", "R", "C", "LFE", "Ls", "Rs", "Cs"},
          "6.1(back)",
          0x13F,
          "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x013F\n"}},
    };
    for (const SSource& source : sSplitSources()) {
        const SJoined& joined = joinedBySource.at(source.mName);
        TearDown();
        SetUp();
        makeSource(source, "tones.wav");
        addIdentifiedAsset("tones.wav");
        setOutput('WAVE', 'NONE');
        mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
        run();
        std::map<std::string, std::string> split = outputFiles();
        ASSERT_EQ(split.size(), source.mSpeakers.size()) << source.mName;

        for (const SOutputType& type : kOutputTypes) {
            SCOPED_TRACE(std::string(source.mName) + " split and joined into " + type.mName);
            std::string path = join(split, type);
            EXPECT_EQ(probedLayout(path), "channels=" + std::to_string(joined.mChannels.size()) +
                                              "\nchannel_layout=" + joined.mLayout + "\n");
            EXPECT_EQ(speakersHeard(path, UInt32(joined.mChannels.size())), joined.mChannels);
            if (type.mFileType == 'WAVE') {
                EXPECT_EQ(speakertones::waveFormatTagAndMask(path), std::make_pair(0xFFFEu, joined.mMask));
            } else {
                EXPECT_EQ(flacChannelMaskComment(path), joined.mFLACMask);
            }
        }
    }
}

// Mono files named by a factory set, in the case of the set or any other, are joined into one WAVE file
// whose every channel holds the file named for its speaker, in WAVE's order, under the channel mask of
// those speakers.
TEST_F(ProcessorSurroundSplitJoin, JoinedFilesTakeTheirSpeakersPlaces)
{
    struct SCase
    {
        const char* mName;
        // The suffix of each file and the speaker whose tone it holds.
        std::map<std::string, std::string> mFiles;
        // The written mask, what ffprobe calls it, and the speakers in the order the file holds them.
        UInt32 mMask;
        const char* mLayout;
        std::vector<std::string> mChannels;
    };
    const SCase cases[] = {
        {"six files named L C R Ls Rs Lf",
         {{"L", "L"}, {"C", "C"}, {"R", "R"}, {"Ls", "Ls"}, {"Rs", "Rs"}, {"Lf", "LFE"}},
         0x3F,
         "5.1",
         {"L", "R", "C", "LFE", "Ls", "Rs"}},
        {"six files named l c r LS RS LF",
         {{"l", "L"}, {"c", "C"}, {"r", "R"}, {"LS", "Ls"}, {"RS", "Rs"}, {"LF", "LFE"}},
         0x3F,
         "5.1",
         {"L", "R", "C", "LFE", "Ls", "Rs"}},
        {"seven files named L C R Ls Cs Rs LF",
         {{"L", "L"}, {"C", "C"}, {"R", "R"}, {"Ls", "Ls"}, {"Cs", "Cs"}, {"Rs", "Rs"}, {"LF", "LFE"}},
         0x13F,
         "6.1(back)",
         {"L", "R", "C", "LFE", "Ls", "Rs", "Cs"}},
        {"seven files named l c r ls cs rs lf",
         {{"l", "L"}, {"c", "C"}, {"r", "R"}, {"ls", "Ls"}, {"cs", "Cs"}, {"rs", "Rs"}, {"lf", "LFE"}},
         0x13F,
         "6.1(back)",
         {"L", "R", "C", "LFE", "Ls", "Rs", "Cs"}},
        {"eight files named L Lc C Rc R Ls Rs LFE",
         {{"L", "L"},
          {"Lc", "Lc"},
          {"C", "C"},
          {"Rc", "Rc"},
          {"R", "R"},
          {"Ls", "Ls"},
          {"Rs", "Rs"},
          {"LFE", "LFE"}},
         0xFF,
         "7.1(wide)",
         {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"}},
        {"eight files named L R C lfe Ls Rs lss rss",
         {{"L", "L"},
          {"R", "R"},
          {"C", "C"},
          {"lfe", "LFE"},
          {"Ls", "Ls"},
          {"Rs", "Rs"},
          {"lss", "Rls"},
          {"rss", "Rrs"}},
         0x63F,
         "7.1",
         {"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        for (const auto& [suffix, speaker] : c.mFiles)
            sRun("sox -D -n -r 48000 -e signed -b 16 -c 1 " +
                 sQuoted(pathOf("lib/tones." + suffix + ".wav")) + " " + soxSines({speaker}));
        importLibraryFolder();
        ASSERT_EQ(mAssets.getCount(), 1u);
        ASSERT_EQ(mAssets[0]->getNumFileMediaInfos(), c.mFiles.size());
        setOutput('WAVE', 'NONE');
        mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitInterleaved;
        run();
        EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);

        ASSERT_EQ(outputNames(), std::set<std::string>{"tones.wav"});
        std::string joined = out("tones.wav");
        EXPECT_EQ(probedLayout(joined),
                  "channels=" + std::to_string(c.mChannels.size()) + "\nchannel_layout=" + c.mLayout + "\n");
        EXPECT_EQ(speakertones::waveFormatTagAndMask(joined), std::make_pair(0xFFFEu, c.mMask));
        EXPECT_EQ(speakersHeard(joined, UInt32(c.mChannels.size())), c.mChannels);
    }
}

// A conversion that keeps the layout keeps the source's speakers and the mask that says them, side
// surrounds included; a file without a mask stays without one.
TEST_F(ProcessorSurroundSplitJoin, AConversionKeepingTheLayoutKeepsTheMask)
{
    const std::vector<std::pair<UInt32, UInt32>> tagAndMask = {
        {0xFFFE, 0x3F}, {0xFFFE, 0x60F}, {0xFFFE, 0x63F}, {0xFFFE, 0xFF}, {0xFFFE, 0x13F}, {1, 0}, {1, 0}};
    ASSERT_EQ(tagAndMask.size(), std::size(kSources));
    for (size_t s = 0; s < tagAndMask.size(); s++) {
        makeSource(kSources[s], "source" + std::to_string(s) + ".wav");
        addIdentifiedAsset("source" + std::to_string(s) + ".wav");
    }
    setOutput('WAVE', 'NONE');
    run();
    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
    for (size_t s = 0; s < tagAndMask.size(); s++) {
        SCOPED_TRACE(kSources[s].mName);
        std::string output = out("source" + std::to_string(s) + ".wav");
        std::pair<UInt32, UInt32> written = speakertones::waveFormatTagAndMask(output);
        EXPECT_EQ(written.first, tagAndMask[s].first);
        if (written.first == 0xFFFE) {
            EXPECT_EQ(written.second, tagAndMask[s].second);
        }
        EXPECT_EQ(speakersHeard(output, UInt32(kSources[s].mSpeakers.size())), kSources[s].mSpeakers);
    }
}

// Vorbis takes surround channels in an order of its own (L C R, the surrounds, LFE last), which its decoders
// put back into WAVE's: every speaker of a 5.1 or a 7.1 converted to Ogg Vorbis "Unchanged" is heard in its
// own channel of ffmpeg's decode. A file without a mask is read in WAVE's order for its count, and goes into
// Vorbis' order as a 5.1 or 7.1 with that mask does: kept as it was, its back right surround would land on
// Vorbis' LFE, whose encoder keeps only the low band of it.
TEST_F(ProcessorSurroundSplitJoin, SurroundsKeepTheirSpeakersInVorbisOrder)
{
    std::vector<const SSource*> sources;
    for (const SSource& source : kSources) {
        auto has = [&](const char* speaker) {
            return std::find(source.mSpeakers.begin(), source.mSpeakers.end(), speaker) !=
                   source.mSpeakers.end();
        };
        // Vorbis has no front-centre pair and no back centre beside a back pair.
        if (!has("Lc") && !has("Cs"))
            sources.push_back(&source);
    }
    for (size_t s = 0; s < sources.size(); s++) {
        makeSource(*sources[s], "source" + std::to_string(s) + ".wav");
        addIdentifiedAsset("source" + std::to_string(s) + ".wav");
    }
    setOutput(kOggFileType, CVorbisAudioCodec::kCodecID);
    run();
    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
    for (size_t s = 0; s < sources.size(); s++) {
        SCOPED_TRACE(sources[s]->mName);
        EXPECT_EQ(
            speakersHeard(out("source" + std::to_string(s) + ".ogg"), UInt32(sources[s]->mSpeakers.size())),
            sources[s]->mSpeakers);
    }
}

// Every layout the Channels pop-up offers for uncompressed WAVE ("Mono - C", "Stereo - C LFE", "3.1 - L R LFE
// Cs", "4.1 - L R LFE Ls Rs" …), from every source of more channels, of as many but other speakers ("7.1 - L
// R C LFE Ls Rs Lc Rc" of a 7.1 with side and rear pairs), and for a pair from a mono, holds for each speaker
// it names the source's channel of that speaker, and silence where the source has no such speaker: never
// another speaker's channel. Mono of a source without a centre holds its front pair folded, and stereo of a
// mono the mono twice; a layout of none of the source's speakers is refused. The mask names the layout's
// speakers all the same, pairs of other speakers than left and right included. A file without a mask is
// read in WAVE's order.
TEST_F(ProcessorSurroundSplitJoin, NarrowerLayoutsHoldTheSpeakersTheyName)
{
    // WAVE's speaker bits.
    const std::map<std::string, UInt32> speakerBits = {{"L", 0x1},   {"R", 0x2},   {"C", 0x4},
                                                       {"LFE", 0x8}, {"Ls", 0x10}, {"Rs", 0x20},
                                                       {"Lc", 0x40}, {"Rc", 0x80}, {"Cs", 0x100}};
    // Sources of few channels, some without a centre, beside the surround files.
    const SSource fewer[] = {
        {"2.1 (mask 0xB)", {"L", "R", "LFE"}, "2.1", false},
        {"3.0 with a back centre (mask 0x103)", {"L", "R", "Cs"}, "3.0(back)", false},
        {"stereo", {"L", "R"}, "", false},
        {"mono", {"C"}, "", false},
    };
    std::vector<const SSource*> all;
    for (const SSource& source : kSources)
        all.push_back(&source);
    for (const SSource& source : fewer)
        all.push_back(&source);
    CMediaFileWriteInfo* wave = CMediaFileRegistry::getWriteFileInfoForType('WAVE');
    ASSERT_NE(wave, nullptr);
    CAudioCodecEncodingSettings* pcm = wave->getAudioCodecEncodingSettingsForID('NONE');
    ASSERT_NE(pcm, nullptr);
    for (UInt32 m = 0; m < pcm->getChannelMapCount(); m++) {
        UInt16 layout = pcm->getChannelMapAtIndex(m);
        std::string name = sUTF8(CAudioTrackMediaInfo::sGetChannelMapName(layout));
        // The speakers the layout's name gives, after " - " and before a note in parentheses.
        std::vector<std::string> speakers;
        std::istringstream words(name.substr(name.find(" - ") + 3));
        for (std::string word; (words >> word) && (word[0] != '(');)
            speakers.push_back(word);
        if ((name.find(" - ") == std::string::npos) || (speakers.size() != (layout & 0xFFu)))
            continue;

        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        std::vector<const SSource*> sources;
        for (const SSource* source : all) {
            std::set<std::string> had(source->mSpeakers.begin(), source->mSpeakers.end());
            std::set<std::string> named(speakers.begin(), speakers.end());
            bool narrower = source->mSpeakers.size() > speakers.size();
            bool otherSpeakers = (source->mSpeakers.size() == speakers.size()) && (had != named);
            bool monoAsPair = (source->mSpeakers.size() == 1) && (speakers.size() == 2);
            if (!narrower && !otherSpeakers && !monoAsPair)
                continue;
            std::string file = "source" + std::to_string(sources.size()) + ".wav";
            makeSource(*source, file);
            addIdentifiedAsset(file);
            sources.push_back(source);
        }
        if (sources.empty())
            continue;
        setOutput('WAVE', 'NONE', 16, 0, layout);
        run();
        EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
        UInt32 mask = 0;
        for (const std::string& speaker : speakers)
            mask |= speakerBits.at(speaker);
        for (size_t s = 0; s < sources.size(); s++) {
            const std::vector<std::string>& had = sources[s]->mSpeakers;
            auto has = [&](const std::string& speaker) {
                return std::find(had.begin(), had.end(), speaker) != had.end();
            };
            std::vector<std::string> expected;
            for (const std::string& speaker : speakers)
                expected.push_back(has(speaker) ? speaker : "silence");
            if ((speakers == std::vector<std::string>{"C"}) && !has("C"))
                expected = {"L+R"};
            if ((layout == CAudioTrackMediaInfo::kChannelMapStereo) && (had.size() == 1))
                expected = {had[0], had[0]};
            std::string path = out("source" + std::to_string(s) + ".wav");
            if (std::count(expected.begin(), expected.end(), "silence") == std::ptrdiff_t(expected.size())) {
                EXPECT_FALSE(std::filesystem::exists(path)) << sources[s]->mName;
                continue;
            }
            EXPECT_EQ(speakersHeard(path, UInt32(speakers.size())), expected) << sources[s]->mName;
            // Mono and stereo carry no mask: their count says their speakers.
            bool plain = (layout == CAudioTrackMediaInfo::kChannelMapMono) ||
                         (layout == CAudioTrackMediaInfo::kChannelMapStereo);
            EXPECT_EQ(speakertones::waveFormatTagAndMask(path).first, plain ? 1u : 0xFFFEu)
                << sources[s]->mName;
            if (!plain) {
                EXPECT_EQ(speakertones::waveFormatTagAndMask(path).second, mask) << sources[s]->mName;
            }
        }
    }
}

// The pairs of other speakers than left and right say which they are, as every surround layout does: the
// WAVE file's mask and the FLAC file's mask comment name them to ffprobe and to our own reader, whichever
// source their channels come from (a surround file, a mono as the centre, a source without a centre with a
// silent one). Mono of a source without a centre is its front pair folded in FLAC as in WAVE, with or
// without normalising, which measures what is written.
TEST_F(ProcessorSurroundSplitJoin, PairsOfOtherSpeakersSayWhichTheyAre)
{
    const SSource mono = {"mono", {"C"}, "", false};
    const SSource twoOne = {"2.1 (mask 0xB)", {"L", "R", "LFE"}, "2.1", false};
    const SSource backCentre = {"3.0 with a back centre (mask 0x103)", {"L", "R", "Cs"}, "3.0(back)", false};
    struct SCase
    {
        const char* mName;
        const SSource& mSource;
        UInt16 mLayout;
        bool mNormalise;
        std::vector<std::string> mHeard;
        // ffprobe's name of the layout and the mask; 0 for mono, which has none.
        const char* mProbed;
        UInt32 mMask;
    };
    const SCase cases[] = {
        {"5.1 as C LFE", kSources[0], 0x0102, false, {"C", "LFE"}, "2 channels (FC+LFE)", 0xC},
        {"5.1 as Ls Rs", kSources[0], 0x0202, false, {"Ls", "Rs"}, "2 channels (BL+BR)", 0x30},
        {"mono as C LFE", mono, 0x0102, false, {"C", "silence"}, "2 channels (FC+LFE)", 0xC},
        {"2.1 as C LFE", twoOne, 0x0102, false, {"silence", "LFE"}, "2 channels (FC+LFE)", 0xC},
        {"2.1 as mono", twoOne, 0x0001, false, {"L+R"}, "mono", 0},
        {"3.0 with a back centre as mono", backCentre, 0x0001, false, {"L+R"}, "mono", 0},
        {"2.1 as mono, normalised", twoOne, 0x0001, true, {"L+R"}, "mono", 0},
    };
    for (const SOutputType& type : kOutputTypes) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(c.mName) + " in " + type.mName);
            TearDown();
            SetUp();
            makeSource(c.mSource, "tones.wav");
            addIdentifiedAsset("tones.wav");
            setOutput(type.mFileType, type.mCodec, 16, 0, c.mLayout);
            mSettings.mNormalizeEnabled = c.mNormalise;
            run();
            EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);

            const std::string path = out(std::string("tones.") + type.mExtension);
            const UInt32 channels = c.mLayout & 0xFFu;
            // A WAVE file without a mask names no layout to ffprobe.
            const std::string probed = ((type.mFileType == 'WAVE') && (c.mMask == 0)) ? "unknown" : c.mProbed;
            EXPECT_EQ(probedLayout(path),
                      "channels=" + std::to_string(channels) + "\nchannel_layout=" + probed + "\n");
            EXPECT_EQ(speakersHeard(path, channels), c.mHeard);
            if (c.mNormalise) {
                // The default target is full scale: the fold, not silence, was measured.
                EXPECT_NEAR(sMaximumAmplitude(path), 1.0f, 0.01f);
            }
            if ((type.mFileType == 'WAVE') && (c.mMask != 0)) {
                EXPECT_EQ(speakertones::waveFormatTagAndMask(path), std::make_pair(0xFFFEu, c.mMask));
            } else if (type.mFileType == 'WAVE') {
                EXPECT_EQ(speakertones::waveFormatTagAndMask(path).first, 1u);
            } else {
                char comment[64];
                std::snprintf(comment, sizeof comment, "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x%04X\n",
                              unsigned(c.mMask));
                EXPECT_EQ(flacChannelMaskComment(path), (c.mMask != 0) ? comment : "");
            }
            // Our reader names the same speakers.
            CFileX file(CURLX(CString(path), false, 0));
            CFileMediaInfo info(nullptr);
            CMediaFileMetadata metadata;
            ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
            ASSERT_EQ(info.getNumAudioTrackMediaInfos(), 1u);
            EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getChannelMap(), c.mLayout);
        }
    }
}

// A layout of more channels than its source would have to make up the channels the source lacks, and one of
// none of the source's speakers would be silence where the source has sound: the source is refused before
// anything is set up for it, with the reason in words through the failure question (a silent run logs one
// line instead), and the run goes on with the other files. Mono written as stereo is no such layout: both
// channels carry the mono, as they always did.
TEST_F(ProcessorSurroundSplitJoin, LayoutsTheSourceCantFillAreRefusedBeforeAnythingIsWritten)
{
    const SSource stereo = {"stereo", {"L", "R"}, "", false};
    const SSource mono = {"mono", {"C"}, "", false};
    const std::string wider = "the output's channel layout has more channels than the file; choose a "
                              "layout of as many channels as the file or fewer";
    const std::string otherSpeakers = "the output's channel layout has none of the file's speakers; choose a "
                                      "layout with at least one of them";
    const std::string unnamedSpeakers = "the file's channel mask names speakers no channel layout of this "
                                        "program has; keep its channels unchanged";
    // A 5.1 whose surrounds are top front speakers: no layout of ours has them, so no layout is made of it.
    const SSource topFront = {"mask 0x500F (front and top front)",
                              {"L", "R", "C", "LFE", "Ls", "Rs"},
                              "FL+FR+FC+LFE+TFL+TFR",
                              false};
    // A front left and a centre: no stereo pair, and no mono to fold it into.
    const SSource leftAndCentre = {"mask 0x5 (front left and centre)", {"L", "C"}, "", false, 0x5};
    // A pair of surrounds: its mono would be no centre.
    const SSource surroundPair = {"mask 0x30 (Stereo - Ls Rs)", {"Ls", "Rs"}, "", false, 0x30};
    struct SCase
    {
        const char* mName;
        const SSource& mFewer;
        // A source of the layout's channels or more, which is written all the same.
        const SSource& mEnough;
        UInt16 mLayout;
        bool mSilent;
        const std::string& mReason;
        // What a silent run's line says.
        const char* mLogged;
    };
    const SCase cases[] = {
        {"5.1 as 6.1", kSources[0], kSources[4], 0x0107, false, wider, ""},
        {"6.1 as 7.1 with a front-centre pair", kSources[4], kSources[3], 0x0108, false, wider, ""},
        {"stereo as 5.1", stereo, kSources[0], 0x0106, false, wider, ""},
        {"mono as 3 - L R C", mono, kSources[0], 0x0203, false, wider, ""},
        {"5.1 as 6.1 in a silent run", kSources[0], kSources[4], 0x0107, true, wider,
         "has more channels than"},
        {"stereo as Stereo - Ls Rs", stereo, kSources[0], 0x0202, false, otherSpeakers, ""},
        {"stereo as Stereo - C LFE", stereo, kSources[0], 0x0102, false, otherSpeakers, ""},
        {"Stereo - Ls Rs as mono", surroundPair, kSources[0], 0x0001, false, otherSpeakers, ""},
        {"mono as Stereo - Ls Rs in a silent run", mono, kSources[0], 0x0202, true, otherSpeakers,
         "shares no speaker with"},
        {"unnamed speakers as 5.1", topFront, kSources[0], 0x0106, false, unnamedSpeakers, ""},
        {"unnamed speakers as stereo", topFront, kSources[0], 0x0002, false, unnamedSpeakers, ""},
        {"unnamed speakers as 6 - L R C Ls Rs Cs in a silent run", topFront, kSources[0], 0x0506, true,
         unnamedSpeakers, "can't be made of the unnamed speakers of"},
        {"an unnamed pair as mono", leftAndCentre, kSources[0], 0x0001, false, unnamedSpeakers, ""},
        {"an unnamed pair as stereo", leftAndCentre, kSources[0], 0x0002, false, unnamedSpeakers, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        setPreference(kConverterSilentPref, c.mSilent ? 1 : 0);
        size_t itemsWhenTold = 99;
        mUI.answer("conversionFailed", [&itemsWhenTold](CMediaAssetProcessor* p) {
            itemsWhenTold = p->getInternals().mItems.size();
            p->continueAfterConversionFailed(0);
        });
        makeSource(c.mFewer, "few.wav");
        addIdentifiedAsset("few.wav");
        makeSource(c.mEnough, "enough.wav");
        addIdentifiedAsset("enough.wav");
        setOutput('WAVE', 'NONE', 16, 0, c.mLayout);
        CLogCapture capture;
        run();
        std::string log = capture.take();

        EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
        EXPECT_EQ(outputNames(), std::set<std::string>{"enough.wav"}) << log;
        std::vector<std::string> told = mUI.textsOf("conversionFailed");
        if (c.mSilent) {
            EXPECT_TRUE(told.empty());
            EXPECT_EQ(sCount(log, c.mLogged), 1u) << log;
        } else {
            EXPECT_EQ(told, std::vector<std::string>{"few.wav | " + c.mReason});
            // Told in the preflight: no output of any file had been set up yet.
            EXPECT_EQ(itemsWhenTold, 0u);
        }
        EXPECT_EQ(sCount(log, "removed the partly written file(s)"), 0u) << log;
    }

    // A layout chosen in the unsupported-format sheet is held to the same rule.
    TearDown();
    SetUp();
    setPreference(kConverterSilentPref, 0);
    setPreference(kConverterAutoBoundOutputFormatPref, 0);
    mUI.answer("formatNotSupported", [](CMediaAssetProcessor* p) {
        CAudioTrackMediaInfo& track =
            *p->getInternals().mCurrentAsset->mOutputFormat.getAudioTrackMediaInfoAtIndex(0);
        track.setSampleRate(48000);
        track.setChannelMap(0x0106);
        p->continueAfterUnsupportedFormat(0);
    });
    makeSource(stereo, "few.wav");
    addIdentifiedAsset("few.wav");
    // No WAVE rate.
    setOutput('WAVE', 'NONE', 16, 12345);
    run();
    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
    EXPECT_TRUE(outputNames().empty());
    EXPECT_EQ(mUI.mCalls.back().mHook, "conversionFailed");
    EXPECT_EQ(mUI.mCalls.back().mText, "few.wav | " + wider);

    // Mono as stereo.
    TearDown();
    SetUp();
    makeSource(mono, "mono.wav");
    addIdentifiedAsset("mono.wav");
    setOutput('WAVE', 'NONE', 16, 0, 0x0002);
    run();
    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
    EXPECT_EQ(speakersHeard(out("mono.wav"), 2), (std::vector<std::string>{"C", "C"}));
}

// Every layout ffmpeg names, as WAVE under its mask and as ffmpeg's FLAC under its mask comment, converted to
// FLAC and to WAVE with the layout unchanged, keeps every speaker in its own channel under the mask of the
// source's speakers: side pairs without a back pair, front-centre pairs, a back centre beside side
// surrounds, a top centre. A FLAC stream without a comment is read in FLAC's own order for its count. The
// WAVE sources converted to AIFF keep them too, under a channel layout that reads back as the source's. So
// do the masks of one or two speakers other than mono's and stereo's, and speakers no layout has, which
// are written back under the source's own mask (in AIFF by its labels, which name WAVE's first 18
// speakers): no reader takes them for the usual speakers of their count. Nothing is said to be left out.
TEST_F(ProcessorSurroundSplitJoin, FfmpegLayoutsKeepEverySpeakerUnchanged)
{
    auto addStatedMasks = [this](std::vector<SConversion>& conversions, bool flac) {
        for (const SStatedMask& stated : kStatedMasks)
            conversions.push_back(
                {std::string(stated.mProbed) + (flac ? " in FLAC" : " in WAVE"),
                 [this, &stated, flac](const std::string& name) { makeStatedMaskSource(stated, flac, name); },
                 flac ? "flac" : "wav", stated.mSpeakers, stated.mMask, stated.mProbed});
    };
    std::string logs;
    for (const SOutputType& type : kOutputTypes) {
        std::vector<SConversion> conversions;
        for (const SFfmpegLayout& layout : kFfmpegLayouts) {
            // Each source goes into the other type: every layout is read from WAVE and from FLAC and written
            // to both, at half the conversions.
            for (bool flac : {type.mFileType == 'WAVE'}) {
                const size_t count = layout.mSpeakers.size();
                const bool stated = !flac || (layout.mMask != sFfmpegFLACOrder(count));
                conversions.push_back(
                    {std::string(layout.mName) + (flac ? " in FLAC" : " in WAVE"),
                     [this, &layout, flac](const std::string& name) { makeFfmpegSource(layout, flac, name); },
                     flac ? "flac" : "wav", layout.mSpeakers, stated ? layout.mMask : sOurFLACOrder(count)});
            }
        }
        addStatedMasks(conversions, type.mFileType == 'WAVE');
        logs += convertInRuns(conversions, type, 0);
    }
    // And from WAVE into AIFF, whose channel layout chunk must name the same speakers.
    std::vector<SConversion> conversions;
    for (const SFfmpegLayout& layout : kFfmpegLayouts)
        conversions.push_back(
            {std::string(layout.mName) + " in WAVE",
             [this, &layout](const std::string& name) { makeFfmpegSource(layout, false, name); }, "wav",
             layout.mSpeakers, layout.mMask});
    addStatedMasks(conversions, false);
    logs += convertInRuns(conversions, {"AIFF", 'AIFF', 'NONE', "aif"}, 0);
    // A layout of as many channels that names no speakers keeps the top centre with the others.
    const SFfmpegLayout& topCentre = kFfmpegLayouts[std::size(kFfmpegLayouts) - 1];
    ASSERT_EQ(topCentre.mMask, 0x83Fu);
    logs += convertInRuns(
        {{"7 - Unspecified Order of a top centre",
          [this, &topCentre](const std::string& name) { makeFfmpegSource(topCentre, false, name); }, "wav",
          topCentre.mSpeakers, topCentre.mMask}},
        kOutputTypes[0], 0x0007);
    EXPECT_EQ(sCount(logs, "is in no layout of"), 0u) << logs;
}

// Every layout ffmpeg names converted to the narrower layouts of the Channels pop-up that ffmpeg also names
// (its FLAC is read as its WAVE is, above): each speaker of the output holds the source's channel of that
// speaker (a 5.1's surrounds are the source's side pair where it has no back pair), silence where the source
// lacks it, never another speaker's channel. A top centre, which no output layout has, is left out and the
// log says so.
TEST_F(ProcessorSurroundSplitJoin, FfmpegLayoutsNarrowToTheSpeakersTheyName)
{
    const std::map<std::string, UInt32> speakerBits = {{"L", 0x1},   {"R", 0x2},   {"C", 0x4},   {"LFE", 0x8},
                                                       {"Ls", 0x10}, {"Rs", 0x20}, {"Cs", 0x100}};
    const UInt16 narrower[] = {0x0203, 0x0504, 0x0106, 0x0107};
    for (UInt16 target : narrower) {
        const std::vector<std::string> speakers = splitsuffixes::getLayoutSpeakers(target);
        SCOPED_TRACE(sUTF8(CAudioTrackMediaInfo::sGetChannelMapName(target)));
        UInt32 mask = 0;
        for (const std::string& speaker : speakers)
            mask |= speakerBits.at(speaker);
        std::vector<SConversion> conversions;
        size_t topCentres = 0;
        for (const SFfmpegLayout& layout : kFfmpegLayouts) {
            if (layout.mSpeakers.size() <= speakers.size())
                continue;
            std::vector<std::string> heard;
            for (const std::string& speaker : speakers)
                heard.push_back((std::find(layout.mSpeakers.begin(), layout.mSpeakers.end(), speaker) !=
                                 layout.mSpeakers.end())
                                    ? speaker
                                    : "silence");
            conversions.push_back(
                {layout.mName,
                 [this, &layout](const std::string& name) { makeFfmpegSource(layout, false, name); }, "wav",
                 heard, mask});
            topCentres += (layout.mMask & 0x800) ? 1 : 0;
        }
        std::string log = convertInRuns(conversions, kOutputTypes[0], target);
        EXPECT_EQ(sCount(log, "the speaker Tc of"), topCentres) << log;
    }
}

// A channel mask that names more or fewer speakers than the file has channels is set aside: the format
// chunk's count (or STREAMINFO's) stands, every frame is read whole, and the log says why. A stereo file
// stating 0xF is no 4-channel file of half its frames.
TEST_F(ProcessorSurroundSplitJoin, AMaskOfAnotherCountIsSetAside)
{
    struct SCase
    {
        const char* mName;
        std::vector<std::string> mSpeakers;
        UInt32 mStatedMask;
        bool mFLAC;
        // The mask the output states: none where the source is read as a WAVE file without a mask is, FLAC's
        // order for the count where it is read as a FLAC stream without the comment is.
        UInt32 mWrittenMask;
        // What the log says of the mask, after "its channel ".
        const char* mLogged;
    };
    const SCase cases[] = {
        {"stereo stating 0xF", {"L", "R"}, 0xF, false, 0, "mask 0xF names 4 speakers for 2 channels"},
        {"mono stating 0x7", {"C"}, 0x7, false, 0, "mask 0x7 names 3 speakers for 1 channels"},
        {"6 channels stating 0xFF",
         {"L", "R", "C", "LFE", "Ls", "Rs"},
         0xFF,
         false,
         0,
         "mask 0xFF names 8 speakers for 6 channels"},
        {"FLAC stereo stating 0xF", {"L", "R"}, 0xF, true, 0, "mask 0xF names 4 speakers for 2 channels"},
        {"FLAC of 6 channels stating 0xFF",
         {"L", "R", "C", "LFE", "Ls", "Rs"},
         0xFF,
         true,
         0x3F,
         "mask 0xFF names 8 speakers for 6 channels"},
    };
    std::vector<SConversion> conversions;
    for (const SCase& c : cases) {
        conversions.push_back(
            {c.mName,
             [this, &c](const std::string& name) {
                 const std::string made = pathOf("lib/made-" + name + ".wav");
                 sRun("sox -D -n -r 48000 -e signed -b 16 -c " + std::to_string(c.mSpeakers.size()) +
                      " -t wavpcm " + sQuoted(made) + " " + soxSines(c.mSpeakers));
                 if (c.mFLAC) {
                     sRun("ffmpeg -v error -y -i " + sQuoted(made) + " -c:a flac " +
                          sQuoted(pathOf("lib/" + name)));
                     char tag[64];
                     std::snprintf(tag, sizeof tag, "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x%X",
                                   unsigned(c.mStatedMask));
                     sRun("metaflac --remove-tag=WAVEFORMATEXTENSIBLE_CHANNEL_MASK --set-tag=" +
                          std::string(tag) + " " + sQuoted(pathOf("lib/" + name)));
                 } else {
                     // sox's plain format chunk made extensible, with the mask that lies.
                     std::string bytes = testfiles::sFileBytes(made);
                     const size_t data = bytes.find("data");
                     ASSERT_NE(data, std::string::npos);
                     const std::string fmt = bytes.substr(bytes.find("fmt ") + 8, 16);
                     auto little = [](UInt32 value, size_t size) {
                         std::string text;
                         for (size_t i = 0; i < size; i++)
                             text += char((value >> (8 * i)) & 0xFF);
                         return text;
                     };
                     const std::string guid(
                         "\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
                     std::string body = little(0xFFFE, 2) + fmt.substr(2, 12) + little(16, 2) +
                                        little(22, 2) + little(16, 2) + little(c.mStatedMask, 4) + guid;
                     std::string chunks = "fmt " + little(UInt32(body.size()), 4) + body + bytes.substr(data);
                     std::ofstream(pathOf("lib/" + name), std::ios::binary)
                         << "RIFF" << little(UInt32(chunks.size() + 4), 4) << "WAVE" << chunks;
                 }
                 std::remove(made.c_str());
             },
             c.mFLAC ? "flac" : "wav", c.mSpeakers, c.mWrittenMask});
    }
    std::string log = convertInRuns(conversions, kOutputTypes[0], 0);
    for (const SCase& c : cases)
        EXPECT_GE(
            sCount(log, std::string(c.mFLAC ? "FLAC" : "WAVE") + " Media File - its channel " + c.mLogged),
            1u)
            << c.mName << log;
}

// Apple Lossless has one layout for each channel count, which its decoders play the channels by (ffmpeg's:
// 3.0, 4.0, 5.0, 5.1, 6.1 of a back pair and a back centre, 7.1 of a front-centre pair): every layout ffmpeg
// names, and the files without a mask or stating masks of other speakers, converted "Unchanged", are
// written with each speaker in that layout's place (a side pair on the surround pair of a layout without a
// side pair, as the narrower layouts take it), or refused before anything is written when the layout has
// no place for one of them: a 7.1 of side and back pairs would put its side pair on the front-centre pair.
TEST_F(ProcessorSurroundSplitJoin, AppleLosslessHoldsItsCountsLayoutOrRefuses)
{
    struct SCase
    {
        const char* mSource;
        // ffmpeg's decode of the written file, channel by channel; empty: refused.
        std::vector<std::string> mHeard;
        // ffprobe's name of the written layout.
        const char* mProbed;
    };
    const std::vector<std::string> fiveOne = {"L", "R", "C", "LFE", "Ls", "Rs"};
    const std::vector<std::string> sixOne = {"L", "R", "C", "LFE", "Ls", "Rs", "Cs"};
    const std::vector<std::string> sevenOneWide = {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"};
    const std::map<std::string, SCase> byLayout = {
        {"3.0", {"3.0", {"L", "R", "C"}, "3.0"}},
        {"4.0", {"4.0", {"L", "R", "C", "Cs"}, "4.0"}},
        {"5.0", {"5.0", {"L", "R", "C", "Ls", "Rs"}, "5.0"}},
        {"5.0(side)", {"5.0(side)", {"L", "R", "C", "Ls", "Rs"}, "5.0"}},
        {"5.1", {"5.1", fiveOne, "5.1"}},
        {"5.1(side)", {"5.1(side)", fiveOne, "5.1"}},
        {"6.1", {"6.1", sixOne, "6.1(back)"}},
        {"6.1(back)", {"6.1(back)", sixOne, "6.1(back)"}},
        {"7.1(wide)", {"7.1(wide)", sevenOneWide, "7.1(wide)"}},
        {"7.1(wide-side)", {"7.1(wide-side)", sevenOneWide, "7.1(wide)"}},
    };
    const std::map<size_t, UInt32> alacMasks = {{3, 0x7},  {4, 0x107}, {5, 0x37},
                                                {6, 0x3F}, {7, 0x13F}, {8, 0xFF}};
    std::vector<std::pair<std::function<void(const std::string&)>, SCase>> conversions;
    for (const SFfmpegLayout& layout : kFfmpegLayouts) {
        auto found = byLayout.find(layout.mName);
        conversions.push_back(
            {[this, &layout](const std::string& name) { makeFfmpegSource(layout, false, name); },
             (found != byLayout.end()) ? found->second : SCase{layout.mName, {}, ""}});
    }
    for (const SSource& source : kSources)
        if (source.mMaskless)
            conversions.push_back(
                {[this, &source](const std::string& name) { makeSource(source, name); },
                 {source.mName, (source.mSpeakers.size() == 6) ? fiveOne : std::vector<std::string>{},
                  "5.1"}});
    for (const SStatedMask& stated : kStatedMasks)
        conversions.push_back(
            {[this, &stated](const std::string& name) { makeStatedMaskSource(stated, false, name); },
             {stated.mProbed, {}, ""}});

    auto make = [&](size_t c) {
        const std::string name = "source" + std::to_string(c) + ".wav";
        conversions[c].first(name);
        return name;
    };
    convertADozenARun(
        conversions.size(), make, [this] { setOutput(kMP4FileType, 'alac'); },
        [&](size_t first, size_t end, const std::string& log) {
            for (size_t c = first; c < end; c++) {
                const SCase& expected = conversions[c].second;
                SCOPED_TRACE(expected.mSource);
                const std::string path = out("source" + std::to_string(c) + ".m4a");
                if (expected.mHeard.empty()) {
                    EXPECT_FALSE(std::filesystem::exists(path));
                    EXPECT_EQ(sCount(log, "Output format not supported for source" + std::to_string(c) +
                                              ".wav, Skipping"),
                              1u)
                        << log;
                    continue;
                }
                const UInt16 channels = UInt16(expected.mHeard.size());
                EXPECT_EQ(speakersHeard(path, channels), expected.mHeard);
                EXPECT_EQ(probedLayout(path), "channels=" + std::to_string(channels) +
                                                  "\nchannel_layout=" + expected.mProbed + "\n");
                // Our reader names the layout's speakers.
                EXPECT_EQ(channelMapAndMaskOf(path).first,
                          getWAVEChannelMapOfMask(alacMasks.at(channels), channels, nullptr));
            }
        });

    // The Channels pop-up's count of the source's own channels is its channels as they are: placed or
    // refused alike.
    for (const char* name : {"6.1", "7.1", "7.1(wide-side)"}) {
        SCOPED_TRACE(std::string(name) + " as its count");
        const SFfmpegLayout& layout =
            *std::find_if(std::begin(kFfmpegLayouts), std::end(kFfmpegLayouts),
                          [&](const SFfmpegLayout& l) { return l.mName == std::string(name); });
        TearDown();
        SetUp();
        CLogCapture capture;
        makeFfmpegSource(layout, false, "counted.wav");
        addIdentifiedAsset("counted.wav");
        setOutput(kMP4FileType, 'alac', 16, 0, UInt16(layout.mSpeakers.size()));
        run();
        const std::string log = capture.take();
        auto found = byLayout.find(name);
        if (found == byLayout.end()) {
            EXPECT_FALSE(std::filesystem::exists(out("counted.m4a")));
            EXPECT_EQ(sCount(log, "Output format not supported for counted.wav, Skipping"), 1u) << log;
        } else {
            EXPECT_EQ(speakersHeard(out("counted.m4a"), UInt32(layout.mSpeakers.size())),
                      found->second.mHeard);
        }
    }
}

namespace {

// What a format of fixed layouts (Ogg Vorbis, MP3, Apple Lossless) makes of a source: the speaker whose tone
// ffmpeg hears in each channel of the output, or, refused, the speakers the refusal names (WAVE's short
// names) as having no place.
struct SPlacement
{
    std::string mSource;
    std::vector<std::string> mHeard;
    std::string mUnplaced;
};

// The expectations by source name; a source without an entry must not be in the table.
using Placements = std::map<std::string, SPlacement>;

} // namespace

class ProcessorSpeakerPlaces : public ProcessorSurroundSplitJoin
{
protected:
    // Converts every ffmpeg layout and every stated mask with an expectation to the type, the layout given
    // (0: unchanged), a dozen a run, and checks each output by ffmpeg's decode or its refusal: no file, and
    // one line naming the format and the speakers it has no place for.
    void placeInRuns(const Placements& expected, const SOutputType& type, UInt16 layout,
                     const std::string& formatName)
    {
        std::vector<std::pair<std::function<void(const std::string&)>, SPlacement>> conversions;
        size_t found = 0;
        // The sources of a table of them that have an expectation, by the name the table gives each, made
        // by the table's maker.
        auto takeExpected = [&](const auto& table, auto nameOf, auto make) {
            for (const auto& source : table)
                if (auto entry = expected.find(source.*nameOf); entry != expected.end()) {
                    conversions.push_back(
                        {[&source, make](const std::string& name) { make(source, name); }, entry->second});
                    found++;
                }
        };
        takeExpected(kFfmpegLayouts, &SFfmpegLayout::mName,
                     [this](const SFfmpegLayout& source, const std::string& name) {
                         makeFfmpegSource(source, false, name);
                     });
        takeExpected(kStatedMasks, &SStatedMask::mProbed,
                     [this](const SStatedMask& source, const std::string& name) {
                         makeStatedMaskSource(source, false, name);
                     });
        std::vector<SSource> plains(std::begin(kSources), std::end(kSources));
        plains.insert(plains.end(), {kPlainThree, kPlainFive, kPlainSeven});
        takeExpected(plains, &SSource::mName,
                     [this](const SSource& source, const std::string& name) { makeSource(source, name); });
        ASSERT_EQ(found, expected.size()) << "a source of the table is not made";

        auto make = [&](size_t c) {
            const std::string name = "source" + std::to_string(c) + ".wav";
            conversions[c].first(name);
            return name;
        };
        auto setOutputs = [&] { setOutput(type.mFileType, type.mCodec, 16, 0, layout); };
        convertADozenARun(
            conversions.size(), make, setOutputs, [&](size_t first, size_t end, const std::string& log) {
                for (size_t c = first; c < end; c++) {
                    const SPlacement& placement = conversions[c].second;
                    SCOPED_TRACE(placement.mSource + " as " + type.mName);
                    const std::string path = out("source" + std::to_string(c) + "." + type.mExtension);
                    const std::string refusal =
                        "Output format not supported for source" + std::to_string(c) + ".wav, Skipping";
                    if (placement.mHeard.empty()) {
                        EXPECT_FALSE(std::filesystem::exists(path));
                        ASSERT_EQ(sCount(log, refusal + "\n"), 1u) << log;
                        // The entry ends with its reason.
                        const size_t reason = log.find("Reason: ", log.find(refusal + "\n"));
                        ASSERT_NE(reason, std::string::npos) << log;
                        const std::string told =
                            "Reason: " + formatName + " has no place for " + placement.mUnplaced + ": its ";
                        EXPECT_EQ(log.compare(reason, told.size(), told), 0) << told << "\n" << log;
                        continue;
                    }
                    EXPECT_EQ(sCount(log, refusal + "\n"), 0u) << log;
                    EXPECT_EQ(speakersHeard(path, UInt32(placement.mHeard.size())), placement.mHeard);
                }
            });
    }
};

// Ogg Vorbis has one order for each count, which its decoders play the channels by (L C R, the surrounds,
// the LFE last; of seven channels the side pair, the back centre, then the LFE): every layout converted
// "Unchanged" has each speaker in its place there (a side pair as the back pair of a layout without a
// side pair, and the other way round), or is refused before anything is written, naming the speakers the
// order has no place for: no centre on the right, no surround on another speaker, no speaker cut away in
// the LFE's place. Pairs and masks no layout names are refused alike, never written as plain stereo or as
// the count's layout.
TEST_F(ProcessorSpeakerPlaces, VorbisPutsEachSpeakerInItsPlaceOrRefuses)
{
    const std::vector<std::string> fiveOne = {"L", "R", "C", "LFE", "Ls", "Rs"};
    // ffmpeg's decode gives a Vorbis stream's channels in WAVE's order of its layout: of seven channels FL FR
    // FC LFE BC SL SR.
    const Placements expected = {
        {"2.1", {"2.1", {}, "LFE"}},
        {"3.0", {"3.0", {"L", "R", "C"}, ""}},
        {"3.0(back)", {"3.0(back)", {}, "BC"}},
        {"4.0", {"4.0", {}, "FC BC"}},
        {"quad", {"quad", {"L", "R", "Ls", "Rs"}, ""}},
        {"quad(side)", {"quad(side)", {"L", "R", "Ls", "Rs"}, ""}},
        {"3.1", {"3.1", {}, "FC LFE"}},
        {"5.0", {"5.0", {"L", "R", "C", "Ls", "Rs"}, ""}},
        {"5.0(side)", {"5.0(side)", {"L", "R", "C", "Ls", "Rs"}, ""}},
        {"4.1", {"4.1", {}, "LFE BC"}},
        {"5.1", {"5.1", fiveOne, ""}},
        {"5.1(side)", {"5.1(side)", fiveOne, ""}},
        {"6.0", {"6.0", {}, "BC"}},
        {"6.0(front)", {"6.0(front)", {}, "FLC FRC"}},
        {"hexagonal", {"hexagonal", {}, "BC"}},
        {"6.1", {"6.1", {"L", "R", "C", "LFE", "Cs", "Ls", "Rs"}, ""}},
        {"6.1(back)", {"6.1(back)", {"L", "R", "C", "LFE", "Cs", "Ls", "Rs"}, ""}},
        {"6.1(front)", {"6.1(front)", {}, "FLC FRC"}},
        {"7.0", {"7.0", {}, "BL BR"}},
        {"7.0(front)", {"7.0(front)", {}, "FLC FRC"}},
        {"7.1", {"7.1", {"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs"}, ""}},
        {"7.1(wide)", {"7.1(wide)", {}, "FLC FRC"}},
        {"7.1(wide-side)", {"7.1(wide-side)", {}, "FLC FRC"}},
        {"octagonal", {"octagonal", {}, "BC"}},
        {"FL+FR+FC+LFE+BL+BR+TC", {"a 5.1 with a top centre", {}, "TC"}},
        {"6 channels without a mask", {"6 channels without a mask", fiveOne, ""}},
        // Plain counts keep their channels where ffmpeg and the other outputs hear them: in Vorbis' order
        // the centre before the right, and of seven the LFE last, not a side tone on the LFE.
        {"3 channels without a mask", {"3 channels without a mask", {"L", "R", "C"}, ""}},
        {"5 channels without a mask", {"5 channels without a mask", {"L", "R", "C", "Ls", "Rs"}, ""}},
        {"7 channels without a mask",
         {"7 channels without a mask", {"L", "R", "C", "LFE", "Cs", "Ls", "Rs"}, ""}},
        {"2 channels (FC+LFE)", {"Stereo - C LFE", {}, "FC LFE"}},
        {"2 channels (BL+BR)", {"Stereo - Ls Rs", {}, "BL BR"}},
        {"2 channels (FL+FC)", {"a front left and centre", {}, "FC"}},
        {"1 channels (LFE)", {"a lone LFE", {}, "LFE"}},
        {"3 channels (FL+FR+BL)", {"a back left beside the front pair", {}, "BL"}},
        {"6 channels (FL+FR+FC+LFE+TFL+TFR)", {"mask 0x500F", {}, "TFL TFR"}},
    };
    placeInRuns(expected, {"Ogg Vorbis", kOggFileType, CVorbisAudioCodec::kCodecID, "ogg"}, 0, "Ogg Vorbis");

    // Outside a silent run the failure alert names them, and the run goes on with the next file.
    TearDown();
    SetUp();
    setPreference(kConverterSilentPref, 0);
    mUI.answer("conversionFailed", [](CMediaAssetProcessor* p) { p->continueAfterConversionFailed(0); });
    makeFfmpegSource(kFfmpegLayouts[0], false, "few.wav");
    addIdentifiedAsset("few.wav");
    makeFfmpegSource(kFfmpegLayouts[1], false, "enough.wav");
    addIdentifiedAsset("enough.wav");
    setOutput(kOggFileType, CVorbisAudioCodec::kCodecID, 16, 0, 0);
    run();
    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
    EXPECT_EQ(outputNames(), std::set<std::string>{"enough.ogg"});
    std::vector<std::string> told = mUI.textsOf("conversionFailed");
    EXPECT_EQ(told, std::vector<std::string>{
                        "few.wav | Ogg Vorbis has no place for LFE: its 3 channels are FL FC FR"});
}

// MP3 holds mono and stereo, which every decoder plays as a centre and as a left and right: a pair or a
// lone speaker of another kind is refused before anything is written, as AAC and Apple Lossless refuse
// them, never written as plain stereo or mono.
TEST_F(ProcessorSpeakerPlaces, MP3RefusesSpeakersOtherThanMonoAndStereo)
{
    const Placements expected = {
        {"2 channels (FC+LFE)", {"Stereo - C LFE", {}, "FC LFE"}},
        {"2 channels (BL+BR)", {"Stereo - Ls Rs", {}, "BL BR"}},
        {"2 channels (FL+FC)", {"a front left and centre", {}, "FC"}},
        {"2 channels (SL+SR)", {"the side pair", {}, "SL SR"}},
        {"1 channels (LFE)", {"a lone LFE", {}, "LFE"}},
    };
    placeInRuns(expected, {"MP3", CMP3MediaFile::kFileType, CLAMEAudioCodec::kCodecID, "mp3"}, 0, "MP3");

    // Mono and stereo themselves are written as they are.
    TearDown();
    SetUp();
    sRun("sox -D -n -r 48000 -e signed -b 16 -c 2 " + sQuoted(pathOf("lib/stereo.wav")) + " " +
         soxSines({"L", "R"}));
    sRun("sox -D -n -r 48000 -e signed -b 16 -c 1 " + sQuoted(pathOf("lib/mono.wav")) + " " +
         soxSines({"C"}));
    addIdentifiedAsset("stereo.wav");
    addIdentifiedAsset("mono.wav");
    setOutput(CMP3MediaFile::kFileType, CLAMEAudioCodec::kCodecID, 16, 0, 0);
    run();
    EXPECT_EQ(speakersHeard(out("stereo.mp3"), 2), (std::vector<std::string>{"L", "R"}));
    EXPECT_EQ(speakersHeard(out("mono.mp3"), 1), std::vector<std::string>{"C"});
}

// Apple Lossless's "N - Unspecified Order" below the source's count keeps the source's first N channels,
// each in its place of the format's layout of N (a side pair as the back pair of a layout without one), or
// is refused naming what has no place there: never the first N channels into the layout as they come (the
// LFE of a 5.1 as "5" on the left surround).
TEST_F(ProcessorSpeakerPlaces, AppleLosslessCountsBelowTheSourcesPlaceBySpeaker)
{
    struct SCount
    {
        UInt16 mCount;
        Placements mExpected;
    };
    const SCount counts[] = {
        {3,
         {{"5.1", {"5.1 as 3", {"L", "R", "C"}, ""}},
          {"6.0(front)", {"6.0(front) as 3", {}, "FLC"}},
          {"7.1", {"7.1 as 3", {"L", "R", "C"}, ""}}}},
        {4, {{"5.1", {"5.1 as 4", {}, "LFE"}}, {"5.0(side)", {"5.0(side) as 4", {}, "SL"}}}},
        {5,
         {{"5.1", {"5.1 as 5", {}, "LFE"}},
          {"hexagonal", {"hexagonal as 5", {"L", "R", "C", "Ls", "Rs"}, ""}}}},
        {6,
         {{"7.0", {"7.0 as 6", {}, "SL"}},
          {"6.1(back)", {"6.1(back) as 6", {"L", "R", "C", "LFE", "Ls", "Rs"}, ""}},
          {"7.1", {"7.1 as 6", {"L", "R", "C", "LFE", "Ls", "Rs"}, ""}}}},
    };
    for (const SCount& count : counts) {
        SCOPED_TRACE(std::to_string(count.mCount) + " - Unspecified Order");
        placeInRuns(count.mExpected, {"Apple Lossless", kMP4FileType, 'alac', "m4a"}, count.mCount,
                    "Apple Lossless");
    }
}

// "N - Unspecified Order" below the source's count keeps the source's first N channels in WAVE, FLAC and
// AIFF, and says which speakers they are: no reader takes six channels of a 7.0 for a 5.1 (its back left as
// the LFE), nor seven of a 7.1 for a 6.1.
TEST_F(ProcessorSurroundSplitJoin, FirstChannelsOfACountSayTheirSpeakers)
{
    struct SCase
    {
        const char* mSource;
        UInt16 mCount;
        std::vector<std::string> mHeard;
        UInt32 mMask;
        const char* mProbed;
    };
    const SCase cases[] = {
        {"7.0", 6, {"L", "R", "C", "Ls", "Rs", "Rls"}, 0x237, "6 channels (FL+FR+FC+BL+BR+SL)"},
        {"7.1", 7, {"L", "R", "C", "LFE", "Ls", "Rs", "Rls"}, 0x23F, "7 channels (FL+FR+FC+LFE+BL+BR+SL)"},
        // (ffmpeg names the layout tag of an AIFF 5.1 "5.1(side)": the tones say which speakers they are.)
        {"7.1", 6, {"L", "R", "C", "LFE", "Ls", "Rs"}, 0x3F, ""},
        {"6.0", 5, {"L", "R", "C", "Cs", "Ls"}, 0x307, "5 channels (FL+FR+FC+BC+SL)"},
    };
    const SOutputType aiff = {"AIFF", 'AIFF', 'NONE', "aif"};
    for (const SOutputType& type : {kOutputTypes[0], kOutputTypes[1], aiff}) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(c.mSource) + " as " + std::to_string(c.mCount));
            const SFfmpegLayout& layout =
                *std::find_if(std::begin(kFfmpegLayouts), std::end(kFfmpegLayouts),
                              [&](const SFfmpegLayout& l) { return l.mName == std::string(c.mSource); });
            convertInRuns(
                {{std::string(c.mSource) + " in WAVE",
                  [this, &layout](const std::string& name) { makeFfmpegSource(layout, false, name); }, "wav",
                  c.mHeard, c.mMask, c.mProbed}},
                type, c.mCount);
        }
    }
}

// AU and Sound Designer II state only their channel count, which we read, as every plain count, as the
// layout FLAC and Vorbis fix for it (3.0, quadraphonic, 5.0, 5.1, 6.1 of a side pair, 7.1), and ffmpeg
// too where it guesses 5.1, 6.1 or 7.1: such a count holds the speakers of that layout in their places (a
// side pair as the back pair of a layout without one, and the other way round), and other speakers are
// refused, never written where a reader would take them for another speaker.
TEST_F(ProcessorSpeakerPlaces, ACountAloneHoldsOnlyTheLayoutReadersTakeItFor)
{
    const std::vector<std::string> fiveOne = {"L", "R", "C", "LFE", "Ls", "Rs"};
    const Placements expected = {
        {"3.0(back)", {"3.0(back)", {}, "BC"}},
        {"4.0", {"4.0", {}, "FC BC"}},
        {"quad(side)", {"quad(side)", {"L", "R", "Ls", "Rs"}, ""}},
        {"5.0(side)", {"5.0(side)", {"L", "R", "C", "Ls", "Rs"}, ""}},
        {"5.1(side)", {"5.1(side)", fiveOne, ""}},
        // The back centre moves to the place the count's layout has for it, the back pair to its side pair.
        {"6.1(back)", {"6.1(back)", {"L", "R", "C", "LFE", "Cs", "Ls", "Rs"}, ""}},
        {"7.0", {"7.0", {}, "BL BR"}},
        {"6.0", {"6.0", {}, "BC"}},
        {"hexagonal", {"hexagonal", {}, "BC"}},
        {"7.1", {"7.1", {"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs"}, ""}},
        {"7.1(wide)", {"7.1(wide)", {}, "FLC FRC"}},
        {"2 channels (FC+LFE)", {"Stereo - C LFE", {}, "FC LFE"}},
        {"6 channels (FL+FR+FC+LFE+TFL+TFR)", {"mask 0x500F", {}, "TFL TFR"}},
    };
    placeInRuns(expected, {"AU", '.snd', 'NONE', "au"}, 0, "an output that states only its channel count");
}
