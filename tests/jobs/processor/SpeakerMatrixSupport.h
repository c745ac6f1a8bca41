// What the speaker table needs besides the processor: the speakers by ffmpeg's names with a WAVE mask bit
// and a tone each, the sources (every layout ffmpeg names up to 8 channels, plain WAVE of 1 to 8 channels,
// masks of one or two speakers and masks no layout names) written by the test itself, ffmpeg's decode of
// many files in one process with the layout it states for each, and the rule that says whether what a
// channel holds is right for the speaker it is named.
#pragma once

#include "../../FileBytes.h"
#include "../../ToneDetection.h"
#include "media/wave/WAVEChannelSpeakers.h"
#include "processing/channels/SurroundChannelOrders.h"
#include "toolbox/Types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace speakermatrix {

constexpr UInt32 kRate = 16000;
// A quarter of a second: the split sets' rows trim and resample their files by it.
constexpr UInt32 kFrames = kRate / 4;
// The speaker table's sources: a tenth of a second tells each tone from the others (100 Hz apart, ten
// cycles) in every codec's decode, and the table converts, decodes and reads its cells by the thousand.
constexpr UInt32 kTableFrames = kRate / 10;
constexpr double kAmplitude = 0.3;

struct SSpeaker
{
    const char* mName;
    UInt32 mBit;
    double mTone;
};

// ffmpeg's speakers with their WAVE mask bits (the downmix pair on the bits ffmpeg gives it), a tone each
// 100 Hz apart under the half of the rate; the LFE's low, since AAC and Vorbis code only the low band of
// it: at 16 kHz AAC's LFE keeps 40 Hz, not 70.
inline const std::vector<SSpeaker>& speakers()
{
    static const std::vector<SSpeaker> table = {
        {"FL", 0x1, 300},       {"FR", 0x2, 400},       {"FC", 0x4, 500},         {"LFE", 0x8, 40},
        {"BL", 0x10, 700},      {"BR", 0x20, 800},      {"FLC", 0x40, 900},       {"FRC", 0x80, 1000},
        {"BC", 0x100, 1100},    {"SL", 0x200, 1200},    {"SR", 0x400, 1300},      {"TC", 0x800, 1400},
        {"TFL", 0x1000, 1500},  {"TFC", 0x2000, 1600},  {"TFR", 0x4000, 1700},    {"TBL", 0x8000, 1800},
        {"TBC", 0x10000, 1900}, {"TBR", 0x20000, 2000}, {"DL", 0x20000000, 2100}, {"DR", 0x40000000, 2200}};
    return table;
}

inline const SSpeaker* speakerNamed(const std::string& name)
{
    for (const SSpeaker& speaker : speakers())
        if (name == speaker.mName)
            return &speaker;
    return nullptr;
}

// The speakers of a mask in WAVE's order, empty when it has a bit no speaker of the table has.
inline std::vector<std::string> speakersOfMask(UInt32 mask)
{
    std::vector<std::string> names;
    UInt32 known = 0;
    for (UInt32 bit = 1; bit != 0; bit <<= 1)
        for (const SSpeaker& speaker : speakers())
            if ((mask & bit) && (speaker.mBit == bit)) {
                names.push_back(speaker.mName);
                known |= bit;
            }
    return (known == mask) ? names : std::vector<std::string>();
}

inline UInt32 maskOf(const std::vector<std::string>& names)
{
    UInt32 mask = 0;
    for (const std::string& name : names)
        if (const SSpeaker* speaker = speakerNamed(name))
            mask |= speaker->mBit;
    return mask;
}

// A source of the table: the speakers its channels hold, in order, and the mask its file states. A plain
// file states none: its speakers are those of the layout this program reads its count as, the one reading
// its speaker rule, its chains and its readers take (SurroundChannelOrders::getLayoutOfSource).
struct SSource
{
    std::string mLabel;
    std::vector<std::string> mSpeakers;
    bool mStatesMask = true;
    // A file another tool wrote, or this program: the source as it is. Empty: the WAVE file the test writes.
    std::string mFile;
};

inline std::string little(UInt32 value, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size; i++)
        text += char((value >> (8 * i)) & 0xFF);
    return text;
}

// A 16-bit WAVE file of the source, frames long: each channel its speaker's tone, under an extensible format
// chunk with the speakers' mask, or a plain one.
inline std::string waveBytes(const SSource& source, UInt32 frames = kFrames)
{
    const UInt32 channels = UInt32(source.mSpeakers.size());
    std::string data;
    data.reserve(size_t(frames) * channels * 2);
    // Each channel's tone is looked up once, and each sample goes straight into the data: the tables make
    // these files by the hundred, and a lookup and a string a sample were a fifth of a column's time.
    std::vector<double> tones;
    for (const std::string& name : source.mSpeakers)
        tones.push_back(speakerNamed(name)->mTone);
    for (UInt32 frame = 0; frame < frames; frame++)
        for (const auto tone : tones) {
            const double value = kAmplitude * std::sin(2 * M_PI * tone * frame / kRate);
            const UInt16 sample = UInt16(SInt16(std::lround(value * 32767)));
            data += char(sample & 0xFF);
            data += char(sample >> 8);
        }
    const std::string plain = little(channels, 2) + little(kRate, 4) + little(kRate * channels * 2, 4) +
                              little(channels * 2, 2) + little(16, 2);
    const std::string guid("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    const std::string format = source.mStatesMask
                                   ? little(0xFFFE, 2) + plain + little(22, 2) + little(16, 2) +
                                         little(maskOf(source.mSpeakers), 4) + guid
                                   : little(1, 2) + plain;
    const std::string chunks =
        "fmt " + little(UInt32(format.size()), 4) + format + "data" + little(UInt32(data.size()), 4) + data;
    return "RIFF" + little(UInt32(chunks.size() + 4), 4) + "WAVE" + chunks;
}

// A command's output and whether it succeeded; unlike sRun a failure is the caller's to judge.
inline std::pair<bool, std::string> runCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return {false, output};
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, count);
    return {::pclose(pipe) == 0, output};
}

// The speakers of ffmpeg's "A+B+C".
inline std::vector<std::string> speakersJoined(const std::string& list)
{
    std::vector<std::string> names;
    for (size_t start = 0; start <= list.size();) {
        size_t plus = list.find('+', start);
        if (plus == std::string::npos)
            plus = list.size();
        names.push_back(list.substr(start, plus - start));
        start = plus + 1;
    }
    return names;
}

// ffmpeg's standard layouts in its listing's order: name and speakers.
inline const std::vector<std::pair<std::string, std::vector<std::string>>>& ffmpegLayoutList()
{
    static const std::vector<std::pair<std::string, std::vector<std::string>>> layouts = [] {
        std::vector<std::pair<std::string, std::vector<std::string>>> found;
        auto [ok, text] = runCommand("ffmpeg -hide_banner -layouts");
        EXPECT_TRUE(ok) << text;
        std::istringstream lines(text.substr(std::min(text.size(), text.find("Standard channel layouts"))));
        std::string line;
        std::getline(lines, line);
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string name, decomposition;
            if (!(words >> name >> decomposition))
                continue;
            found.emplace_back(name, speakersJoined(decomposition));
        }
        EXPECT_FALSE(found.empty()) << text;
        return found;
    }();
    return layouts;
}

// The same by name.
inline const std::map<std::string, std::vector<std::string>>& ffmpegLayouts()
{
    static const std::map<std::string, std::vector<std::string>> layouts(ffmpegLayoutList().begin(),
                                                                         ffmpegLayoutList().end());
    return layouts;
}

// The speakers this program reads a plain file of the count as (SurroundChannelOrders::getLayoutOfSource),
// by ffmpeg's names; empty where it reads none.
inline std::vector<std::string> plainCountSpeakers(UInt32 channels)
{
    std::vector<std::string> read;
    for (UInt32 bit :
         getWAVESpeakerBitsOfChannelMap(SurroundChannelOrders::getLayoutOfSource(UInt16(channels))))
        read.push_back(speakersOfMask(bit).empty() ? std::string() : speakersOfMask(bit)[0]);
    return (read.size() == channels) ? read : std::vector<std::string>();
}

// Every source of the table.
inline std::vector<SSource> allSources()
{
    std::vector<SSource> sources;
    // The standard layouts in ffmpeg's own order (its listing's), those of 8 channels or fewer.
    for (const auto& [name, speakers] : ffmpegLayoutList())
        if (speakers.size() <= 8)
            sources.push_back({name, speakers, true, std::string()});
    for (UInt32 channels = 1; channels <= 8; channels++) {
        const std::vector<std::string> read = plainCountSpeakers(channels);
        // Every count is read as speakers: each channel needs a speaker's tone.
        EXPECT_EQ(read.size(), channels) << "plain " << channels;
        sources.push_back({"plain " + std::to_string(channels), read, false, std::string()});
    }
    for (UInt32 mask : {0x1u, 0x8u, 0x5u, 0xCu, 0x30u, 0x600u, 0x13u, 0x500Fu}) {
        char label[32];
        std::snprintf(label, sizeof(label), "mask 0x%X", mask);
        sources.push_back({label, speakersOfMask(mask), true, std::string()});
    }
    return sources;
}

// A decoded file: the speaker each channel is said to be ("" where the file names none) and the
// interleaved samples.
struct SDecoded
{
    bool mRead = false;
    std::string mStated;
    std::vector<std::string> mNames;
    UInt32 mChannels = 0;
    std::vector<float> mSamples;
};

// The speakers a layout text of ffmpeg's stream line names: a standard name, "N channels (A+B…)", or
// "N channels" for a file that names none.
inline std::vector<std::string> namesOfFFmpegLayout(const std::string& layout, UInt32& channels)
{
    channels = 0;
    std::vector<std::string> names;
    if (auto known = ffmpegLayouts().find(layout); known != ffmpegLayouts().end()) {
        channels = UInt32(known->second.size());
        return known->second;
    }
    std::istringstream words(layout);
    std::string word;
    if (!(words >> channels >> word) || (word != "channels"))
        return names;
    names.assign(channels, "");
    const size_t open = layout.find('('), close = layout.rfind(')');
    if ((open == std::string::npos) || (close == std::string::npos))
        return names;
    return speakersJoined(layout.substr(open + 1, close - open - 1));
}

inline std::vector<float> floatsOf(const std::string& path)
{
    const std::string bytes = testfiles::sFileBytes(path);
    std::vector<float> samples(bytes.size() / 4);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// ffmpeg's decode of the files, in one process where it can open them all (it loads some two hundred
// libraries when it starts), else file by file: the layout each stream states (never guessed from the
// count) and its samples as 32-bit float in its channel order.
inline std::vector<SDecoded> decodeWithFFmpeg(const std::vector<std::string>& paths)
{
    std::vector<SDecoded> decoded(paths.size());
    if (paths.empty())
        return decoded;
    // At most a hundred files a process: each input holds its file and decoder open to the end.
    constexpr size_t kFilesAProcess = 100;
    if (paths.size() > kFilesAProcess) {
        for (size_t first = 0; first < paths.size(); first += kFilesAProcess) {
            const size_t end = std::min(paths.size(), first + kFilesAProcess);
            std::vector<SDecoded> part = decodeWithFFmpeg(std::vector<std::string>(
                paths.begin() + std::ptrdiff_t(first), paths.begin() + std::ptrdiff_t(end)));
            std::move(part.begin(), part.end(), decoded.begin() + std::ptrdiff_t(first));
        }
        return decoded;
    }
    std::string inputs, outputs;
    for (size_t i = 0; i < paths.size(); i++) {
        // Mono and stereo are what ffmpeg always takes one and two channels for; other counts unnamed.
        inputs += " -threads 1 -guess_layout_max 2 -i '" + paths[i] + "'";
        outputs += " -map " + std::to_string(i) + ":a:0 -threads 1 -c:a pcm_f32le -f f32le -y '" + paths[i] +
                   ".f32'";
    }
    auto [ok, text] = runCommand("ffmpeg -hide_banner -nostdin -filter_threads 1" + inputs + outputs);
    if (!ok && (paths.size() > 1)) {
        for (size_t i = 0; i < paths.size(); i++)
            decoded[i] = decodeWithFFmpeg({paths[i]})[0];
        return decoded;
    }
    // "  Stream #3:0…: Audio: codec…, 16000 Hz, <layout>, <sample format>…" for each input, before the
    // mapping.
    const std::string inputPart = text.substr(0, text.find("Stream mapping"));
    for (size_t i = 0; i < paths.size(); i++) {
        SDecoded& file = decoded[i];
        const size_t stream = inputPart.find("Stream #" + std::to_string(i) + ":");
        const size_t hertz = inputPart.find(" Hz, ", stream);
        if (!ok || (stream == std::string::npos) || (hertz == std::string::npos)) {
            file.mStated = text.substr(0, 2000);
            continue;
        }
        const size_t end = inputPart.find(", ", hertz + 5);
        file.mStated = inputPart.substr(hertz + 5, end - hertz - 5);
        file.mNames = namesOfFFmpegLayout(file.mStated, file.mChannels);
        file.mSamples = floatsOf(paths[i] + ".f32");
        std::remove((paths[i] + ".f32").c_str());
        file.mRead = (file.mChannels > 0) && (file.mNames.size() == file.mChannels);
    }
    return decoded;
}

// The speakers whose tones each channel holds: those at least a quarter as loud as its loudest, which
// must stand above the floor of a channel that holds none.
inline std::vector<std::set<std::string>> speakersHeard(const SDecoded& file)
{
    std::vector<std::set<std::string>> heard(file.mChannels);
    const size_t frames = (file.mChannels == 0) ? 0 : file.mSamples.size() / file.mChannels;
    std::vector<double> tones;
    for (const SSpeaker& speaker : speakers())
        tones.push_back(speaker.mTone);
    for (UInt32 channel = 0; channel < file.mChannels; channel++) {
        const std::vector<double> powers =
            tonedetection::tonePowers(file.mSamples.data(), frames, file.mChannels, channel, kRate, tones);
        std::map<std::string, double> amplitudes;
        double loudest = 0;
        for (size_t s = 0; s < speakers().size(); s++) {
            const SSpeaker& speaker = speakers()[s];
            amplitudes[speaker.mName] =
                2 * std::sqrt(std::max(0.0, powers[s])) / double(std::max<size_t>(frames, 1));
            loudest = std::max(loudest, amplitudes[speaker.mName]);
        }
        if (loudest < kAmplitude / 10)
            continue;
        for (const auto& [name, amplitude] : amplitudes)
            if (amplitude >= loudest / 4)
                heard[channel].insert(name);
    }
    return heard;
}

inline std::string textOf(const std::set<std::string>& heard)
{
    std::string text;
    for (const std::string& name : heard)
        text += (text.empty() ? "" : "+") + name;
    return text.empty() ? "silence" : text;
}

inline bool has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What a channel named by the file may hold of the source: the source's own speaker of that name; a side
// or back pair's speaker its other surround pair stands for where the file has no place for that pair (a
// 5.1(side) written as 5.1); a matrix-encoded pair for a left and right and the other way round; mono's
// centre the source's front pair folded where the source has no centre; a pair of left and right a mono
// source's centre. Silence where the source has nothing for it.
inline std::set<std::string> allowedFor(const std::string& name, const std::vector<std::string>& source,
                                        const std::vector<std::string>& file)
{
    if (has(source, name))
        return {name};
    static const std::map<std::string, std::string> kOtherSurround = {
        {"BL", "SL"}, {"BR", "SR"}, {"SL", "BL"}, {"SR", "BR"}};
    if (auto other = kOtherSurround.find(name);
        (other != kOtherSurround.end()) && has(source, other->second) && !has(file, other->second))
        return {other->second};
    static const std::map<std::string, std::string> kMatrix = {
        {"FL", "DL"}, {"FR", "DR"}, {"DL", "FL"}, {"DR", "FR"}};
    if (auto matrix = kMatrix.find(name); (matrix != kMatrix.end()) && has(source, matrix->second))
        return {matrix->second};
    if ((file == std::vector<std::string>{"FC"}) && has(source, "FL") && has(source, "FR"))
        return {"FL", "FR"};
    if ((file == std::vector<std::string>{"FC"}) && has(source, "DL") && has(source, "DR"))
        return {"DL", "DR"};
    if ((source == std::vector<std::string>{"FC"}) && ((name == "FL") || (name == "FR")))
        return {"FC"};
    return {};
}

// How a Channels entry treats the source's channels: kept as they are in their order ("Unchanged", or a
// plain count: the first channels), or picked by the speakers the entry names.
enum class EEntryKind { kKeepsOrder, kNamesSpeakers };

// What is wrong with a written file as one reader names and decodes it; empty when it is right. Each
// channel the reader names holds what allowedFor says; a channel it names none of holds, for an entry that
// keeps the order, the source's channel of its place (silence past the source's channels), else some one
// speaker of the source or silence. The entry's speakers the source has are each somewhere (claimed: the
// speakers of the entry, or the source's first channels); a file of none of the source's tones should not
// have been written.
inline std::string judge(const SDecoded& file, const SSource& from, EEntryKind kind,
                         const std::vector<std::string>& claimed)
{
    const std::vector<std::string>& source = from.mSpeakers;
    if (!file.mRead)
        return "not read (" + file.mStated + ")";
    const std::vector<std::set<std::string>> heard = speakersHeard(file);
    std::string wrong;
    std::set<std::string> everything;
    for (UInt32 channel = 0; channel < file.mChannels; channel++) {
        everything.insert(heard[channel].begin(), heard[channel].end());
        const std::string& name = file.mNames[channel];
        std::set<std::string> allowed;
        bool anyOne = false;
        if (!name.empty())
            allowed = allowedFor(name, source, file.mNames);
        else if (kind == EEntryKind::kKeepsOrder) {
            if (channel < source.size())
                allowed = {source[channel]};
        } else
            anyOne = (heard[channel].size() == 1) && has(source, *heard[channel].begin());
        if (!anyOne && (heard[channel] != allowed))
            wrong += " " + (name.empty() ? "channel " + std::to_string(channel + 1) : name) + " holds " +
                     textOf(heard[channel]) + " (not " + textOf(allowed) + ");";
    }
    for (const std::string& speaker : claimed)
        if (has(source, speaker) && (everything.count(speaker) == 0))
            wrong += " " + speaker + " lost;";
    if (everything.empty())
        wrong += " none of the source's speakers;";
    return wrong.empty() ? std::string() : "states " + file.mStated + ":" + wrong;
}

// The speakers ffmpeg names for each channel of a decoded file; a file that names none by the plain reading
// of its count, as this program reads such a file; empty where some channel stays unnamed.
inline std::vector<std::string> namesRead(const SDecoded& file)
{
    std::vector<std::string> names = file.mNames;
    if (std::all_of(names.begin(), names.end(), [](const std::string& name) { return name.empty(); }))
        names = plainCountSpeakers(file.mChannels);
    if ((names.size() != file.mChannels) || has(names, ""))
        return {};
    return names;
}

// The path ffmpeg decodes for a file: what ffmpeg has no reader of goes through another tool's decode into a
// WAVE file beside it. Sound Designer II keeps its format in the resource fork, which libsndfile reads; Ogg
// FLAC's mask comment, and FLAC of 32 bits (which ffmpeg 5.1 decodes to nothing, as a float source kept
// "Unchanged" gives), are read by the flac tool, whose decode writes the comment's speakers as the mask. So
// is any FLAC file's mask comment: ffmpeg 5.1 drops it for its count's default layout when its parser takes
// bytes of a frame's audio for a frame header, which a single short frame of some audio has.
inline std::string pathForFFmpeg(const std::string& path, bool oggFLAC)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".sd2") {
        runCommand("sndfile-convert -float32 '" + path + "' '" + path + ".wav'");
        return path + ".wav";
    }
    // One call: the depth on its first line, then the mask comment when there is one.
    const auto flacToolReads = [&path] {
        const std::string shown =
            runCommand("metaflac --show-bps --show-tag=WAVEFORMATEXTENSIBLE_CHANNEL_MASK '" + path + "'")
                .second;
        return (shown.rfind("32\n", 0) == 0) || (shown.find('\n') + 1 < shown.size());
    };
    if (oggFLAC || ((extension == ".flac") && flacToolReads())) {
        runCommand("flac -s -f -d -o '" + path + ".wav' '" + path + "'");
        return path + ".wav";
    }
    return path;
}

// The files that are sources of their own: those whose every channel ffmpeg names (a plain count by this
// program's reading of it) and holds that speaker's tone alone, by the speakers ffmpeg reads. A file another
// tool wrote as other speakers than it was given (Vorbis has no quadraphonic of side surrounds, and makes
// it of back surrounds) or as a layout ffmpeg can't name is no source to judge by.
inline std::vector<SSource> sourcesOfFiles(const std::vector<std::string>& paths,
                                           const std::vector<std::string>& labels,
                                           const std::vector<std::string>& decodedPaths)
{
    std::vector<SSource> sources;
    const std::vector<SDecoded> decoded = decodeWithFFmpeg(decodedPaths);
    for (size_t i = 0; i < paths.size(); i++) {
        if (!decoded[i].mRead)
            continue;
        const std::vector<std::string> names = namesRead(decoded[i]);
        const std::vector<std::set<std::string>> heard = speakersHeard(decoded[i]);
        bool own = !names.empty();
        for (size_t channel = 0; own && (channel < names.size()); channel++)
            own = heard[channel] == std::set<std::string>{names[channel]};
        if (own)
            sources.push_back({labels[i], names, true, paths[i]});
    }
    return sources;
}

// The sources of files kept in a folder (a shared fixture's, SharedFixtures.h), listed in its "sources.txt"
// by their paths inside it, so that the folder reads the same wherever it is moved: a line each of label,
// file, whether it states a mask, and speakers joined by "+", between tabs.
inline bool writeSourceList(const std::string& folder, const std::vector<SSource>& sources)
{
    std::ofstream list(folder + "/sources.txt", std::ios::binary | std::ios::trunc);
    for (const SSource& source : sources) {
        std::string file = source.mFile;
        if (file.rfind(folder + "/", 0) == 0)
            file = file.substr(folder.size() + 1);
        else if (!file.empty())
            return false;
        std::string speakers;
        for (const std::string& speaker : source.mSpeakers)
            speakers += (speakers.empty() ? "" : "+") + speaker;
        list << source.mLabel << '\t' << file << '\t' << (source.mStatesMask ? 1 : 0) << '\t' << speakers
             << '\n';
    }
    return bool(list.flush());
}

inline std::vector<SSource> readSourceList(const std::string& folder)
{
    std::vector<SSource> sources;
    std::ifstream list(folder + "/sources.txt", std::ios::binary);
    std::string line;
    while (std::getline(list, line)) {
        std::vector<std::string> fields;
        for (size_t start = 0;;) {
            const size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (fields.size() != 4) {
            ADD_FAILURE() << "a damaged line in " << folder << "/sources.txt: " << line;
            continue;
        }
        sources.push_back({fields[0],
                           fields[3].empty() ? std::vector<std::string>() : speakersJoined(fields[3]),
                           fields[2] == "1", fields[1].empty() ? std::string() : folder + "/" + fields[1]});
    }
    return sources;
}

// Writes the sources' WAVE files of the table's length into the folder, each by its index; answers their
// paths.
inline std::vector<std::string> writeWAVEFiles(const std::vector<SSource>& sources, const std::string& folder)
{
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (size_t s = 0; s < sources.size(); s++) {
        paths.push_back(folder + "/in" + std::to_string(s) + ".wav");
        std::ofstream(paths.back(), std::ios::binary) << waveBytes(sources[s], kTableFrames);
    }
    return paths;
}

// The platform's layout tags of AIFF's 'CHAN' chunk, each with its speakers in the order its files hold them
// (by ffmpeg's names: the tags' surround pair "Ls Rs" is the back pair, "Rls Rrs" and the octagon's wide
// pair the side pair, "Cs" the back centre, "Lt Rt" the downmix pair), as other tools write them. Left out:
// the two tags whose files ffmpeg writes in an order of its own (ITU 2/2, MPEG 7.1 A), which its own AIFF
// sources bring.
inline const std::vector<std::pair<UInt32, std::vector<std::string>>>& aiffLayoutTags()
{
    using Speakers = std::vector<std::string>;
    static const std::vector<std::pair<UInt32, Speakers>> tags = {
        {0x640001, {"FC"}},
        {0x650002, {"FL", "FR"}},
        {0x660002, {"FL", "FR"}},
        {0x670002, {"DL", "DR"}},
        {0x6C0004, {"FL", "FR", "BL", "BR"}},
        {0x6D0005, {"FL", "FR", "BL", "BR", "FC"}},
        {0x6E0006, {"FL", "FR", "BL", "BR", "FC", "BC"}},
        {0x6F0008, {"FL", "FR", "BL", "BR", "FC", "BC", "SL", "SR"}},
        {0x710003, {"FL", "FR", "FC"}},
        {0x720003, {"FC", "FL", "FR"}},
        {0x730004, {"FL", "FR", "FC", "BC"}},
        {0x740004, {"FC", "FL", "FR", "BC"}},
        {0x750005, {"FL", "FR", "FC", "BL", "BR"}},
        {0x760005, {"FL", "FR", "BL", "BR", "FC"}},
        {0x770005, {"FL", "FC", "FR", "BL", "BR"}},
        {0x780005, {"FC", "FL", "FR", "BL", "BR"}},
        {0x790006, {"FL", "FR", "FC", "LFE", "BL", "BR"}},
        {0x7A0006, {"FL", "FR", "BL", "BR", "FC", "LFE"}},
        {0x7B0006, {"FL", "FC", "FR", "BL", "BR", "LFE"}},
        {0x7C0006, {"FC", "FL", "FR", "BL", "BR", "LFE"}},
        {0x7D0007, {"FL", "FR", "FC", "LFE", "BL", "BR", "BC"}},
        {0x7F0008, {"FC", "FLC", "FRC", "FL", "FR", "BL", "BR", "LFE"}},
        {0x800008, {"FL", "FR", "FC", "LFE", "BL", "BR", "SL", "SR"}},
        {0x810008, {"FL", "FR", "BL", "BR", "FC", "LFE", "FLC", "FRC"}},
        {0x820008, {"FL", "FR", "FC", "LFE", "BL", "BR", "DL", "DR"}},
        {0x830003, {"FL", "FR", "BC"}},
        {0x850003, {"FL", "FR", "LFE"}},
        {0x860004, {"FL", "FR", "LFE", "BC"}},
        {0x870005, {"FL", "FR", "LFE", "BL", "BR"}},
        {0x880004, {"FL", "FR", "FC", "LFE"}},
        {0x890005, {"FL", "FR", "FC", "LFE", "BC"}},
        {0x8A0005, {"FL", "FR", "BL", "BR", "LFE"}},
        {0x8B0006, {"FL", "FR", "BL", "BR", "FC", "BC"}},
        {0x8C0007, {"FL", "FR", "BL", "BR", "FC", "SL", "SR"}},
        {0x8D0006, {"FC", "FL", "FR", "BL", "BR", "BC"}},
        {0x8E0007, {"FC", "FL", "FR", "BL", "BR", "BC", "LFE"}},
        {0x8F0007, {"FC", "FL", "FR", "BL", "BR", "SL", "SR"}},
        {0x900008, {"FC", "FL", "FR", "BL", "BR", "SL", "SR", "BC"}},
        {0x940007, {"FL", "FR", "BL", "BR", "FC", "FLC", "FRC"}},
        {0x950002, {"FC", "LFE"}},
        {0x960003, {"FL", "FC", "FR"}},
        {0x970004, {"FL", "FC", "FR", "BC"}},
        {0x980004, {"FL", "FC", "FR", "LFE"}},
        {0x990004, {"FL", "FR", "BC", "LFE"}},
        {0x9A0005, {"FL", "FC", "FR", "BC", "LFE"}},
    };
    return tags;
}

inline std::string big(UInt32 value, size_t size)
{
    std::string text;
    for (size_t i = size; i > 0; i--)
        text += char((value >> (8 * (i - 1))) & 0xFF);
    return text;
}

// A 16-bit AIFF file of the speakers' tones of the table's length, whose 'CHAN' chunk is the tag alone (12
// bytes, as ffmpeg writes it).
inline std::string aiffBytesWithTag(const std::vector<std::string>& speakers, UInt32 tag)
{
    const UInt32 channels = UInt32(speakers.size());
    std::string data;
    data.reserve(size_t(kTableFrames) * channels * 2);
    for (UInt32 frame = 0; frame < kTableFrames; frame++)
        for (const std::string& name : speakers) {
            const double value = kAmplitude * std::sin(2 * M_PI * speakerNamed(name)->mTone * frame / kRate);
            data += big(UInt32(UInt16(SInt16(std::lround(value * 32767)))), 2);
        }
    // The rate as an 80-bit extended float: 16000 is 1.953125 × 2^13.
    static_assert(kRate == 16000);
    const std::string rate = big(16383 + 13, 2) + big(0xFA000000, 4) + big(0, 4);
    const std::string comm =
        "COMM" + big(18, 4) + big(channels, 2) + big(kTableFrames, 4) + big(16, 2) + rate;
    const std::string chan = "CHAN" + big(12, 4) + big(tag, 4) + big(0, 4) + big(0, 4);
    const std::string ssnd = "SSND" + big(UInt32(data.size() + 8), 4) + big(0, 4) + big(0, 4) + data;
    const std::string body = "AIFF" + comm + chan + ssnd;
    return "FORM" + big(UInt32(body.size()), 4) + body;
}

// AIFF files of every layout tag of aiffLayoutTags, made in the folder. ffmpeg 5.1 takes most of these tags
// for its own order of their speakers without moving the samples, so its reading of them vouches for
// nothing: the sources are the speakers the tags name.
inline std::vector<SSource> aiffLayoutTagSources(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    std::vector<SSource> sources;
    for (const auto& [tag, speakers] : aiffLayoutTags()) {
        char label[32];
        std::snprintf(label, sizeof(label), "AIFF tag 0x%06X", unsigned(tag));
        const std::string path = folder + "/" + std::string(label + 5) + ".aif";
        std::ofstream(path, std::ios::binary) << aiffBytesWithTag(speakers, tag);
        sources.push_back({label, speakers, true, path});
    }
    return sources;
}

// The table's layouts as other tools write them, made in the folder: ffmpeg's WAVE (integer and 32-bit
// float), AIFF, FLAC, Ogg Vorbis and AAC of every layout ffmpeg names, each format in one ffmpeg run (file by
// file where a format refuses some layout); the flac tool's FLAC of every source of the table, with its mask
// comment, and of its plain counts and named layouts without one (FLAC's own layouts of the count); sox's
// WAVE and libsndfile's Sound Designer II of the plain counts. Only files that are sources of their own are
// kept (sourcesOfFiles). Then AIFF of every layout tag (aiffLayoutTagSources). They come in families, each
// made alone (otherToolSources makes one), so that a test of one family makes only its files.
enum class EToolFamily {
    // ffmpeg's formats, in the order of its run below.
    kFFmpegWAVE,
    kFFmpegFloatWAVE,
    kFFmpegAIFF,
    kFFmpegFLAC,
    kFFmpegOggVorbis,
    kFFmpegAAC,
    kFlacTool,
    kSoxAndLibsndfile,
    kAIFFLayoutTags,
};
constexpr size_t kToolFamilies = size_t(EToolFamily::kAIFFLayoutTags) + 1;

inline const char* toolFamilyName(EToolFamily family)
{
    static const char* const kNames[kToolFamilies] = {
        "ffmpeg WAVE", "ffmpeg float WAVE", "ffmpeg AIFF",        "ffmpeg FLAC",     "ffmpeg Ogg Vorbis",
        "ffmpeg AAC",  "flac tool",         "sox and libsndfile", "AIFF layout tags"};
    return kNames[size_t(family)];
}

inline std::vector<SSource> otherToolSources(const std::string& folder, EToolFamily family)
{
    if (family == EToolFamily::kAIFFLayoutTags)
        return aiffLayoutTagSources(folder + "/tags");
    const std::vector<SSource> made = allSources();
    const std::vector<std::string> wave = writeWAVEFiles(made, folder + "/made");
    std::vector<std::string> paths, labels;
    auto add = [&](const std::string& path, const std::string& label) {
        if (std::filesystem::exists(path)) {
            paths.push_back(path);
            labels.push_back(label);
        }
    };

    // Each format of every layout ffmpeg names, but Vorbis of the layouts of its counts (ffmpeg takes others
    // for them, as other speakers) and AAC of all but the downmix pair, which its encoder refuses.
    struct SFFmpegFormat
    {
        const char* mName;
        const char* mExtension;
        const char* mOptions;
        std::set<std::string> mOnly;
        std::set<std::string> mNot;
    };
    const SFFmpegFormat formats[] = {{"ffmpeg WAVE", "wav", "-c:a pcm_s16le", {}, {}},
                                     {"ffmpeg float WAVE", "wav", "-c:a pcm_f32le", {}, {}},
                                     {"ffmpeg AIFF", "aif", "-c:a pcm_s16be", {}, {}},
                                     {"ffmpeg FLAC", "flac", "-c:a flac", {}, {}},
                                     {"ffmpeg Ogg Vorbis",
                                      "ogg",
                                      "-c:a libvorbis",
                                      {"mono", "stereo", "3.0", "quad", "5.0", "5.1", "6.1", "7.1"},
                                      {}},
                                     {"ffmpeg AAC", "m4a", "-c:a aac -b:a 256k", {}, {"downmix"}}};
    static_assert(sizeof(formats) / sizeof(formats[0]) == size_t(EToolFamily::kFFmpegAAC) + 1,
                  "a family for each of ffmpeg's formats");
    for (size_t f = 0; f < std::size(formats); f++) {
        if (f != size_t(family))
            continue;
        std::vector<size_t> named;
        for (size_t s = 0; s < made.size(); s++)
            if ((ffmpegLayouts().count(made[s].mLabel) != 0) &&
                (formats[f].mOnly.empty() || (formats[f].mOnly.count(made[s].mLabel) != 0)) &&
                (formats[f].mNot.count(made[s].mLabel) == 0))
                named.push_back(s);
        auto output = [&](size_t s) {
            return folder + "/ffmpeg" + std::to_string(f) + "-" + std::to_string(s) + "." +
                   formats[f].mExtension;
        };
        auto command = [&](const std::vector<size_t>& which) {
            std::string inputs, outputs;
            for (size_t i = 0; i < which.size(); i++) {
                inputs += " -i '" + wave[which[i]] + "'";
                outputs += " -map " + std::to_string(i) + ":a:0 " + formats[f].mOptions + " -y '" +
                           output(which[i]) + "'";
            }
            return runCommand("ffmpeg -hide_banner -nostdin -v error -threads 1" + inputs + outputs).first;
        };
        if (!command(named))
            for (size_t s : named)
                command({s});
        for (size_t s : named)
            add(output(s), std::string(formats[f].mName) + " " + made[s].mLabel);
    }

    // The flac tool writes its outputs beside its inputs, in one run for all of them.
    for (const bool withMask : {true, false}) {
        if (family != EToolFamily::kFlacTool)
            break;
        const std::string tool = folder + (withMask ? "/flac" : "/flac-nomask");
        std::filesystem::create_directories(tool);
        std::string inputs;
        for (size_t s = 0; s < made.size(); s++)
            if (withMask || (ffmpegLayouts().count(made[s].mLabel) != 0) || !made[s].mStatesMask) {
                std::filesystem::copy_file(wave[s], tool + "/" + std::to_string(s) + ".wav");
                inputs += " '" + tool + "/" + std::to_string(s) + ".wav'";
            }
        runCommand(std::string("flac -s -f") + (withMask ? "" : " --channel-map=none") + inputs);
        for (size_t s = 0; s < made.size(); s++)
            add(tool + "/" + std::to_string(s) + ".flac",
                std::string(withMask ? "flac tool " : "flac tool without mask ") + made[s].mLabel);
    }
    for (size_t s = 0; (family == EToolFamily::kSoxAndLibsndfile) && (s < made.size()); s++)
        if (!made[s].mStatesMask) {
            const std::string path = folder + "/sox" + std::to_string(s) + ".wav";
            runCommand("sox '" + wave[s] + "' '" + path + "'");
            add(path, "sox " + made[s].mLabel);
        }
    // libsndfile's Sound Designer II of the plain counts: its sidecar the bare fork, which states the count
    // alone.
    for (size_t s = 0; (family == EToolFamily::kSoxAndLibsndfile) && (s < made.size()); s++)
        if (!made[s].mStatesMask) {
            const std::string path = folder + "/sndfile" + std::to_string(s) + ".sd2";
            runCommand("sndfile-convert -pcm24 '" + wave[s] + "' '" + path + "'");
            add(path, "libsndfile " + made[s].mLabel);
        }
    std::vector<std::string> decodedPaths = paths;
    for (std::string& path : decodedPaths)
        if (std::filesystem::path(path).extension() == ".sd2")
            path = pathForFFmpeg(path, false);
    return sourcesOfFiles(paths, labels, decodedPaths);
}

} // namespace speakermatrix
