// What the analyser tests share: a library in a folder of the test whose assets are made from real files
// (sox and ffmpeg write them, the media file registry identifies them as the importer would), the levels
// sox measures for a file, and a listener that keeps every event the analyser sends with its parameters
// read at delivery.
#pragma once

#include "../../CommandOutput.h"
#include "../../TemporaryFolder.h"
#include "../JobTestSupport.h"

#include "framework/CEvent.h"
#include "framework/CEventRegistry.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CThreadX.h"
#include "framework/CURLX.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaFileMetadata.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"
#include "toolbox/CString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace analyzertest {

using jobtest::quoted;
using testcommand::sRun;

struct SSoxLevels
{
    double mPeak = -1;
    double mRMS = -1;
};

// The levels `sox <file> -n [remix <channel>] stat` reports over all samples (or one channel, from 1):
// the larger of the maximum and minus the minimum amplitude, and the RMS amplitude.
inline SSoxLevels soxLevels(const std::string& path, int channel = 0)
{
    std::string command = "sox " + quoted(path) + " -n ";
    if (channel > 0)
        command += "remix " + std::to_string(channel) + " ";
    std::string output = sRun(command + "stat");
    auto valueOf = [&output](const std::string& label) {
        size_t at = output.find(label);
        EXPECT_NE(at, std::string::npos) << label << " missing in\n" << output;
        return (at == std::string::npos) ? 0.0 : std::stod(output.substr(output.find(':', at) + 1));
    };
    double maximum = valueOf("Maximum amplitude");
    double minimum = valueOf("Minimum amplitude");
    return {std::max(maximum, -minimum), valueOf("RMS     amplitude")};
}

struct SAnalyzerEvent
{
    OSType mKind = 0;
    CMediaAsset* mAsset = nullptr;
    Float32 mProgress = -1;
    std::string mStatus;
};

class CAnalyzerListener : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        SAnalyzerEvent recorded;
        recorded.mKind = event.getKind();
        // A parameter the event lacks is reported when asked for: each is read only when there.
        if (event.hasParameter(kMediaAssetAnalyzerAssetParameter))
            recorded.mAsset =
                static_cast<CMediaAsset*>(event.getObjectParameter(kMediaAssetAnalyzerAssetParameter));
        if (event.hasParameter(kMediaAssetAnalyzerProgressParameter))
            (void)event.getParameter(kMediaAssetAnalyzerProgressParameter, kEventParameterTypeFloat32,
                                     sizeof(recorded.mProgress), &recorded.mProgress);
        if (event.hasParameter(kThreadStatusParameter))
            recorded.mStatus = static_cast<const CString*>(event.getObjectParameter(kThreadStatusParameter))
                                   ->getUTF8String();
        mEvents.push_back(recorded);
        if (mOnEvent)
            mOnEvent(recorded);
        return 0;
    }

    std::vector<SAnalyzerEvent> ofKind(OSType kind) const
    {
        std::vector<SAnalyzerEvent> events;
        for (const SAnalyzerEvent& event : mEvents)
            if (event.mKind == kind)
                events.push_back(event);
        return events;
    }
    size_t count(OSType kind) const { return ofKind(kind).size(); }

    std::vector<SAnalyzerEvent> mEvents;
    std::function<void(const SAnalyzerEvent&)> mOnEvent;
};

// Every 'AsUp' broadcast: the assets it names and its sender.
class CAssetsUpdatedRecorder : public CEventHandler
{
public:
    CAssetsUpdatedRecorder()
    {
        CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kMediaAssetsUpdatedEventKind),
                                   this);
    }
    ~CAssetsUpdatedRecorder() override { CEventRegistry::removeHandlerFromAll(this); }

    UInt64 handleEvent(const CEvent& event) override
    {
        const auto* assets =
            static_cast<const CMediaAssetArray*>(event.getObjectParameter(kMediaAssetArrayEventParameter));
        for (UInt32 i = 0; (assets != nullptr) && (i < assets->getCount()); i++)
            mUpdates.push_back({(*assets)[i], event.getObjectParameter(kEventRegistrySenderParameter)});
        return 0;
    }

    struct SUpdate
    {
        CMediaAsset* mAsset;
        const void* mSender;
    };
    std::vector<SUpdate> mUpdates;
};

class AnalyzerFixture : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        makeFolder("lib");
        mLibrary = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 0);
        mLibrary->setName(CString("Lib"));
        mLibrary->setLocation(CFolderX(CURLX(CString(pathOf("lib")), true, 0)));
    }
    void TearDown() override
    {
        mLibrary.reset();
        CTestFolderFixture::TearDown();
    }

    std::string libPath(const std::string& name) const { return pathOf("lib/" + name); }

    // Makes the file with sox: `sox -n <format> lib/<name> synth <synth>`.
    void makeSoxFile(const std::string& name, const std::string& format, const std::string& synth) const
    {
        sRun("sox -n " + format + " " + quoted(libPath(name)) + " synth " + synth);
    }

    // An asset of the library over the files in its folder, identified by the registry (one file, or the
    // mono files of a split set in channel order).
    CMediaAsset* addAsset(const std::vector<std::string>& names)
    {
        auto* asset = new CMediaAsset(*mLibrary);
        for (const std::string& name : names) {
            CFileX file(CURLX(CString(libPath(name)), false, 0));
            auto* info = new CFileMediaInfo(nullptr);
            CMediaFileMetadata metadata;
            EXPECT_TRUE(CMediaFileRegistry::canIDFile(&file, info, &metadata)) << name;
            info->setFilename(CString(name));
            asset->addFileMediaInfo(info);
        }
        if (names.size() > 1)
            asset->setAudioChannelMap(0, UInt16(names.size()));
        return asset;
    }

    static CAudioTrackMediaInfo* trackOf(CMediaAsset* asset, UInt32 file, UInt32 track)
    {
        return asset->getFileMediaInfoAtIndex(file)->getAudioTrackMediaInfoAtIndex(track);
    }

    std::unique_ptr<CMediaAssetLibrary> mLibrary;
};

} // namespace analyzertest
