// One table of every output format × every source layout × every entry of that format's Channels pop-up,
// converted by whole runs of the processor from files with a tone of their own in every channel. Each cell
// is either right by tone, or refused before anything is written with one log line. Right by tone, twice:
// in ffmpeg's decode (for Ogg FLAC the flac tool's, which reads its mask comment), by the layout it says
// the file states, and in our own reading, in process through the registry's reader, by the speakers it
// names. A speaker the file names holds its
// own source speaker's tone (or what the remapper's mixes make of the source: a front pair folded into
// mono, a mono doubled into a pair, a side pair standing for a surround pair the file has no place for),
// never another speaker's; no speaker the entry keeps is lost. Each format is a suite of its own, so that
// the test runner spreads the table over its processes.
#include "ProcessorRunSupport.h"
#include "SpeakerMatrixSupport.h"
#include "SpeakerReadBack.h"

#include "../../LogCapture.h"
#include "../../SharedFixtures.h"
#include "../../TemporaryFolder.h"

#include "framework/CURLX.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "library/UnnamedChannelMaps.h"
#include "media/aiff/AIFFMediaFileRegistration.h"
#include "media/au/CAUMediaFile.h"
#include "media/codecs/CAudioCodecEncodingSettings.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/mp3/CMP3MediaFile.h"
#include "media/mp4/CMP4MediaFile.h"
#include "media/ogg/COggMediaFile.h"
#include "media/sd2/CSD2MediaFile.h"
#include "media/wave/WAVEChannelSpeakers.h"
#include "platform/MainLoop.h"
#include "processing/channels/OutputSpeakers.h"
#include "processing/channels/SurroundChannelOrders.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>

using namespace processortest;

// The table's own names stay in its namespace: other tests of the folder, built in one unit with it, have
// sources and speakers of their own.
namespace speakermatrix {
namespace {

// Where a suite's sources come from: the WAVE files the test writes; the same layouts as other tools write
// them (otherToolSources); or this program's own output of every format, read back as a source.
enum class ESources { kMade, kOtherTools, kOwnOutputs };

// A format, and which cell of its table a test takes: a column (an entry of its Channels pop-up, of those
// the suite takes: every mEvery-th from the first), for other tools' files every column of one family of
// them (EToolFamily), or for its own outputs the outputs of one format, so that each test is a short one,
// makes only the sources it converts, and the test runner spreads a format's table over its processes.
struct SMatrixFormat
{
    const char* mName;
    UInt32 mFileType;
    UInt32 mCodec;
    // The column, the family of other tools' files, or for its own outputs the format (of kFormats) whose
    // outputs are the sources.
    UInt32 mCell = 0;
    // How many columns the suite has: a pop-up that gains or loses an entry fails the suite until its
    // instantiation follows.
    UInt32 mCells = 1;
    ESources mSources = ESources::kMade;
    UInt32 mEvery = 1;
};

// Every output format, once.
const SMatrixFormat kFormats[] = {
    {"WAVE", 'WAVE', 'NONE'},
    {"Broadcast WAVE", 'BWF ', 'NONE'},
    {"AIFF", kAIFFFileType, 'NONE'},
    {"FLAC", 'FLAC', 'FLAC'},
    {"Ogg FLAC", kOggFileType, 'FLAC'},
    {"Ogg Vorbis", kOggFileType, 'Vorb'},
    {"MP3", CMP3MediaFile::kFileType, 'LAME'},
    {"AAC", kMP4FileType, 'mp4a'},
    {"Apple Lossless", kMP4FileType, 'alac'},
    {"AU", kAUFileType, 'NONE'},
    {"Sound Designer II", kSD2FileType, 'NONE'},
};

std::ostream& operator<<(std::ostream& stream, const SMatrixFormat& format)
{
    if (format.mSources == ESources::kOwnOutputs)
        return stream << format.mName << " of its own " << kFormats[format.mCell].mName << " outputs";
    if (format.mSources == ESources::kOtherTools)
        return stream << format.mName << " of " << toolFamilyName(EToolFamily(format.mCell)) << " files, "
                      << format.mCells << (format.mCells == 1 ? " column" : " columns");
    return stream << format.mName << " column " << (format.mCell + 1) << "/" << format.mCells;
}

// The test's name: its column, the family of other tools' files it reads, or the format whose outputs it
// reads.
std::string sCellName(const ::testing::TestParamInfo<SMatrixFormat>& info)
{
    std::string name;
    if (info.param.mSources == ESources::kOwnOutputs) {
        name = std::string("From") + kFormats[info.param.mCell].mName;
    } else if (info.param.mSources == ESources::kOtherTools) {
        // Each word of the family's name begun in capitals.
        bool wordStarts = true;
        for (const char* c = toolFamilyName(EToolFamily(info.param.mCell)); *c != 0; c++) {
            name += wordStarts ? char(std::toupper(uint8_t(*c))) : *c;
            wordStarts = (*c == ' ');
        }
    } else {
        name = "Column" + std::to_string(info.param.mCell + 1) + "of" + std::to_string(info.param.mCells);
    }
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return !std::isalnum(uint8_t(c)); }),
               name.end());
    return name;
}

// Every cell of a format's table in the suite, one test each: its columns, or (of other tools' files, whose
// columns are that many) the families of other tools' files.
std::vector<SMatrixFormat> sCells(SMatrixFormat format, UInt32 columns)
{
    std::vector<SMatrixFormat> all;
    const UInt32 cells = (format.mSources == ESources::kOtherTools) ? UInt32(kToolFamilies) : columns;
    for (UInt32 cell = 0; cell < cells; cell++) {
        format.mCell = cell;
        format.mCells = columns;
        all.push_back(format);
    }
    return all;
}

// Other tools' files of the table's layouts, each family made once a run, when a test of any process first
// asks for it (SharedFixtures.h): making them costs more than converting them, and every format's suite
// converts every family. Each process reads a family's list once.
class CSharedToolSources
{
public:
    const std::vector<SSource>& sources(EToolFamily family)
    {
        auto read = mSources.find(family);
        if (read == mSources.end()) {
            const std::string folder = sharedfixtures::fixtureFolder(
                std::string("speaker-table-tools-") + toolFamilyName(family),
                [family](const std::string& making) {
                    return writeSourceList(making, otherToolSources(making, family));
                });
            read = mSources.emplace(family, folder.empty() ? std::vector<SSource>() : readSourceList(folder))
                       .first;
        }
        return read->second;
    }

private:
    std::map<EToolFamily, std::vector<SSource>> mSources;
};

CSharedToolSources sSharedToolSources;

bool sIsOggFLAC(const SMatrixFormat& format)
{
    return (format.mCodec == 'FLAC') && (format.mFileType == kOggFileType);
}

std::string sSourceName(size_t index)
{
    char name[16];
    std::snprintf(name, sizeof(name), "src%02zu", index);
    return name;
}

// The entries of the Channels pop-up as it offers them for the codec: "Unchanged" where the codec allows
// it, then its list.
std::vector<UInt16> sOfferedEntries(const CAudioCodecEncodingSettings& codec)
{
    std::vector<UInt16> entries;
    if (codec.mAllowUnchangedChannels)
        entries.push_back(0);
    for (UInt32 i = 0; i < codec.getChannelMapCount(); i++) {
        const UInt16 entry = codec.getChannelMapAtIndex(i);
        if (std::find(entries.begin(), entries.end(), entry) == entries.end())
            entries.push_back(entry);
    }
    return entries;
}

std::string sEntryName(UInt16 entry)
{
    return (entry == 0) ? std::string("Unchanged") : sUTF8(CAudioTrackMediaInfo::sGetChannelMapName(entry));
}

// An entry that names speakers picks them; "Unchanged" and a plain count keep the channels in their order.
// What the entry says it keeps: the speakers it names, or the source's channels as far as its count goes.
std::pair<EEntryKind, std::vector<std::string>> sClaimOf(UInt16 entry, const std::vector<std::string>& source)
{
    if (entry == 0)
        return {EEntryKind::kKeepsOrder, source};
    std::vector<std::string> named;
    for (UInt32 bit : getWAVESpeakerBitsOfChannelMap(entry))
        for (const std::string& speaker : speakersOfMask(bit))
            named.push_back(speaker);
    if (!named.empty() || ((entry >> 8) != 0) || ((entry & 0xFF) <= 2))
        return {EEntryKind::kNamesSpeakers, named};
    // A plain count keeps the first of the source's speakers by their places in WAVE's order, whatever
    // order the source holds them in (an AIFF hexagon's "4" is FL FR FC BL).
    std::vector<std::string> byPlace = source;
    std::stable_sort(byPlace.begin(), byPlace.end(), [](const std::string& a, const std::string& b) {
        return speakerNamed(a)->mBit < speakerNamed(b)->mBit;
    });
    byPlace.resize(std::min<size_t>(byPlace.size(), entry));
    return {EEntryKind::kKeepsOrder, byPlace};
}

class ProcessorSpeakerMatrix : public ProcessorRunFixture, public ::testing::WithParamInterface<SMatrixFormat>
{
protected:
    // Converts the assets into the folder with the settings, silently (each refusal logged), and answers
    // the run's log.
    std::string convertInto(const std::string& folder)
    {
        makeFolder(folder);
        mSettings.mDestFolder = folderAt(folder);
        mUI.mCalls.clear();
        mListener.mEvents.clear();
        mProcessor.reset();
        CLogCapture capture;
        EXPECT_EQ(processor().start(), kNoError);
        // Stepped by hand, its timer parked: the timer's pace would leave the processor idle most of the
        // table's time. The bound only ends a run that went wrong.
        processor().pause();
        for (int step = 0;
             (step < 1000000) && (processor().getState() != CMediaAssetProcessor::kStateFinished) &&
             (processor().getState() != CMediaAssetProcessor::kStateWaiting);
             step++)
            processor().doWork();
        EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
        return capture.take();
    }

    // The file written for the base name into the folder, whichever its extension; empty when none.
    std::string outputOf(const std::string& folder, const std::string& base) const
    {
        for (const auto& entry : std::filesystem::directory_iterator(pathOf(folder)))
            if ((entry.path().stem().string() == base) && (entry.path().filename().string()[0] != '.'))
                return entry.path().string();
        return std::string();
    }

    // What is wrong with each cell of the entry's column, by the source's label; one run for every source,
    // one ffmpeg for the decode of what it wrote, our reader for each file.
    // The sources' assets, every column converting them into a folder of its own.
    void addSources(const std::vector<SSource>& sources)
    {
        mAssets = CMediaAssetArray();
        mSourceFiles.clear();
        for (size_t s = 0; s < sources.size(); s++) {
            if (sources[s].mFile.empty()) {
                mSourceFiles.push_back(sSourceName(s) + ".wav");
                std::ofstream(pathOf("lib/" + mSourceFiles.back()), std::ios::binary)
                    << waveBytes(sources[s], kTableFrames);
            } else {
                const std::filesystem::path file(sources[s].mFile);
                mSourceFiles.push_back(sSourceName(s) + file.extension().string());
                std::filesystem::copy_file(file, pathOf("lib/" + mSourceFiles.back()),
                                           std::filesystem::copy_options::overwrite_existing);
                // Sound Designer II keeps its format in the "._" sidecar, which goes with it.
                const std::filesystem::path sidecar = file.parent_path() / ("._" + file.filename().string());
                if (std::filesystem::exists(sidecar))
                    std::filesystem::copy_file(sidecar, pathOf("lib/._" + mSourceFiles.back()),
                                               std::filesystem::copy_options::overwrite_existing);
            }
            addIdentifiedAsset(mSourceFiles.back());
        }
    }

    // This program's "Unchanged" output of the format (of kFormats) from the table's layouts (the standard
    // ones and the plain counts), each read back as a source where it is one (sourcesOfFiles). Made once a
    // run, by the first test of any process that asks (SharedFixtures.h): every format's suite reads them.
    std::vector<SSource> ownOutputSources(size_t f)
    {
        const std::string folder = sharedfixtures::fixtureFolder(
            std::string("speaker-table-own-") + kFormats[f].mName,
            [this, f](const std::string& making) { return makeOwnOutputSources(f, making); });
        return folder.empty() ? std::vector<SSource>() : readSourceList(folder);
    }

    // The outputs, converted in the test's folder, then kept with their list in the fixture's folder.
    bool makeOwnOutputSources(size_t f, const std::string& making)
    {
        std::vector<SSource> made;
        for (const SSource& source : allSources())
            if ((ffmpegLayouts().count(source.mLabel) != 0) || !source.mStatesMask)
                made.push_back(source);
        addSources(made);
        std::vector<std::string> paths, labels, decoded;
        const std::string folder = "own" + std::to_string(f);
        CAudioTrackMediaInfo& track = setOutputAsThePopUpsDo(kFormats[f].mFileType, kFormats[f].mCodec);
        track.setChannelMap(0);
        if (track.getSampleRate() != 0)
            track.setSampleRate(Float32(kRate));
        convertInto(folder);
        for (size_t s = 0; s < made.size(); s++)
            if (const std::string path = outputOf(folder, sSourceName(s)); !path.empty()) {
                // Sound Designer II's format is in the "._" sidecar, which goes with it.
                const std::filesystem::path output(path);
                const std::string kept = making + "/" + output.filename().string();
                std::filesystem::copy_file(output, kept);
                const std::filesystem::path sidecar =
                    output.parent_path() / ("._" + output.filename().string());
                if (std::filesystem::exists(sidecar))
                    std::filesystem::copy_file(sidecar, making + "/._" + output.filename().string());
                paths.push_back(kept);
                labels.push_back(std::string(kFormats[f].mName) + " " + made[s].mLabel);
                decoded.push_back(pathForFFmpeg(kept, sIsOggFLAC(kFormats[f])));
            }
        return writeSourceList(making, sourcesOfFiles(paths, labels, decoded));
    }

    // What one column wrote: each written file and the index of its source.
    struct SColumn
    {
        UInt16 mEntry;
        std::vector<size_t> mSources;
        std::vector<std::string> mPaths;
    };

    // Converts every source by the column's entry; what is wrong with a refusal goes to wrong at once, the
    // written files are judged with every column's (judgeColumns).
    SColumn convertColumn(UInt16 entry, const std::vector<SSource>& sources, std::vector<std::string>& wrong)
    {
        const SMatrixFormat& format = GetParam();
        const std::string folder = "out" + std::to_string(entry);
        CAudioTrackMediaInfo& track = setOutputAsThePopUpsDo(format.mFileType, format.mCodec);
        track.setChannelMap(entry);
        if (track.getSampleRate() != 0)
            track.setSampleRate(Float32(kRate));
        const std::string log = convertInto(folder);

        SColumn column{entry, {}, {}};
        for (size_t s = 0; s < sources.size(); s++) {
            const std::string cell = sources[s].mLabel + " → " + sEntryName(entry) + ": ";
            const std::string path = outputOf(folder, sSourceName(s));
            if (!path.empty()) {
                column.mSources.push_back(s);
                column.mPaths.push_back(path);
                continue;
            }
            const std::string& name = mSourceFiles[s];
            if (log.find("Setting up Process Pipeline(s) for: " + name) != std::string::npos)
                wrong.push_back(cell + "not written, after its chain was built");
            else if (sCount(log, name) != 1)
                wrong.push_back(cell + "refused with " + std::to_string(sCount(log, name)) +
                                " log lines naming it");
        }
        for (const auto& entryInFolder : std::filesystem::directory_iterator(pathOf(folder)))
            if (entryInFolder.path().filename().string().find(".partial") != std::string::npos)
                wrong.push_back(sEntryName(entry) +
                                ": a partial file is left: " + entryInFolder.path().filename().string());
        return column;
    }

    // Every written file of the columns, by its tones in ffmpeg's decode and in our reader's. ffmpeg decodes
    // the files of every column together: it loads some two hundred libraries each time it starts.
    void judgeColumns(const std::vector<SColumn>& columns, const std::vector<SSource>& sources,
                      std::vector<std::string>& wrong)
    {
        // ffmpeg has no reader of Sound Designer II, whose format is in the resource fork: libsndfile's
        // decode of it, into a plain WAVE file, is what ffmpeg reads there. Nor does ffmpeg read FLAC's
        // mask comment inside Ogg (its own FLAC reader does): the flac tool's decode, which writes the
        // comment's speakers as the WAVE file's mask, is the independent reading of Ogg FLAC.
        std::vector<std::string> forFFmpeg;
        for (const SColumn& column : columns)
            for (const std::string& path : column.mPaths)
                forFFmpeg.push_back(pathForFFmpeg(path, sIsOggFLAC(GetParam())));
        std::vector<SDecoded> byFFmpeg = decodeWithFFmpeg(forFFmpeg);
        // A file that states only its count names no speaker to ffmpeg, which is told not to guess one. It is
        // judged as this program reads such a file, as it reads a plain source: a reader that plays it by
        // speakers takes the count's layout, and the channels must be where that layout has them.
        for (SDecoded& decoded : byFFmpeg)
            if (std::all_of(decoded.mNames.begin(), decoded.mNames.end(),
                            [](const std::string& name) { return name.empty(); }))
                if (std::vector<std::string> read = plainCountSpeakers(decoded.mChannels); !read.empty())
                    decoded.mNames = read;

        size_t decoded = 0;
        for (const SColumn& column : columns)
            for (size_t w = 0; w < column.mPaths.size(); w++, decoded++) {
                const SSource& source = sources[column.mSources[w]];
                const std::string cell = source.mLabel + " → " + sEntryName(column.mEntry) + ": ";
                const auto [kind, claimed] = sClaimOf(column.mEntry, source.mSpeakers);
                auto put = [&](const std::string& reader, const std::string& fault) {
                    if (!fault.empty())
                        wrong.push_back(cell + reader + " " + fault);
                };
                put("ffmpeg", judge(byFFmpeg[decoded], source, kind, claimed));
                put("ours", judge(readWithOurReader(column.mPaths[w]), source, kind, claimed));
            }
    }

    // The file name of each source in the library's folder.
    std::vector<std::string> mSourceFiles;
};

} // namespace
} // namespace speakermatrix

using speakermatrix::ProcessorSpeakerMatrix;

TEST_P(ProcessorSpeakerMatrix, EveryCellIsRightByToneOrRefusedBeforeWriting)
{
    using namespace speakermatrix;
    const SMatrixFormat& format = GetParam();
    CMediaFileWriteInfo* type = CMediaFileRegistry::getWriteFileInfoForType(format.mFileType);
    ASSERT_NE(type, nullptr);
    CAudioCodecEncodingSettings* codec = type->getAudioCodecEncodingSettingsForID(format.mCodec);
    ASSERT_NE(codec, nullptr);
    std::vector<UInt16> entries;
    std::vector<UInt16> offered = sOfferedEntries(*codec);
    // Other tools' files and the program's own outputs hold the speakers the made files hold: what is new in
    // them is how they are read, which the entries that keep every channel as it is read show ("Unchanged",
    // and the plain counts of other tools' files, whose orders differ); the entries that name speakers pick
    // from a reading as they pick from the made files'.
    if (format.mSources != ESources::kMade) {
        const bool plainCounts = format.mSources == ESources::kOtherTools;
        offered.erase(std::remove_if(offered.begin(), offered.end(),
                                     [&](UInt16 entry) {
                                         return (entry != 0) && (!plainCounts || ((entry >> 8) != 0) ||
                                                                 ((entry & 0xFF) <= 2));
                                     }),
                      offered.end());
    }
    for (size_t e = 0; e < offered.size(); e += format.mEvery)
        entries.push_back(offered[e]);
    if (format.mSources != ESources::kOwnOutputs) {
        ASSERT_EQ(entries.size(), format.mCells) << "the suite's instantiation has another count of columns";
    }
    // One column a test of the made files.
    if (format.mSources == ESources::kMade)
        entries = {entries[format.mCell]};
    std::vector<SSource> sources;
    switch (format.mSources) {
    case ESources::kMade:
        sources = allSources();
        break;
    case ESources::kOtherTools:
        ASSERT_LT(format.mCell, kToolFamilies);
        sources = sSharedToolSources.sources(EToolFamily(format.mCell));
        break;
    case ESources::kOwnOutputs:
        ASSERT_LT(format.mCell, std::size(kFormats));
        sources = ownOutputSources(format.mCell);
        break;
    }
    // Every family has sources of every kind it makes (a tool that made none would leave its rows out), and
    // every format's own outputs are sources.
    if (format.mSources == ESources::kMade) {
        ASSERT_GT(sources.size(), 40u);
    } else {
        ASSERT_FALSE(sources.empty());
    }
    // The sources, converted by the test's column.
    addSources(sources);

    std::vector<std::string> wrong;
    std::vector<ProcessorSpeakerMatrix::SColumn> columns;
    size_t written = 0;
    for (UInt16 entry : entries) {
        columns.push_back(convertColumn(entry, sources, wrong));
        written += columns.back().mPaths.size();
    }
    judgeColumns(columns, sources, wrong);

    const size_t cells = sources.size() * entries.size();
    std::cout << format << ": " << cells << " cells, " << written << " written, " << wrong.size() << " faults"
              << std::endl;
    std::string list;
    for (const std::string& fault : wrong)
        list += "\n  " + fault;
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " faults in " << cells << " cells:" << list;
}

// One suite per format and family of sources, a test per column (per family of other tools' files, per
// format of its own outputs), so that the test runner deals each suite's tests out over its processes. The
// counts are the columns each pop-up has (of those the family takes).
#define SPEAKER_MATRIX_CELLS(prefix, name, fileType, codec, columns, sources, every)                         \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        prefix, ProcessorSpeakerMatrix,                                                                      \
        ::testing::ValuesIn(speakermatrix::sCells(                                                           \
            {name, fileType, codec, 0, 1, speakermatrix::ESources::sources, every}, columns)),               \
        speakermatrix::sCellName)
#define SPEAKER_MATRIX_SUITE(prefix, name, fileType, codec, columns)                                         \
    SPEAKER_MATRIX_CELLS(prefix, name, fileType, codec, columns, kMade, 1)
#define SPEAKER_MATRIX_TOOLS_SUITE(prefix, name, fileType, codec, columns)                                   \
    SPEAKER_MATRIX_CELLS(prefix, name, fileType, codec, columns, kOtherTools, 1)
#define SPEAKER_MATRIX_OWN_SUITE(prefix, name, fileType, codec)                                              \
    SPEAKER_MATRIX_CELLS(prefix, name, fileType, codec, UInt32(std::size(speakermatrix::kFormats)),          \
                         kOwnOutputs, 1)
SPEAKER_MATRIX_SUITE(WAVE, "WAVE", 'WAVE', 'NONE', 25);
// Broadcast WAVE states its speakers as WAVE does, by the same format chunk, and the speaker rule takes both
// alike: every fourth of its entries in the pop-up's order ("Unchanged" first) shows that it follows WAVE,
// whose table has them all.
SPEAKER_MATRIX_CELLS(BroadcastWAVE, "Broadcast WAVE", 'BWF ', 'NONE', 7, kMade, 4);
SPEAKER_MATRIX_SUITE(AIFF, "AIFF", kAIFFFileType, 'NONE', 11);
SPEAKER_MATRIX_SUITE(FLAC, "FLAC", 'FLAC', 'FLAC', 3);
SPEAKER_MATRIX_SUITE(OggFLAC, "Ogg FLAC", kOggFileType, 'FLAC', 3);
SPEAKER_MATRIX_SUITE(OggVorbis, "Ogg Vorbis", kOggFileType, 'Vorb', 3);
SPEAKER_MATRIX_SUITE(MP3, "MP3", CMP3MediaFile::kFileType, 'LAME', 3);
SPEAKER_MATRIX_SUITE(AAC, "AAC", kMP4FileType, 'mp4a', 13);
SPEAKER_MATRIX_SUITE(AppleLossless, "Apple Lossless", kMP4FileType, 'alac', 9);
SPEAKER_MATRIX_SUITE(AU, "AU", kAUFileType, 'NONE', 11);
SPEAKER_MATRIX_SUITE(SoundDesignerII, "Sound Designer II", kSD2FileType, 'NONE', 11);

// The files other tools write, and the program's own outputs read back: users bring the first, and the
// second come back to the program as sources.
SPEAKER_MATRIX_TOOLS_SUITE(ToolsWAVE, "WAVE", 'WAVE', 'NONE', 9);
SPEAKER_MATRIX_CELLS(ToolsBroadcastWAVE, "Broadcast WAVE", 'BWF ', 'NONE', 3, kOtherTools, 4);
SPEAKER_MATRIX_TOOLS_SUITE(ToolsAIFF, "AIFF", kAIFFFileType, 'NONE', 9);
SPEAKER_MATRIX_TOOLS_SUITE(ToolsFLAC, "FLAC", 'FLAC', 'FLAC', 1);
SPEAKER_MATRIX_TOOLS_SUITE(ToolsOggFLAC, "Ogg FLAC", kOggFileType, 'FLAC', 1);
SPEAKER_MATRIX_TOOLS_SUITE(ToolsOggVorbis, "Ogg Vorbis", kOggFileType, 'Vorb', 1);
SPEAKER_MATRIX_TOOLS_SUITE(ToolsMP3, "MP3", CMP3MediaFile::kFileType, 'LAME', 1);
SPEAKER_MATRIX_TOOLS_SUITE(ToolsAAC, "AAC", kMP4FileType, 'mp4a', 1);
SPEAKER_MATRIX_TOOLS_SUITE(ToolsAppleLossless, "Apple Lossless", kMP4FileType, 'alac', 7);
SPEAKER_MATRIX_TOOLS_SUITE(ToolsAU, "AU", kAUFileType, 'NONE', 9);
SPEAKER_MATRIX_TOOLS_SUITE(ToolsSoundDesignerII, "Sound Designer II", kSD2FileType, 'NONE', 9);
SPEAKER_MATRIX_OWN_SUITE(OwnWAVE, "WAVE", 'WAVE', 'NONE');
SPEAKER_MATRIX_OWN_SUITE(OwnBroadcastWAVE, "Broadcast WAVE", 'BWF ', 'NONE');
SPEAKER_MATRIX_OWN_SUITE(OwnAIFF, "AIFF", kAIFFFileType, 'NONE');
SPEAKER_MATRIX_OWN_SUITE(OwnFLAC, "FLAC", 'FLAC', 'FLAC');
SPEAKER_MATRIX_OWN_SUITE(OwnOggFLAC, "Ogg FLAC", kOggFileType, 'FLAC');
SPEAKER_MATRIX_OWN_SUITE(OwnOggVorbis, "Ogg Vorbis", kOggFileType, 'Vorb');
SPEAKER_MATRIX_OWN_SUITE(OwnMP3, "MP3", CMP3MediaFile::kFileType, 'LAME');
SPEAKER_MATRIX_OWN_SUITE(OwnAAC, "AAC", kMP4FileType, 'mp4a');
SPEAKER_MATRIX_OWN_SUITE(OwnAppleLossless, "Apple Lossless", kMP4FileType, 'alac');
SPEAKER_MATRIX_OWN_SUITE(OwnAU, "AU", kAUFileType, 'NONE');
SPEAKER_MATRIX_OWN_SUITE(OwnSoundDesignerII, "Sound Designer II", kSD2FileType, 'NONE');
