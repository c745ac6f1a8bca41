// What the FLAC tests share: peer tools run in a folder of the test's own, WAVE files written by hand
// (widths the tools cannot make, such as 12 and 20 bits in their containers), the sample bytes of a WAVE
// file, and samples that compress like sound but change in every bit.
#pragma once

#include "../../FileBytes.h"
#include "toolbox/Types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace flactest {

// Runs the shell command; a missing tool fails the test like any other failure.
inline ::testing::AssertionResult sRun(const std::string& command)
{
    int status = std::system((command + " 2>&1").c_str());
    if (status != 0)
        return ::testing::AssertionFailure() << "\"" << command << "\" ended with " << status;
    return ::testing::AssertionSuccess();
}

// What the command prints on its standard output.
inline std::string sOutputOf(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, count);
    ::pclose(pipe);
    return output;
}

inline std::vector<UInt8> sReadFile(const std::string& path)
{
    return testfiles::sFileBytes<std::vector<UInt8>>(path);
}

inline void sWriteFile(const std::string& path, const std::vector<UInt8>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline UInt32 sLittle32(const UInt8* bytes)
{
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}

// The bytes of the WAVE file's data chunk; empty when it has none.
inline std::vector<UInt8> sWaveData(const std::vector<UInt8>& wave)
{
    size_t at = 12;
    while (at + 8 <= wave.size()) {
        UInt32 size = sLittle32(wave.data() + at + 4);
        if (std::memcmp(wave.data() + at, "data", 4) == 0) {
            size_t end = std::min(wave.size(), at + 8 + size);
            return std::vector<UInt8>(wave.begin() + SInt64(at + 8), wave.begin() + SInt64(end));
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// Samples of a wandering tone with noise, of the width, so that every bit of the width changes; interleaved.
inline std::vector<SInt32> sSignal(UInt32 frames, UInt32 channels, UInt32 bits, UInt32 seed = 1)
{
    std::vector<SInt32> samples(size_t(frames) * channels);
    UInt32 state = seed * 2654435761u + 1;
    double amplitude = double((SInt64(1) << (bits - 1)) - 1);
    for (UInt32 frame = 0; frame < frames; frame++)
        for (UInt32 channel = 0; channel < channels; channel++) {
            state = state * 1664525u + 1013904223u;
            double noise = (double(state >> 8) / double(1 << 24)) - 0.5;
            double tone = std::sin(double(frame) * (0.01 + 0.003 * channel) + channel);
            double value = (0.6 * tone + 0.3 * noise) * amplitude;
            samples[size_t(frame) * channels + channel] = SInt32(value);
        }
    return samples;
}

// Little-endian samples of the container's bytes, each shifted up by the container's spare bits.
inline std::vector<UInt8> sPack(const std::vector<SInt32>& samples, UInt32 bits, UInt32 containerBits)
{
    std::vector<UInt8> bytes;
    bytes.reserve(samples.size() * containerBits / 8);
    for (SInt32 sample : samples) {
        UInt32 value = UInt32(sample) << (containerBits - bits);
        for (UInt32 byte = 0; byte < containerBits / 8; byte++)
            bytes.push_back(UInt8(value >> (8 * byte)));
    }
    return bytes;
}

// A WAVE file of the packed samples; widths that are not the container's are told in an extensible
// format chunk, as tools write them.
inline std::vector<UInt8> sMakeWave(const std::vector<UInt8>& data, UInt32 bits, UInt32 containerBits,
                                    UInt32 channels, UInt32 rate)
{
    std::vector<UInt8> wave;
    auto put16 = [&wave](UInt32 value) {
        wave.push_back(UInt8(value));
        wave.push_back(UInt8(value >> 8));
    };
    auto put32 = [&](UInt32 value) {
        put16(value & 0xFFFF);
        put16(value >> 16);
    };
    auto putText = [&wave](const char* text) { wave.insert(wave.end(), text, text + 4); };
    UInt32 blockAlign = channels * containerBits / 8;
    bool extensible = (bits != containerBits) || (containerBits > 16) || (channels > 2);
    UInt32 formatSize = extensible ? 40 : 16;
    putText("RIFF");
    put32(4 + 8 + formatSize + 8 + UInt32(data.size()));
    putText("WAVE");
    putText("fmt ");
    put32(formatSize);
    put16(extensible ? 0xFFFE : 1);
    put16(channels);
    put32(rate);
    put32(rate * blockAlign);
    put16(blockAlign);
    put16(containerBits);
    if (extensible) {
        put16(22);
        put16(bits);
        put32((channels == 6) ? 0x3F : (channels == 2) ? 3 : 4);
        static const UInt8 kPCM[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        wave.insert(wave.end(), kPCM, kPCM + 16);
    }
    putText("data");
    put32(UInt32(data.size()));
    wave.insert(wave.end(), data.begin(), data.end());
    return wave;
}

} // namespace flactest
