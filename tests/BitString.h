// Bit fields written out for a test: the bits as '0' and '1' (blanks ignored, for reading) packed into bytes,
// most significant bit first, the last byte zero-padded.
#pragma once

#include <cstdint>

#include <string>
#include <vector>

namespace testbits {

inline std::vector<uint8_t> bytesOfBits(const std::string& bits)
{
    std::vector<uint8_t> bytes;
    size_t count = 0;
    for (char bit : bits) {
        if (bit == ' ')
            continue;
        if (count % 8 == 0)
            bytes.push_back(0);
        if (bit == '1')
            bytes.back() |= uint8_t(0x80 >> (count % 8));
        count++;
    }
    return bytes;
}

} // namespace testbits
