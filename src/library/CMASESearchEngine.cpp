#include "library/CMASESearchEngine.h"

#include "library/CMetadataItem.h"
#include "toolbox/CLogFile.h"
#include "toolbox/SystemInfo.h"

#include <algorithm>
#include <memory>

// MARK: CMASESearchEngine

void CMASESearchEngine::search(const CString& searchText, const CMediaAssetArray& mediaAssets,
                               const TPtrArray<const CMetadataItem*>& metadataItems,
                               CMediaAssetArray& results) const
{
    logMessage(CString("Media Asset Search Engine - Starting search.  String: \"") + searchText +
               CString("\""));
    if (!mediaAssets.isEmpty()) {
        CMASESearchCore core(searchText, mediaAssets, metadataItems, results);
        core.run();
    }
    logMessage(CString("\t") + CString(results.getCount()) + CString(" assets matched."));
}

// MARK: CMASESearchCore

CMASESearchCore::CMASESearchCore(const CString& searchText, const CMediaAssetArray& mediaAssets,
                                 const TPtrArray<const CMetadataItem*>& metadataItems,
                                 CMediaAssetArray& results)
    : mMediaAssets(&mediaAssets), mKeys(searchText), mResults(&results)
{
    mKeys.log();
    mMetadataItems.reserve(metadataItems.getCount());
    for (UInt32 i = 0; i < metadataItems.getCount(); i++)
        mMetadataItems.push_back(metadataItems[i]);
}

CMASESearchCore::~CMASESearchCore() {}

void CMASESearchCore::run()
{
    UInt32 numWorkers = std::max<UInt32>(getProcessorCount(), 1);
    std::vector<std::unique_ptr<CMASESearchWorkerThread>> workers;
    workers.reserve(numWorkers);
    for (UInt32 i = 0; i < numWorkers; i++)
        workers.push_back(std::make_unique<CMASESearchWorkerThread>(mKeys, mMetadataItems.data(),
                                                                    UInt32(mMetadataItems.size()), *this));

    UInt32 numMediaAssets = mMediaAssets->getCount();
    for (UInt32 j = 0; j < numMediaAssets; j++)
        workers[j % numWorkers]->addMediaAsset(mMediaAssets->getAt(j));

    {
        std::lock_guard<std::mutex> lock(mWorkersMutex);
        mPendingWorkers = numWorkers;
    }
    mWorkersCondition.notify_all();

    for (auto& worker : workers) {
        // A worker whose thread can't be made (the failure is logged) does its share here, so that it still
        // reports and the wait below ends.
        if (worker->start() != kNoError)
            worker->doWork();
    }

    {
        std::unique_lock<std::mutex> lock(mWorkersMutex);
        mWorkersCondition.wait(lock, [this] { return mPendingWorkers == 0; });
    }
    workers.clear();
}

UInt64 CMASESearchCore::handleEvent(const CEvent& event)
{
    if ((event.getClass() != kEventClassCustom) || (event.getKind() != kMediaAssetSearchResultEventKind))
        return kEventNotHandledResult;

    const CMediaAssetArray* matches =
        static_cast<const CMediaAssetArray*>(event.getObjectParameter(kMediaAssetArrayEventParameter));
    if (matches != nullptr) {
        mResultsMutex.lock();
        mResults->add(*matches);
        mResultsMutex.unlock();
    }

    {
        std::lock_guard<std::mutex> lock(mWorkersMutex);
        mPendingWorkers--;
    }
    mWorkersCondition.notify_all();
    return kNoError;
}

// MARK: CMASESearchWorkerThread

CMASESearchWorkerThread::CMASESearchWorkerThread(const CMASESearchKeys& keys,
                                                 const CMetadataItem* const* metadataItems,
                                                 UInt32 numMetadataItems, CMASESearchCore& core)
    : CThreadX(CString("Media Asset Search Engine Worker"), kFlagsNone), mMetadataItems(metadataItems),
      mNumMetadataItems(numMetadataItems), mCore(core)
{
    for (const std::u16string& key : keys.getFoldedIncludeKeys())
        mIncludeKeys.push_back(key);
    for (const std::u16string& key : keys.getFoldedExcludeKeys())
        mExcludeKeys.push_back(key);
    mFoundFlags.resize(mIncludeKeys.size());
}

CMASESearchWorkerThread::~CMASESearchWorkerThread()
{
    stop();
}

void CMASESearchWorkerThread::addMediaAsset(CMediaAsset* asset)
{
    mMediaAssets.add(asset);
}

CMASESearchWorkerThread::EStatus CMASESearchWorkerThread::matchText(const CString& text, EStatus status)
{
    // An empty text contains no key.
    if (text.isEmpty())
        return status;
    mFoldedText.set(text);
    for (std::u16string_view key : mExcludeKeys) {
        if (mFoldedText.contains(key))
            return kRejected;
    }
    if ((status != kMatched) && !mIncludeKeys.empty()) {
        for (size_t i = 0; i < mIncludeKeys.size(); i++) {
            if ((mFoundFlags[i] == 0) && mFoldedText.contains(mIncludeKeys[i])) {
                mFoundFlags[i] = 1;
                mNumFound++;
            }
        }
        if (mNumFound == mIncludeKeys.size())
            return kMatched;
    }
    return status;
}

void CMASESearchWorkerThread::doWork()
{
    UInt32 numMediaAssets = mMediaAssets.getCount();
    if ((!mIncludeKeys.empty() || !mExcludeKeys.empty()) && (numMediaAssets > 0)) {
        for (UInt32 a = 0; a < numMediaAssets; a++) {
            CMediaAsset* asset = mMediaAssets.getAt(a);
            std::fill(mFoundFlags.begin(), mFoundFlags.end(), 0);
            mNumFound = 0;
            EStatus status = mIncludeKeys.empty() ? kMatched : kUndecided;
            for (UInt32 i = 0; (i < mNumMetadataItems) && (status != kRejected); i++) {
                // Once matched, only an exclude key can change the answer.
                if ((status == kMatched) && mExcludeKeys.empty())
                    break;
                status = matchText(mMetadataItems[i]->getValueAsString(*asset, false), status);
            }
            if (status == kMatched)
                mMatchedMediaAssets.add(asset);
        }
    }

    CEvent event(kEventClassCustom, kMediaAssetSearchResultEventKind);
    event.setObjectParameter(kMediaAssetArrayEventParameter, &mMatchedMediaAssets);
    CEventHandler::sendEvent(event, &mCore);
}
