// The round trip of every layout the program splits: a file of each (ffmpeg's named layouts, plain files of
// each count, masks of speakers no layout has) with a tone of its own in every channel, split into mono
// files by one run of the processor, the files imported by the importer as the application imports a
// folder, and each set converted "Unchanged" to every output format. Each mono file is named for the
// speaker whose tone it holds; each set joins into one asset; every joined output is right by tone, in
// ffmpeg's decode by the speakers it says the file states and in our own reading by the speakers our
// reader names (SpeakerMatrixSupport.h's rule: each speaker holds its own tone, a side pair standing for
// the back pair where the file has no side pair), and is written exactly where the source itself is. A
// layout of 3, 4 or 5 channels, for which no default extension set exists, is not split. Each format is a
// suite of its own, so that the test runner spreads the formats over its processes.
#include "ProcessorRunSupport.h"
#include "SpeakerMatrixSupport.h"
#include "SpeakerReadBack.h"
#include "SurroundToneSupport.h"

#include "../../LogCapture.h"

#include "media/aiff/AIFFMediaFileRegistration.h"
#include "media/au/CAUMediaFile.h"
#include "media/mp3/CMP3MediaFile.h"
#include "media/mp4/CMP4MediaFile.h"
#include "media/ogg/COggMediaFile.h"
#include "media/sd2/CSD2MediaFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace splitroundtrip {
namespace {

using namespace processortest;
using speakermatrix::SDecoded;
using speakermatrix::SSource;

// A layout of the table: how its file states its speakers (ffmpeg's name of the layout, "plain N" for a
// file without a mask, "mask 0x…" for speakers no layout has), its speakers by ffmpeg's names in the file's
// channel order, the suffix of each channel's mono file in that order (none: not split, for want of a
// default extension set of its count), and ffmpeg's name of the layout the joined set is written as in
// WAVE. The factory sets name six channels L C R Ls Rs Lf, seven L C R Ls Cs Rs LF and eight L Lc C Rc R Ls
// Rs LFE; a speaker the set lacks is named by the program, and speakers no layout has by WAVE's names of
// them. A set of one surround pair names it "Ls Rs" whether it was at the side or at the back, and joins
// with it at the back where a layout of the same other speakers has it there: the factory 5.1 and 6.1
// sets' own layouts do.
struct SRow
{
    const char* mLabel;
    const char* mSpeakers;
    const char* mSuffixes;
    const char* mJoined;
};

const SRow kRows[] = {
    {"mono", "FC", "M", "mono"},
    {"plain 1", "FC", "M", "mono"},
    {"mask 0x1", "FL", "FL", "1 channels (FL)"},
    {"mask 0x8", "LFE", "LFE", "1 channels (LFE)"},
    {"stereo", "FL FR", "L R", "stereo"},
    {"plain 2", "FL FR", "L R", "stereo"},
    {"downmix", "DL DR", "DL DR", "downmix"},
    {"mask 0x5", "FL FC", "FL FC", "2 channels (FL+FC)"},
    {"mask 0xC", "FC LFE", "C LFE", "2 channels (FC+LFE)"},
    {"mask 0x30", "BL BR", "Ls Rs", "2 channels (BL+BR)"},
    {"mask 0x600", "SL SR", "SL SR", "2 channels (SL+SR)"},
    {"2.1", "FL FR LFE", "", ""},
    {"3.0", "FL FR FC", "", ""},
    {"3.0(back)", "FL FR BC", "", ""},
    {"plain 3", "FL FR FC", "", ""},
    {"mask 0x13", "FL FR BL", "", ""},
    {"4.0", "FL FR FC BC", "", ""},
    {"quad", "FL FR BL BR", "", ""},
    {"quad(side)", "FL FR SL SR", "", ""},
    {"3.1", "FL FR FC LFE", "", ""},
    {"plain 4", "FL FR BL BR", "", ""},
    {"5.0", "FL FR FC BL BR", "", ""},
    {"5.0(side)", "FL FR FC SL SR", "", ""},
    {"4.1", "FL FR FC LFE BC", "", ""},
    {"plain 5", "FL FR FC BL BR", "", ""},
    {"5.1", "FL FR FC LFE BL BR", "L R C Lf Ls Rs", "5.1"},
    {"5.1(side)", "FL FR FC LFE SL SR", "L R C Lf Ls Rs", "5.1"},
    {"plain 6", "FL FR FC LFE BL BR", "L R C Lf Ls Rs", "5.1"},
    {"6.0", "FL FR FC BC SL SR", "L R C Cs Ls Rs", "hexagonal"},
    {"6.0(front)", "FL FR FLC FRC SL SR", "L R Lc Rc Ls Rs", "6.0(front)"},
    {"hexagonal", "FL FR FC BL BR BC", "L R C Ls Rs Cs", "hexagonal"},
    {"mask 0x500F", "FL FR FC LFE TFL TFR", "FL FR FC LFE TFL TFR", "6 channels (FL+FR+FC+LFE+TFL+TFR)"},
    {"6.1", "FL FR FC LFE BC SL SR", "L R C LF Cs Ls Rs", "6.1(back)"},
    {"6.1(back)", "FL FR FC LFE BL BR BC", "L R C LF Ls Rs Cs", "6.1(back)"},
    {"6.1(front)", "FL FR LFE FLC FRC SL SR", "L R LF Lc Rc Ls Rs", "6.1(front)"},
    {"plain 7", "FL FR FC LFE BC SL SR", "L R C LF Cs Ls Rs", "6.1(back)"},
    {"7.0", "FL FR FC BL BR SL SR", "L R C Ls Rs Lss Rss", "7.0"},
    {"7.0(front)", "FL FR FC FLC FRC SL SR", "L R C Lc Rc Ls Rs", "7.0(front)"},
    {"mask 0x83F", "FL FR FC LFE BL BR TC", "L R C LF Ls Rs Tc", "7 channels (FL+FR+FC+LFE+BL+BR+TC)"},
    {"7.1", "FL FR FC LFE BL BR SL SR", "L R C LFE Ls Rs Lss Rss", "7.1"},
    {"7.1(wide)", "FL FR FC LFE BL BR FLC FRC", "L R C LFE Ls Rs Lc Rc", "7.1(wide)"},
    {"7.1(wide-side)", "FL FR FC LFE FLC FRC SL SR", "L R C LFE Lc Rc Ls Rs", "7.1(wide)"},
    {"plain 8", "FL FR FC LFE BL BR SL SR", "L R C LFE Ls Rs Lss Rss", "7.1"},
    {"octagonal", "FL FR FC BL BR BC SL SR", "L R C Ls Rs Cs Lss Rss", "octagonal"},
};

std::vector<std::string> sWords(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

SSource sSourceOf(const SRow& row)
{
    return {row.mLabel, sWords(row.mSpeakers), std::string(row.mLabel).rfind("plain", 0) != 0, std::string()};
}

// The base name of row r's files: its source "rNN.wav", the split's "rNN.<suffix>.wav".
std::string sBase(size_t r)
{
    char name[16];
    std::snprintf(name, sizeof(name), "r%02zu", r);
    return name;
}

// What one run of the processor splitting every row's source into WAVE wrote (file name and bytes), and
// its log: made once for the whole process, which every suite of the table runs alone.
struct SSplit
{
    std::map<std::string, std::string> mFiles;
    std::string mLog;
};

// An output format of the table, and whether it names any speakers (by a mask, or by AIFF's labels), so
// that every set is written.
struct SRoundTripFormat
{
    const char* mName;
    UInt32 mFileType;
    UInt32 mCodec;
    bool mNamesAnySpeakers = false;
};

std::ostream& operator<<(std::ostream& stream, const SRoundTripFormat& format)
{
    return stream << format.mName;
}

class SplitRoundTripFixture : public surroundtest::ProcessorSurroundFixture
{
protected:
    // The split of every row, made by the first test that asks in a folder of its own.
    const SSplit& split()
    {
        static const SSplit made = [this] {
            SSplit result;
            for (size_t r = 0; r < std::size(kRows); r++) {
                std::ofstream(pathOf("lib/" + sBase(r) + ".wav"), std::ios::binary)
                    << speakermatrix::waveBytes(sSourceOf(kRows[r]));
                addIdentifiedAsset(sBase(r) + ".wav");
            }
            setOutput('WAVE', 'NONE');
            mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
            CLogCapture capture;
            EXPECT_TRUE(stepUntil(CMediaAssetProcessor::kStateFinished));
            result.mLog = capture.take();
            for (const auto& entry : std::filesystem::directory_iterator(pathOf("out")))
                result.mFiles[entry.path().filename().string()] = testfiles::sFileBytes(entry.path());
            return result;
        }();
        return made;
    }

    // Writes the split's files into the library's folder and imports it as the application does: the
    // assets by the base name of their first file.
    std::map<std::string, CMediaAsset*> importSplitFiles()
    {
        const SSplit& made = split();
        // The split's run leaves its own folders behind: a test of its own.
        TearDown();
        SetUp();
        for (const auto& [name, bytes] : made.mFiles)
            std::ofstream(pathOf("lib/" + name), std::ios::binary) << bytes;
        importLibraryFolder();
        std::map<std::string, CMediaAsset*> byBase;
        for (UInt32 a = 0; a < mAssets.getCount(); a++) {
            const std::string first = sUTF8(mAssets[a]->getFileMediaInfoAtIndex(0)->getFilename());
            byBase[first.substr(0, first.find('.'))] = mAssets[a];
        }
        return byBase;
    }
};

class ProcessorSplitSets : public SplitRoundTripFixture
{
};

class ProcessorSplitRoundTrip : public SplitRoundTripFixture,
                                public ::testing::WithParamInterface<SRoundTripFormat>
{
};

// The path of the file whose decode ffmpeg is to judge: ffmpeg has no reader of Sound Designer II (its
// format is in the resource fork), whose libsndfile decode it reads instead, and reads no FLAC mask comment
// inside Ogg, whose flac tool decode (stating the comment's speakers as a WAVE mask) it reads instead.
std::string sForFFmpeg(const std::string& path, const SRoundTripFormat& format)
{
    const std::string decoded = path + ".wav";
    if (format.mFileType == kSD2FileType)
        sRun("sndfile-convert -float32 " + sQuoted(path) + " " + sQuoted(decoded));
    else if ((format.mFileType == kOggFileType) && (format.mCodec == 'FLAC'))
        sRun("flac -s -f -d -o " + sQuoted(decoded) + " " + sQuoted(path));
    else
        return path;
    return decoded;
}

} // namespace

// Each source of a layout that has a default extension set is split into one mono file per channel, named
// for the speaker whose tone it holds; one of 3, 4 or 5 channels is not split, and the log says why. The
// files of each split import as one asset of the split's files.
TEST_F(ProcessorSplitSets, EveryLayoutSplitsIntoFilesNamedForTheirSpeakersAndImportsAsOneAsset)
{
    const SSplit& made = split();
    std::map<size_t, size_t> refusedByCount;
    std::vector<std::string> paths, expected, cells;
    std::set<std::string> expectedNames;
    for (size_t r = 0; r < std::size(kRows); r++) {
        const std::vector<std::string> speakers = sWords(kRows[r].mSpeakers);
        const std::vector<std::string> suffixes = sWords(kRows[r].mSuffixes);
        if (suffixes.empty()) {
            refusedByCount[speakers.size()]++;
            continue;
        }
        ASSERT_EQ(suffixes.size(), speakers.size()) << kRows[r].mLabel;
        for (size_t c = 0; c < suffixes.size(); c++) {
            const std::string name = sBase(r) + "." + suffixes[c] + ".wav";
            expectedNames.insert(name);
            cells.push_back(std::string(kRows[r].mLabel) + " " + name);
            expected.push_back(speakers[c]);
            std::ofstream(pathOf(name), std::ios::binary)
                << (made.mFiles.count(name) ? made.mFiles.at(name) : std::string());
            paths.push_back(pathOf(name));
        }
    }
    std::set<std::string> written;
    for (const auto& [name, bytes] : made.mFiles)
        written.insert(name);
    EXPECT_EQ(written, expectedNames);

    // Each file holds its speaker's tone, as ffmpeg decodes it.
    const std::vector<SDecoded> decoded = speakermatrix::decodeWithFFmpeg(paths);
    for (size_t f = 0; f < paths.size(); f++) {
        SCOPED_TRACE(cells[f]);
        ASSERT_EQ(decoded[f].mChannels, 1u) << decoded[f].mStated;
        EXPECT_EQ(speakermatrix::textOf(speakermatrix::speakersHeard(decoded[f])[0]), expected[f]);
    }
    for (const auto& [count, refused] : refusedByCount)
        EXPECT_EQ(sCount(made.mLog, "No extension set defined for " + std::to_string(count) + " channels."),
                  refused)
            << made.mLog;

    const std::map<std::string, CMediaAsset*> assets = importSplitFiles();
    for (size_t r = 0; r < std::size(kRows); r++) {
        const std::vector<std::string> suffixes = sWords(kRows[r].mSuffixes);
        if (suffixes.empty())
            continue;
        SCOPED_TRACE(kRows[r].mLabel);
        ASSERT_EQ(assets.count(sBase(r)), 1u);
        EXPECT_EQ(assets.at(sBase(r))->getNumFileMediaInfos(), suffixes.size());
    }
    size_t refusedRows = 0;
    for (const auto& [count, refused] : refusedByCount)
        refusedRows += refused;
    EXPECT_EQ(assets.size(), std::size(kRows) - refusedRows);
}

namespace {

size_t sRowLabelled(const std::string& label)
{
    for (size_t r = 0; r < std::size(kRows); r++)
        if (label == kRows[r].mLabel)
            return r;
    ADD_FAILURE() << "no row " << label;
    return 0;
}

// A set made apart from the program's split: a split's files under another base name with one file made
// otherwise by sox (its options before the output name, its effects after), every other file converted by
// the options given for them; one file left out; or a layout's channels extracted by sox into files named
// by WAVE's names of their speakers.
struct SOtherSet
{
    const char* mBase;
    const char* mLayout;
    const char* mOddSuffix;
    const char* mOddOptions;
    const char* mOddEffects;
    const char* mOthersOptions = "";
};

const SOtherSet kOtherSets[] = {
    {"d51", "5.1", "C", "-b 16", "", "-b 24"}, {"e70", "7.0", "Rss", "-b 8", ""},
    {"f51", "5.1", "C", "-r 22050", ""},       {"f70", "7.0", "Lss", "-r 11025", ""},
    {"dhx", "hexagonal", "Cs", "-b 8", ""},    {"fhx", "hexagonal", "Cs", "-r 22050", ""},
    {"l51", "5.1", "Ls", "", "trim 0 0.2"},    {"lhx", "hexagonal", "C", "-r 22050", "trim 0 0.15"},
    {"m70", "7.0", "Rss", nullptr, nullptr},   {"x51", "5.1", nullptr, nullptr, nullptr},
    {"x70", "7.0", nullptr, nullptr, nullptr},
};

} // namespace

namespace {

class ProcessorSplitSetsMadeApart : public SplitRoundTripFixture,
                                    public ::testing::WithParamInterface<SRoundTripFormat>
{
protected:
    // Writes every set of kOtherSets into the library's folder, from the split's files or, for the sets
    // named by speakers, from the layout's own source.
    void writeSetsMadeApart(const SSplit& made)
    {
        for (const SOtherSet& set : kOtherSets) {
            const size_t r = sRowLabelled(set.mLayout);
            const std::vector<std::string> suffixes = sWords(kRows[r].mSuffixes);
            if (set.mOddSuffix == nullptr && set.mOddOptions == nullptr) {
                const std::string source = pathOf(std::string(set.mBase) + "-source.wav");
                std::ofstream(source, std::ios::binary) << speakermatrix::waveBytes(sSourceOf(kRows[r]));
                const std::vector<std::string> speakers = sWords(kRows[r].mSpeakers);
                for (size_t c = 0; c < speakers.size(); c++)
                    sRun("sox " + sQuoted(source) + " " +
                         sQuoted(pathOf("lib/" + std::string(set.mBase) + "." + speakers[c] + ".wav")) +
                         " remix " + std::to_string(c + 1));
                continue;
            }
            for (const std::string& suffix : suffixes) {
                const std::string name = sBase(r) + "." + suffix + ".wav";
                const std::string target = pathOf("lib/" + std::string(set.mBase) + "." + suffix + ".wav");
                const bool odd = suffix == set.mOddSuffix;
                if (odd && (set.mOddOptions == nullptr))
                    continue;
                const std::string original = pathOf(std::string(set.mBase) + "-" + name);
                std::ofstream(original, std::ios::binary) << made.mFiles.at(name);
                sRun("sox " + sQuoted(original) + " " + (odd ? set.mOddOptions : set.mOthersOptions) + " " +
                     sQuoted(target) + " " + (odd ? set.mOddEffects : ""));
            }
        }
    }
};

// Lossy codecs' frames make ffmpeg's decode of them longer or shorter than the audio their files state (our
// Vorbis of a quarter second is 4000 frames to sox and ogginfo, 3744 at six channels and 4480 at one to
// ffmpeg 5.1): there a joined set's length is held to its layout's source written alike.
bool sLossy(const SRoundTripFormat& format)
{
    return (format.mCodec == 'Vorb') || (format.mCodec == 'LAME') || (format.mCodec == 'mp4a');
}

} // namespace

// Sets whose files were made apart, converted "Unchanged" to the format: each file of another depth, rate
// or length is read as what it is, so that every joined set holds every speaker's tone at its pitch for the
// source's whole length, in ffmpeg's decode and in our own reading; a set lacking a file joins nothing,
// each of its files written under a name of its own; files named by WAVE's speaker names join under their
// base name. A set is written to the format exactly where its layout's own source is.
TEST_P(ProcessorSplitSetsMadeApart, JoinWholeOrNotAtAll)
{
    const SRoundTripFormat& format = GetParam();
    const SSplit& made = split();
    TearDown();
    SetUp();
    writeSetsMadeApart(made);
    CLogCapture importCapture;
    importLibraryFolder();
    const std::string importLog = importCapture.take();
    EXPECT_NE(importLog.find("are parts of a split set that lacks files"), std::string::npos) << importLog;
    // The layouts' own sources beside the sets, written once the folder was imported.
    for (const char* layout : {"5.1", "7.0", "hexagonal"}) {
        const size_t r = sRowLabelled(layout);
        std::ofstream(pathOf("lib/source-" + sBase(r) + ".wav"), std::ios::binary)
            << speakermatrix::waveBytes(sSourceOf(kRows[r]));
        addIdentifiedAsset("source-" + sBase(r) + ".wav");
    }
    CAudioTrackMediaInfo& track = setOutputAsThePopUpsDo(format.mFileType, format.mCodec);
    track.setChannelMap(0);
    if (track.getSampleRate() != 0)
        track.setSampleRate(Float32(speakermatrix::kRate));
    mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitInterleaved;
    CLogCapture capture;
    ASSERT_TRUE(stepUntil(CMediaAssetProcessor::kStateFinished));
    const std::string log = capture.take();

    // The written files by base name, whichever their extension.
    std::map<std::string, std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(pathOf("out")))
        if (entry.path().filename().string()[0] != '.')
            written[entry.path().stem().string()] = entry.path().string();

    // What each set is to be written as: the joined file, or each file alone.
    std::vector<std::string> paths, titles;
    std::vector<SSource> sources;
    std::vector<std::string> joinedAs;
    // The layout's source written alike, for a joined set; empty for a file written alone.
    std::vector<std::string> writtenSources;
    size_t expectedCount = 0;
    for (const SOtherSet& set : kOtherSets) {
        const size_t r = sRowLabelled(set.mLayout);
        const SRow& row = kRows[r];
        const bool lacking = (set.mOddSuffix != nullptr) && (set.mOddOptions == nullptr);
        if (!lacking) {
            SCOPED_TRACE(set.mBase);
            const bool sourceWritten = written.count("source-" + sBase(r)) != 0;
            EXPECT_TRUE(sourceWritten || !format.mNamesAnySpeakers) << log;
            EXPECT_EQ(written.count(set.mBase) != 0, sourceWritten) << log;
            expectedCount += sourceWritten ? 1 : 0;
            if (written.count(set.mBase) == 0)
                continue;
            paths.push_back(written.at(set.mBase));
            titles.push_back(set.mBase);
            sources.push_back(sSourceOf(row));
            joinedAs.push_back(row.mJoined);
            writtenSources.push_back(written.at("source-" + sBase(r)));
            continue;
        }
        const std::vector<std::string> suffixes = sWords(row.mSuffixes);
        const std::vector<std::string> speakers = sWords(row.mSpeakers);
        for (size_t c = 0; c < suffixes.size(); c++) {
            if (suffixes[c] == set.mOddSuffix)
                continue;
            const std::string stem = std::string(set.mBase) + "." + suffixes[c];
            SCOPED_TRACE(stem);
            ASSERT_EQ(written.count(stem), 1u) << log;
            expectedCount++;
            paths.push_back(written.at(stem));
            titles.push_back(stem);
            sources.push_back({stem, {speakers[c]}, false, std::string()});
            joinedAs.push_back("mono");
            writtenSources.push_back(std::string());
        }
    }
    // Nothing else but the layouts' sources.
    const size_t sourcesWritten = size_t(std::count_if(written.begin(), written.end(), [](const auto& entry) {
        return entry.first.rfind("source-", 0) == 0;
    }));
    EXPECT_EQ(written.size(), expectedCount + sourcesWritten) << log;

    // The sets' files, then the layouts' sources written alike.
    std::vector<std::string> forFFmpeg;
    for (const std::string& path : paths)
        forFFmpeg.push_back(sForFFmpeg(path, format));
    std::set<std::string> sourcePaths(writtenSources.begin(), writtenSources.end());
    sourcePaths.erase(std::string());
    for (const std::string& path : sourcePaths)
        forFFmpeg.push_back(sForFFmpeg(path, format));
    const std::vector<SDecoded> decoded = speakermatrix::decodeWithFFmpeg(forFFmpeg);
    std::map<std::string, size_t> sourceFrames;
    size_t next = paths.size();
    for (const std::string& path : sourcePaths) {
        sourceFrames[path] = decoded[next].mSamples.size() / std::max(decoded[next].mChannels, 1u);
        next++;
    }
    for (size_t f = 0; f < paths.size(); f++) {
        SCOPED_TRACE(titles[f] + " as " + format.mName);
        SDecoded byFFmpeg = decoded[f];
        SDecoded ours = speakermatrix::readWithOurReader(paths[f]);
        if (format.mFileType == 'WAVE') {
            EXPECT_EQ(byFFmpeg.mStated, joinedAs[f]);
        }
        for (SDecoded* file : {&byFFmpeg, &ours}) {
            // A mono file names no speaker: its one channel is the one file's. A file that states only its
            // count is read by speakers as the count's layout, as this program reads such a file.
            if (file->mChannels == 1)
                file->mNames = {""};
            else if (std::all_of(file->mNames.begin(), file->mNames.end(),
                                 [](const std::string& n) { return n.empty(); }))
                if (std::vector<std::string> read = speakermatrix::plainCountSpeakers(file->mChannels);
                    !read.empty())
                    file->mNames = read;
            const char* reader = (file == &ours) ? "ours" : "ffmpeg";
            EXPECT_EQ(speakermatrix::judge(*file, sources[f], speakermatrix::EEntryKind::kKeepsOrder,
                                           sources[f].mSpeakers),
                      "")
                << reader;
        }
        // The set's whole length: not cut at its shortest file.
        ASSERT_NE(ours.mChannels, 0u);
        EXPECT_EQ(ours.mSamples.size() / ours.mChannels, size_t(speakermatrix::kFrames)) << "ours";
        ASSERT_NE(byFFmpeg.mChannels, 0u);
        const size_t frames = byFFmpeg.mSamples.size() / byFFmpeg.mChannels;
        if (!sLossy(format)) {
            EXPECT_EQ(frames, size_t(speakermatrix::kFrames)) << "ffmpeg";
        } else if (!writtenSources[f].empty()) {
            EXPECT_EQ(frames, sourceFrames.at(writtenSources[f])) << "ffmpeg";
        }
    }
    // A file shorter than its set is told of by name.
    if (written.count("l51") != 0) {
        EXPECT_NE(log.find("The audio of l51.Ls.wav ends after"), std::string::npos) << log;
    }
}

// Every split set, imported, converted "Unchanged" to the format: each speaker the written file names holds
// its source speaker's tone, in ffmpeg's decode and in our own reading, and nothing is lost; the set is
// written exactly where its source, converted alike, is. As WAVE the joined set states the layout the row
// gives.
TEST_P(ProcessorSplitRoundTrip, EveryJoinedSetKeepsItsSourcesSpeakers)
{
    const SRoundTripFormat& format = GetParam();
    std::map<std::string, CMediaAsset*> joined = importSplitFiles();
    // The sources themselves beside the joined sets, written once the folder was imported.
    std::vector<size_t> rows;
    for (size_t r = 0; r < std::size(kRows); r++) {
        if (sWords(kRows[r].mSuffixes).empty())
            continue;
        rows.push_back(r);
        ASSERT_EQ(joined.count(sBase(r)), 1u) << kRows[r].mLabel;
        std::ofstream(pathOf("lib/source-" + sBase(r) + ".wav"), std::ios::binary)
            << speakermatrix::waveBytes(sSourceOf(kRows[r]));
        addIdentifiedAsset("source-" + sBase(r) + ".wav");
    }
    CAudioTrackMediaInfo& track = setOutputAsThePopUpsDo(format.mFileType, format.mCodec);
    track.setChannelMap(0);
    if (track.getSampleRate() != 0)
        track.setSampleRate(Float32(speakermatrix::kRate));
    mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitInterleaved;
    CLogCapture capture;
    ASSERT_TRUE(stepUntil(CMediaAssetProcessor::kStateFinished));
    const std::string log = capture.take();

    // The written files by base name, whichever their extension.
    std::map<std::string, std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(pathOf("out")))
        if (entry.path().filename().string()[0] != '.')
            written[entry.path().stem().string()] = entry.path().string();

    std::vector<size_t> joinedRows;
    std::vector<std::string> paths;
    for (size_t r : rows) {
        SCOPED_TRACE(kRows[r].mLabel);
        // The one file of a split of one channel keeps its suffix, as the name of any one file does.
        const std::vector<std::string> suffixes = sWords(kRows[r].mSuffixes);
        const std::string stem = (suffixes.size() == 1) ? sBase(r) + "." + suffixes[0] : sBase(r);
        const bool sourceWritten = written.count("source-" + sBase(r)) != 0;
        EXPECT_EQ(written.count(stem) != 0, sourceWritten) << log;
        if (written.count(stem) == 0)
            continue;
        joinedRows.push_back(r);
        paths.push_back(written.at(stem));
    }
    if (format.mNamesAnySpeakers) {
        EXPECT_EQ(joinedRows.size(), rows.size());
    }
    std::vector<std::string> forFFmpeg;
    for (const std::string& path : paths)
        forFFmpeg.push_back(sForFFmpeg(path, format));
    std::vector<SDecoded> byFFmpeg = speakermatrix::decodeWithFFmpeg(forFFmpeg);
    for (size_t j = 0; j < joinedRows.size(); j++) {
        const SRow& row = kRows[joinedRows[j]];
        SCOPED_TRACE(std::string(row.mLabel) + " joined as " + format.mName);
        const SSource source = sSourceOf(row);
        // A file that states only its count names no speaker to ffmpeg, which is told not to guess one: a
        // reader that plays it by speakers takes the count's layout, as this program reads such a file.
        SDecoded& decoded = byFFmpeg[j];
        if (std::all_of(decoded.mNames.begin(), decoded.mNames.end(),
                        [](const std::string& n) { return n.empty(); }))
            if (std::vector<std::string> read = speakermatrix::plainCountSpeakers(decoded.mChannels);
                !read.empty())
                decoded.mNames = read;
        EXPECT_EQ(
            speakermatrix::judge(decoded, source, speakermatrix::EEntryKind::kKeepsOrder, source.mSpeakers),
            "")
            << "ffmpeg";
        EXPECT_EQ(speakermatrix::judge(speakermatrix::readWithOurReader(paths[j]), source,
                                       speakermatrix::EEntryKind::kKeepsOrder, source.mSpeakers),
                  "")
            << "ours";
        if (format.mFileType == 'WAVE') {
            EXPECT_EQ(decoded.mStated, row.mJoined);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WAVE, ProcessorSplitRoundTrip,
                         ::testing::Values(SRoundTripFormat{"WAVE", 'WAVE', 'NONE', true}));
INSTANTIATE_TEST_SUITE_P(BroadcastWAVE, ProcessorSplitRoundTrip,
                         ::testing::Values(SRoundTripFormat{"Broadcast WAVE", 'BWF ', 'NONE', true}));
INSTANTIATE_TEST_SUITE_P(AIFF, ProcessorSplitRoundTrip,
                         ::testing::Values(SRoundTripFormat{"AIFF", kAIFFFileType, 'NONE', true}));
INSTANTIATE_TEST_SUITE_P(FLAC, ProcessorSplitRoundTrip,
                         ::testing::Values(SRoundTripFormat{"FLAC", 'FLAC', 'FLAC', true}));
INSTANTIATE_TEST_SUITE_P(OggFLAC, ProcessorSplitRoundTrip,
                         ::testing::Values(SRoundTripFormat{"Ogg FLAC", kOggFileType, 'FLAC', true}));
INSTANTIATE_TEST_SUITE_P(OggVorbis, ProcessorSplitRoundTrip,
                         ::testing::Values(SRoundTripFormat{"Ogg Vorbis", kOggFileType, 'Vorb'}));
INSTANTIATE_TEST_SUITE_P(MP3, ProcessorSplitRoundTrip,
                         ::testing::Values(SRoundTripFormat{"MP3", CMP3MediaFile::kFileType, 'LAME'}));
INSTANTIATE_TEST_SUITE_P(AAC, ProcessorSplitRoundTrip,
                         ::testing::Values(SRoundTripFormat{"AAC", kMP4FileType, 'mp4a'}));
INSTANTIATE_TEST_SUITE_P(AppleLossless, ProcessorSplitRoundTrip,
                         ::testing::Values(SRoundTripFormat{"Apple Lossless", kMP4FileType, 'alac'}));
INSTANTIATE_TEST_SUITE_P(AU, ProcessorSplitRoundTrip,
                         ::testing::Values(SRoundTripFormat{"AU", kAUFileType, 'NONE'}));
INSTANTIATE_TEST_SUITE_P(SoundDesignerII, ProcessorSplitRoundTrip,
                         ::testing::Values(SRoundTripFormat{"Sound Designer II", kSD2FileType, 'NONE'}));

INSTANTIATE_TEST_SUITE_P(WAVE, ProcessorSplitSetsMadeApart,
                         ::testing::Values(SRoundTripFormat{"WAVE", 'WAVE', 'NONE', true}));
INSTANTIATE_TEST_SUITE_P(BroadcastWAVE, ProcessorSplitSetsMadeApart,
                         ::testing::Values(SRoundTripFormat{"Broadcast WAVE", 'BWF ', 'NONE', true}));
INSTANTIATE_TEST_SUITE_P(AIFF, ProcessorSplitSetsMadeApart,
                         ::testing::Values(SRoundTripFormat{"AIFF", kAIFFFileType, 'NONE', true}));
INSTANTIATE_TEST_SUITE_P(FLAC, ProcessorSplitSetsMadeApart,
                         ::testing::Values(SRoundTripFormat{"FLAC", 'FLAC', 'FLAC', true}));
INSTANTIATE_TEST_SUITE_P(OggFLAC, ProcessorSplitSetsMadeApart,
                         ::testing::Values(SRoundTripFormat{"Ogg FLAC", kOggFileType, 'FLAC', true}));
INSTANTIATE_TEST_SUITE_P(OggVorbis, ProcessorSplitSetsMadeApart,
                         ::testing::Values(SRoundTripFormat{"Ogg Vorbis", kOggFileType, 'Vorb'}));
INSTANTIATE_TEST_SUITE_P(MP3, ProcessorSplitSetsMadeApart,
                         ::testing::Values(SRoundTripFormat{"MP3", CMP3MediaFile::kFileType, 'LAME'}));
INSTANTIATE_TEST_SUITE_P(AAC, ProcessorSplitSetsMadeApart,
                         ::testing::Values(SRoundTripFormat{"AAC", kMP4FileType, 'mp4a'}));
INSTANTIATE_TEST_SUITE_P(AppleLossless, ProcessorSplitSetsMadeApart,
                         ::testing::Values(SRoundTripFormat{"Apple Lossless", kMP4FileType, 'alac'}));
INSTANTIATE_TEST_SUITE_P(AU, ProcessorSplitSetsMadeApart,
                         ::testing::Values(SRoundTripFormat{"AU", kAUFileType, 'NONE'}));
INSTANTIATE_TEST_SUITE_P(SoundDesignerII, ProcessorSplitSetsMadeApart,
                         ::testing::Values(SRoundTripFormat{"Sound Designer II", kSD2FileType, 'NONE'}));

} // namespace splitroundtrip
