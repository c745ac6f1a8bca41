// Hand-made RIFF files, peer tools run from the shell, and a fixture that starts the media layer with the
// WAVE file type alone and identifies and reads files through the media file registry.
#pragma once

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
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

// Runs the command with a shell; its standard output and error. A failing command fails the test.
inline std::string run(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, count);
        EXPECT_EQ(::pclose(pipe), 0) << command << "\n" << output;
    } else
        ADD_FAILURE() << "could not run " << command;
    return output;
}

} // namespace wavetest

// What identification gave for one file.
struct SWAVEIdentified
{
    bool mRecognised = false;
    std::unique_ptr<CFileMediaInfo> mInfo = std::make_unique<CFileMediaInfo>(nullptr);
    CMediaFileMetadata mMetadata;
    std::string mLog;

    CAudioTrackMediaInfo& track() const { return *mInfo->getAudioTrackMediaInfoAtIndex(0); }
};

class CWAVEFileFixture : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        CLogCapture log;
        startupMediaLayer();
        CMediaFileRegistry::resetForTesting();
        registerWAVEFileType();
        CMediaFileRegistry::startup();
        log.take();
    }
    void TearDown() override
    {
        CMediaFileRegistry::resetForTesting();
        CTestFolderFixture::TearDown();
    }

    CFileX fileAt(const std::string& name) const { return CFileX(CURLX(CString(pathOf(name)), false, 0)); }

    SWAVEIdentified identify(const std::string& name) const
    {
        SWAVEIdentified result;
        CFileX file = fileAt(name);
        CLogCapture log;
        result.mRecognised = CMediaFileRegistry::canIDFile(&file, result.mInfo.get(), &result.mMetadata);
        result.mLog = log.take();
        return result;
    }

    SWAVEIdentified identifyBytes(const std::string& bytes, const std::string& name = "made.wav") const
    {
        makeFile(name, bytes);
        return identify(name);
    }

    // Every byte the reader delivers in its first decoding format, read in buffers of the size given.
    std::string readAll(const std::string& name, const SWAVEIdentified& identified,
                        UInt32 capacity = 4000) const
    {
        CFileX file = fileAt(name);
        CFileMediaInfo info(nullptr);
        info = *identified.mInfo;
        std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
        EXPECT_TRUE(reader);
        if (!reader)
            return std::string();
        EXPECT_EQ(reader->prepareForRead(), kNoError);
        TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(0);
        EXPECT_GE(formats.getCount(), 1u);
        if (formats.getCount() == 0)
            return std::string();
        reader->setDecodingAudioTrackMediaInfo(0, *formats[0]);
        std::string bytes;
        CAudioData data(capacity);
        ResultCode result;
        const SAudioReadPosition next{SAudioReadPosition::kModeContinue, CTimeInfo()};
        while ((result = reader->readAudioData(0, &data, next)) == kNoError)
            bytes.append(static_cast<const char*>(data.getBytes()), data.getUsedByteCount());
        EXPECT_EQ(result, kEndOfDataError);
        return bytes;
    }
};
