// Surround files split into mono files and mono files joined into one surround file, by whole runs of the
// processor on audio made by sox and ffmpeg with a tone of its own in every channel: ffmpeg's decode tells
// whose tone each written channel holds, and ffprobe, the WAVE format chunk and the FLAC comments the
// speakers a written file names. A mono file's name must say the speaker whose tone it holds, and a joined
// channel must hold the tone of the file named for its speaker.
#include "SurroundToneSupport.h"

namespace surroundtest {
namespace {

// The sources a split names by the speakers their channels hold.
std::vector<SSource> sSplitSources()
{
    std::vector<SSource> sources(std::begin(kSources), std::end(kSources));
    sources.push_back(kPlainSeven);
    return sources;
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

class ProcessorSplitJoin : public ProcessorSurroundFixture
{
};

} // namespace

// Each mono file of a split surround file is named by the default extension set of its channel count for
// the speaker its channel holds, whatever order and mask the source has, and keeps the output's extension
// behind the suffix. Files without a mask are read in WAVE's order for their count.
TEST_F(ProcessorSplitJoin, SplitFilesAreNamedForTheSpeakerTheyHold)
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
TEST_F(ProcessorSplitJoin, SplitFilesJoinIntoTheSource)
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
TEST_F(ProcessorSplitJoin, JoinedFilesTakeTheirSpeakersPlaces)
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

} // namespace surroundtest
