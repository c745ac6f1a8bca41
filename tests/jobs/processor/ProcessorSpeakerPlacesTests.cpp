// Formats of fixed layouts (Ogg Vorbis, MP3, Apple Lossless, and those that state only their channel count),
// by whole runs of the processor on audio made by sox and ffmpeg with a tone of its own in every channel:
// each speaker goes to its place in the format's layout, as ffmpeg's decode tells by the tones, or the source
// is refused before anything is written, naming the speakers that have no place.
#include "SurroundToneSupport.h"

namespace surroundtest {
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

class ProcessorSpeakerPlaces : public ProcessorSurroundFixture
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

} // namespace

// Vorbis takes surround channels in an order of its own (L C R, the surrounds, LFE last), which its decoders
// put back into WAVE's: every speaker of a 5.1 or a 7.1 converted to Ogg Vorbis "Unchanged" is heard in its
// own channel of ffmpeg's decode. A file without a mask is read in WAVE's order for its count, and goes into
// Vorbis' order as a 5.1 or 7.1 with that mask does: kept as it was, its back right surround would land on
// Vorbis' LFE, whose encoder keeps only the low band of it.
TEST_F(ProcessorSpeakerPlaces, SurroundsKeepTheirSpeakersInVorbisOrder)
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

// Apple Lossless has one layout for each channel count, which its decoders play the channels by (ffmpeg's:
// 3.0, 4.0, 5.0, 5.1, 6.1 of a back pair and a back centre, 7.1 of a front-centre pair): every layout ffmpeg
// names, and the files without a mask or stating masks of other speakers, converted "Unchanged", are
// written with each speaker in that layout's place (a side pair on the surround pair of a layout without a
// side pair, as the narrower layouts take it), or refused before anything is written when the layout has
// no place for one of them: a 7.1 of side and back pairs would put its side pair on the front-centre pair.
TEST_F(ProcessorSpeakerPlaces, AppleLosslessHoldsItsCountsLayoutOrRefuses)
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

} // namespace surroundtest
