// Surround files converted to a channel layout of the Channels pop-up other than their own, by whole runs of
// the processor on audio made by sox and ffmpeg with a tone of its own in every channel: a narrower layout
// must hold the speakers it names (silence for those the source lacks; mono of a source without a centre its
// front pair), a plain count below the source's its first channels under the mask of their speakers, and a
// wider layout, or one of none of the source's speakers, is refused before anything is written.
#include "SurroundToneSupport.h"

#include "toolbox/CLogFile.h"

#include <mutex>

namespace surroundtest {
namespace {

class ProcessorChosenLayout : public ProcessorSurroundFixture
{
};

// The warnings the run sends where the user sees them (the alerts and the log window take them from the
// log's warning procedures), kept from the moment the first test of the suite registers for them.
std::mutex sChosenLayoutWarningsLock;
std::vector<std::string> sChosenLayoutWarnings;

void sKeepChosenLayoutWarning(const CString& text, void*)
{
    std::lock_guard<std::mutex> lock(sChosenLayoutWarningsLock);
    sChosenLayoutWarnings.push_back(text.getUTF8String());
}

// A layout chosen in the Channels pop-up that gives up some of the source's speakers, and what the run must
// say of it and write.
struct SLeftOutCase
{
    const char* mName;
    SSource mSource;
    SOutputType mType;
    UInt16 mLayout;
    // The warning, for a source named "tones.wav"; empty: none.
    std::string mWarning;
    // The tone heard in each channel of the output, in ffmpeg's decode.
    std::vector<std::string> mHeard;
};

const SLeftOutCase kLeftOutCases[] = {
    // A 7.1 of side and rear pairs as AAC's 7.1 with a front-centre pair: the side pair has no place, and
    // the front-centre pair nothing to play.
    {"SidePairOfA71AsAACWithAFrontCentrePair",
     kSources[2],
     {"AAC", kMP4FileType, 'mp4a', "m4a"},
     0x0208,
     "\u201Ctones.wav\u201D is written as 7.1 (C Lc Rc L R Ls Rs LFE): its SL SR have no place there and are "
     "left out; Lc Rc are silent.",
     {"L", "R", "C", "LFE", "Ls", "Rs", "silence", "silence"}},
    {"FrontAndSurroundsOfA51AsThreePointOneWithABackCentre",
     kSources[0],
     kOutputTypes[0],
     0x0104,
     "\u201Ctones.wav\u201D is written as 3.1 (L R LFE Cs): its FC BL BR have no place there and are left "
     "out; Cs is silent.",
     {"L", "R", "LFE", "silence"}},
    {"SurroundsOfA51AsStereoInFLAC",
     kSources[0],
     kOutputTypes[1],
     0x0002,
     "\u201Ctones.wav\u201D is written as Stereo (L R): its FC LFE BL BR have no place there and are left "
     "out.",
     {"L", "R"}},
    // The mono of a source without a centre is its front pair folded: only the back centre is left out.
    {"BackCentreOfAThreePointZeroAsMono",
     {"3.0 with a back centre (mask 0x103)", {"L", "R", "Cs"}, "3.0(back)", false},
     kOutputTypes[0],
     0x0001,
     "\u201Ctones.wav\u201D is written as Mono (C): its BC has no place there and is left out.",
     {"L+R"}},
    {"NothingToPlayOnTheLFEOfAMonoAsCentreAndLFE",
     {"mono", {"C"}, "", false},
     kOutputTypes[0],
     0x0102,
     "\u201Ctones.wav\u201D is written as Stereo (C LFE): LFE is silent.",
     {"C", "silence"}},
    // Nothing given up: a stereo's mono holds both of its channels, and a mono as a pair is in both.
    {"NoWordForTheMonoOfAStereo", {"stereo", {"L", "R"}, "", false}, kOutputTypes[0], 0x0001, "", {"L+R"}},
    {"NoWordForAMonoAsStereo", {"mono", {"C"}, "", false}, kOutputTypes[0], 0x0002, "", {"C", "C"}},
};

// A row is told by its name when a test of it fails.
void PrintTo(const SLeftOutCase& row, std::ostream* stream)
{
    *stream << row.mName;
}

class ProcessorChosenLayoutLeftOut : public ProcessorSurroundFixture,
                                     public ::testing::WithParamInterface<SLeftOutCase>
{
protected:
    static void SetUpTestSuite()
    {
        static const bool sRegistered = [] {
            addWarningLogProc(sKeepChosenLayoutWarning, nullptr);
            return true;
        }();
        (void)sRegistered;
    }
};

} // namespace

// Every layout the Channels pop-up offers for uncompressed WAVE ("Mono - C", "Stereo - C LFE", "3.1 - L R LFE
// Cs", "4.1 - L R LFE Ls Rs" …), from every source of more channels, of as many but other speakers ("7.1 - L
// R C LFE Ls Rs Lc Rc" of a 7.1 with side and rear pairs), and for a pair from a mono, holds for each speaker
// it names the source's channel of that speaker, and silence where the source has no such speaker: never
// another speaker's channel. Mono of a source without a centre holds its front pair folded, and stereo of a
// mono the mono twice; a layout of none of the source's speakers is refused. The mask names the layout's
// speakers all the same, pairs of other speakers than left and right included. A file without a mask is
// read in WAVE's order.
TEST_F(ProcessorChosenLayout, NarrowerLayoutsHoldTheSpeakersTheyName)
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
TEST_F(ProcessorChosenLayout, PairsOfOtherSpeakersSayWhichTheyAre)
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
TEST_F(ProcessorChosenLayout, LayoutsTheSourceCantFillAreRefusedBeforeAnythingIsWritten)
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

// Every layout ffmpeg names converted to the narrower layouts of the Channels pop-up that ffmpeg also names
// (its FLAC is read as its WAVE is, above): each speaker of the output holds the source's channel of that
// speaker (a 5.1's surrounds are the source's side pair where it has no back pair), silence where the source
// lacks it, never another speaker's channel. A top centre, which no output layout has, is left out and the
// log says so.
TEST_F(ProcessorChosenLayout, FfmpegLayoutsNarrowToTheSpeakersTheyName)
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

// "N - Unspecified Order" below the source's count keeps the source's first N channels in WAVE, FLAC and
// AIFF, and says which speakers they are: no reader takes six channels of a 7.0 for a 5.1 (its back left as
// the LFE), nor seven of a 7.1 for a 6.1.
TEST_F(ProcessorChosenLayout, FirstChannelsOfACountSayTheirSpeakers)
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

// A layout the user chose is written as chosen, but the run says what it gives up of a source: the
// source's speakers left out and the layout's speakers written silent, once for the file, as a warning
// (which the user sees where the run's other warnings are, and the log keeps). Each speaker written holds
// its own tone, the silent ones nothing.
TEST_P(ProcessorChosenLayoutLeftOut, TheRunSaysWhatTheLayoutGivesUp)
{
    const SLeftOutCase& c = GetParam();
    makeSource(c.mSource, "tones.wav");
    addIdentifiedAsset("tones.wav");
    setOutput(c.mType.mFileType, c.mType.mCodec, 16, 0, c.mLayout);
    {
        std::lock_guard<std::mutex> lock(sChosenLayoutWarningsLock);
        sChosenLayoutWarnings.clear();
    }
    CLogCapture capture;
    run();
    const std::string log = capture.take();
    std::vector<std::string> warnings;
    {
        std::lock_guard<std::mutex> lock(sChosenLayoutWarningsLock);
        warnings = sChosenLayoutWarnings;
    }

    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
    EXPECT_TRUE(mUI.textsOf("conversionFailed").empty()) << log;
    // The warning procedures get each line behind its time stamp.
    std::vector<std::string> told;
    for (const std::string& warning : warnings)
        if (const size_t quote = warning.find("\u201C"); warning.find(" is written as ") != std::string::npos)
            told.push_back(warning.substr(std::min(quote, warning.size())));
    EXPECT_EQ(told, c.mWarning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.mWarning})
        << log;
    if (!c.mWarning.empty()) {
        EXPECT_EQ(sCount(log, c.mWarning), 1u) << log;
    }
    const std::string path = out(std::string("tones.") + c.mType.mExtension);
    EXPECT_EQ(speakersHeard(path, UInt32(c.mHeard.size())), c.mHeard);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProcessorChosenLayoutLeftOut, ::testing::ValuesIn(kLeftOutCases),
                         [](const ::testing::TestParamInfo<SLeftOutCase>& info) { return info.param.mName; });

} // namespace surroundtest
