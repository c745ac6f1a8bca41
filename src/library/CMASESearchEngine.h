// The asset search: among a list of assets, those whose searched metadata texts contain every include key
// of the search text and no exclude key (see MediaAssetSearchKeys.h). Each of one worker per processor
// takes a run of neighbouring assets, on a thread kept for searches (see MediaAssetSearchThreads.h); the
// caller blocks until every worker has reported, so a worker must never call onto the main thread or
// raise an alert. Workers only read the assets, the items and the keys, which are left unchanged for the
// whole search; what they write is each asset's kept search texts (see MediaAssetKeptSearchTexts.h), so
// that the next search need not fold the same texts again, and a copy of their run's texts for the next
// search to read in one stream (see MediaAssetCopiedSearchTexts.h).
#pragma once

#include "framework/CThreadX.h"
#include "library/CMediaAsset.h"
#include "library/MediaAssetCopiedSearchTexts.h"
#include "library/MediaAssetSearchKeys.h"
#include "toolbox/CLock.h"

#include <atomic>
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
    // Runs a whole search and returns when it is done; call it on the main thread. The matches are
    // appended to the results, which are not emptied first; their order follows the order in which the
    // workers finish. An asset listed twice can match twice. Logs the search text and the number of assets
    // in the results afterwards.
    void search(const CString& searchText, const CMediaAssetArray& mediaAssets,
                const TPtrArray<const CMetadataItem*>& metadataItems, CMediaAssetArray& results) const;
};

class CMASESearchCore : public CEventHandler
{
public:
    // Splits the text into keys and logs them; copies the items. From the first search on, every 'AsUp'
    // makes the assets it names forget their kept search texts.
    CMASESearchCore(const CString& searchText, const CMediaAssetArray& mediaAssets,
                    const TPtrArray<const CMetadataItem*>& metadataItems, CMediaAssetArray& results);
    ~CMASESearchCore() override;

    // Creates one worker per processor, gives each a run of neighbouring assets and the texts copied for
    // that run by the last search, if they still hold, starts them, waits until all have reported, sets
    // their copies aside for the next search and deletes them.
    void run();
    // Kind 1: appends the worker's matches to the results and counts the worker as done. Any other event
    // is not handled.
    UInt64 handleEvent(const CEvent& event) override;

private:
    const CMediaAssetArray* mMediaAssets;
    CMASESearchKeys mKeys;
    std::vector<const CMetadataItem*> mMetadataItems;
    // For each item its ID and whether its texts are kept, read once here rather than per asset.
    std::vector<UInt32> mItemIDs;
    std::vector<UInt8> mKeepable;
    // The number of the list of items, by which kept texts tell they are complete for it.
    UInt32 mItemListNumber = 0;
    CLock mResultsMutex;
    std::mutex mWorkersMutex;
    std::condition_variable mWorkersCondition;
    UInt32 mPendingWorkers = 0;
    CMediaAssetArray* mResults;
};

// Each worker on cache lines of its own: the workers run side by side and write their state for every asset.
class alignas(64) CMASESearchWorkerThread : public CThreadX
{
public:
    // The keys and items (with their IDs and whether their texts are kept) stay the caller's and must
    // outlive the worker; the item list number is CMASEKeptTexts::getItemListNumber's for them.
    CMASESearchWorkerThread(const CMASESearchKeys& keys, const CMetadataItem* const* metadataItems,
                            const UInt32* itemIDs, const UInt8* keepable, UInt32 numMetadataItems,
                            UInt32 itemListNumber, CMASESearchCore& core);
    // Waits for doWork to return before the worker's own members go.
    ~CMASESearchWorkerThread() override;

    // Has doWork called on one of the threads kept for searches (see MediaAssetSearchThreads.h) rather
    // than on a thread made for this worker alone; an error when no thread could be had.
    ResultCode start() override;

    // The worker's share of the assets: those at first … end - 1 of the list, which must stay unchanged
    // until the worker is done. One run of neighbours each, so that no two workers write the same cache
    // lines and each walks its part of the list in order.
    void setMediaAssets(const CMediaAssetArray& mediaAssets, UInt32 first, UInt32 end);
    // The texts an earlier search copied for the same run, if any (see MediaAssetCopiedSearchTexts.h): the
    // worker reads its assets' texts there. Without them it copies its own while it searches.
    void setCopiedTexts(std::unique_ptr<CMASECopiedTexts> copied);
    // After doWork: the run's copied texts, for the next search; null when they are of no further use.
    std::unique_ptr<CMASECopiedTexts> takeCopiedTexts() { return std::move(mCopied); }
    // Tests each of its assets, then sends the result event to the core synchronously, even with nothing
    // to do.
    void doWork() override;

private:
    // 0 undecided, 1 matched, 2 rejected.
    enum EStatus : UInt32 { kUndecided = 0, kMatched = 1, kRejected = 2 };

    EStatus matchText(const CString& text, EStatus status);
    EStatus matchFolded(std::u16string_view units, bool isASCII, EStatus status);
    EStatus matchKept(const CMASEKeptTexts::SText& text, EStatus status);
    // kRejected when an exclude key is in the kept text, kUndecided otherwise.
    EStatus matchExcluded(const CMASEKeptTexts::SText& text) const;
    // Matches all of an asset's kept texts at once: those in UTF-8, then those kept as units.
    EStatus matchAllKept(std::string_view utf8, std::u16string_view units, EStatus status);
    // Matches the texts of the items that are never kept.
    EStatus matchUnkept(CMediaAsset& asset, EStatus status);
    // Tests one asset over every item, with its kept texts when it holds them.
    EStatus matchAsset(CMediaAsset& asset, CMASEKeptTexts* kept);
    // Tests one asset over every item from all its kept texts, copied; the first include key may be known
    // to be in them.
    EStatus matchCopied(CMediaAsset& asset, std::string_view texts, bool firstKeyFound = false);
    // Tests one asset through its own kept texts, keeping what is missing; then adds the asset to the
    // copy being made, if any.
    EStatus searchAsset(CMediaAsset& asset, CMASECopiedTexts* copy);
    // Clears the found flags; the status an asset starts from.
    EStatus startAsset();

    std::vector<std::u16string_view> mIncludeKeys;
    // The flags, written for every asset, lie a cache line inside their block at either end, so that no
    // other allocation (another worker's) shares their lines.
    static constexpr size_t kFlagsPadding = 64;
    std::vector<UInt8> mFoundFlagsBlock;
    UInt8* mFoundFlags = nullptr;
    UInt32 mNumFound = 0;
    std::vector<std::u16string_view> mExcludeKeys;
    // The keys in UTF-8, for the kept texts; without a UTF-8 form for every key (a lone surrogate) the
    // kept texts are not used.
    std::vector<std::string> mIncludeKeysUTF8;
    std::vector<std::string> mExcludeKeysUTF8;
    bool mKeysInUTF8 = true;
    const CMetadataItem* const* mMetadataItems;
    const UInt32* mItemIDs;
    const UInt8* mKeepable;
    UInt32 mItemListNumber;
    bool mHasUnkeptItems = false;
    UInt32 mNumMetadataItems;
    const CMediaAssetArray* mMediaAssets = nullptr;
    UInt32 mFirst = 0;
    UInt32 mEnd = 0;
    CMediaAssetArray mMatchedMediaAssets;
    std::unique_ptr<CMASECopiedTexts> mCopied;
    // Where the first include key is found in the copied texts, reused from search to search.
    std::vector<UInt32> mPositions;
    // Whether doWork was handed to a thread, and whether that thread is done with the worker.
    bool mStarted = false;
    std::atomic<bool> mFinished{false};
    CMASESearchCore& mCore;
    // The folded form of the text being matched, reused from text to text.
    CMASEFoldedText mFoldedText;
    // Where texts are folded before they are kept.
    std::u16string mScratch;
};
