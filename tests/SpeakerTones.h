// Where each speaker's signal went: the surround tests give every speaker a tone of its own, then read what
// the program wrote back with sox or ffmpeg, decoders of their own, and find which of the tones each channel
// holds; and they read the speakers a WAVE file's extensible format chunk names by its channel mask.
#pragma once

#include "CommandOutput.h"
#include "FileBytes.h"
#include "ToneDetection.h"

#include "toolbox/Types.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace speakertones {

// A tone per speaker, as the layouts' names call them, 100 Hz apart: a quarter second tells them apart
// plainly. The LFE's is low, as an LFE channel's is: AAC codes only the low band of it. "Tc" is a top
// centre and "Tfl Tfr" the top front pair, which no output layout has; "Bit30" the speaker of WAVE mask bit
// 30, which no speaker standard names.
inline const std::vector<std::pair<std::string, double>>& speakerTones()
{
    static const std::vector<std::pair<std::string, double>> tones = {
        {"L", 300},   {"R", 400},   {"C", 500},    {"LFE", 100},  {"Ls", 700},    {"Rs", 800},
        {"Lc", 900},  {"Rc", 1000}, {"Rls", 1100}, {"Rrs", 1200}, {"Cs", 1300},   {"Lw", 1400},
        {"Rw", 1500}, {"Tc", 1600}, {"Tfl", 1700}, {"Tfr", 1800}, {"Bit30", 1900}};
    return tones;
}

inline double toneOf(const std::string& speaker)
{
    for (const auto& [name, tone] : speakerTones())
        if (name == speaker)
            return tone;
    ADD_FAILURE() << "no tone for " << speaker;
    return 0;
}

// sox's effect that makes a quarter second of the speakers' tones, one channel each, in the order given.
inline std::string soxSines(const std::vector<std::string>& speakers)
{
    std::string sines = "synth 0.25";
    for (const std::string& speaker : speakers)
        sines += " sine " + std::to_string(int(toneOf(speaker)));
    return sines;
}

// Whether sox reads the file's format: WAVE, AIFF and FLAC, by the name's extension.
inline bool soxDecodes(const std::string& path)
{
    const size_t dot = path.rfind('.');
    std::string extension = (dot == std::string::npos) ? std::string() : path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return (extension == "wav") || (extension == "aif") || (extension == "aiff") || (extension == "flac");
}

// The file's decode, interleaved 32-bit float, in the file's channel order. WAVE, AIFF and FLAC are read by
// sox, every other format (and any decode given ffmpeg's decoder options) by ffmpeg. ffmpeg loads some two
// hundred libraries each time it starts, about half a second, so that the surround tests, which read
// hundreds of small files, spent nearly all their time starting it; sox starts in a tenth of that. The
// decode passes through a file beside it that is gone afterwards: the folder may be converted next.
inline std::vector<float> decodeFloats(const std::string& path, const std::string& decoderOptions = "")
{
    std::string decoded = path + ".f32";
    if (decoderOptions.empty() && soxDecodes(path))
        testcommand::sRun("sox -V1 -D '" + path + "' -t f32 '" + decoded + "'");
    else
        testcommand::sRun("ffmpeg -v error -y " + decoderOptions + " -i '" + path +
                          "' -f f32le -c:a pcm_f32le '" + decoded + "'");
    const std::string bytes = testfiles::sFileBytes(decoded);
    std::remove(decoded.c_str());
    std::vector<float> samples(bytes.size() / 4);
    // A decode that failed gave nothing (and the test has failed already).
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// The power of each tone in the channel of the interleaved samples (Goertzel's).
inline std::vector<double> tonePowers(const std::vector<float>& samples, UInt32 channels, UInt32 channel,
                                      double rate, const std::vector<double>& tones)
{
    return tonedetection::tonePowers(samples.data(), (channels == 0) ? 0 : samples.size() / channels,
                                     channels, channel, rate, tones);
}

// The index of the tone strongest in the channel of the interleaved samples.
inline int strongestTone(const std::vector<float>& samples, UInt32 channels, UInt32 channel, double rate,
                         const std::vector<double>& tones)
{
    int best = -1;
    double bestPower = 0;
    std::vector<double> powers = tonePowers(samples, channels, channel, rate, tones);
    for (size_t tone = 0; tone < powers.size(); tone++) {
        if (powers[tone] > bestPower) {
            bestPower = powers[tone];
            best = int(tone);
        }
    }
    return best;
}

// The speakers of speakerTones() whose tones each channel of a file at 48 kHz holds, in channel order, as
// decodeFloats decodes it with the decoder's options given: the strongest, joined by "+" to every other at
// least half as loud ("L+R" for a front pair folded into mono), in the order of speakerTones(); "silence" for
// a channel without any.
inline std::vector<std::string> speakersHeard(const std::string& path, UInt32 channels,
                                              const std::string& decoderOptions = "")
{
    std::vector<double> tones;
    for (const auto& entry : speakerTones())
        tones.push_back(entry.second);
    std::vector<float> samples = decodeFloats(path, decoderOptions);
    std::vector<std::string> heard;
    for (UInt32 channel = 0; channel < channels; channel++) {
        std::vector<double> powers = tonePowers(samples, channels, channel, 48000, tones);
        double strongest = *std::max_element(powers.begin(), powers.end());
        std::string speakers;
        for (size_t tone = 0; (strongest > 0) && (tone < powers.size()); tone++)
            if (powers[tone] >= strongest / 4)
                speakers += (speakers.empty() ? "" : "+") + speakerTones()[tone].first;
        heard.push_back(speakers.empty() ? std::string("silence") : speakers);
    }
    return heard;
}

// FAAD2's decode of an AAC file in MPEG-4, a decoder besides ffmpeg's: the speaker whose tone each channel
// holds, in the order it gives them. Its tool reads the stream as ADTS, which ffmpeg copies out of the file
// with the program configuration in the first frame; a stream it refuses fails the test with what it said.
// It gives mono as two equal channels (its parametric stereo may widen any mono stream): the first is kept.
inline std::vector<std::string> speakersHeardByFAAD2(const std::string& path, UInt32 channels)
{
    const std::string adts = path + ".aac", decoded = path + ".faad.wav";
    testcommand::sRun("ffmpeg -v error -y -i '" + path + "' -c copy -f adts '" + adts + "'");
    std::string told = testcommand::sRun("faad -q -o '" + decoded + "' '" + adts + "'");
    EXPECT_EQ(told.find("Error"), std::string::npos) << told;
    UInt32 given = UInt32(std::stoul("0" + testcommand::sRun("ffprobe -v error -show_entries stream=channels "
                                                             "-of csv=p=0 '" +
                                                             decoded + "'")));
    EXPECT_TRUE((given == channels) || ((channels == 1) && (given == 2))) << given;
    std::vector<std::string> heard = speakersHeard(decoded, given);
    heard.resize(channels);
    std::remove(adts.c_str());
    std::remove(decoded.c_str());
    return heard;
}

// The format tag of a WAVE file's 'fmt ' chunk and the channel mask of its extensible form.
inline std::pair<UInt32, UInt32> waveFormatTagAndMask(const std::string& path)
{
    const std::string contents = testfiles::sFileBytes(path);
    size_t fmt = contents.find("fmt ");
    if ((fmt == std::string::npos) || (fmt + 8 + 24 > contents.size()))
        return {0, 0};
    auto little = [&](size_t offset, size_t bytes) {
        UInt32 value = 0;
        for (size_t i = 0; i < bytes; i++)
            value |= UInt32(UInt8(contents[offset + i])) << (8 * i);
        return value;
    };
    return {little(fmt + 8, 2), little(fmt + 8 + 20, 4)};
}

// Writes at the path a 16-bit 48 kHz WAVE file of the speakers' tones whose extensible format chunk states
// the mask, whatever it names: sox's plain file with its format chunk replaced. Neither sox nor ffmpeg writes
// a mask of one or two channels other than mono's and stereo's, or one of speakers no layout has.
inline void writeWaveStatingMask(const std::string& path, const std::vector<std::string>& speakers,
                                 UInt32 mask)
{
    const std::string made = path + ".plain.wav";
    testcommand::sRun("sox -D -n -r 48000 -e signed -b 16 -c " + std::to_string(speakers.size()) +
                      " -t wavpcm '" + made + "' " + soxSines(speakers));
    const std::string bytes = testfiles::sFileBytes(made);
    std::remove(made.c_str());
    const size_t data = bytes.find("data");
    const size_t fmt = bytes.find("fmt ");
    ASSERT_NE(data, std::string::npos);
    ASSERT_NE(fmt, std::string::npos);
    auto little = [](UInt32 value, size_t size) {
        std::string text;
        for (size_t i = 0; i < size; i++)
            text += char((value >> (8 * i)) & 0xFF);
        return text;
    };
    const std::string guid("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    // Tag, then the plain chunk's channels, rate, byte rate, block align and bits; then the extension.
    const std::string body = little(0xFFFE, 2) + bytes.substr(fmt + 10, 14) + little(22, 2) + little(16, 2) +
                             little(mask, 4) + guid;
    const std::string chunks = "fmt " + little(UInt32(body.size()), 4) + body + bytes.substr(data);
    std::ofstream(path, std::ios::binary)
        << "RIFF" << little(UInt32(chunks.size() + 4), 4) << "WAVE" << chunks;
}

} // namespace speakertones
