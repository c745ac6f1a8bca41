// What the player tests share: WAVE files with a known pattern made by sox from raw samples, assets of
// them in a library, a capture of what the null audio device rendered, a listener that records the
// player's events, and a scripted interface that records every hook call and answers later, from the run
// loop, as a window would.
#pragma once

#include "../../LogCapture.h"
#include "../../WaitUntil.h"
#include "../JobTestSupport.h"

#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/player/CMediaAssetPlayer.h"
#include "jobs/player/CMediaAssetPlayerInternals.h"
#include "jobs/player/CMediaAssetPlayerUI.h"
#include "jobs/player/CPlayerItem.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"
#include "platform/AudioOutput.h"
#include "platform/MainLoop.h"
#include "platform/PreferencesDomain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace playerjobtest {

using jobtest::SHookCall;
using jobtest::sRun;
using jobtest::sUTF8;

// The length the tests give their pattern files: 0.1 s at 48 kHz.
constexpr SInt64 kPatternFrames = 4800;

// What the null device rendered, in order (stereo float frames). Room is made before playing: the
// capture never allocates on the device thread.
struct SCapture
{
    static constexpr size_t kMaxFrames = 48000 * 6;

    SCapture() { platform::setNullAudioOutputCapture(sCaptureProc, this); }
    ~SCapture() { platform::setNullAudioOutputCapture(nullptr, nullptr); }
    SCapture(const SCapture&) = delete;
    SCapture& operator=(const SCapture&) = delete;

    // The frames that are not silence, as {left, right}.
    std::vector<std::pair<float, float>> getSoundFrames() const
    {
        std::vector<std::pair<float, float>> frames;
        size_t count = mFrames.load();
        for (size_t i = 0; i < count; i++)
            if ((mSamples[2 * i] != 0.0f) || (mSamples[2 * i + 1] != 0.0f))
                frames.emplace_back(mSamples[2 * i], mSamples[2 * i + 1]);
        return frames;
    }
    size_t getSoundFrameCount() const { return getSoundFrames().size(); }

    std::vector<float> mSamples = std::vector<float>(kMaxFrames * 2);
    std::atomic<size_t> mFrames{0};

private:
    static void sCaptureProc(void* userData, const platform::SAudioBufferList& rendered, UInt32 frameCount,
                             UInt32)
    {
        auto* capture = static_cast<SCapture*>(userData);
        size_t frames = capture->mFrames.load();
        size_t count = std::min<size_t>(frameCount, kMaxFrames - frames);
        const auto* samples = static_cast<const float*>(rendered.mBuffers[0].mData);
        std::copy(samples, samples + 2 * count, capture->mSamples.begin() + ptrdiff_t(2 * frames));
        capture->mFrames.store(frames + count);
    }
};

// The interface double: every hook of the table is recorded under its name, and retains are counted. The
// sheet and movie calls carry no player and are never answered.
class CScriptedPlayerUI : public jobtest::TScriptedJobUI<CMediaAssetPlayer>
{
public:
    CScriptedPlayerUI()
    {
        SMediaAssetPlayerUIHooks hooks;
        hooks.mRetainObject = sRetain;
        hooks.mReleaseObject = sRelease;
        hooks.mCantFindFile = [](SMediaAssetPlayerUIInfo*, CMediaAssetPlayer* p, const CString& t) {
            sRecord("cantFindFile", p, t);
        };
        hooks.mCantPlayAsset = [](SMediaAssetPlayerUIInfo*, CMediaAssetPlayer* p, const CString& t,
                                  const CString& reason) {
            sRecord("cantPlayAsset", p, reason.isEmpty() ? t : t + CString(" | ") + reason);
        };
        hooks.mNormalizeWillClip = [](SMediaAssetPlayerUIInfo*, CMediaAssetPlayer* p, const CString& a,
                                      const CString& b) {
            sRecord("normalizeWillClip", p, a + CString(" ") + b);
        };
        hooks.mSetMovieUI = [](SMediaAssetPlayerUIInfo*, void* movie) {
            sRecord("setMovieUI", nullptr, CString(movie == nullptr ? "none" : "movie"));
        };
        hooks.mShowSheet = [](SMediaAssetPlayerUIInfo*) { sRecord("showSheet", nullptr, CString()); };
        hooks.mHideSheet = [](SMediaAssetPlayerUIInfo*) { sRecord("hideSheet", nullptr, CString()); };
        CMediaAssetPlayerUI::setHooks(hooks);
    }
    ~CScriptedPlayerUI() { CMediaAssetPlayerUI::setHooks(SMediaAssetPlayerUIHooks()); }

    // The questions asked (sheet and movie calls left out).
    std::vector<SHookCall> questions() const
    {
        std::vector<SHookCall> calls;
        for (const SHookCall& call : mCalls)
            if ((call.mHook != "showSheet") && (call.mHook != "hideSheet") && (call.mHook != "setMovieUI"))
                calls.push_back(call);
        return calls;
    }
};

struct SPlayerEvent
{
    OSType mKind = 0;
    // 'Ply5': the asset named; 'Ply1': the asset played (none while analysing).
    const void* mAsset = nullptr;
    bool mHasAsset = false;
    UInt32 mNumber = 0;
    UInt32 mCount = 0;
    std::string mStatus;
    std::string mName;
    Float32 mAnalysed = 0;
    Float32 mTotal = 0;
    // Which of 'Ply1'…'Ply9' the event carried.
    std::string mParameters;
};

class CPlayerRecordingListener : public jobtest::TEventRecorder<SPlayerEvent>
{
public:
    // The assets of the 'Ply5' events, in order.
    std::vector<const void*> changedAssets() const
    {
        std::vector<const void*> assets;
        for (const SPlayerEvent& event : mEvents)
            if (event.mKind == kPlayerAssetChangedEventKind)
                assets.push_back(event.mAsset);
        return assets;
    }

protected:
    SPlayerEvent recordOf(const CEvent& event) const override
    {
        SPlayerEvent record;
        record.mKind = event.getKind();
        for (char digit = '1'; digit <= '9'; digit++)
            if (event.hasParameter(OSType('Ply0') + OSType(digit - '0')))
                record.mParameters += digit;
        if (event.hasParameter(kPlayerAssetParameter)) {
            record.mHasAsset = true;
            record.mAsset = event.getObjectParameter(kPlayerAssetParameter);
        }
        if (record.mKind == kPlayerProgressEventKind) {
            record.mNumber =
                UInt32(event.getParameter(kPlayerItemNumberParameter, kEventParameterTypeUInt32, 4));
            record.mCount =
                UInt32(event.getParameter(kPlayerItemCountParameter, kEventParameterTypeUInt32, 4));
            record.mStatus =
                sUTF8(*static_cast<const CString*>(event.getObjectParameter(kPlayerStatusParameter)));
            record.mName =
                sUTF8(*static_cast<const CString*>(event.getObjectParameter(kPlayerNameParameter)));
            record.mAnalysed =
                static_cast<const CTimeInfo*>(event.getObjectParameter(kPlayerAnalysedTimeParameter))
                    ->getSecondCount();
            record.mTotal =
                static_cast<const CTimeInfo*>(event.getObjectParameter(kPlayerAnalysisTotalParameter))
                    ->getSecondCount();
        }
        return record;
    }
};

class PlayerFixture : public jobtest::CJobFolderFixture
{
protected:
    static constexpr UInt32 kRate = 48000;

    void SetUp() override
    {
        CJobFolderFixture::SetUp();
        // The machines the tests run on have no sound device.
        ::setenv("BRINDLEWOOD_AUDIO", "null", 1);
        startupMediaLayer();
        makeFolder("lib");
        mLibrary = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 0);
        mLibrary->setName(CString("Lib"));
        mLibrary->setLocation(folderAt("lib"));
    }
    void TearDown() override
    {
        mPlayer.reset();
        mLibrary.reset();
        CJobFolderFixture::TearDown();
    }

    // The sample of frame n (from 0) of a pattern file: left = first + n, right = -(first + n), as 16-bit
    // integers, so every frame says where it came from and none is silence.
    static SInt16 sPatternSample(SInt32 first, SInt64 frame) { return SInt16(first + SInt32(frame % 20000)); }

    // A 16-bit stereo WAVE file at 48 kHz in the library folder, made by sox from raw samples.
    void makePatternWave(const std::string& name, SInt64 frames, SInt32 first)
    {
        std::string raw;
        for (SInt64 n = 0; n < frames; n++) {
            SInt16 left = sPatternSample(first, n);
            SInt16 right = SInt16(-left);
            raw.append(reinterpret_cast<const char*>(&left), 2);
            raw.append(reinterpret_cast<const char*>(&right), 2);
        }
        makeFile("raw.s16", raw);
        sRun("sox -t raw -r 48000 -e signed -b 16 -c 2 '" + pathOf("raw.s16") + "' '" +
             pathOf("lib/" + name) + "'");
    }

    // An asset of the library for the files in its folder, identified by the media file registry.
    CMediaAsset* addIdentifiedAsset(const std::string& name)
    {
        CFileX file(CURLX(CString(pathOf("lib/" + name)), false, 0));
        auto* info = new CFileMediaInfo(nullptr);
        CMediaFileMetadata metadata;
        EXPECT_TRUE(CMediaFileRegistry::canIDFile(&file, info, &metadata)) << name;
        info->setFilename(CString(name));
        CMediaAsset* asset = new CMediaAsset(*mLibrary);
        asset->addFileMediaInfo(info);
        mAssets.add(asset);
        return asset;
    }

    // A pattern file and its asset.
    CMediaAsset* addPatternAsset(const std::string& name, SInt64 frames, SInt32 first)
    {
        makePatternWave(name, frames, first);
        return addIdentifiedAsset(name);
    }

    // An asset described without reading files: its files exist (any bytes) unless told otherwise.
    CMediaAsset* addDescribedAsset(const std::vector<std::string>& names, bool makeFiles = true)
    {
        CMediaAsset* asset = new CMediaAsset(*mLibrary);
        for (const std::string& name : names) {
            if (makeFiles)
                makeFile("lib/" + name, "not audio");
            auto* file = new CFileMediaInfo(nullptr);
            file->setFilename(CString(name));
            file->setFileTypeID('WAVE');
            CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
            track->setCodecTypeID('NONE');
            track->setBits(16);
            track->setSampleRate(48000);
            track->setChannelMap(names.size() > 1 ? 1 : 2);
            track->getDuration() = CTimeInfo(0.2f);
            asset->addFileMediaInfo(file);
        }
        mAssets.add(asset);
        return asset;
    }

    static void setStoredLevels(CMediaAsset* asset, Float32 peak, Float32 rms)
    {
        for (UInt32 i = 0; i < asset->getNumFileMediaInfos(); i++) {
            asset->getFileMediaInfoAtIndex(i)->getAudioTrackMediaInfoAtIndex(0)->setPeakValue(peak);
            asset->getFileMediaInfoAtIndex(i)->getAudioTrackMediaInfoAtIndex(0)->setRMSValue(rms);
        }
    }

    CMediaAssetPlayer& player()
    {
        if (!mPlayer) {
            mPlayer = std::make_unique<CMediaAssetPlayer>();
            mPlayer->setCallbacksAndListener(&mUIInfo, &mListener);
            mPlayer->setMediaAssets(mAssets);
            mListener.mEvents.clear();
        }
        return *mPlayer;
    }

    // Lets the main loop drive the player until the condition holds; fails the test when it never does.
    void runUntil(const std::function<bool()>& condition,
                  double timeoutSeconds = testwait::kDefaultTimeoutSeconds)
    {
        platform::runMainLoopUntil(condition, timeoutSeconds);
        ASSERT_TRUE(condition());
    }
    void runUntilFinished()
    {
        runUntil([this] { return mListener.countOf(kPlayerFinishedEventKind) > 0; });
    }
    // Until the player waits for an answer nobody gives.
    void runUntilAsked(const std::string& hook)
    {
        runUntil([this, hook] {
            return (mPlayer->getState() == CMediaAssetPlayer::kStateWaiting) && (mUI.countOf(hook) > 0);
        });
    }

    CScriptedPlayerUI mUI;
    CPlayerRecordingListener mListener;
    SMediaAssetPlayerUIInfo mUIInfo;
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    CMediaAssetArray mAssets;
    std::unique_ptr<CMediaAssetPlayer> mPlayer;
};

} // namespace playerjobtest
