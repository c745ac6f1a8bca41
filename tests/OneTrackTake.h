// A free-standing asset for waveform tests: one file "take.wav" with one mono track of 10 s at a low rate,
// with a flat overview at half scale or without one (not yet measured), or without any file.
#pragma once

#include "framework/CDictionaryX.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CAudioWaveformOverview.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMultiFileMediaInfo.h"

#include <memory>

namespace testtake {

constexpr Float32 kSampleRate = 4800;

inline std::unique_ptr<CMediaAsset> oneTrackTake(bool withFile, bool withOverview)
{
    CMultiFileMediaInfo empty;
    auto asset = std::make_unique<CMediaAsset>(empty);
    if (!withFile)
        return asset;
    auto* file = new CFileMediaInfo(nullptr);
    file->setFilename(CString("take.wav"));
    file->setFileTypeID('WAVE');
    CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
    track->setChannelMap(1);
    track->setSampleRate(kSampleRate);
    static_cast<CMediaInfo*>(track)->getDuration() = CTimeInfo(0x10, SInt64(10 * kSampleRate), kSampleRate);
    if (withOverview) {
        CAudioWaveformOverview overview(CDictionaryX(), 256);
        for (int block = 0; block < 10 * int(kSampleRate) / 256; block++)
            overview.addFloatExtremes(256, -0.5f, 0.5f, false);
        track->setAudioWaveformOverview(overview);
    }
    asset->addFileMediaInfo(file);
    return asset;
}

} // namespace testtake
