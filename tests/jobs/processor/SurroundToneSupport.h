// What the surround tests of the processor share: source files of every layout with a tone of its own in
// every channel (made by sox and relabelled by ffmpeg, ffmpeg's named layouts as WAVE and as its FLAC, masks
// neither tool writes), the output types they write, and a fixture that makes the sources once per suite,
// imports a folder as the application does, joins split files again and converts sources a dozen a run,
// checking each output by ffmpeg's decode, the mask it states and our own reader's reading of it.
#pragma once

#include "../../WaitUntil.h"
#include "ProcessorRunSupport.h"

#include "../../FileBytes.h"
#include "../../LogCapture.h"
#include "../../SharedFixtures.h"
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

namespace surroundtest {

using namespace processortest;
using speakertones::soxSines;
using speakertones::speakersHeard;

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

inline const SOutputType kOutputTypes[] = {{"WAVE", 'WAVE', 'NONE', "wav"}, {"FLAC", 'FLAC', 'FLAC', "flac"}};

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
inline const SSource kSources[] = {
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
inline const SSource kPlainSeven = {
    "7 channels without a mask", {"L", "R", "C", "LFE", "Cs", "Ls", "Rs"}, "", true};

// Plain 3- and 5-channel files, read as the layouts FLAC and Vorbis fix for their counts (ffmpeg's 3.0 and
// 5.0: WAVE's order of their speakers); with the plain 7 they are the counts whose order Vorbis' differs
// from.
inline const SSource kPlainThree = {"3 channels without a mask", {"L", "R", "C"}, "", true};
inline const SSource kPlainFive = {"5 channels without a mask", {"L", "R", "C", "Ls", "Rs"}, "", true};

// ffmpeg's named layouts of up to 8 channels, and a 5.1 with a top centre (a speaker no output layout has),
// as ffmpeg writes them: the layout ffmpeg labels the tones with, its WAVE mask, and the speakers in WAVE's
// order as the channel-layout table names them ("Ls Rs" is the side pair of a layout without a back pair).
struct SFfmpegLayout
{
    const char* mName;
    UInt32 mMask;
    std::vector<std::string> mSpeakers;
};

inline const SFfmpegLayout kFfmpegLayouts[] = {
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

inline const SStatedMask kStatedMasks[] = {
    {0xC, {"C", "LFE"}, "2 channels (FC+LFE)"},
    {0x30, {"Ls", "Rs"}, "2 channels (BL+BR)"},
    {0x5, {"L", "C"}, "2 channels (FL+FC)"},
    {0x600, {"Rls", "Rrs"}, "2 channels (SL+SR)"},
    {0x8, {"LFE"}, "1 channels (LFE)"},
    {0x13, {"L", "R", "Ls"}, "3 channels (FL+FR+BL)"},
    {0x500F, {"L", "R", "C", "LFE", "Tfl", "Tfr"}, "6 channels (FL+FR+FC+LFE+TFL+TFR)"},
    {0x40000003, {"L", "R", "Bit30"}, "3 channels (FL+FR+DR)"},
};

class ProcessorSurroundFixture : public ProcessorRunFixture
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
        platform::runMainLoopUntil([&] { return done.mDone; }, testwait::kDefaultTimeoutSeconds);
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

    // lib/<name>: a copy of the file make() writes at the path it is given (of the name's extension, by which
    // the tools choose their format), made once a run for every suite and process of it (SharedFixtures.h).
    void copyMade(const std::string& key, const std::string& name,
                  const std::function<void(const std::string&)>& make)
    {
        static std::map<std::string, std::string> made;
        auto found = made.find(key);
        if (found == made.end()) {
            const std::string file = "source" + std::filesystem::path(name).extension().string();
            const std::string folder = sharedfixtures::fixtureFolder(
                "surround-source " + key + " " + file, [&](const std::string& making) {
                    make(making + "/" + file);
                    return std::filesystem::exists(making + "/" + file);
                });
            EXPECT_FALSE(folder.empty()) << "the source " << key << " could not be made";
            found =
                made.emplace(key, folder.empty() ? std::string() : testfiles::sFileBytes(folder + "/" + file))
                    .first;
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

} // namespace surroundtest
