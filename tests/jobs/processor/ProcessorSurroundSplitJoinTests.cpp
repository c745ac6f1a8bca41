// Surround files split into mono files, and mono files joined into one surround file, by whole runs of the
// processor on audio made by sox with a tone of its own in every channel: ffmpeg's decode tells whose tone
// each written channel holds, and ffprobe and the format chunk the speakers a joined WAVE file's channel
// mask names. A mono file's name must say the speaker whose tone it holds, and a joined channel must hold
// the tone of the file named for its speaker.
#include "ProcessorRunSupport.h"

#include "../../SpeakerTones.h"

#include "jobs/importer/CMediaAssetImporter.h"

#include <filesystem>
#include <map>
#include <set>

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
};

struct SOutputType
{
    const char* mName;
    UInt32 mFileType;
    UInt32 mCodec;
    const char* mExtension;
};

// The suffixes of the factory default sets of six and eight channels, and the speaker each names.
const std::map<std::string, std::string> kFactory51Speakers = {{"L", "L"},   {"C", "C"},   {"R", "R"},
                                                               {"Ls", "Ls"}, {"Rs", "Rs"}, {"Lf", "LFE"}};
const std::map<std::string, std::string> kFactory71Speakers = {{"L", "L"},   {"Lc", "Lc"},  {"C", "C"},
                                                               {"Rc", "Rc"}, {"R", "R"},    {"Ls", "Ls"},
                                                               {"Rs", "Rs"}, {"LFE", "LFE"}};

const SOutputType kOutputTypes[] = {{"WAVE", 'WAVE', 'NONE', "wav"}, {"FLAC", 'FLAC', 'FLAC', "flac"}};

} // namespace

// Each mono file of a split surround file is named by the default extension set of its channel count for
// the speaker its channel feeds, whatever order the source keeps its speakers in, and keeps the output's
// extension behind the suffix. The factory default of six channels names them L C R Ls Rs Lf; of eight, L
// Lc C Rc R Ls Rs LFE. A 7.1 file of side and rear pairs has no centre pair: its rear pair, the speakers
// the set does not name, takes the suffixes the set has left, in their order.
TEST_F(ProcessorSurroundSplitJoin, SplitFilesAreNamedForTheSpeakerTheyHold)
{
    struct SSource
    {
        const char* mName;
        // The speaker whose tone sox puts on each channel, and an ffmpeg filter that relabels the channels
        // afterwards (empty: none).
        std::vector<std::string> mSpeakers;
        std::string mRelabel;
        // The speaker each suffix of the default set must hold.
        std::map<std::string, std::string> mSuffixSpeakers;
    };
    const std::vector<SSource> sources = {
        // WAVE's 5.1 mask: FL FR FC LFE BL BR.
        {"5.1", {"L", "R", "C", "LFE", "Ls", "Rs"}, "", kFactory51Speakers},
        // FL FR FC LFE BL BR FLC FRC: the speakers of both factory 7.1 sets.
        {"7.1 with a centre pair",
         {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"},
         "channelmap=map=0|1|2|3|4|5|6|7:channel_layout=7.1(wide)",
         kFactory71Speakers},
        // FL FR FC LFE BL BR SL SR, as sox writes eight channels: "7.1 - L R C LFE Ls Rs Rls Rrs".
        {"7.1 with side and rear pairs",
         {"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs"},
         "",
         {{"L", "L"},
          {"Lc", "Rls"},
          {"C", "C"},
          {"Rc", "Rrs"},
          {"R", "R"},
          {"Ls", "Ls"},
          {"Rs", "Rs"},
          {"LFE", "LFE"}}},
    };
    for (const SSource& source : sources) {
        for (const SOutputType& type : kOutputTypes) {
            SCOPED_TRACE(std::string(source.mName) + " split into " + type.mName);
            TearDown();
            SetUp();
            std::string made = pathOf(source.mRelabel.empty() ? "lib/tones.wav" : "made.wav");
            sRun("sox -D -n -r 48000 -e signed -b 16 -c " + std::to_string(source.mSpeakers.size()) + " " +
                 sQuoted(made) + " " + soxSines(source.mSpeakers));
            if (!source.mRelabel.empty())
                sRun("ffmpeg -v error -i " + sQuoted(made) + " -af '" + source.mRelabel +
                     "' -c:a pcm_s16le " + sQuoted(pathOf("lib/tones.wav")));
            addIdentifiedAsset("tones.wav");
            setOutput(type.mFileType, type.mCodec);
            mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
            run();
            EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);

            std::set<std::string> expected;
            for (const auto& [suffix, speaker] : source.mSuffixSpeakers)
                expected.insert("tones." + suffix + "." + type.mExtension);
            ASSERT_EQ(outputNames(), expected);
            for (const auto& [suffix, speaker] : source.mSuffixSpeakers) {
                std::string name = "tones." + suffix + "." + type.mExtension;
                EXPECT_EQ(speakersHeard(out(name), 1), std::vector<std::string>{speaker}) << name;
            }
        }
    }
}

// Mono files named by a factory set are joined into one WAVE file whose every channel holds the file named
// for its speaker, in WAVE's order, under the channel mask of those speakers.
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
         kFactory51Speakers,
         0x3F,
         "5.1",
         {"L", "R", "C", "LFE", "Ls", "Rs"}},
        {"eight files named L Lc C Rc R Ls Rs LFE",
         kFactory71Speakers,
         0xFF,
         "7.1(wide)",
         {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"}},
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
        EXPECT_EQ(sRun("ffprobe -v error -show_entries stream=channels,channel_layout -of default=nw=1 " +
                       sQuoted(joined)),
                  "channels=" + std::to_string(c.mChannels.size()) + "\nchannel_layout=" + c.mLayout + "\n");
        EXPECT_EQ(speakertones::waveFormatTagAndMask(joined), std::make_pair(0xFFFEu, c.mMask));
        EXPECT_EQ(speakersHeard(joined, UInt32(c.mChannels.size())), c.mChannels);
    }
}
