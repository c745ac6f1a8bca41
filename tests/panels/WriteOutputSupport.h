// A whole write through the registry's writer of a file type, as the converter drives it: the samples are
// handed over as interleaved stereo 16-bit integers, in slices.
#pragma once

#include "library/CFileMediaInfo.h"
#include "library/CMetadataValueStorage.h"
#include "media/CAudioData.h"
#include "media/files/CMediaFileRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace panelstest {

// Writes the stereo samples to the path in the info's output format, with the tags and the metadata
// options of setWriteInfo; answers whether every step succeeded.
inline bool writeStereoSamples(CMediaFileWriteInfo* writeInfo, CFileMediaInfo* info, const std::string& path,
                               const std::vector<SInt16>& samples, CMetadataMap& tags, UInt32 options)
{
    EXPECT_NE(writeInfo, nullptr);
    if (writeInfo == nullptr)
        return false;
    CFileX destination(CURLX(CString(path), false, 0));
    std::unique_ptr<CMediaFile> writer =
        CMediaFileRegistry::createWriteMediaFile(writeInfo, &destination, info);
    EXPECT_TRUE(writer);
    if (!writer)
        return false;
    writer->setWriteInfo(nullptr, &tags, options);
    bool written = writer->prepareForWrite() == kNoError;
    TPtrArray<CAudioTrackMediaInfo*> formats = writer->getEncodingAudioTrackMediaInfos(0);
    EXPECT_GE(formats.getCount(), 1u);
    if (formats.getCount() == 0)
        return false;
    CAudioTrackMediaInfo pcm(nullptr);
    pcm = *formats[0];
    pcm.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    pcm.setBits(16);
    writer->setEncodingAudioTrackMediaInfo(0, pcm);
    const UInt32 frames = UInt32(samples.size() / 2);
    constexpr UInt32 kSlice = 1000;
    for (UInt32 start = 0; start < frames; start += kSlice) {
        const UInt32 count = std::min(kSlice, frames - start);
        CAudioData data(const_cast<SInt16*>(samples.data()) + size_t(start) * 2, count * 4, count * 4, count,
                        count);
        written = writer->writeAudioData(0, &data) == kNoError && written;
    }
    UInt32 fileIndex = 0;
    written = writer->completeWriting(fileIndex) == kNoError && written;
    EXPECT_TRUE(written) << path;
    return written;
}

} // namespace panelstest
