// The small WAVE file the import benchmarks write by the thousand: a canonical 44-byte header and 0.1 s of a
// 440 Hz tone at 44.1 kHz, 16-bit mono.
#pragma once

#include "toolbox/Types.h"

#include <cmath>
#include <vector>

namespace benchwave {

inline void sPutLE(std::vector<char>& bytes, UInt32 value, int size)
{
    for (int i = 0; i < size; i++)
        bytes.push_back(char((value >> (8 * i)) & 0xFF));
}

// A canonical 44-byte-header WAVE file of 0.1 s of a 440 Hz tone.
inline std::vector<char> sMakeWAVE()
{
    constexpr UInt32 kRate = 44100, kFrames = 4410;
    std::vector<char> bytes;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    sPutLE(bytes, 36 + kFrames * 2, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    sPutLE(bytes, 16, 4);
    sPutLE(bytes, 1, 2);
    sPutLE(bytes, 1, 2);
    sPutLE(bytes, kRate, 4);
    sPutLE(bytes, kRate * 2, 4);
    sPutLE(bytes, 2, 2);
    sPutLE(bytes, 16, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    sPutLE(bytes, kFrames * 2, 4);
    for (UInt32 i = 0; i < kFrames; i++) {
        double phase = 2.0 * 3.141592653589793 * 440.0 * double(i) / double(kRate);
        sPutLE(bytes, UInt32(UInt16(SInt16(8000.0 * std::sin(phase)))), 2);
    }
    return bytes;
}

} // namespace benchwave
