// A source that never repeats (a sweep in each channel with noise over it), so that audio read from the
// wrong place cannot match by chance, and the commands by which the peer tools make a file of it in every
// codec we read. The tests of positioned reads take their files from here.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace codecsources {

// 16-bit stereo at 44.1 kHz, interleaved: a rising sweep, different in each channel, under noise from a
// fixed generator.
inline std::vector<int16_t> makeSweepWithNoise(uint32_t frames)
{
    std::vector<int16_t> samples(size_t(frames) * 2);
    uint32_t noise = 12345;
    double phase[2] = {0, 0};
    for (uint32_t frame = 0; frame < frames; frame++)
        for (uint32_t channel = 0; channel < 2; channel++) {
            double progress = double(frame) / frames;
            double frequency = (60.0 + 40.0 * channel) * std::pow(250.0, progress);
            phase[channel] += 2 * M_PI * frequency / 44100.0;
            noise = noise * 1664525u + 1013904223u;
            double random = double(noise >> 8) / double(1u << 24) - 0.5;
            double value = 0.45 * std::sin(phase[channel]) + 0.1 * random;
            samples[size_t(frame) * 2 + channel] = int16_t(std::lround(value * 32767.0));
        }
    return samples;
}

// The samples as a plain 16-bit stereo 44.1 kHz WAVE file.
inline bool writeWAVE(const std::string& path, const std::vector<int16_t>& samples)
{
    auto le32 = [](std::string& out, uint32_t value) {
        for (int b = 0; b < 4; b++)
            out += char((value >> (8 * b)) & 0xFF);
    };
    auto le16 = [](std::string& out, uint16_t value) {
        out += char(value & 0xFF);
        out += char(value >> 8);
    };
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::string bytes = "RIFF";
    le32(bytes, 36 + dataBytes);
    bytes += "WAVEfmt ";
    le32(bytes, 16);
    le16(bytes, 1);
    le16(bytes, 2);
    le32(bytes, 44100);
    le32(bytes, 44100 * 4);
    le16(bytes, 4);
    le16(bytes, 16);
    bytes += "data";
    le32(bytes, dataBytes);
    for (int16_t sample : samples)
        le16(bytes, uint16_t(sample));
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(stream);
}

struct SCodecSource
{
    const char* mName;
    const char* mFileName;
    // "{in}" is the source WAVE file, "{out}" the file made.
    std::vector<std::string> mCommand;
    // Lossless: decoded the same wherever a read starts. The lossy codecs may differ from a decode from
    // the start by rounding, never by more than -90 dBFS.
    bool mExact;
};

inline std::vector<std::string> ffmpegCommand(std::vector<std::string> codec)
{
    std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-y", "-i", "{in}"};
    arguments.insert(arguments.end(), codec.begin(), codec.end());
    arguments.push_back("{out}");
    return arguments;
}

// Every codec that reads, in the containers it comes in, with and without the headers that tell a
// decoder where the frames are.
inline std::vector<SCodecSource> codecSources()
{
    return {
        {"PCM WAVE", "pcm.wav", ffmpegCommand({"-c:a", "pcm_s16le"}), true},
        {"PCM AIFF", "pcm.aif", {"sox", "{in}", "{out}"}, true},
        {"IMA ADPCM WAVE", "ima.wav", ffmpegCommand({"-c:a", "adpcm_ima_wav", "-block_size", "512"}), true},
        {"IMA4 AIFF-C", "ima4.aif", ffmpegCommand({"-c:a", "adpcm_ima_qt"}), true},
        {"MP3 CBR with an Info header", "cbr.mp3", {"lame", "--quiet", "-b", "128", "{in}", "{out}"}, false},
        {"MP3 CBR without one",
         "cbr-bare.mp3",
         {"lame", "--quiet", "-t", "-b", "112", "--resample", "44.1", "{in}", "{out}"},
         false},
        {"MP3 VBR with a Xing header", "vbr.mp3", {"lame", "--quiet", "-V", "4", "{in}", "{out}"}, false},
        {"MP3 VBR without one", "vbr-bare.mp3", {"lame", "--quiet", "-t", "-V", "2", "{in}", "{out}"}, false},
        // Without noise substitution: the noise a decoder makes for it runs on from packet to packet, and a
        // decode started at a packet makes other noise.
        {"AAC in MPEG-4", "aac.m4a", ffmpegCommand({"-c:a", "aac", "-b:a", "128k", "-aac_pns", "0"}), false},
        {"Apple Lossless in MPEG-4", "alac.m4a", ffmpegCommand({"-c:a", "alac"}), true},
        {"FLAC", "native.flac", {"flac", "-s", "-f", "-o", "{out}", "{in}"}, true},
        {"Ogg FLAC", "flac.oga", {"flac", "-s", "-f", "--ogg", "-o", "{out}", "{in}"}, true},
        {"Vorbis", "oggenc.ogg", {"oggenc", "-Q", "-q", "3", "-o", "{out}", "{in}"}, false},
        {"Vorbis beside a video stream",
         "theora.ogg",
         {"ffmpeg", "-v",        "error", "-y",
          "-f",     "lavfi",     "-i",    "testsrc=size=32x32:rate=10:duration=3",
          "-i",     "{in}",      "-map",  "0:v",
          "-map",   "1:a",       "-c:v",  "libtheora",
          "-c:a",   "libvorbis", "-q:a",  "3",
          "{out}"},
         false},
    };
}

// The command with its place holders filled in.
inline std::vector<std::string> commandFor(const SCodecSource& source, const std::string& in,
                                           const std::string& out)
{
    std::vector<std::string> arguments = source.mCommand;
    for (std::string& argument : arguments) {
        if (argument == "{in}")
            argument = in;
        else if (argument == "{out}")
            argument = out;
    }
    return arguments;
}

// -90 dBFS as a sample difference.
inline constexpr double kLossyTolerance = 3.1623e-5;

} // namespace codecsources
