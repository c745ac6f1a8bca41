// AAC packets of the kinds some encoders begin a stream with where others put a packet of priming, and
// the MPEG-4 box walking that puts one in place of a peer-made file's first packet:
// - libfaac's start: a fill element that names the encoder, then the channel element (ffmpeg's decoder,
//   which we decode with, makes no frames of such a packet: it takes the name for 1,024 frames of priming);
// - a long fill element and the end, and the end alone: no channel element, so no frames.
// The packets are written here from the AAC raw data block syntax, not taken from any encoder.
#pragma once

#include "FileBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace aacpackets {

using Bytes = std::vector<uint8_t>;

inline uint32_t be32At(const Bytes& bytes, size_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
           bytes[at + 3];
}

inline void putBE32At(Bytes& bytes, size_t at, uint32_t value)
{
    for (int b = 0; b < 4; b++)
        bytes[at + size_t(b)] = uint8_t(value >> (24 - 8 * b));
}

// The boxes inside [start, end) of an MPEG-4 file: where each starts, with its type.
inline std::vector<std::pair<size_t, std::string>> boxesIn(const Bytes& bytes, size_t start, size_t end)
{
    std::vector<std::pair<size_t, std::string>> boxes;
    while (start + 8 <= end) {
        uint32_t size = be32At(bytes, start);
        if ((size < 8) || (size > end - start))
            break;
        boxes.emplace_back(start, std::string(bytes.begin() + std::ptrdiff_t(start) + 4,
                                              bytes.begin() + std::ptrdiff_t(start) + 8));
        start += size;
    }
    return boxes;
}

// The whole file; empty when it can't be read.
inline Bytes fileBytes(const std::string& path)
{
    return testfiles::sFileBytes<Bytes>(path);
}

// Writes the file over in place, as an edit of its tables by hand would. False when it can't be written.
inline bool rewriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// The first box of the path ("moov/trak/tkhd") inside [start, end); npos when there is none.
inline size_t findBox(const Bytes& bytes, size_t start, size_t end, const std::string& path)
{
    std::string first = path.substr(0, 4);
    for (const auto& [at, type] : boxesIn(bytes, start, end)) {
        if (type != first)
            continue;
        if (path.size() == 4)
            return at;
        return findBox(bytes, at + 8, at + be32At(bytes, at), path.substr(5));
    }
    return std::string::npos;
}

// Bits, most significant first, zero-padded to a whole byte.
class CBitWriter
{
public:
    void put(uint32_t value, unsigned count)
    {
        for (unsigned bit = count; bit-- > 0;)
            mBits.push_back(((value >> bit) & 1) != 0);
    }
    void putBytes(const Bytes& bytes)
    {
        for (uint8_t byte : bytes)
            put(byte, 8);
    }
    Bytes bytes() const
    {
        Bytes out((mBits.size() + 7) / 8, 0);
        for (size_t bit = 0; bit < mBits.size(); bit++)
            if (mBits[bit])
                out[bit / 8] |= uint8_t(0x80 >> (bit % 8));
        return out;
    }

private:
    std::vector<bool> mBits;
};

// The element types of a raw data block.
constexpr uint32_t kSingleChannelElement = 0;
constexpr uint32_t kChannelPairElement = 1;
constexpr uint32_t kFillElement = 6;
constexpr uint32_t kEndElement = 7;

// A fill element of the payload (at most 269 bytes: 15 counted in the header, the rest in the escape byte).
inline void putFillElement(CBitWriter& writer, const Bytes& payload)
{
    writer.put(kFillElement, 3);
    if (payload.size() < 15) {
        writer.put(uint32_t(payload.size()), 4);
    } else {
        writer.put(15, 4);
        writer.put(uint32_t(payload.size() - 14), 8);
    }
    writer.putBytes(payload);
}

// One channel's stream of a long window that codes no band: 1,024 frames of silence.
inline void putSilentChannelStream(CBitWriter& writer)
{
    writer.put(100, 8); // global gain
    writer.put(0, 1);   // reserved
    writer.put(0, 2);   // a long window only
    writer.put(0, 1);   // its shape
    writer.put(0, 6);   // no bands
    writer.put(0, 1);   // no prediction
    writer.put(0, 3);   // no pulses, no noise shaping, no gain control
}

// The channel element of a mono (an SCE) or stereo (a CPE, windows of its own per channel) stream.
inline void putSilentChannelElement(CBitWriter& writer, uint16_t channels)
{
    writer.put((channels == 1) ? kSingleChannelElement : kChannelPairElement, 3);
    writer.put(0, 4); // element instance
    if (channels != 1)
        writer.put(0, 1); // no common window
    putSilentChannelStream(writer);
    if (channels != 1)
        putSilentChannelStream(writer);
}

// A packet of the channel element alone, as most packets are: 1,024 frames.
inline Bytes silentPacket(uint16_t channels)
{
    CBitWriter writer;
    putSilentChannelElement(writer, channels);
    writer.put(kEndElement, 3);
    return writer.bytes();
}

// libfaac 1.24's first packet: a 16-byte fill element (one bit that brings the text to a byte boundary,
// two zero bytes, "libfaac 1.24" with its zero, seven bits more), then the channel element.
inline Bytes libfaacFirstPacket(uint16_t channels)
{
    CBitWriter payload;
    payload.put(0, 1 + 16);
    for (char c : std::string("libfaac 1.24"))
        payload.put(uint8_t(c), 8);
    payload.put(0, 8 + 7);
    CBitWriter writer;
    putFillElement(writer, payload.bytes());
    putSilentChannelElement(writer, channels);
    writer.put(kEndElement, 3);
    return writer.bytes();
}

// A packet of one fill element of the payload's size, then the end: no channel element.
inline Bytes fillAndEndPacket(size_t payloadBytes)
{
    CBitWriter writer;
    putFillElement(writer, Bytes(payloadBytes, 0));
    writer.put(kEndElement, 3);
    return writer.bytes();
}

// A packet that ends at once.
inline Bytes endOnlyPacket()
{
    CBitWriter writer;
    writer.put(kEndElement, 3);
    return writer.bytes();
}

// Writes the packet over the first packet of the file's sound track, where the movie's tables place it;
// the rest of that packet's bytes become zero, which a decoder never reads after the end element. False
// when the tables don't say where the packet is, or the new one is longer.
inline bool replaceFirstPacket(const std::string& path, const Bytes& packet)
{
    Bytes bytes = fileBytes(path);
    size_t moov = findBox(bytes, 0, bytes.size(), "moov");
    if (moov == std::string::npos)
        return false;
    size_t moovEnd = moov + be32At(bytes, moov);
    size_t stco = findBox(bytes, moov + 8, moovEnd, "trak/mdia/minf/stbl/stco");
    size_t stsz = findBox(bytes, moov + 8, moovEnd, "trak/mdia/minf/stbl/stsz");
    if ((stco == std::string::npos) || (stsz == std::string::npos) || (be32At(bytes, stco + 12) == 0) ||
        (be32At(bytes, stsz + 16) == 0))
        return false;
    size_t offset = be32At(bytes, stco + 16);
    size_t size = (be32At(bytes, stsz + 12) != 0) ? be32At(bytes, stsz + 12) : be32At(bytes, stsz + 20);
    if ((packet.size() > size) || (offset + size > bytes.size()))
        return false;
    std::fill(bytes.begin() + std::ptrdiff_t(offset), bytes.begin() + std::ptrdiff_t(offset + size), 0);
    std::memcpy(bytes.data() + offset, packet.data(), packet.size());
    return rewriteFile(path, bytes);
}

} // namespace aacpackets
