// The background job that measures the audio tracks of assets: every track still without a peak level, an
// RMS level or a waveform overview gets them from a chain reader → analyser run to its end, stored in the
// track's media info. Convert sessions, the media database and the waveform view each own one; they queue
// assets on it, wake it and park it.
//
// The job is co-operative: it runs on the main thread from its CThreadX timer, so that it never reads a
// file while another job of the main thread writes it. One doWork call analyses for up to about 10 ms (as
// many slices, tracks and assets as fit), so that the timer's ticks do not decide how fast a library is
// measured. Events go synchronously to one listener (the kinds and parameters are in
// library/MediaAssetAnalyzerHooks.h):
//   'MAA1' a track's analysis starts ('MeAs' the asset);
//   'MAA2' progress, at most every 0.1 s, and forced with 1.0 at the end of each track ('MAA1' the fraction
//          done, 'MeAs' the asset, 'StSt' the status text "Analyzing <files>[, Audio Track <n>]");
//   'MAA4' the queue is empty and the job parks itself.
// After each measured track it broadcasts 'AsUp' for the asset with the job itself
// (static_cast<const void*>(CMediaAssetAnalyzer*)) as sender, so that its owner can tell its own updates
// from everyone else's.
//
// Whoever announces an asset updated may lead the job's owner to drop the job from inside its step: owners
// hold it by TJobPointer, and a released job ends its step without reporting more.
//
// Tracks that have their levels and an overview are passed over silently, protected ('drms') tracks are
// never read, and assets whose files are not all present are dropped. An 'AsRm' broadcast takes its assets
// out of the queue and stops the chain of the asset being analysed at once.
#pragma once

#include "framework/CThreadX.h"
#include "library/CMediaAsset.h"
#include "toolbox/CString.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

class CAudioAnalyzerOutputUnit;

class CMediaAssetAnalyzer : public CThreadX
{
public:
    // "Media Asset Analyzer", co-operative; registers for 'AsRm' and starts its timer (the first step with
    // an empty queue parks it). On the main thread.
    CMediaAssetAnalyzer();
    // Leaves the event registry, then drops the running chain.
    ~CMediaAssetAnalyzer() override;

    // Receives 'MAA1', 'MAA2' and 'MAA4' (not owned; may be none).
    void setListener(CEventHandler* listener);
    CEventHandler* getListener() const { return mListener; }

    // Appends the assets to the queue, in order, duplicates included. Any thread may queue; the job is not
    // woken (its owner does that, on the main thread).
    void addMediaAssets(const CMediaAssetArray& assets);

    // 'Cust' 'AsRm': every asset of its 'MeAA' leaves the queue, and when the asset being analysed is among
    // them its chain goes at once; 0. Anything else: not handled.
    UInt64 handleEvent(const CEvent& event) override;

    // One step of up to kStepSeconds.
    void doWork() override;

    // Parks the job until it is woken (sleep until +infinity), and wakes it (a sleep of 0 seconds).
    void pause();
    void wake();

    // What the job is doing, for its owners and tests: the asset whose tracks are being gone through (none
    // when idle), the track, whether a chain runs, and how many assets wait.
    CMediaAsset* getCurrentAsset() const;
    UInt32 getTrackIndex() const;
    bool isAnalyzing() const { return mAnalyzer != nullptr; }
    UInt32 getQueueCount() const;

    // How long one doWork call goes on analysing.
    static constexpr double kStepSeconds = 0.010;
    // The same for this job; tests shorten it to take one slice a step.
    void setStepSeconds(double seconds) { mStepSeconds = seconds; }

private:
    using SteadyTime = std::chrono::steady_clock::time_point;
    enum class ENextTrack { kFound, kNone, kOutOfTime };

    // One slice of the running chain, with what follows its end or failure.
    void analyseSlice();
    // Stores the levels and the overview of the finished track and announces them.
    void finishTrack(CMediaAsset* asset);
    // Moves to the next track that needs measuring, under the queue mutex; kOutOfTime when the deadline
    // passed while passing over assets that need nothing.
    ENextTrack chooseNextTrack(const SteadyTime& deadline);
    // Builds the chain for the current asset's current track; on failure the asset is dropped.
    void setUpTrack();
    // Whether another thread removed the asset being analysed since the last look (and forgets it).
    bool takeChainRemoval();
    // Deletes the running chain (main thread only).
    void deleteChain();
    // The asset is done or dropped: none current, track 0 (unless another asset is current by now).
    void dropCurrentAsset(const CMediaAsset* asset);
    bool needsAnalysis(const CMediaAsset& asset, UInt32 trackIndex) const;
    void sendToListener(const CEvent& event, bool forced = false);

    CEventHandler* mListener = nullptr;
    // The sink of the chain being run (owned; the reader goes with it). None when idle.
    std::unique_ptr<CAudioAnalyzerOutputUnit> mAnalyzer;
    CEvent mProgressEvent;

    // Guards the queue, the current asset and the chain-removal request below.
    mutable std::mutex mQueueMutex;
    // Assets waiting, in order (not owned). A double-ended queue: a session queues 100,000 assets and the
    // job takes them from the front.
    std::deque<CMediaAsset*> mQueue;
    CMediaAsset* mCurrentAsset = nullptr;
    // Set when another thread removed the asset being analysed: the main thread drops the chain before
    // its next slice, as no other thread may touch it.
    bool mChainRemoved = false;

    SInt64 mFramesDone = 0;
    SInt64 mTotalFrames = 0;
    UInt32 mTrackIndex = 0;
    double mStepSeconds = kStepSeconds;
    // pause() was called during the current step: the step ends after its slice.
    bool mPaused = false;
};
