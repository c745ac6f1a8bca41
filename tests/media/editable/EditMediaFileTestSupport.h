// Editable documents made for the tests: a track of a channel count and rate, and audio recorded into it
// from interleaved samples.
#pragma once

#include "media/editable/CEditMediaFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

inline std::unique_ptr<CEditMediaFile> makeEditFile(UInt16 channels, Float32 rate = 48000)
{
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    track->setChannelMap(channels);
    track->setSampleRate(rate);
    return std::make_unique<CEditMediaFile>(info);
}

// Writes the interleaved samples as one buffer.
inline ResultCode writeSamples(CEditMediaFile& file, const std::vector<Float32>& samples)
{
    UInt32 size = UInt32(samples.size() * sizeof(Float32));
    CAudioData data(size);
    std::memcpy(data.getBytes(), samples.data(), size);
    data.setUsedByteCount(size);
    UInt32 frames = UInt32(samples.size() / file.getChannelCount());
    data.setPacketCount(frames);
    data.setFrameCount(frames);
    return file.writeAudioData(0, &data);
}

// Records the interleaved samples and places them at the position.
inline void recordAt(CEditMediaFile& file, UInt64 position, const std::vector<Float32>& samples)
{
    ASSERT_EQ(file.prepareForWrite(), kNoError);
    ASSERT_EQ(writeSamples(file, samples), kNoError);
    ASSERT_EQ(file.insertWrittenAudio(position), kNoError);
}

// Frames numbered from 1 (channel c of frame f holds f + c / 10), so every sample read back names its place.
inline std::vector<Float32> numberedFrames(UInt64 frames, UInt16 channels, UInt64 first = 1)
{
    std::vector<Float32> samples;
    for (UInt64 frame = 0; frame < frames; frame++)
        for (UInt16 channel = 0; channel < channels; channel++)
            samples.push_back(Float32(first + frame) + Float32(channel) / 10);
    return samples;
}

// Reads up to the capacity's frames; answers the floats delivered.
inline std::vector<Float32> readSamples(CEditMediaFile& file, UInt32 capacityFrames, ResultCode& result,
                                        const SAudioReadPosition& position = SAudioReadPosition())
{
    CAudioData data(capacityFrames * file.getChannelCount() * sizeof(Float32));
    result = file.readAudioData(0, &data, position);
    std::vector<Float32> samples(data.getUsedByteCount() / sizeof(Float32));
    if (!samples.empty())
        std::memcpy(samples.data(), data.getBytes(), data.getUsedByteCount());
    return samples;
}
