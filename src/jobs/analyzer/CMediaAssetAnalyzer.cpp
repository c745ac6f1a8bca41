#include "jobs/analyzer/CMediaAssetAnalyzer.h"

#include "framework/CEventRegistry.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "processing/analysis/CAudioAnalyzerOutputUnit.h"
#include "processing/chain/CProcessingServices.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <unordered_set>

namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();
constexpr OSType kProtectedCodecTypeID = 'drms';
constexpr Float64 kProgressInterval = 0.1;
// The job reads each file straight into the analyser: in slices of the size the other units use, reading
// them and the work around each slice cost as much again as measuring them, while a slice of this size
// (under a millisecond of work for a file held uncompressed) still leaves a step room for many.
constexpr UInt32 kSliceByteCount = 131072;

constexpr UInt64 kAssetsRemovedEventCode =
    makeEventClassAndKind(kEventClassCustom, kMediaAssetsRemovedEventKind);

// Holds error alerts back for as long as it lives and puts the flag back as it was: a file that fails to
// read in the background must not raise an alert in front of the user.
class CSuppressedErrorAlerts
{
public:
    CSuppressedErrorAlerts() : mWasSuppressed(getSuppressErrorAlerts()) { setSuppressErrorAlerts(true); }
    CSuppressedErrorAlerts(const CSuppressedErrorAlerts&) = delete;
    CSuppressedErrorAlerts& operator=(const CSuppressedErrorAlerts&) = delete;
    ~CSuppressedErrorAlerts() { setSuppressErrorAlerts(mWasSuppressed); }

private:
    bool mWasSuppressed;
};

UInt32 sAudioTrackCount(const CMediaAsset& asset)
{
    if (asset.getNumFileMediaInfos() == 0)
        return 0;
    return asset.getFileMediaInfoAtIndex(0)->getNumAudioTrackMediaInfos();
}

// The track's length in frames: a duration held in seconds is counted at the track's own rate.
SInt64 sTrackFrameCount(const CMediaAsset& asset, UInt32 trackIndex)
{
    const CAudioTrackMediaInfo* track =
        asset.getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(trackIndex);
    if (track == nullptr)
        return 0;
    CTimeInfo duration = track->getDuration();
    if ((duration.getSampleRate() <= 0) && (track->getSampleRate() > 0))
        duration.setSampleRate(track->getSampleRate());
    return (duration.getSampleRate() > 0) ? duration.getSampleCount() : 0;
}

} // namespace

CMediaAssetAnalyzer::CMediaAssetAnalyzer()
    : CThreadX(CString("Media Asset Analyzer"), kFlagsCooperative),
      mProgressEvent(kEventClassCustom, kMediaAssetAnalyzerProgressEventKind)
{
    mProgressEvent.setMinimumInterval(kProgressInterval);
    CEventRegistry::addHandler(kAssetsRemovedEventCode, this);
    (void)start();
}

CMediaAssetAnalyzer::~CMediaAssetAnalyzer()
{
    CEventRegistry::removeHandlerFromAll(this);
    mAnalyzer.reset();
    CThreadX::stop();
}

void CMediaAssetAnalyzer::setListener(CEventHandler* listener)
{
    mListener = listener;
}

void CMediaAssetAnalyzer::addMediaAssets(const CMediaAssetArray& assets)
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    for (UInt32 i = 0; i < assets.getCount(); i++)
        mQueue.push_back(assets[i]);
}

UInt64 CMediaAssetAnalyzer::handleEvent(const CEvent& event)
{
    if (event.getClassAndKind() != kAssetsRemovedEventCode)
        return kEventNotHandledResult;
    const auto* removed =
        event.hasParameter(kMediaAssetArrayEventParameter)
            ? static_cast<const CMediaAssetArray*>(event.getObjectParameter(kMediaAssetArrayEventParameter))
            : nullptr;
    if ((removed == nullptr) || removed->isEmpty())
        return kNoError;

    // One pass over the queue whatever the sizes: a session removes thousands of assets from a queue of
    // a hundred thousand.
    std::unordered_set<const CMediaAsset*> gone;
    gone.reserve(removed->getCount());
    for (UInt32 i = 0; i < removed->getCount(); i++)
        gone.insert((*removed)[i]);

    bool dropChain = false;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        std::erase_if(mQueue, [&gone](const CMediaAsset* asset) { return gone.count(asset) != 0; });
        if ((mCurrentAsset != nullptr) && (gone.count(mCurrentAsset) != 0)) {
            mCurrentAsset = nullptr;
            mTrackIndex = 0;
            // Only the main thread runs the chain; elsewhere it is dropped before the next slice.
            if (isMainThread())
                dropChain = true;
            else
                mChainRemoved = true;
        }
    }
    if (dropChain)
        deleteChain();
    return kNoError;
}

void CMediaAssetAnalyzer::pause()
{
    mPaused = true;
    sleepUntil(kForever);
}

void CMediaAssetAnalyzer::wake()
{
    sleep(0);
}

CMediaAsset* CMediaAssetAnalyzer::getCurrentAsset() const
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mCurrentAsset;
}

UInt32 CMediaAssetAnalyzer::getTrackIndex() const
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mTrackIndex;
}

UInt32 CMediaAssetAnalyzer::getQueueCount() const
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return UInt32(mQueue.size());
}

void CMediaAssetAnalyzer::doWork()
{
    CSuppressedErrorAlerts suppressed;
    const SteadyTime deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(mStepSeconds));
    mPaused = false;
    do {
        if (takeChainRemoval())
            deleteChain();
        if (mAnalyzer) {
            analyseSlice();
            continue;
        }
        switch (chooseNextTrack(deadline)) {
        case ENextTrack::kFound:
            setUpTrack();
            break;
        case ENextTrack::kOutOfTime:
            return;
        case ENextTrack::kNone:
            // Parked before the listener hears of it, so that a listener that queues more and wakes the
            // job is not undone.
            sleepUntil(kForever);
            if (mListener != nullptr)
                sendToListener(CEvent(kEventClassCustom, kMediaAssetAnalyzerDoneEventKind));
            return;
        }
        // A report of this step may have led the owner to let the job go: the step ends here.
    } while (!mPaused && !isReleased() && (std::chrono::steady_clock::now() < deadline));
}

bool CMediaAssetAnalyzer::takeChainRemoval()
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    bool removed = mChainRemoved;
    mChainRemoved = false;
    return removed;
}

void CMediaAssetAnalyzer::analyseSlice()
{
    CMediaAsset* asset = getCurrentAsset();
    // Removed by another thread since the step began: its chain goes before anything else reads it.
    if (asset == nullptr) {
        deleteChain();
        return;
    }
    STimeInfoAndCount amount;
    ResultCode result = mAnalyzer->processAudioSlice(&amount);
    if (result == kNoError) {
        mFramesDone += amount.mTimeInfo.getSampleCount();
        Float32 progress = 0;
        if (mTotalFrames > 0)
            progress = Float32(std::clamp(double(mFramesDone) / double(mTotalFrames), 0.0, 1.0));
        mProgressEvent.setParameter(kMediaAssetAnalyzerProgressParameter, kEventParameterTypeFloat32,
                                    sizeof(progress), &progress);
        mProgressEvent.setObjectParameter(kMediaAssetAnalyzerAssetParameter, asset);
        sendToListener(mProgressEvent);
    } else if (result == kEndOfDataError) {
        finishTrack(asset);
    } else {
        // Already logged where it failed; the asset keeps its unknown levels.
        deleteChain();
        dropCurrentAsset(asset);
    }
}

void CMediaAssetAnalyzer::finishTrack(CMediaAsset* asset)
{
    UInt32 fileCount = asset->getNumFileMediaInfos();
    const CAudioWaveformOverview& overview = mAnalyzer->getAudioWaveformOverview();
    if (fileCount == 1) {
        CAudioTrackMediaInfo* track =
            asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(mTrackIndex);
        if (track != nullptr) {
            Float32 peak = 0;
            Float32 rms = 0;
            mAnalyzer->getPeakRMSValues(CAudioAnalyzerOutputUnit::kAllChannels, &peak, &rms);
            track->setPeakValue(peak);
            track->setRMSValue(rms);
            track->setAudioWaveformOverview(overview);
        }
    } else {
        // A split set: file i carries channel i, and every file shows the whole overview.
        for (UInt32 i = 0; i < fileCount; i++) {
            CAudioTrackMediaInfo* track = asset->getFileMediaInfoAtIndex(i)->getAudioTrackMediaInfoAtIndex(0);
            if (track == nullptr)
                continue;
            Float32 peak = 0;
            Float32 rms = 0;
            // A channel that delivered nothing reads as silence, as the whole track does before any data.
            if (i < mAnalyzer->getChannelInfoCount())
                mAnalyzer->getPeakRMSValues(UInt16(i), &peak, &rms);
            track->setPeakValue(peak);
            track->setRMSValue(rms);
            track->setAudioWaveformOverview(overview);
        }
    }
    asset->setLibraryModified();
    deleteChain();

    Float32 done = 1.0f;
    mProgressEvent.setParameter(kMediaAssetAnalyzerProgressParameter, kEventParameterTypeFloat32,
                                sizeof(done), &done);
    mProgressEvent.setObjectParameter(kMediaAssetAnalyzerAssetParameter, asset);
    sendToListener(mProgressEvent, true);
    // The listener may have removed the asset, or let the job go, meanwhile: then there is nothing left to
    // announce.
    if ((getCurrentAsset() == asset) && !isReleased())
        CMediaAssetArray::postMediaAssetUpdated(asset, static_cast<const void*>(this));
}

CMediaAssetAnalyzer::ENextTrack CMediaAssetAnalyzer::chooseNextTrack(const SteadyTime& deadline)
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    // Passing over measured tracks is cheap, but a queue of a whole database is long: the deadline is
    // looked at every so many assets.
    UInt32 passed = 0;
    for (;;) {
        if (mCurrentAsset != nullptr) {
            mTrackIndex++;
            if (mTrackIndex >= sAudioTrackCount(*mCurrentAsset)) {
                mCurrentAsset = nullptr;
                mTrackIndex = 0;
            }
        }
        if (mCurrentAsset == nullptr) {
            if (mQueue.empty())
                return ENextTrack::kNone;
            if (((++passed % 256) == 0) && (std::chrono::steady_clock::now() >= deadline))
                return ENextTrack::kOutOfTime;
            CMediaAsset* next = mQueue.front();
            mQueue.pop_front();
            if (next->getAvailability() != CMediaAsset::kAvailabilityAvailable)
                continue;
            mCurrentAsset = next;
            mTrackIndex = 0;
        }
        if (needsAnalysis(*mCurrentAsset, mTrackIndex))
            return ENextTrack::kFound;
        // The index is advanced at the top: a current asset stays while its tracks are gone through.
    }
}

bool CMediaAssetAnalyzer::needsAnalysis(const CMediaAsset& asset, UInt32 trackIndex) const
{
    if (trackIndex >= sAudioTrackCount(asset))
        return false;
    SInt32 track = SInt32(trackIndex);
    if (asset.getAudioCodecTypeID(track) == kProtectedCodecTypeID)
        return false;
    return (asset.getAudioPeakValue(track) == -1.0f) || (asset.getAudioRMSValue(track) == -1.0f) ||
           (asset.getAudioWaveformOverview(track).getNumBlocks() == 0);
}

void CMediaAssetAnalyzer::setUpTrack()
{
    CMediaAsset* asset = nullptr;
    UInt32 trackIndex = 0;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        asset = mCurrentAsset;
        trackIndex = mTrackIndex;
    }
    if (asset == nullptr)
        return;
    SInt32 track = SInt32(trackIndex);
    CString names = asset->getFilenamesString();
    logMessage(CString("Media Asset Analyzer - Setting up Process Pipeline(s) for: ") + names);

    auto analyzer = std::make_unique<CAudioAnalyzerOutputUnit>(kSliceByteCount);
    Float32 rate = asset->getAudioSampleRate(track);
    ResultCode result = CProcessingServices::createInputUnit(
        *asset, trackIndex, analyzer.get(), 0, asset->getAudioBits(track), asset->getAudioChannels(track),
        rate, rate, rate, 0, nullptr, 0, nullptr);
    if (result != kNoError) {
        // Logged where it failed; the asset keeps its unknown levels.
        dropCurrentAsset(asset);
        return;
    }
    mAnalyzer = std::move(analyzer);
    logMessage(CString("Media Asset Analyzer - Process Pipeline(s):"));
    mAnalyzer->logPipeline();

    CEvent begun(kEventClassCustom, kMediaAssetAnalyzerBegunEventKind);
    begun.setObjectParameter(kMediaAssetAnalyzerAssetParameter, asset);
    CString status = CString("Analyzing ") + names;
    if (sAudioTrackCount(*asset) >= 2)
        status += CString(", Audio Track ") + CString(UInt32(trackIndex + 1));
    mProgressEvent.setStringParameter(kThreadStatusParameter, status);
    mTotalFrames = sTrackFrameCount(*asset, trackIndex);
    mFramesDone = 0;
    sendToListener(begun);
}

void CMediaAssetAnalyzer::deleteChain()
{
    // The reader goes with the analyser: the sink releases its source.
    mAnalyzer.reset();
}

void CMediaAssetAnalyzer::dropCurrentAsset(const CMediaAsset* asset)
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    if (mCurrentAsset == asset) {
        mCurrentAsset = nullptr;
        mTrackIndex = 0;
    }
}

void CMediaAssetAnalyzer::sendToListener(const CEvent& event, bool forced)
{
    // A released job's listener may be going away with its owner.
    if ((mListener != nullptr) && !isReleased())
        (void)CEventHandler::sendEvent(event, mListener, forced);
}
