// Hand-made AIFF files, a fixture that starts the media layer with the AIFF file type alone, identifies and
// reads files through the media file registry and writes them through its writer.
#pragma once

#include "../files/RegisteredFileTestSupport.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMultiFileMediaInfo.h"
#include "media/MediaStartup.h"
#include "media/aiff/AIFFMediaFileRegistration.h"
#include "media/files/CMediaFileRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aifftest {

inline std::string be16(UInt32 value)
{
    return std::string{char((value >> 8) & 0xFF), char(value & 0xFF)};
}

inline std::string be32(UInt32 value)
{
    return be16(value >> 16) + be16(value & 0xFFFF);
}

inline UInt32 readBE16(const std::string& bytes, size_t offset)
{
    return (UInt32(UInt8(bytes[offset])) << 8) | UInt8(bytes[offset + 1]);
}

inline UInt32 readBE32(const std::string& bytes, size_t offset)
{
    return (readBE16(bytes, offset) << 16) | readBE16(bytes, offset + 2);
}

inline std::string hex(const std::string& bytes)
{
    std::string text;
    char buffer[4];
    for (char byte : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", UInt8(byte));
        text += buffer;
    }
    return text.empty() ? text : text.substr(0, text.size() - 1);
}

// A chunk with its pad byte when the body is odd.
inline std::string chunk(const std::string& id, const std::string& body)
{
    return id + be32(UInt32(body.size())) + body + ((body.size() & 1) ? std::string(1, '\0') : "");
}

// 44100 Hz as an 80-bit extended value.
inline const std::string kRate44100("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);

// An AIFF 'COMM' body, or an AIFF-C one with the compression type and name "x".
inline std::string commonBody(UInt16 channels, UInt16 bits, const std::string& rate = kRate44100,
                              const std::string& compression = "", UInt32 frames = 0)
{
    std::string body = be16(channels) + be32(frames) + be16(bits) + rate;
    if (!compression.empty())
        body += compression + std::string("\x01x", 2);
    return body;
}

inline std::string soundChunk(const std::string& data, UInt32 offset = 0)
{
    return chunk("SSND", be32(offset) + be32(0) + std::string(offset, '\0') + data);
}

// "FORM", the size of the rest (or the one given), the form type and the chunks.
inline std::string form(const std::string& chunks, const std::string& type = "AIFF",
                        std::optional<UInt32> size = std::nullopt)
{
    return "FORM" + be32(size ? *size : UInt32(chunks.size() + 4)) + type + chunks;
}

// 16-bit stereo 44100 Hz with the frames given and more chunks.
inline std::string pcmFile(UInt32 frames, const std::string& moreChunks = "")
{
    return form(chunk("COMM", commonBody(2, 16)) + soundChunk(std::string(frames * 4, '\x11')) + moreChunks);
}

// The chunks of a FORM by identifier (the first of each), walked without the code under test.
inline std::map<std::string, std::string> chunksOf(const std::string& file,
                                                   std::vector<std::string>* order = nullptr)
{
    std::map<std::string, std::string> chunks;
    for (size_t offset = 12; offset + 8 <= file.size();) {
        UInt32 size = readBE32(file, offset + 4);
        std::string id = file.substr(offset, 4);
        if (order != nullptr)
            order->push_back(id);
        chunks.emplace(id, file.substr(offset + 8, size));
        offset += 8 + size + (size & 1);
    }
    return chunks;
}

using mediatest::run;

} // namespace aifftest

using SAIFFIdentified = SIdentifiedFile;

// What one write is made of: the output track, the source asset (none when absent) and the metadata.
struct SAIFFWrite
{
    UInt32 mCodecID = 'NONE';
    UInt8 mBits = 16;
    Float32 mRate = 44100;
    UInt16 mChannels = 2;
    UInt32 mOptions = 0;
    // The frames handed to the encoder: integer PCM of the track's bits (16 bits for the compressed
    // codecs), big-endian for 'NONE' as the writer marks the track.
    std::string mSamples;
    CMultiFileMediaInfo* mSource = nullptr;
    const CMetadataValueProvider* mMetadata = nullptr;
    CData mFileSettings;
};

class CAIFFFileFixture : public TRegisteredFileFixture<registerAIFFFileType>
{
protected:
    std::string quoted(const std::string& name) const { return "'" + pathOf(name) + "'"; }

    SAIFFIdentified identifyBytes(const std::string& bytes, const std::string& name = "made.aif") const
    {
        makeFile(name, bytes);
        return identify(name);
    }

    // Writes the file through the registry's AIFF writer; the file's bytes, empty when a step failed.
    std::string write(const std::string& name, const SAIFFWrite& how) const
    {
        CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType('AIFF');
        EXPECT_NE(writeInfo, nullptr);
        if (writeInfo == nullptr)
            return std::string();
        CFileMediaInfo info(nullptr);
        info.setFileTypeID('AIFF');
        info.setFileSettings(how.mFileSettings);
        CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
        track->setCodecTypeID(how.mCodecID);
        track->setBits(how.mBits);
        track->setSampleRate(how.mRate);
        track->setChannelMap(how.mChannels);
        CFileX file = fileAt(name);
        CLogCapture log;
        std::unique_ptr<CMediaFile> writer =
            CMediaFileRegistry::createWriteMediaFile(writeInfo, &file, &info);
        EXPECT_TRUE(writer);
        if (!writer)
            return std::string();
        writer->setWriteInfo(how.mSource, how.mMetadata, how.mOptions);
        EXPECT_EQ(writer->prepareForWrite(), kNoError);
        CAudioTrackMediaInfo input(nullptr);
        input = *writer->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
        if (how.mCodecID != 'NONE') {
            input.setCodecTypeID('NONE');
            input.setBits(16);
            input.setDataIsBigEndian(false);
        }
        writer->setEncodingAudioTrackMediaInfo(0, input);
        UInt32 frameSize = UInt32(input.getBits() / 8) * how.mChannels;
        const UInt32 chunkFrames = 1000;
        for (size_t done = 0; done < how.mSamples.size(); done += chunkFrames * frameSize) {
            UInt32 count = UInt32(std::min<size_t>(chunkFrames * frameSize, how.mSamples.size() - done));
            // The audio data refers to the buffer's bytes: the buffer outlives it.
            CData buffer(how.mSamples.data() + done, count);
            CAudioData data(buffer, count / frameSize, count / frameSize);
            EXPECT_EQ(writer->writeAudioData(0, &data), kNoError);
        }
        UInt32 fileIndex = 0;
        EXPECT_EQ(writer->completeWriting(fileIndex), kNoError);
        mLastWriteLog = log.take();
        writer.reset();
        return contentsOf(name);
    }

    mutable std::string mLastWriteLog;
};
