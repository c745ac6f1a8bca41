// Surround files written as AAC through every entry of the MPEG-4 Channels pop-up, by whole runs of the
// processor on files made by sox and ffmpeg with a tone of its own in every channel. ffprobe must name the
// layout the entry names, ffmpeg's decode must give each of its speakers the source speaker's tone (silence
// for a speaker the source lacks), and our own reader must name those speakers and decode each into the
// channel of its name: the written files, converted to WAVE and to FLAC as they are, hold the tones in
// WAVE's order under the mask that names their speakers. Mono of a source without a centre is its front
// pair folded. An entry of more channels than its source is refused.
#include "ProcessorRunSupport.h"

#include "../../FileBytes.h"
#include "../../SpeakerTones.h"

#include "media/codecs/CAudioCodecEncodingSettings.h"
#include "media/mp4/CMP4MediaFile.h"
#include "media/split/SplitChannelSuffixes.h"

#include "../../LogCapture.h"
#include "../../SharedFixtures.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

using namespace processortest;
using speakertones::soxSines;
using speakertones::speakersHeard;

namespace {

// A source file: the speaker whose tone sox puts on each channel and the ffmpeg layout its channels are
// relabelled with as they are (empty: sox's own mask).
struct SAACSource
{
    const char* mName;
    std::vector<std::string> mSpeakers;
    std::string mRelabel;
};

// In a 7.1 of side and rear pairs "Ls Rs" is WAVE's back pair and "Rls Rrs" its side pair; in a 5.1 of side
// surrounds "Ls Rs" is the side pair, as the channel-layout table names them.
const SAACSource kAACSources[] = {
    {"5.1 (mask 0x3F)", {"L", "R", "C", "LFE", "Ls", "Rs"}, ""},
    {"5.1 with side surrounds (mask 0x60F)", {"L", "R", "C", "LFE", "Ls", "Rs"}, "5.1(side)"},
    {"7.1 with side and rear pairs (mask 0x63F)", {"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs"}, ""},
    {"7.1 with a front-centre pair (mask 0xFF)", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"}, "7.1(wide)"},
    {"6.1 (mask 0x13F)", {"L", "R", "C", "LFE", "Ls", "Rs", "Cs"}, "6.1(back)"},
    {"2.1 (mask 0xB)", {"L", "R", "LFE"}, "2.1"},
    {"3.0 with a back centre (mask 0x103)", {"L", "R", "Cs"}, "3.0(back)"},
};

// What an AAC file written for a Channels entry is: ffprobe's name of its layout, the speakers of the entry
// in the order a decoder gives them (WAVE's), and the WAVE channel mask of those speakers (none for one or
// two channels, which WAVE and FLAC state without one).
struct SWritten
{
    const char* mLayout;
    std::vector<std::string> mChannels;
    UInt32 mMask;
};

const std::map<UInt16, SWritten> kWrittenByEntry = {
    {0x0001, {"mono", {"C"}, 0}},
    {0x0002, {"stereo", {"L", "R"}, 0}},
    {0x0303, {"3.0", {"L", "R", "C"}, 0x7}},
    {0x0504, {"quad", {"L", "R", "Ls", "Rs"}, 0x33}},
    {0x0704, {"4.0", {"L", "R", "C", "Cs"}, 0x107}},
    {0x0805, {"5.0", {"L", "R", "C", "Ls", "Rs"}, 0x37}},
    {0x0406, {"5.1", {"L", "R", "C", "LFE", "Ls", "Rs"}, 0x3F}},
    {0x0606, {"hexagonal", {"L", "R", "C", "Ls", "Rs", "Cs"}, 0x137}},
    {0x0207, {"6.1(back)", {"L", "R", "C", "LFE", "Ls", "Rs", "Cs"}, 0x13F}},
    {0x0507, {"7.0", {"L", "R", "C", "Ls", "Rs", "Rls", "Rrs"}, 0x637}},
    {0x0208, {"7.1(wide)", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"}, 0xFF}},
    {0x0708, {"octagonal", {"L", "R", "C", "Ls", "Rs", "Cs", "Lw", "Rw"}, 0x737}},
};

// "Unchanged" keeps each source's speakers.
const SWritten kUnchangedBySource[] = {
    {"5.1", {"L", "R", "C", "LFE", "Ls", "Rs"}, 0x3F},
    {"5.1(side)", {"L", "R", "C", "LFE", "Ls", "Rs"}, 0x60F},
    {"7.1", {"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs"}, 0x63F},
    {"7.1(wide)", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"}, 0xFF},
    {"6.1(back)", {"L", "R", "C", "LFE", "Ls", "Rs", "Cs"}, 0x13F},
    {"2.1", {"L", "R", "LFE"}, 0xB},
    {"3.0(back)", {"L", "R", "Cs"}, 0x103},
};

// ffmpeg's layouts of a side pair without a back pair, which AAC carries as elements a program
// configuration places at the front, the side and the back; "Unchanged" writes each speaker into the element
// of its place ("Ls Rs" are the side pair here).
const std::pair<SAACSource, SWritten> kSidePairSources[] = {
    {{"quad(side) (mask 0x603)", {"L", "R", "Ls", "Rs"}, "quad(side)"},
     {"quad(side)", {"L", "R", "Ls", "Rs"}, 0x603}},
    {{"5.0(side) (mask 0x607)", {"L", "R", "C", "Ls", "Rs"}, "5.0(side)"},
     {"5.0(side)", {"L", "R", "C", "Ls", "Rs"}, 0x607}},
    {{"6.0 (mask 0x707)", {"L", "R", "C", "Cs", "Ls", "Rs"}, "6.0"},
     {"6.0", {"L", "R", "C", "Cs", "Ls", "Rs"}, 0x707}},
    {{"6.0(front) (mask 0x6C3)", {"L", "R", "Lc", "Rc", "Ls", "Rs"}, "6.0(front)"},
     {"6.0(front)", {"L", "R", "Lc", "Rc", "Ls", "Rs"}, 0x6C3}},
    {{"6.1 (mask 0x70F)", {"L", "R", "C", "LFE", "Cs", "Ls", "Rs"}, "6.1"},
     {"6.1", {"L", "R", "C", "LFE", "Cs", "Ls", "Rs"}, 0x70F}},
    {{"6.1(front) (mask 0x6CB)", {"L", "R", "LFE", "Lc", "Rc", "Ls", "Rs"}, "6.1(front)"},
     {"6.1(front)", {"L", "R", "LFE", "Lc", "Rc", "Ls", "Rs"}, 0x6CB}},
    {{"7.0(front) (mask 0x6C7)", {"L", "R", "C", "Lc", "Rc", "Ls", "Rs"}, "7.0(front)"},
     {"7.0(front)", {"L", "R", "C", "Lc", "Rc", "Ls", "Rs"}, 0x6C7}},
    {{"7.1(wide-side) (mask 0x6CF)", {"L", "R", "C", "LFE", "Lc", "Rc", "Ls", "Rs"}, "7.1(wide-side)"},
     {"7.1(wide-side)", {"L", "R", "C", "LFE", "Lc", "Rc", "Ls", "Rs"}, 0x6CF}},
};

bool sHasSpeakers(const SAACSource& source, const std::vector<std::string>& speakers)
{
    return std::all_of(speakers.begin(), speakers.end(), [&](const std::string& speaker) {
        return std::find(source.mSpeakers.begin(), source.mSpeakers.end(), speaker) != source.mSpeakers.end();
    });
}

// The tone the written speaker must hold: the source's of that speaker, or silence when it has none. AAC
// writes the octagon's wide pair as WAVE's side pair, which a 7.1 of side and rear pairs calls "Rls Rrs":
// that pair is the wide pair's source. Mono of a source without a centre is its front pair folded.
std::string sToneFor(const SAACSource& source, const std::string& speaker, size_t speakers)
{
    if (sHasSpeakers(source, {speaker}))
        return speaker;
    if ((speakers == 1) && sHasSpeakers(source, {"L", "R"}))
        return "L+R";
    const std::map<std::string, std::string> samePlace = {{"Lw", "Rls"}, {"Rw", "Rrs"}};
    auto same = samePlace.find(speaker);
    if ((same != samePlace.end()) && sHasSpeakers(source, {same->second}))
        return same->second;
    return "silence";
}

// The tone a written speaker must hold from a source of kSidePairSources, whose "Ls Rs" are its side pair:
// the entry's side pair ("Rls Rrs", the octagon's "Lw Rw") holds them, and so does its "Ls Rs" where the
// entry has no side pair; beside a side pair "Ls Rs" are the back pair, which the source lacks.
std::string sToneForSidePairSource(const SAACSource& source, const std::string& speaker,
                                   const std::vector<std::string>& entry)
{
    const std::map<std::string, std::string> sidePair = {
        {"Rls", "Ls"}, {"Rrs", "Rs"}, {"Lw", "Ls"}, {"Rw", "Rs"}};
    const bool entryHasSidePair = std::any_of(
        entry.begin(), entry.end(), [&](const std::string& named) { return sidePair.count(named) != 0; });
    if (auto side = sidePair.find(speaker); side != sidePair.end())
        return side->second;
    if (((speaker == "Ls") || (speaker == "Rs")) && entryHasSidePair)
        return "silence";
    return sToneFor(source, speaker, entry.size());
}

class ProcessorSurroundAAC : public ProcessorRunFixture
{
protected:
    // Makes lib/<name> of the source: sox's tones, relabelled by ffmpeg where the source says. Each source
    // is made once a run, when a test of any process first asks for it (SharedFixtures.h), and copied for
    // the runs after: the runs start from an empty folder, and every row of the tables converts the same
    // sources.
    void makeSource(const SAACSource& source, const std::string& name)
    {
        std::map<std::string, std::string>& madeSources = sMadeSources();
        auto made = madeSources.find(source.mName);
        if (made == madeSources.end()) {
            const std::string folder = sharedfixtures::fixtureFolder(
                std::string("surround-aac-source ") + source.mName, [&](const std::string& making) {
                    makeSourceFile(source, making + "/source.wav");
                    return std::filesystem::exists(making + "/source.wav");
                });
            EXPECT_FALSE(folder.empty()) << "the source " << source.mName << " could not be made";
            made = madeSources
                       .emplace(source.mName, folder.empty() ? std::string()
                                                             : testfiles::sFileBytes(folder + "/source.wav"))
                       .first;
        }
        std::ofstream(pathOf("lib/" + name), std::ios::binary) << made->second;
    }

    void makeSourceFile(const SAACSource& source, const std::string& path)
    {
        std::string made = source.mRelabel.empty() ? path : pathOf("made.wav");
        sRun("sox -D -n -r 48000 -e signed -b 16 -c " + std::to_string(source.mSpeakers.size()) + " " +
             sQuoted(made) + " " + soxSines(source.mSpeakers));
        if (source.mRelabel.empty())
            return;
        std::string map;
        for (size_t c = 0; c < source.mSpeakers.size(); c++)
            map += (c > 0 ? "|" : "") + std::to_string(c);
        sRun("ffmpeg -v error -y -i " + sQuoted(made) + " -af 'channelmap=map=" + map +
             ":channel_layout=" + source.mRelabel + "' -c:a pcm_s16le " + sQuoted(path));
    }

    // Converts the sources to AAC of the channel map (0: unchanged) in one run; a run that isn't silent
    // tells each failure through the question, and goes on.
    void convert(const std::vector<const SAACSource*>& sources, UInt16 channelMap, bool silent = true)
    {
        TearDown();
        SetUp();
        setPreference(kConverterSilentPref, silent ? 1 : 0);
        for (size_t s = 0; s < sources.size(); s++) {
            makeSource(*sources[s], "source" + std::to_string(s) + ".wav");
            addIdentifiedAsset("source" + std::to_string(s) + ".wav");
        }
        setOutput(kMP4FileType, 'mp4a', 16, 0, channelMap);
        run();
        EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
    }

    // What the run's questions told of failures.
    std::vector<std::string> failuresTold() const { return mUI.textsOf("conversionFailed"); }

    // ffprobe's channel count and layout of the file.
    static std::string probedLayout(const std::string& path)
    {
        return sRun("ffprobe -v error -show_entries stream=channels,channel_layout -of default=nw=1 " +
                    sQuoted(path));
    }

    // The speakers our reader says the file's track holds, in its channel order; the channel count alone
    // when it names no layout.
    static std::vector<std::string> speakersRead(const std::string& path)
    {
        CFileX file(CURLX(CString(path), false, 0));
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        if (!CMediaFileRegistry::canIDFile(&file, &info, &metadata) ||
            (info.getNumAudioTrackMediaInfos() == 0))
            return {"not identified"};
        UInt16 map = info.getAudioTrackMediaInfoAtIndex(0)->getChannelMap();
        std::vector<std::string> speakers = splitsuffixes::getLayoutSpeakers(map);
        if (speakers.empty())
            return {std::to_string(map & 0xFF) + " channels"};
        return speakers;
    }

    // What ffprobe and ffmpeg's decode say of the file written for the source: the layout, and in each of
    // its channels the tone heard (the entry's speakers' by default); and what our reader names, the same
    // speakers in an order of its own. The file is kept for readBack with the tones its channels hold.
    void expectWritten(size_t source, const SWritten& written, std::vector<std::string> heard = {})
    {
        if (heard.empty())
            heard = written.mChannels;
        const std::string path = out("source" + std::to_string(source) + ".m4a");
        const UInt32 channels = UInt32(written.mChannels.size());
        EXPECT_EQ(probedLayout(path),
                  "channels=" + std::to_string(channels) + "\nchannel_layout=" + written.mLayout + "\n");
        EXPECT_EQ(speakersHeard(path, channels), heard);
        std::vector<std::string> sortedRead = speakersRead(path), sortedWritten = written.mChannels;
        std::sort(sortedRead.begin(), sortedRead.end());
        std::sort(sortedWritten.begin(), sortedWritten.end());
        EXPECT_EQ(sortedRead, sortedWritten);
        mWritten.push_back({testfiles::sFileBytes(path), heard, written.mMask});
    }

    // The files expectWritten kept, converted as they are to WAVE and to FLAC: each channel holds the tone
    // of the file's speaker in WAVE's order (silence where the file's speaker is silent), and the WAVE
    // format chunk's mask or FLAC's mask comment names those speakers (neither has one for one or two
    // channels).
    void readBack()
    {
        std::vector<SKept> written = std::move(mWritten);
        mWritten.clear();
        struct SOutput
        {
            UInt32 mFileType;
            const char* mExtension;
        };
        // A dozen files a run: a run of them all outlasts the time a run is given in the sanitizer build.
        constexpr size_t kFilesPerRun = 12;
        for (const SOutput& output : {SOutput{'WAVE', "wav"}, SOutput{'FLAC', "flac"}}) {
            SCOPED_TRACE(output.mExtension);
            for (size_t first = 0; first < written.size(); first += kFilesPerRun) {
                const size_t end = std::min(written.size(), first + kFilesPerRun);
                TearDown();
                SetUp();
                for (size_t w = first; w < end; w++) {
                    std::ofstream(pathOf("lib/written" + std::to_string(w) + ".m4a"), std::ios::binary)
                        << written[w].mBytes;
                    addIdentifiedAsset("written" + std::to_string(w) + ".m4a");
                }
                setOutput(output.mFileType, output.mFileType == 'WAVE' ? 'NONE' : 'FLAC');
                run();
                EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
                for (size_t w = first; w < end; w++) {
                    SCOPED_TRACE("read back: " + std::to_string(w));
                    const std::string path = out("written" + std::to_string(w) + "." + output.mExtension);
                    const std::vector<std::string>& heard = written[w].mHeard;
                    EXPECT_EQ(speakersHeard(path, UInt32(heard.size())), heard);
                    EXPECT_EQ(statedMask(path, output.mFileType), written[w].mMask);
                }
            }
        }
    }

    // The channel mask a WAVE file's format chunk or a FLAC file's mask comment states; 0 for none, and
    // for a WAVE format chunk that isn't the extensible one.
    static UInt32 statedMask(const std::string& path, UInt32 fileType)
    {
        if (fileType == 'WAVE') {
            auto [tag, mask] = speakertones::waveFormatTagAndMask(path);
            return (tag == 0xFFFE) ? mask : 0;
        }
        std::string comment = sRun("metaflac --show-tag=WAVEFORMATEXTENSIBLE_CHANNEL_MASK " + sQuoted(path));
        size_t equals = comment.find('=');
        return (equals == std::string::npos) ? 0
                                             : UInt32(std::stoul(comment.substr(equals + 1), nullptr, 16));
    }

    // The written files, the tones their channels hold in WAVE's order, and the mask of their speakers.
    struct SKept
    {
        std::string mBytes;
        std::vector<std::string> mHeard;
        UInt32 mMask;
    };
    std::vector<SKept> mWritten;
    // The sources made so far in the process, by name: their bytes.
    static std::map<std::string, std::string>& sMadeSources()
    {
        static std::map<std::string, std::string> made;
        return made;
    }
};

} // namespace

// Every entry of the pop-up, from every source, an entry a test (the test runner deals them out over its
// processes). An entry of no more channels than the source is the entry's
// layout, and each of its speakers holds the source's tone of that speaker, or silence where the source has
// no such speaker (never another speaker's channel, whatever position it had); mono without a centre in the
// source holds its front pair, not silence. An entry of more channels is
// refused before anything is written for that file, with the reason, and the run goes on with the others.
class ProcessorSurroundAACEntry : public ProcessorSurroundAAC, public ::testing::WithParamInterface<UInt16>
{
};

// The pop-up offers the entries of the table, and only those: each has its test.
TEST_F(ProcessorSurroundAAC, ThePopUpOffersTheTablesEntries)
{
    CMediaFileWriteInfo* mp4 = CMediaFileRegistry::getWriteFileInfoForType(kMP4FileType);
    ASSERT_NE(mp4, nullptr);
    CAudioCodecEncodingSettings* aac = mp4->getAudioCodecEncodingSettingsForID('mp4a');
    ASSERT_NE(aac, nullptr);
    std::set<UInt16> offered;
    for (UInt32 m = 0; m < aac->getChannelMapCount(); m++) {
        UInt16 entry = aac->getChannelMapAtIndex(m);
        EXPECT_NE(kWrittenByEntry.find(entry), kWrittenByEntry.end())
            << sUTF8(CAudioTrackMediaInfo::sGetChannelMapName(entry));
        offered.insert(entry);
    }
    for (const auto& [entry, written] : kWrittenByEntry)
        EXPECT_EQ(offered.count(entry), 1u) << written.mLayout;
}

TEST_P(ProcessorSurroundAACEntry, WritesTheSpeakersItNames)
{
    const std::string reason = "the output's channel layout has more channels than the file; choose a "
                               "layout of as many channels as the file or fewer";
    std::vector<const SAACSource*> sources;
    for (const SAACSource& source : kAACSources)
        sources.push_back(&source);
    const UInt16 entry = GetParam();
    SCOPED_TRACE(sUTF8(CAudioTrackMediaInfo::sGetChannelMapName(entry)));
    auto written = kWrittenByEntry.find(entry);
    ASSERT_NE(written, kWrittenByEntry.end());
    const std::vector<std::string>& speakers = written->second.mChannels;
    convert(sources, entry, false);
    std::vector<std::string> refused;
    for (size_t s = 0; s < sources.size(); s++) {
        SCOPED_TRACE(sources[s]->mName);
        if (speakers.size() > sources[s]->mSpeakers.size()) {
            refused.push_back("source" + std::to_string(s) + ".wav | " + reason);
            EXPECT_FALSE(std::filesystem::exists(out("source" + std::to_string(s) + ".m4a")));
            continue;
        }
        std::vector<std::string> heard;
        for (const std::string& speaker : speakers)
            heard.push_back(sToneFor(*sources[s], speaker, speakers.size()));
        expectWritten(s, written->second, heard);
    }
    EXPECT_EQ(failuresTold(), refused);
    readBack();
}

namespace {

std::vector<UInt16> sTableEntries()
{
    std::vector<UInt16> entries;
    for (const auto& [entry, written] : kWrittenByEntry)
        entries.push_back(entry);
    return entries;
}

// The test's name: the layout ffprobe names.
std::string sEntryTestName(const ::testing::TestParamInfo<UInt16>& info)
{
    std::string name = kWrittenByEntry.at(info.param).mLayout;
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return !std::isalnum(uint8_t(c)); }),
               name.end());
    return name;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Entries, ProcessorSurroundAACEntry, ::testing::ValuesIn(sTableEntries()),
                         sEntryTestName);

// The side pair of a source without a back pair (ffmpeg's 6.1, 6.1(front), 7.0(front) and 7.1(wide-side))
// through the entries of 7 and 8 channels: it stays at the side where the entry has a side pair beside its
// back pair, whose speakers are then silent, and is the surround pair of an entry without a side pair.
TEST_F(ProcessorSurroundAAC, ASidePairStaysAtTheSideOfTheWiderEntries)
{
    std::vector<const SAACSource*> sources;
    for (const auto& [source, written] : kSidePairSources)
        if (source.mSpeakers.size() >= 7)
            sources.push_back(&source);
    ASSERT_EQ(sources.size(), 4u);
    for (UInt16 entry : {UInt16(0x0207), UInt16(0x0507), UInt16(0x0208), UInt16(0x0708)}) {
        SCOPED_TRACE(sUTF8(CAudioTrackMediaInfo::sGetChannelMapName(entry)));
        const SWritten& written = kWrittenByEntry.at(entry);
        convert(sources, entry);
        for (size_t s = 0; s < sources.size(); s++) {
            SCOPED_TRACE(sources[s]->mName);
            if (written.mChannels.size() > sources[s]->mSpeakers.size())
                continue;
            std::vector<std::string> heard;
            for (const std::string& speaker : written.mChannels)
                heard.push_back(sToneForSidePairSource(*sources[s], speaker, written.mChannels));
            expectWritten(s, written, heard);
        }
    }
    readBack();
}

// "Unchanged" writes each source's own speakers: a 7.1 of side and rear pairs and one of a front-centre pair
// are two layouts, and so are the 5.1s of rear and side surrounds; side pairs without a back pair go into
// side elements, a back centre beside them into a back one, front-centre pairs inside the front pair. The
// sources of side pairs are a test of their own, so that the test runner deals the two out.
class ProcessorSurroundAACUnchanged : public ProcessorSurroundAAC
{
protected:
    void expectUnchanged(const std::vector<const SAACSource*>& sources,
                         const std::vector<const SWritten*>& expected)
    {
        // A dozen files a run, as readBack converts them.
        constexpr size_t kFilesPerRun = 12;
        for (size_t first = 0; first < sources.size(); first += kFilesPerRun) {
            const size_t end = std::min(sources.size(), first + kFilesPerRun);
            convert(std::vector<const SAACSource*>(sources.begin() + first, sources.begin() + end), 0);
            for (size_t s = first; s < end; s++) {
                SCOPED_TRACE(sources[s]->mName);
                expectWritten(s - first, *expected[s]);
            }
        }
        readBack();
    }
};

TEST_F(ProcessorSurroundAACUnchanged, KeepsTheSourcesSpeakers)
{
    std::vector<const SAACSource*> sources;
    std::vector<const SWritten*> expected;
    for (size_t s = 0; s < std::size(kAACSources); s++) {
        sources.push_back(&kAACSources[s]);
        expected.push_back(&kUnchangedBySource[s]);
    }
    expectUnchanged(sources, expected);
}

TEST_F(ProcessorSurroundAACUnchanged, KeepsTheSpeakersOfSidePairSources)
{
    std::vector<const SAACSource*> sources;
    std::vector<const SWritten*> expected;
    for (const auto& [source, written] : kSidePairSources) {
        sources.push_back(&source);
        expected.push_back(&written);
    }
    expectUnchanged(sources, expected);
}

// A layout AAC has no place for (4.1 of a front pair, an LFE and a back pair: the encoder has no program
// configuration of those) is refused before anything is written, and the log says for which format; a file
// of the same run that AAC can carry is written. So are pairs of other speakers than a front pair, which
// AAC's stereo would put on the front left and right ("Stereo - C LFE" and "Stereo - Ls Rs" as this program
// writes them, a front left and a centre, the side pair alone), and speakers no layout has.
TEST_F(ProcessorSurroundAAC, ALayoutAACCantCarryIsRefusedBeforeWriting)
{
    const std::pair<UInt32, std::vector<std::string>> stated[] = {
        {0xC, {"C", "LFE"}},
        {0x30, {"Ls", "Rs"}},
        {0x5, {"L", "C"}},
        {0x600, {"Rls", "Rrs"}},
        {0x500F, {"L", "R", "C", "LFE", "Tfl", "Tfr"}},
    };
    std::vector<std::string> refused = {"source0", "source2"};
    for (size_t s = 0; s < std::size(stated); s++) {
        const std::string name = "stated" + std::to_string(s);
        speakertones::writeWaveStatingMask(pathOf("lib/" + name + ".wav"), stated[s].second, stated[s].first);
        addIdentifiedAsset(name + ".wav");
        refused.push_back(name);
    }
    const SAACSource fourOne = {"4.1 (mask 0x3B)", {"L", "R", "LFE", "Ls", "Rs"}, "FL+FR+LFE+BL+BR"};
    makeSource(fourOne, "source0.wav");
    addIdentifiedAsset("source0.wav");
    makeSource(kAACSources[0], "source1.wav");
    addIdentifiedAsset("source1.wav");
    // A top centre, which AAC has no element for: it is put on no other speaker.
    const SAACSource topCentre = {"5.1 with a top centre (mask 0x83F)",
                                  {"L", "R", "C", "LFE", "Ls", "Rs", "Tc"},
                                  "FL+FR+FC+LFE+BL+BR+TC"};
    makeSource(topCentre, "source2.wav");
    addIdentifiedAsset("source2.wav");
    setOutput(kMP4FileType, 'mp4a', 16, 0, 0);
    CLogCapture capture;
    run();
    std::string log = capture.take();
    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
    for (const std::string& name : refused) {
        EXPECT_FALSE(std::filesystem::exists(out(name + ".m4a"))) << name;
        EXPECT_NE(log.find("Output format not supported for " + name + ".wav, Skipping"), std::string::npos)
            << log;
    }
    EXPECT_EQ(probedLayout(out("source1.m4a")), "channels=6\nchannel_layout=5.1\n");
}

// ffmpeg's own AAC of the layouts its encoder writes with a program configuration, one tone per speaker,
// converted to WAVE as they are: the mask names the speakers the configuration's elements name, and each
// channel holds the tone of its speaker (ffmpeg's encoder fills its elements in WAVE's order of the
// layout's speakers, and its 7.0(front) states a 7.0: a side and a back pair).
TEST_F(ProcessorSurroundAAC, FFmpegsAACConvertedUnchangedKeepsItsSpeakers)
{
    struct SCase
    {
        const char* mLayout;
        // ffmpeg's speakers of the layout, in its order: each gets its tone.
        std::vector<std::string> mSpeakers;
        UInt32 mMask;
        // The tones the WAVE file's channels hold, in its order.
        std::vector<std::string> mHeard;
    };
    const SCase cases[] = {
        {"3.1", {"L", "R", "C", "LFE"}, 0xF, {"L", "R", "C", "LFE"}},
        {"5.0(side)", {"L", "R", "C", "Rls", "Rrs"}, 0x607, {"L", "R", "C", "Rls", "Rrs"}},
        {"6.0", {"L", "R", "C", "Cs", "Rls", "Rrs"}, 0x707, {"L", "R", "C", "Cs", "Rls", "Rrs"}},
        {"hexagonal", {"L", "R", "C", "Ls", "Rs", "Cs"}, 0x137, {"L", "R", "C", "Ls", "Rs", "Cs"}},
        {"7.0", {"L", "R", "C", "Ls", "Rs", "Rls", "Rrs"}, 0x637, {"L", "R", "C", "Ls", "Rs", "Rls", "Rrs"}},
        {"7.0(front)",
         {"L", "R", "C", "Lc", "Rc", "Rls", "Rrs"},
         0x637,
         {"L", "R", "C", "Lc", "Rc", "Rls", "Rrs"}},
        {"octagonal",
         {"L", "R", "C", "Ls", "Rs", "Cs", "Rls", "Rrs"},
         0x737,
         {"L", "R", "C", "Ls", "Rs", "Cs", "Rls", "Rrs"}},
    };
    for (size_t c = 0; c < std::size(cases); c++) {
        const SCase& row = cases[c];
        std::string inputs, join, map;
        for (size_t channel = 0; channel < row.mSpeakers.size(); channel++) {
            inputs +=
                " -f lavfi -i sine=f=" + std::to_string(int(speakertones::toneOf(row.mSpeakers[channel]))) +
                ":d=0.25:r=48000";
            join += "[" + std::to_string(channel) + "]";
            map += (channel ? "|" : "") + std::to_string(channel) + "-" + std::to_string(channel);
        }
        // The inputs go to the layout's channels in its order.
        const std::string name = "ffmpeg" + std::to_string(c) + ".m4a";
        sRun("ffmpeg -v error -y" + inputs + " -filter_complex '" + join +
             "amerge=inputs=" + std::to_string(row.mSpeakers.size()) + ",channelmap=map=" + map +
             ":channel_layout=" + row.mLayout + "' -c:a aac -b:a " +
             std::to_string(64 * row.mSpeakers.size()) + "k " + sQuoted(pathOf("lib/" + name)));
        addIdentifiedAsset(name);
    }
    setOutput('WAVE', 'NONE');
    run();
    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
    for (size_t c = 0; c < std::size(cases); c++) {
        SCOPED_TRACE(cases[c].mLayout);
        const std::string path = out("ffmpeg" + std::to_string(c) + ".wav");
        EXPECT_EQ(statedMask(path, 'WAVE'), cases[c].mMask);
        EXPECT_EQ(speakersHeard(path, UInt32(cases[c].mSpeakers.size())), cases[c].mHeard);
    }
}
