// Helpers of the AU and Sound Designer II tests: write PCM through a format's writer and read a file back
// through the registry's identification and the format's reader, the way the file units drive them.
#pragma once

#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"

#include "../../TemporaryFolder.h"
#include "../../platform/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace audiotest;

inline CFileX testFileAt(const std::string& path)
{
    return CFileX(CURLX(CString(path), false, 0));
}

// A PCM track of the format.
inline void addPCMTrack(CFileMediaInfo& info, UInt32 codecID, UInt8 bits, Float32 rate, UInt16 channels)
{
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    track->setCodecTypeID(codecID);
    track->setBits(bits);
    track->setSampleRate(rate);
    track->setChannelMap(channels);
}

// Writes the bytes (whole frames of the track's format) in buffers of at most chunk bytes; every step must
// succeed.
inline void writeThrough(CMediaFile& writer, const std::vector<UInt8>& bytes, UInt32 chunk = 4096)
{
    ASSERT_EQ(writer.prepareForWrite(), 0);
    const CAudioTrackMediaInfo& track = *writer.getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    writer.setEncodingAudioTrackMediaInfo(0, track);
    UInt32 frameSize = UInt32(track.getChannels()) * (track.getBits() / 8);
    chunk = chunk / frameSize * frameSize;
    for (size_t done = 0; done < bytes.size(); done += chunk) {
        UInt32 count = UInt32(std::min<size_t>(chunk, bytes.size() - done));
        CData buffer(bytes.data() + done, count);
        CAudioData data(buffer, 1, count / frameSize);
        ASSERT_EQ(writer.writeAudioData(0, &data), 0);
    }
    UInt32 fileIndex = 0;
    ASSERT_EQ(writer.completeWriting(fileIndex), 0);
}

// The decoded bytes of the file's first track, read in the decoder's own format; empty when the reader
// can't be made or a read fails.
inline std::vector<UInt8> readThrough(CFileX& file, CFileMediaInfo& info)
{
    std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
    if (!reader || (reader->prepareForRead() != 0))
        return {};
    TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(0);
    if (formats.getCount() == 0)
        return {};
    reader->setDecodingAudioTrackMediaInfo(0, *formats[0]);
    std::vector<UInt8> bytes;
    for (;;) {
        CAudioData data(4000);
        ResultCode result = reader->readAudioData(0, &data, SAudioReadPosition());
        if (result == kEndOfDataError)
            return bytes;
        if (result != 0)
            return {};
        const UInt8* start = static_cast<const UInt8*>(data.getBytes());
        bytes.insert(bytes.end(), start, start + data.getUsedByteCount());
    }
}

// Deterministic sample bytes.
inline std::vector<UInt8> patternBytes(size_t count, UInt32 seed = 1)
{
    std::vector<UInt8> bytes(count);
    for (size_t index = 0; index < count; index++) {
        seed = seed * 1103515245u + 12345u;
        bytes[index] = UInt8(seed >> 16);
    }
    return bytes;
}

// A command's standard output.
inline std::string commandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, count);
    int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    return output;
}
