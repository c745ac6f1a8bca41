// The asset search: among a list of assets, those whose searched metadata texts contain every include key
// of the search text and no exclude key (see MediaAssetSearchKeys.h). The assets are dealt out in turn to
// one worker thread per processor; the caller blocks until every worker has reported, so a worker must
// never call onto the main thread or raise an alert. Workers only read: the assets, the items and the
// keys are left unchanged for the whole search.
#pragma once

#include "framework/CThreadX.h"
#include "library/CMediaAsset.h"
#include "library/MediaAssetSearchKeys.h"
#include "toolbox/CLock.h"

#include <condition_variable>
#include <mutex>
#include <string_view>
#include <vector>

class CMetadataItem;

// The result event a worker sends to the core: class 'Cust', kind 1, 'MeAA' = the worker's matches.
constexpr OSType kMediaAssetSearchResultEventKind = 1;

class CMASESearchEngine
{
public:
    // Runs a whole search and returns when it is done. The matches are appended to the results, which are
    // not emptied first; their order follows the order in which the workers finish. An asset listed twice
    // can match twice. Logs the search text and the number of assets in the results afterwards.
    void search(const CString& searchText, const CMediaAssetArray& mediaAssets,
                const TPtrArray<const CMetadataItem*>& metadataItems, CMediaAssetArray& results) const;
};

class CMASESearchCore : public CEventHandler
{
public:
    // Splits the text into keys and logs them; copies the items.
    CMASESearchCore(const CString& searchText, const CMediaAssetArray& mediaAssets,
                    const TPtrArray<const CMetadataItem*>& metadataItems, CMediaAssetArray& results);
    ~CMASESearchCore() override;

    // Creates one worker per processor, deals the assets to them in turn, starts them, waits until all
    // have reported and deletes them.
    void run();
    // Kind 1: appends the worker's matches to the results and counts the worker as done. Any other event
    // is not handled.
    UInt64 handleEvent(const CEvent& event) override;

private:
    const CMediaAssetArray* mMediaAssets;
    CMASESearchKeys mKeys;
    std::vector<const CMetadataItem*> mMetadataItems;
    CLock mResultsMutex;
    std::mutex mWorkersMutex;
    std::condition_variable mWorkersCondition;
    UInt32 mPendingWorkers = 0;
    CMediaAssetArray* mResults;
};

class CMASESearchWorkerThread : public CThreadX
{
public:
    // The keys and items stay the caller's and must outlive the worker.
    CMASESearchWorkerThread(const CMASESearchKeys& keys, const CMetadataItem* const* metadataItems,
                            UInt32 numMetadataItems, CMASESearchCore& core);
    // Waits for the thread to end before the worker's own members go.
    ~CMASESearchWorkerThread() override;

    void addMediaAsset(CMediaAsset* asset);
    // Tests each of its assets, then sends the result event to the core synchronously, even with nothing
    // to do.
    void doWork() override;

private:
    // 0 undecided, 1 matched, 2 rejected.
    enum EStatus : UInt32 { kUndecided = 0, kMatched = 1, kRejected = 2 };

    EStatus matchText(const CString& text, EStatus status);

    std::vector<std::u16string_view> mIncludeKeys;
    std::vector<UInt8> mFoundFlags;
    UInt32 mNumFound = 0;
    std::vector<std::u16string_view> mExcludeKeys;
    const CMetadataItem* const* mMetadataItems;
    UInt32 mNumMetadataItems;
    CMediaAssetArray mMediaAssets;
    CMediaAssetArray mMatchedMediaAssets;
    CMASESearchCore& mCore;
    // The folded form of the text being matched, reused from text to text.
    CMASEFoldedText mFoldedText;
};
