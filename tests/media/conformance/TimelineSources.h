// The sources the timeline tables' rows are made from (TimelineTests.cpp, MPEGTimelineTests.cpp): noise made
// by sox, encoded by the flac tool, oggenc and ffmpeg, and noise holding bytes shaped as a FLAC frame header.
// Each is made in a folder of the process when a row first asks for it, so that a process running a share of
// the rows makes only what those rows are made from.
#pragma once

#include "TimelineSupport.h"

#include "../../CodecSourceFiles.h"
#include "../../TemporaryFolder.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace timeline {

// The frames of source.wav, by which the rows place joins and losses.
constexpr UInt32 kTimelineFrames = 176400;

// White noise at full scale, which the flac tool stores verbatim, with a frame header planted in the audio
// of every block of 4,096 frames: a copy of what no reader is to take for a frame.
inline std::vector<int16_t> headerShapedNoise()
{
    std::vector<int16_t> samples(size_t(kTimelineFrames) * 2);
    UInt32 state = 2024;
    for (int16_t& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = int16_t(state >> 16);
    }
    UInt8 header[6] = {0xFF, 0xF8, 0xC9, 0x18, 0x05, 0};
    header[5] = flacCRC8(header, 5);
    for (size_t block = 0; block + 4096 <= kTimelineFrames; block += 4096)
        for (size_t word = 0; word < 3; word++)
            for (size_t channel = 0; channel < 2; channel++)
                samples[(block + 1000 + word) * 2 + channel] =
                    int16_t(UInt16((header[2 * word] << 8) | header[2 * word + 1]));
    return samples;
}

// A tool's run; its complaint fails the test where the run fails.
inline bool runTool(const std::vector<std::string>& command)
{
    SPeerRun run = runPeer(command);
    EXPECT_EQ(run.mStatus, 0) << describe(command) << "\n" << run.mOutput;
    return run.mStatus == 0;
}

// A source of the rows: its name, the source it is made from (none: made from nothing) and the command that
// makes it, whose "{in}" and "{out}" stand for their paths.
struct STimelineSource
{
    const char* mName;
    const char* mFrom;
    std::vector<std::string> mCommand;
};

inline const STimelineSource kTimelineSources[] = {
    // Noise that never repeats, so that audio from the wrong place can't match.
    {"source.wav",
     nullptr,
     {"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "{out}", "synth", "4", "pinknoise", "vol",
      "0.5"}},
    // Another sound, shorter, for joins.
    {"second.wav",
     nullptr,
     {"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "{out}", "synth", "1.5", "brownnoise", "vol",
      "0.5"}},
    // Other noise as long, for the second part of a join of MPEG audio.
    {"other.wav",
     nullptr,
     {"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "{out}", "synth", "4", "brownnoise", "vol",
      "0.5"}},
    // Six channels of 24-bit brown noise whose frame at 2.82 s holds, in its audio, bytes that read as the
    // header of a frame numbered 5: sox's noise from where one such frame begins.
    {"brown.wav",
     nullptr,
     {"sox", "-R", "-n", "-r", "48000", "-c", "6", "-b", "24", "{out}", "synth", "88.4", "brownnoise", "vol",
      "0.5", "trim", "4046848s", "4"}},
    {"flac.flac", "source.wav", {"flac", "-s", "-f", "-o", "{out}", "{in}"}},
    {"second.flac", "second.wav", {"flac", "-s", "-f", "-o", "{out}", "{in}"}},
    // Frames of 1,152 samples, for joins of streams of other block sizes.
    {"small-blocks.flac", "second.wav", {"flac", "-s", "-f", "-b", "1152", "-o", "{out}", "{in}"}},
    {"brown.flac", "brown.wav", {"flac", "-s", "-f", "-o", "{out}", "{in}"}},
    {"shaped.flac", "shaped.wav", {"flac", "-s", "-f", "-o", "{out}", "{in}"}},
    {"flac.oga", "source.wav", {"flac", "-s", "-f", "--ogg", "-o", "{out}", "{in}"}},
    // flac gives every file it makes in one second the same serial number unless told.
    {"second.oga", "second.wav", {"flac", "-s", "-f", "--ogg", "--serial-number=7", "-o", "{out}", "{in}"}},
    {"ffmpeg.oga", "source.wav", {"ffmpeg", "-v", "error", "-y", "-i", "{in}", "-c:a", "flac", "{out}"}},
    {"ffmpeg-second.oga",
     "second.wav",
     {"ffmpeg", "-v", "error", "-y", "-i", "{in}", "-c:a", "flac", "{out}"}},
    {"oggenc.ogg", "source.wav", {"oggenc", "-Q", "-o", "{out}", "{in}"}},
    {"second.ogg", "second.wav", {"oggenc", "-Q", "-o", "{out}", "{in}"}},
    {"ffmpeg.ogg", "source.wav", {"ffmpeg", "-v", "error", "-y", "-i", "{in}", "-c:a", "libvorbis", "{out}"}},
    {"second-ffmpeg.ogg",
     "second.wav",
     {"ffmpeg", "-v", "error", "-y", "-i", "{in}", "-c:a", "libvorbis", "{out}"}},
    // Links a chain of Vorbis can't read as its first: one at another rate, and one of another codec.
    {"fast.wav",
     nullptr,
     {"sox", "-R", "-n", "-r", "48000", "-c", "2", "-b", "16", "{out}", "synth", "0.5", "brownnoise", "vol",
      "0.5"}},
    {"fast.ogg", "fast.wav", {"oggenc", "-Q", "-o", "{out}", "{in}"}},
    {"second.opus", "second.wav", {"ffmpeg", "-v", "error", "-y", "-i", "{in}", "-c:a", "libopus", "{out}"}},
};

// The sources the rows are made from, in a folder of the process, each made when a row first asks for it: a
// process that runs some of the rows (a share of the suite) makes only the sources of those, once.
class CTimelineSources
{
public:
    CTimelineSources() = default;
    CTimelineSources(const CTimelineSources&) = delete;
    CTimelineSources& operator=(const CTimelineSources&) = delete;
    ~CTimelineSources()
    {
        if (!mFolder.empty())
            removeTemporaryFolder(mFolder);
    }

    // The path of the source of that name, made (with the source it is made from) where it isn't yet; empty
    // where it could not be made, which fails the test that asked.
    std::string path(const std::string& name)
    {
        if (mFolder.empty())
            mFolder = makeTemporaryFolder();
        const std::string path = mFolder + "/" + name;
        if (mMade.count(name) != 0)
            return path;
        if (mFolder.empty() || !make(name, path)) {
            ADD_FAILURE() << "the source " << name << " could not be made";
            std::filesystem::remove(path);
            return std::string();
        }
        mMade.insert(name);
        return path;
    }

private:
    bool make(const std::string& name, const std::string& path)
    {
        if (name == "shaped.wav")
            return codecsources::writeWAVE(path, headerShapedNoise());
        const auto source = std::find_if(std::begin(kTimelineSources), std::end(kTimelineSources),
                                         [&](const STimelineSource& known) { return name == known.mName; });
        if (source == std::end(kTimelineSources)) {
            ADD_FAILURE() << "no source is named " << name;
            return false;
        }
        const std::string from = (source->mFrom != nullptr) ? this->path(source->mFrom) : std::string();
        if ((source->mFrom != nullptr) && from.empty())
            return false;
        std::vector<std::string> command = source->mCommand;
        for (std::string& argument : command)
            argument = (argument == "{in}") ? from : (argument == "{out}") ? path : argument;
        if (!runTool(command))
            return false;
        if (name != "source.wav")
            return true;
        // The rows place joins and losses by the source's length.
        const SPeerRun frames = runPeer({"sox", "--i", "-s", path});
        EXPECT_EQ(frames.mOutput, std::to_string(kTimelineFrames) + "\n") << "sox --i -s";
        return frames.mOutput == std::to_string(kTimelineFrames) + "\n";
    }

    std::string mFolder;
    std::set<std::string> mMade;
};

// The path of the source of that name, made where it isn't yet.
inline std::string timelineSource(const std::string& name)
{
    static CTimelineSources sources;
    return sources.path(name);
}

} // namespace timeline
