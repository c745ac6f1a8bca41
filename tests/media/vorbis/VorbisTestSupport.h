// What the Vorbis and Ogg tests share: streams made by oggenc from generated samples, what oggdec makes of
// them, and Ogg pages taken apart so that tests can damage a stream page by page.
#pragma once

#include "../flac/FLACTestSupport.h"

#include <string>
#include <vector>

namespace vorbistest {

using namespace flactest;

// The pages of an Ogg stream, each with its header and body; stops at the first byte that is not a page.
inline std::vector<std::vector<UInt8>> sSplitPages(const std::vector<UInt8>& stream)
{
    std::vector<std::vector<UInt8>> pages;
    size_t at = 0;
    while ((at + 27 <= stream.size()) && (std::memcmp(stream.data() + at, "OggS", 4) == 0)) {
        size_t segments = stream[at + 26];
        if (at + 27 + segments > stream.size())
            break;
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments; i++)
            size += stream[at + 27 + i];
        if (at + size > stream.size())
            break;
        pages.emplace_back(stream.begin() + SInt64(at), stream.begin() + SInt64(at + size));
        at += size;
    }
    return pages;
}

inline std::vector<UInt8> sJoinPages(const std::vector<std::vector<UInt8>>& pages)
{
    std::vector<UInt8> stream;
    for (const std::vector<UInt8>& page : pages)
        stream.insert(stream.end(), page.begin(), page.end());
    return stream;
}

// Makes a page's checksum anew after its bytes were changed.
inline void sSetPageChecksum(std::vector<UInt8>& page)
{
    std::memset(&page[22], 0, 4);
    UInt32 crc = 0;
    for (UInt8 byte : page) {
        crc ^= UInt32(byte) << 24;
        for (int bit = 0; bit < 8; bit++)
            crc = ((crc & 0x80000000u) != 0) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (size_t b = 0; b < 4; b++)
        page[22 + b] = UInt8(crc >> (8 * b));
}

inline UInt32 sPageSerial(const std::vector<UInt8>& page)
{
    return sLittle32(page.data() + 14);
}

// 16-bit signed samples as numbers.
inline std::vector<SInt16> sSamples16(const std::vector<UInt8>& bytes, bool bigEndian)
{
    std::vector<SInt16> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = bigEndian ? SInt16(UInt16((bytes[2 * i] << 8) | bytes[2 * i + 1]))
                               : SInt16(UInt16(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return samples;
}

} // namespace vorbistest
