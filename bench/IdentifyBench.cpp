// Identifying a folder of 10,000 small files through the media file registry: every readable type (WAVE
// in its codecs, Broadcast WAVE, AIFF and AIFF-C, AU, FLAC native and in Ogg, Ogg Vorbis, MP3 CBR and VBR,
// MPEG-4 AAC and ALAC, Sound Designer II) and files that are no audio (text, PNG, random bytes, each format's
// header cut short), against ffprobe on a sample of 300 of the same files in the same run, one process per
// file as a user's script would run it. The counter ours/peer is our per-file time over ffprobe's (at most
// 0.1 is the goal); files_per_s and ffprobe_files_per_s are the rates, identified the files taken as audio.

#include <benchmark/benchmark.h>

#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr UInt32 kFileCount = 10000;
constexpr UInt32 kPeerSampleCount = 300;

// Runs the tool with the arguments (no shell), its output thrown away; answers whether it ended well.
bool sRun(const std::vector<std::string>& arguments)
{
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    return (::waitpid(pid, &status, 0) == pid) && WIFEXITED(status) && (WEXITSTATUS(status) == 0);
}

std::vector<char> sReadBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(stream), {});
}

void sWriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), std::streamsize(bytes.size()));
}

// A fifth of a second of 16-bit stereo Sound Designer II through the registry's writer (no peer writes
// it); false when a step fails.
bool sWriteSD2(const std::string& path)
{
    CFileMediaInfo info(nullptr);
    info.setFileTypeID('Sd2f');
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    track->setCodecTypeID('NONE');
    track->setBits(16);
    track->setSampleRate(44100);
    track->setChannelMap(2);
    CFileX destination(CURLX(CString(path), false, 0));
    std::unique_ptr<CMediaFile> writer = CMediaFileRegistry::createWriteMediaFile(
        CMediaFileRegistry::getWriteFileInfoForType('Sd2f'), &destination, &info);
    if (!writer)
        return false;
    writer->setWriteInfo(nullptr, nullptr, 0);
    if (writer->prepareForWrite() != kNoError)
        return false;
    CAudioTrackMediaInfo format(nullptr);
    format = *writer->getEncodingAudioTrackMediaInfos(0)[0];
    writer->setEncodingAudioTrackMediaInfo(0, format);
    constexpr UInt32 kFrames = 8820;
    std::vector<UInt8> bytes(kFrames * 4);
    for (UInt32 frame = 0; frame < kFrames; frame++) {
        SInt16 sample = SInt16(8000 * std::sin(2 * M_PI * 440.0 * frame / 44100));
        for (UInt32 b = 0; b < 4; b++)
            bytes[frame * 4 + b] = UInt8((format.isDataBigEndian() == (b % 2 == 0)) ? (sample >> 8) : sample);
    }
    CAudioData data(bytes.data(), UInt32(bytes.size()), UInt32(bytes.size()), kFrames, kFrames);
    if (writer->writeAudioData(0, &data) != kNoError)
        return false;
    UInt32 fileIndex = 0;
    return writer->completeWriting(fileIndex) == kNoError;
}

struct STemplate
{
    std::string mName;
    // The AppleDouble sidecar that holds a Sound Designer II file's resource fork.
    bool mHasSidecar = false;
    bool mIsAudio = true;
};

struct SFolder
{
    std::string mFolder;
    std::vector<std::string> mFiles;
    UInt32 mAudioFiles = 0;
    double mFFprobeSecondsPerFile = 0;
    std::string mError;
};

// The templates, made in `folder/templates`; empty with the error when a peer fails.
std::vector<STemplate> sMakeTemplates(const std::string& folder, std::string& error)
{
    std::string t = folder + "/templates/";
    std::filesystem::create_directories(t);
    std::string source = t + "source.wav";
    if (!sRun({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "0.2", "sine", "440",
               "sine", "1250", "gain", "-6"})) {
        error = "sox could not make the source";
        return {};
    }
    auto ffmpeg = [&](const std::string& name, std::vector<std::string> codec) {
        std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-y", "-i", source};
        arguments.insert(arguments.end(), codec.begin(), codec.end());
        arguments.push_back(t + name);
        return arguments;
    };
    const std::vector<std::pair<std::string, std::vector<std::string>>> audio = {
        {"pcm16.wav", ffmpeg("pcm16.wav", {"-c:a", "pcm_s16le"})},
        {"pcm24.wav", ffmpeg("pcm24.wav", {"-c:a", "pcm_s24le"})},
        {"float.wav", ffmpeg("float.wav", {"-c:a", "pcm_f32le"})},
        {"ima.wav", ffmpeg("ima.wav", {"-c:a", "adpcm_ima_wav", "-block_size", "512"})},
        {"alaw.wav", ffmpeg("alaw.wav", {"-c:a", "pcm_alaw"})},
        {"ulaw.wav", ffmpeg("ulaw.wav", {"-c:a", "pcm_mulaw"})},
        {"bext.wav", ffmpeg("bext.wav", {"-c:a", "pcm_s16le", "-write_bext", "1"})},
        {"plain.aif", ffmpeg("plain.aif", {"-c:a", "pcm_s16be"})},
        {"sowt.aif", ffmpeg("sowt.aif", {"-c:a", "pcm_s16le"})},
        {"pcm.au", ffmpeg("pcm.au", {"-c:a", "pcm_s16be"})},
        {"aac.m4a", ffmpeg("aac.m4a", {"-c:a", "aac", "-b:a", "128k"})},
        {"alac.m4a", ffmpeg("alac.m4a", {"-c:a", "alac"})},
        {"vorbis.ogg", ffmpeg("vorbis.ogg", {"-c:a", "libvorbis", "-q:a", "3"})},
        {"native.flac", {"flac", "-s", "-f", "-o", t + "native.flac", source}},
        {"flac.ogg", {"flac", "-s", "-f", "--ogg", "-o", t + "flac.ogg", source}},
        {"cbr.mp3", {"lame", "--quiet", "-b", "128", "--tt", "Bench", source, t + "cbr.mp3"}},
        {"vbr.mp3", {"lame", "--quiet", "-V", "4", source, t + "vbr.mp3"}},
    };
    std::vector<STemplate> templates;
    for (const auto& [name, arguments] : audio) {
        if (!sRun(arguments)) {
            error = "could not make " + name + " with " + arguments[0];
            return {};
        }
        templates.push_back({name});
    }
    if (!sWriteSD2(t + "take.sd2")) {
        error = "could not write the Sound Designer II file";
        return {};
    }
    templates.push_back({"take.sd2", true});

    // Files that are no audio.
    std::mt19937 random(44);
    std::vector<char> noise(4096);
    for (char& byte : noise)
        byte = char(random());
    sWriteBytes(t + "random.bin", noise);
    templates.push_back({"random.bin", false, false});
    std::string text = "Take notes: the second half of the session runs long.\n";
    sWriteBytes(t + "notes.txt", std::vector<char>(text.begin(), text.end()));
    templates.push_back({"notes.txt", false, false});
    if (!sRun({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=16x16", "-frames:v", "1",
               t + "image.png"})) {
        error = "ffmpeg could not make the PNG";
        return {};
    }
    templates.push_back({"image.png", false, false});
    // Each format's header cut short.
    for (const char* name :
         {"pcm16.wav", "plain.aif", "pcm.au", "aac.m4a", "vorbis.ogg", "native.flac", "cbr.mp3"}) {
        std::vector<char> bytes = sReadBytes(t + name);
        bytes.resize(std::min<size_t>(bytes.size(), 24));
        std::string cut = std::string("cut-") + name;
        sWriteBytes(t + cut, bytes);
        templates.push_back({cut, false, false});
    }
    return templates;
}

// The folder of 10,000 copies of the templates in turn, and ffprobe's time per file over every 33rd.
const SFolder& sFolder()
{
    static const SFolder sTheFolder = [] {
        SFolder folder;
        char name[] = "/tmp/brindlewood-identify-bench-XXXXXX";
        if (::mkdtemp(name) == nullptr) {
            folder.mError = "no temporary folder";
            return folder;
        }
        folder.mFolder = name;
        std::vector<STemplate> templates = sMakeTemplates(folder.mFolder, folder.mError);
        if (templates.empty())
            return folder;
        std::string files = folder.mFolder + "/files/";
        std::filesystem::create_directories(files);
        for (UInt32 i = 0; i < kFileCount; i++) {
            const STemplate& from = templates[i % templates.size()];
            std::string to = files + std::to_string(i) + "-" + from.mName;
            std::filesystem::copy_file(folder.mFolder + "/templates/" + from.mName, to);
            if (from.mHasSidecar && std::filesystem::exists(folder.mFolder + "/templates/._" + from.mName))
                std::filesystem::copy_file(folder.mFolder + "/templates/._" + from.mName,
                                           files + "._" + std::to_string(i) + "-" + from.mName);
            folder.mFiles.push_back(to);
            folder.mAudioFiles += from.mIsAudio ? 1 : 0;
        }
        // The first pass warms the page cache for both.
        UInt32 step = kFileCount / kPeerSampleCount;
        for (int pass = 0; pass < 2; pass++) {
            auto start = std::chrono::steady_clock::now();
            for (UInt32 i = 0; i < kPeerSampleCount; i++)
                sRun({"ffprobe", "-v", "error", "-show_format", "-show_streams", folder.mFiles[i * step]});
            folder.mFFprobeSecondsPerFile =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                kPeerSampleCount;
        }
        return folder;
    }();
    return sTheFolder;
}

void sIdentifyFolder(benchmark::State& state)
{
    startupMediaLayer();
    const SFolder& folder = sFolder();
    if (!folder.mError.empty()) {
        state.SkipWithError(folder.mError.c_str());
        return;
    }
    UInt32 identified = 0;
    std::chrono::steady_clock::duration identifying{};
    for (auto _ : state) {
        identified = 0;
        auto start = std::chrono::steady_clock::now();
        for (const std::string& path : folder.mFiles) {
            CFileX file(CURLX(CString(path.c_str()), false, 0));
            CFileMediaInfo info(nullptr);
            CMediaFileMetadata metadata;
            identified += CMediaFileRegistry::canIDFile(&file, &info, &metadata) ? 1 : 0;
        }
        identifying += std::chrono::steady_clock::now() - start;
    }
    double seconds = std::chrono::duration<double>(identifying).count() / double(state.iterations());
    double ours = kFileCount / seconds;
    double peer = 1.0 / folder.mFFprobeSecondsPerFile;
    state.SetItemsProcessed(SInt64(state.iterations()) * kFileCount);
    state.counters["files_per_s"] = ours;
    state.counters["ffprobe_files_per_s"] = peer;
    state.counters["ours/peer"] = peer / ours;
    state.counters["identified"] = identified;
    state.counters["audio_files"] = folder.mAudioFiles;
    if (identified != folder.mAudioFiles)
        state.SkipWithError("identified another number of files than the folder's audio files");
    std::filesystem::remove_all(folder.mFolder);
}

} // namespace

BENCHMARK(sIdentifyFolder)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
