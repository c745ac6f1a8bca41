// The analyser job on files made by sox and ffmpeg: the levels it stores agree with sox's, a split set's
// files get their own channel's levels and the whole overview, a two-track file is measured twice, its
// events come in order and the 'AsUp' it sends names it, what needs nothing is passed over silently,
// 'AsRm' stops the running chain at once (also from another thread), an empty queue parks it until it is
// woken, assets queued from other threads all get measured, and the jobs layer's start-up installs the
// database's hooks. Tests about whole runs let the main loop drive the job; those about single steps park
// its timer and call doWork themselves with a step of one slice.
#include "AnalyzerTestSupport.h"

#include "../../WaitUntil.h"

#include "framework/CEventRegistry.h"
#include "jobs/JobsStartup.h"
#include "jobs/analyzer/CMediaAssetAnalyzer.h"
#include "library/CAudioTrackMediaInfo.h"
#include "platform/MainLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

using namespace analyzertest;

namespace {

constexpr double kSoxTolerance = 1e-4;

class MediaAssetAnalyzer : public AnalyzerFixture
{
protected:
    void SetUp() override
    {
        AnalyzerFixture::SetUp();
        mAnalyzer = std::make_unique<CMediaAssetAnalyzer>();
        mAnalyzer->setListener(&mListener);
    }
    void TearDown() override
    {
        mAnalyzer.reset();
        AnalyzerFixture::TearDown();
    }

    // Queues the assets, wakes the job and lets the main loop run it until it says the queue is empty.
    void analyse(const std::vector<CMediaAsset*>& assets)
    {
        size_t done = mListener.count(kMediaAssetAnalyzerDoneEventKind);
        CMediaAssetArray array;
        for (CMediaAsset* asset : assets)
            array.add(asset);
        mAnalyzer->addMediaAssets(array);
        mAnalyzer->wake();
        ASSERT_TRUE(
            testwait::waitUntil([&] { return mListener.count(kMediaAssetAnalyzerDoneEventKind) > done; }));
    }

    // Parks the timer: each doWork call is then one set-up or one slice.
    void stepByHand()
    {
        mAnalyzer->pause();
        mAnalyzer->setStepSeconds(0);
    }

    static void broadcastRemoved(const std::vector<CMediaAsset*>& assets)
    {
        CMediaAssetArray array;
        for (CMediaAsset* asset : assets)
            array.add(asset);
        CEvent event(kEventClassCustom, kMediaAssetsRemovedEventKind);
        event.setObjectParameter(kMediaAssetArrayEventParameter, &array);
        CEventRegistry::sendEvent(event);
    }

    size_t beginsFor(const CMediaAsset* asset) const
    {
        size_t count = 0;
        for (const SAnalyzerEvent& event : mListener.ofKind(kMediaAssetAnalyzerBegunEventKind))
            count += (event.mAsset == asset) ? 1 : 0;
        return count;
    }

    CAnalyzerListener mListener;
    std::unique_ptr<CMediaAssetAnalyzer> mAnalyzer;
};

struct SLevelsCase
{
    const char* mName;
    const char* mFormat;
    const char* mSynth;
};

TEST_F(MediaAssetAnalyzer, StoresLevelsThatAgreeWithSox)
{
    // Channels of different levels, integer widths from 8 to 32 bits in both byte orders (read as they come
    // or through a converter), several containers, lengths that leave a partial group of samples, and a
    // file long enough that a sum of squares kept in single precision would come out low.
    const SLevelsCase cases[] = {
        {"stereo24.wav", "-r 48000 -b 24 -c 2", "1 sine 440 pinknoise gain -3"},
        {"long.wav", "-r 48000 -b 24 -c 2", "12 whitenoise sine 60 gain -1"},
        {"mono16.wav", "-r 44100 -b 16 -c 1", "0.7 pinknoise"},
        {"quad8.aiff", "-r 22050 -b 8 -c 4", "0.5 sine 100 square 300 noise sine 50 gain -6"},
        {"noise.flac", "-r 96000 -b 24 -c 2", "0.5 brownnoise sine 3000"},
        {"int32.wav", "-r 8000 -e signed -b 32 -c 2", "0.3001 sine 200 whitenoise"},
        {"big24.aiff", "-r 44100 -b 24 -c 2", "0.4 square 100 pinknoise gain -4"},
        {"odd24.wav", "-r 44100 -b 24 -c 1", "0.10001 sine 1000"},
    };
    std::vector<CMediaAsset*> assets;
    for (const SLevelsCase& levelsCase : cases) {
        makeSoxFile(levelsCase.mName, levelsCase.mFormat, levelsCase.mSynth);
        assets.push_back(addAsset({levelsCase.mName}));
    }
    analyse(assets);

    for (size_t i = 0; i < assets.size(); i++) {
        SCOPED_TRACE(cases[i].mName);
        SSoxLevels sox = soxLevels(libPath(cases[i].mName));
        CAudioTrackMediaInfo* track = trackOf(assets[i], 0, 0);
        EXPECT_NEAR(track->getPeakValue(), sox.mPeak, kSoxTolerance);
        EXPECT_NEAR(track->getRMSValue(), sox.mRMS, kSoxTolerance);
        EXPECT_GT(track->getAudioWaveformOverview().getNumBlocks(), 0U);
    }
    EXPECT_TRUE(mLibrary->isModified());
}

TEST_F(MediaAssetAnalyzer, GivesEachFileOfASplitSetItsChannelAndTheWholeOverview)
{
    makeSoxFile("Rain.L.wav", "-r 48000 -b 24 -c 1", "0.5 sine 440 gain -12");
    makeSoxFile("Rain.R.wav", "-r 48000 -b 24 -c 1", "0.5 whitenoise gain -2");
    CMediaAsset* asset = addAsset({"Rain.L.wav", "Rain.R.wav"});
    analyse({asset});

    for (UInt32 file = 0; file < 2; file++) {
        std::string name = file == 0 ? "Rain.L.wav" : "Rain.R.wav";
        SCOPED_TRACE(name);
        SSoxLevels sox = soxLevels(libPath(name));
        CAudioTrackMediaInfo* track = trackOf(asset, file, 0);
        EXPECT_NEAR(track->getPeakValue(), sox.mPeak, kSoxTolerance);
        EXPECT_NEAR(track->getRMSValue(), sox.mRMS, kSoxTolerance);
    }
    // Both files show one overview of both channels: its loudest block reaches the louder channel.
    CAudioWaveformOverview& left = trackOf(asset, 0, 0)->getAudioWaveformOverview();
    CAudioWaveformOverview& right = trackOf(asset, 1, 0)->getAudioWaveformOverview();
    ASSERT_GT(left.getNumBlocks(), 0U);
    EXPECT_EQ(left.getNumBlocks(), right.getNumBlocks());
    Float32 leftMin = 0, leftMax = 0, rightMin = 0, rightMax = 0;
    left.getMinMax(0, 24000, leftMin, leftMax);
    right.getMinMax(0, 24000, rightMin, rightMax);
    EXPECT_EQ(leftMin, rightMin);
    EXPECT_EQ(leftMax, rightMax);
    EXPECT_GT(std::max(leftMax, -leftMin), trackOf(asset, 0, 0)->getPeakValue() + 0.1f);

    std::vector<SAnalyzerEvent> progress = mListener.ofKind(kMediaAssetAnalyzerProgressEventKind);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().mStatus, "Analyzing Rain.L.wav, Rain.R.wav");
}

TEST_F(MediaAssetAnalyzer, MeasuresEachTrackOfATwoTrackFile)
{
    // Two ALAC tracks of ffmpeg's sine source (amplitude 1/8).
    sRun("ffmpeg -y -v error -f lavfi -i sine=frequency=440:duration=0.5:sample_rate=48000 -f lavfi -i "
        "sine=frequency=880:duration=0.5:sample_rate=48000 -map 0 -map 1 -c:a alac " +
        quoted(libPath("two.m4a")));
    CMediaAsset* asset = addAsset({"two.m4a"});
    ASSERT_EQ(asset->getFileMediaInfoAtIndex(0)->getNumAudioTrackMediaInfos(), 2U);
    analyse({asset});

    std::vector<std::string> statuses;
    for (const SAnalyzerEvent& event : mListener.ofKind(kMediaAssetAnalyzerProgressEventKind))
        if (statuses.empty() || (statuses.back() != event.mStatus))
            statuses.push_back(event.mStatus);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Analyzing two.m4a, Audio Track 1",
                                                  "Analyzing two.m4a, Audio Track 2"}));
    EXPECT_EQ(beginsFor(asset), 2U);
    for (UInt32 track = 0; track < 2; track++) {
        EXPECT_NEAR(trackOf(asset, 0, track)->getPeakValue(), 0.125, 1e-3) << track;
        EXPECT_NEAR(trackOf(asset, 0, track)->getRMSValue(), 0.125 / std::sqrt(2.0), 1e-3) << track;
        EXPECT_GT(trackOf(asset, 0, track)->getAudioWaveformOverview().getNumBlocks(), 0U) << track;
    }
}

TEST_F(MediaAssetAnalyzer, ReportsATrackInOrderAndAnnouncesTheAssetAsItself)
{
    makeSoxFile("a.wav", "-r 48000 -b 16 -c 2", "2 sine 440 sine 660");
    CMediaAsset* asset = addAsset({"a.wav"});
    CAssetsUpdatedRecorder updates;
    analyse({asset});

    const std::vector<SAnalyzerEvent>& events = mListener.mEvents;
    ASSERT_GE(events.size(), 3U);
    EXPECT_EQ(events.front().mKind, kMediaAssetAnalyzerBegunEventKind);
    EXPECT_EQ(events.front().mAsset, asset);
    EXPECT_EQ(events.back().mKind, kMediaAssetAnalyzerDoneEventKind);
    EXPECT_EQ(mListener.count(kMediaAssetAnalyzerDoneEventKind), 1U);

    std::vector<SAnalyzerEvent> progress = mListener.ofKind(kMediaAssetAnalyzerProgressEventKind);
    ASSERT_FALSE(progress.empty());
    Float32 previous = 0;
    for (const SAnalyzerEvent& event : progress) {
        EXPECT_EQ(event.mAsset, asset);
        EXPECT_EQ(event.mStatus, "Analyzing a.wav");
        EXPECT_GE(event.mProgress, previous);
        EXPECT_LE(event.mProgress, 1.0f);
        previous = event.mProgress;
    }
    // The end of the track is reported whatever the interval, with the whole done.
    EXPECT_EQ(progress.back().mProgress, 1.0f);

    ASSERT_EQ(updates.mUpdates.size(), 1U);
    EXPECT_EQ(updates.mUpdates[0].mAsset, asset);
    EXPECT_EQ(updates.mUpdates[0].mSender, static_cast<const void*>(mAnalyzer.get()));
}

TEST_F(MediaAssetAnalyzer, PassesOverWhatNeedsNothingWithoutAWord)
{
    makeSoxFile("measured.wav", "-r 8000 -b 16 -c 1", "0.2 sine 440");
    makeSoxFile("protected.wav", "-r 8000 -b 16 -c 1", "0.2 sine 440");
    makeSoxFile("gone.wav", "-r 8000 -b 16 -c 1", "0.2 sine 440");
    makeSoxFile("half.wav", "-r 8000 -b 16 -c 1", "0.2 sine 440");
    makeSoxFile("last.wav", "-r 8000 -b 16 -c 1", "0.2 sine 440");

    CMediaAsset* measured = addAsset({"measured.wav"});
    CAudioTrackMediaInfo* track = trackOf(measured, 0, 0);
    track->setPeakValue(0.25f);
    track->setRMSValue(0.125f);
    std::vector<Float32> samples(1024, 0.5f);
    track->getAudioWaveformOverview().addFloatSamples(samples.data(), UInt32(samples.size()), 1);
    ASSERT_GT(track->getAudioWaveformOverview().getNumBlocks(), 0U);

    CMediaAsset* protectedAsset = addAsset({"protected.wav"});
    trackOf(protectedAsset, 0, 0)->setCodecTypeID('drms');

    CMediaAsset* missing = addAsset({"gone.wav"});
    std::filesystem::remove(libPath("gone.wav"));
    missing->updateAvailability();

    // Measured but without an overview: still needs the analysis.
    CMediaAsset* half = addAsset({"half.wav"});
    trackOf(half, 0, 0)->setPeakValue(0.5f);
    trackOf(half, 0, 0)->setRMSValue(0.25f);

    CMediaAsset* last = addAsset({"last.wav"});
    CAssetsUpdatedRecorder updates;
    analyse({measured, protectedAsset, missing, half, last});

    EXPECT_EQ(beginsFor(measured), 0U);
    EXPECT_EQ(beginsFor(protectedAsset), 0U);
    EXPECT_EQ(beginsFor(missing), 0U);
    EXPECT_EQ(beginsFor(half), 1U);
    EXPECT_EQ(beginsFor(last), 1U);
    EXPECT_EQ(updates.mUpdates.size(), 2U);
    EXPECT_EQ(trackOf(measured, 0, 0)->getPeakValue(), 0.25f);
    EXPECT_EQ(trackOf(protectedAsset, 0, 0)->getPeakValue(), -1.0f);
    EXPECT_EQ(trackOf(missing, 0, 0)->getPeakValue(), -1.0f);
    EXPECT_NEAR(trackOf(half, 0, 0)->getPeakValue(), soxLevels(libPath("half.wav")).mPeak, kSoxTolerance);
}

TEST_F(MediaAssetAnalyzer, DropsAnAssetWhoseFileCannotBeRead)
{
    makeSoxFile("broken.wav", "-r 8000 -b 16 -c 1", "0.2 sine 440");
    makeSoxFile("fine.wav", "-r 8000 -b 16 -c 1", "0.2 sine 440");
    CMediaAsset* broken = addAsset({"broken.wav"});
    CMediaAsset* fine = addAsset({"fine.wav"});
    // The file is there but no longer audio of any known kind.
    makeFile("lib/broken.wav", "not audio at all");
    analyse({broken, fine});

    EXPECT_EQ(trackOf(broken, 0, 0)->getPeakValue(), -1.0f);
    EXPECT_GT(trackOf(fine, 0, 0)->getPeakValue(), 0.0f);
    EXPECT_EQ(mAnalyzer->getCurrentAsset(), nullptr);
}

TEST_F(MediaAssetAnalyzer, RemovingTheAssetBeingAnalysedStopsItsChainAtOnce)
{
    makeSoxFile("long.wav", "-r 48000 -b 24 -c 2", "5 sine 440");
    makeSoxFile("queued.wav", "-r 8000 -b 16 -c 1", "0.2 sine 440");
    makeSoxFile("next.wav", "-r 8000 -b 16 -c 1", "0.2 sine 440");
    CMediaAsset* running = addAsset({"long.wav"});
    CMediaAsset* queued = addAsset({"queued.wav"});
    CMediaAsset* next = addAsset({"next.wav"});
    stepByHand();
    CMediaAssetArray array;
    for (CMediaAsset* asset : {running, queued, next})
        array.add(asset);
    mAnalyzer->addMediaAssets(array);

    mAnalyzer->doWork();
    ASSERT_TRUE(mAnalyzer->isAnalyzing());
    ASSERT_EQ(mAnalyzer->getCurrentAsset(), running);
    for (int slice = 0; slice < 3; slice++)
        mAnalyzer->doWork();
    EXPECT_EQ(mAnalyzer->getQueueCount(), 2U);

    CAssetsUpdatedRecorder updates;
    broadcastRemoved({running, queued});
    EXPECT_FALSE(mAnalyzer->isAnalyzing());
    EXPECT_EQ(mAnalyzer->getCurrentAsset(), nullptr);
    EXPECT_EQ(mAnalyzer->getQueueCount(), 1U);

    mAnalyzer->doWork();
    EXPECT_EQ(mAnalyzer->getCurrentAsset(), next);
    EXPECT_EQ(beginsFor(queued), 0U);
    EXPECT_EQ(trackOf(running, 0, 0)->getPeakValue(), -1.0f);
    EXPECT_TRUE(updates.mUpdates.empty());
}

TEST_F(MediaAssetAnalyzer, RemovalFromAnotherThreadDropsTheChainBeforeTheNextSlice)
{
    makeSoxFile("long.wav", "-r 48000 -b 24 -c 2", "5 sine 440");
    makeSoxFile("next.wav", "-r 8000 -b 16 -c 1", "0.2 sine 440");
    CMediaAsset* running = addAsset({"long.wav"});
    CMediaAsset* next = addAsset({"next.wav"});
    stepByHand();
    CMediaAssetArray array;
    array.add(running);
    array.add(next);
    mAnalyzer->addMediaAssets(array);
    mAnalyzer->doWork();
    mAnalyzer->doWork();
    ASSERT_EQ(mAnalyzer->getCurrentAsset(), running);

    std::thread remover([running] { broadcastRemoved({running}); });
    remover.join();
    // The chain is the main thread's: it is still there, but nothing is current any more.
    EXPECT_EQ(mAnalyzer->getCurrentAsset(), nullptr);

    mAnalyzer->doWork();
    EXPECT_EQ(mAnalyzer->getCurrentAsset(), next);
    EXPECT_EQ(trackOf(running, 0, 0)->getPeakValue(), -1.0f);
    size_t progressForRemoved = 0;
    std::vector<SAnalyzerEvent> progress = mListener.ofKind(kMediaAssetAnalyzerProgressEventKind);
    for (const SAnalyzerEvent& event : progress)
        progressForRemoved += (event.mAsset == running) ? 1 : 0;
    EXPECT_LE(progressForRemoved, 1U);
}

TEST_F(MediaAssetAnalyzer, WithAnEmptyQueueSaysSoOnceAndSleepsUntilWoken)
{
    makeSoxFile("a.wav", "-r 8000 -b 16 -c 1", "0.2 sine 440");
    makeSoxFile("b.wav", "-r 8000 -b 16 -c 1", "0.2 sine 440");
    CMediaAsset* first = addAsset({"a.wav"});
    CMediaAsset* second = addAsset({"b.wav"});
    analyse({first});
    EXPECT_EQ(mListener.count(kMediaAssetAnalyzerDoneEventKind), 1U);

    // Queued without a wake: the parked job does not look.
    mAnalyzer->addMediaAssets(CMediaAssetArray(second, false));
    platform::runMainLoopUntil([] { return false; }, 0.3);
    EXPECT_EQ(beginsFor(second), 0U);
    EXPECT_EQ(mAnalyzer->getQueueCount(), 1U);
    EXPECT_EQ(mListener.count(kMediaAssetAnalyzerDoneEventKind), 1U);

    mAnalyzer->wake();
    ASSERT_TRUE(testwait::waitUntil([&] { return mListener.count(kMediaAssetAnalyzerDoneEventKind) == 2; }));
    EXPECT_EQ(beginsFor(second), 1U);
}

TEST_F(MediaAssetAnalyzer, MeasuresAssetsQueuedFromOtherThreads)
{
    makeSoxFile("a.wav", "-r 8000 -b 16 -c 1", "0.01 sine 440");
    constexpr int kThreads = 4;
    constexpr int kAssetsPerThread = 25;
    std::vector<std::vector<CMediaAsset*>> batches(kThreads);
    for (auto& batch : batches)
        for (int i = 0; i < kAssetsPerThread; i++)
            batch.push_back(addAsset({"a.wav"}));

    stepByHand();
    mAnalyzer->setStepSeconds(CMediaAssetAnalyzer::kStepSeconds);
    std::vector<std::thread> threads;
    for (auto& batch : batches)
        threads.emplace_back([this, &batch] {
            for (CMediaAsset* asset : batch)
                mAnalyzer->addMediaAssets(CMediaAssetArray(asset, false));
        });
    // The job works on while the others queue.
    for (int step = 0; step < 50; step++)
        mAnalyzer->doWork();
    for (std::thread& thread : threads)
        thread.join();
    // Whether or not the steps above emptied the queue, the job says so once more after the wake.
    size_t done = mListener.count(kMediaAssetAnalyzerDoneEventKind);
    mAnalyzer->wake();
    ASSERT_TRUE(
        testwait::waitUntil([&] { return mListener.count(kMediaAssetAnalyzerDoneEventKind) > done; }));
    EXPECT_EQ(mAnalyzer->getQueueCount(), 0U);

    for (auto& batch : batches)
        for (CMediaAsset* asset : batch)
            EXPECT_EQ(beginsFor(asset), 1U);
}

TEST_F(MediaAssetAnalyzer, JobsStartupInstallsTheDatabaseAnalyzer)
{
    startupJobsLayer();
    startupJobsLayer();
    CMediaAssetAnalyzer* shared = getDatabaseMediaAssetAnalyzer();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(CMediaAssetAnalyzerHooks::isAnalyzer(shared));

    makeSoxFile("a.wav", "-r 8000 -b 16 -c 1", "0.2 sine 440");
    CMediaAsset* asset = addAsset({"a.wav"});
    CAnalyzerListener listener;
    CAssetsUpdatedRecorder updates;
    CMediaAssetAnalyzerHooks::setListener(&listener);
    CMediaAssetAnalyzerHooks::addMediaAssets(CMediaAssetArray(asset, false));
    CMediaAssetAnalyzerHooks::wake();
    EXPECT_TRUE(testwait::waitUntil([&] { return listener.count(kMediaAssetAnalyzerDoneEventKind) > 0; }));
    CMediaAssetAnalyzerHooks::park();
    CMediaAssetAnalyzerHooks::setListener(nullptr);

    EXPECT_GT(trackOf(asset, 0, 0)->getPeakValue(), 0.0f);
    ASSERT_EQ(updates.mUpdates.size(), 1U);
    EXPECT_TRUE(CMediaAssetAnalyzerHooks::isAnalyzer(updates.mUpdates[0].mSender));
}

} // namespace
