// Hand-made RIFF files, peer tools run from the shell, and a fixture that starts the media layer with the
// WAVE file type alone and identifies and reads files through the media file registry.
#pragma once

#include "../files/RegisteredFileTestSupport.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/wave/WAVEMediaFileRegistration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace wavetest {

inline std::string le16(UInt32 value)
{
    return std::string{char(value & 0xFF), char((value >> 8) & 0xFF)};
}

inline std::string le32(UInt32 value)
{
    return le16(value & 0xFFFF) + le16(value >> 16);
}

inline std::string le64(UInt64 value)
{
    return le32(UInt32(value)) + le32(UInt32(value >> 32));
}

// A chunk with its pad byte when the body is odd (unless left out).
inline std::string chunk(const std::string& id, const std::string& body, bool pad = true)
{
    return id + le32(UInt32(body.size())) + body + ((pad && (body.size() & 1)) ? std::string(1, '\0') : "");
}

// A chunk header that states its own size.
inline std::string chunkClaiming(const std::string& id, UInt32 size, const std::string& body)
{
    return id + le32(size) + body;
}

// "RIFF", the size of the rest (or the one given), "WAVE" and the chunks.
inline std::string riff(const std::string& chunks, std::optional<UInt32> size = std::nullopt)
{
    return "RIFF" + le32(size ? *size : UInt32(chunks.size() + 4)) + "WAVE" + chunks;
}

// A 16-byte PCM 'fmt ' body, or the 18-byte one with its extra-size field.
inline std::string formatBody(UInt16 tag, UInt16 channels, UInt32 rate, UInt16 bits, bool extraSize = true,
                              std::optional<UInt32> bytesPerSecond = std::nullopt)
{
    UInt32 blockAlign = channels * ((bits + 7) / 8);
    return le16(tag) + le16(channels) + le32(rate) +
           le32(bytesPerSecond ? *bytesPerSecond : rate * blockAlign) + le16(blockAlign) + le16(bits) +
           (extraSize ? le16(0) : "");
}

inline std::string extensibleBody(UInt16 channels, UInt32 rate, UInt16 containerBits, UInt16 validBits,
                                  UInt32 mask, UInt8 subFormat = 1)
{
    UInt32 blockAlign = channels * containerBits / 8;
    std::string guid =
        std::string(1, char(subFormat)) + std::string("\0\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 15);
    return le16(0xFFFE) + le16(channels) + le32(rate) + le32(rate * blockAlign) + le16(blockAlign) +
           le16(containerBits) + le16(22) + le16(validBits) + le32(mask) + guid;
}

// 16-bit stereo 44100 Hz with the frames given.
inline std::string pcmFile(UInt32 frames, const std::string& moreChunks = "")
{
    return riff(chunk("fmt ", formatBody(1, 2, 44100, 16)) + chunk("data", std::string(frames * 4, '\x11')) +
                moreChunks);
}

using mediatest::run;

} // namespace wavetest

using SWAVEIdentified = SIdentifiedFile;

class CWAVEFileFixture : public TRegisteredFileFixture<registerWAVEFileType>
{
protected:
    SWAVEIdentified identifyBytes(const std::string& bytes, const std::string& name = "made.wav") const
    {
        makeFile(name, bytes);
        return identify(name);
    }
};
