#include "library/CMASESearchEngine.h"

#include "framework/CEventRegistry.h"
#include "library/CMetadataItem.h"
#include "library/MediaAssetSearchThreads.h"
#include "platform/HeapHeadroom.h"
#include "toolbox/CLogFile.h"
#include "toolbox/SystemInfo.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include <sched.h>

namespace {

// About what the kept texts of an asset take, searched over a few columns.
constexpr size_t kKeptBytesPerAsset = 256;

// Makes the assets an 'AsUp' names forget their kept search texts: their values changed, maybe through
// their files, which the assets themselves are not told of.
class CKeptSearchTextsWatcher : public CEventHandler
{
public:
    CKeptSearchTextsWatcher()
    {
        CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kMediaAssetsUpdatedEventKind),
                                   this);
    }

    UInt64 handleEvent(const CEvent& event) override
    {
        if ((event.getClass() != kEventClassCustom) || (event.getKind() != kMediaAssetsUpdatedEventKind))
            return kEventNotHandledResult;
        const auto* assets =
            static_cast<const CMediaAssetArray*>(event.getObjectParameter(kMediaAssetArrayEventParameter));
        if (assets != nullptr) {
            for (UInt32 i = 0; i < assets->getCount(); i++)
                if (CMediaAsset* asset = assets->getAt(i))
                    asset->getKeptSearchTexts().forget();
        }
        return kNoError;
    }
};

// Texts are kept only by searches, so watching from the first search on misses no change of a kept text.
// The watcher lives as long as the program: the registry may be gone before static objects are destroyed.
void sWatchAssetUpdates()
{
    static CKeptSearchTextsWatcher* sWatcher = new CKeptSearchTextsWatcher;
    (void)sWatcher;
}

} // namespace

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
    sWatchAssetUpdates();
    mKeys.log();
    mMetadataItems.reserve(metadataItems.getCount());
    for (UInt32 i = 0; i < metadataItems.getCount(); i++) {
        const CMetadataItem* item = metadataItems[i];
        mMetadataItems.push_back(item);
        mItemIDs.push_back(item->getItemID());
        mKeepable.push_back(CMASEKeptTexts::isKeepable(*item) ? 1 : 0);
    }
    mItemListNumber = CMASEKeptTexts::getItemListNumber(mMetadataItems.data(), mItemIDs.data(),
                                                        mKeepable.data(), UInt32(mMetadataItems.size()));
}

CMASESearchCore::~CMASESearchCore() {}

void CMASESearchCore::run()
{
    UInt32 numWorkers = std::max<UInt32>(getProcessorCount(), 1);
    std::vector<std::unique_ptr<CMASESearchWorkerThread>> workers;
    workers.reserve(numWorkers);
    for (UInt32 i = 0; i < numWorkers; i++)
        workers.push_back(std::make_unique<CMASESearchWorkerThread>(
            mKeys, mMetadataItems.data(), mItemIDs.data(), mKeepable.data(), UInt32(mMetadataItems.size()),
            mItemListNumber, *this));

    // Each worker takes one run of neighbouring assets, as even as the count allows; the workers read their
    // share from the caller's list, which stays unchanged during the search, rather than each from a copy
    // made here while they wait.
    UInt32 numMediaAssets = mMediaAssets->getCount();
    for (UInt32 i = 0; i < numWorkers; i++)
        workers[i]->setMediaAssets(*mMediaAssets, UInt32(UInt64(numMediaAssets) * i / numWorkers),
                                   UInt32(UInt64(numMediaAssets) * (i + 1) / numWorkers));

    // The texts the last search copied, for each worker whose run is the same as then.
    UInt64 generation = CMASEKeptTexts::getGeneration();
    MASECopiedTexts::Runs copied = MASECopiedTexts::take(mItemListNumber, generation);
    for (auto& run : copied) {
        for (UInt32 i = 0; (run != nullptr) && (i < numWorkers); i++) {
            if ((UInt32(UInt64(numMediaAssets) * i / numWorkers) == run->getFirst()) &&
                (UInt32(UInt64(numMediaAssets) * (i + 1) / numWorkers) == run->getEnd()))
                workers[i]->setCopiedTexts(std::move(run));
        }
    }
    copied.clear();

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
    for (auto& worker : workers) {
        if (std::unique_ptr<CMASECopiedTexts> run = worker->takeCopiedTexts())
            copied.push_back(std::move(run));
    }
    // Nothing may change an asset during a search; should something have all the same, no copy is trusted.
    if (CMASEKeptTexts::getGeneration() == generation)
        MASECopiedTexts::setAside(mItemListNumber, generation, std::move(copied));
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
                                                 const UInt32* itemIDs, const UInt8* keepable,
                                                 UInt32 numMetadataItems, UInt32 itemListNumber,
                                                 CMASESearchCore& core)
    : CThreadX(CString("Media Asset Search Engine Worker"), kFlagsNone), mMetadataItems(metadataItems),
      mItemIDs(itemIDs), mKeepable(keepable), mItemListNumber(itemListNumber),
      mNumMetadataItems(numMetadataItems), mCore(core)
{
    auto utf8 = [this](std::u16string_view key) {
        std::string text;
        mKeysInUTF8 = CMASEKeptTexts::appendUTF8(key, text) && mKeysInUTF8;
        return text;
    };
    for (const std::u16string& key : keys.getFoldedIncludeKeys()) {
        mIncludeKeys.push_back(key);
        mIncludeKeysUTF8.push_back(utf8(key));
    }
    for (const std::u16string& key : keys.getFoldedExcludeKeys()) {
        mExcludeKeys.push_back(key);
        mExcludeKeysUTF8.push_back(utf8(key));
    }
    mFoundFlagsBlock.resize(kFlagsPadding + mIncludeKeys.size() + kFlagsPadding);
    mFoundFlags = mFoundFlagsBlock.data() + kFlagsPadding;
    for (UInt32 i = 0; i < numMetadataItems; i++)
        mHasUnkeptItems = mHasUnkeptItems || (keepable[i] == 0);
}

CMASESearchWorkerThread::~CMASESearchWorkerThread()
{
    // The thread's last use of the worker is to say it is done; it has reported long before.
    while (mStarted && !mFinished.load(std::memory_order_acquire))
        sched_yield();
    stop();
}

ResultCode CMASESearchWorkerThread::start()
{
    mStarted = MASESearchThreads::run(
        [](void* worker) { static_cast<CMASESearchWorkerThread*>(worker)->doWork(); }, this, mFinished);
    return mStarted ? kNoError : makePOSIXResultCode(EAGAIN);
}

void CMASESearchWorkerThread::setMediaAssets(const CMediaAssetArray& mediaAssets, UInt32 first, UInt32 end)
{
    mMediaAssets = &mediaAssets;
    mFirst = first;
    mEnd = end;
}

CMASESearchWorkerThread::EStatus CMASESearchWorkerThread::matchText(const CString& text, EStatus status)
{
    // An empty text contains no key.
    if (text.isEmpty())
        return status;
    mFoldedText.set(text);
    return matchFolded(mFoldedText.getUnits(), CMASEFoldedText::isASCII(mFoldedText.getUnits()), status);
}

CMASESearchWorkerThread::EStatus CMASESearchWorkerThread::matchFolded(std::u16string_view units, bool isASCII,
                                                                      EStatus status)
{
    // An empty text contains no key.
    if (units.empty())
        return status;
    for (std::u16string_view key : mExcludeKeys) {
        if (CMASEFoldedText::contains(units, isASCII, key))
            return kRejected;
    }
    if ((status != kMatched) && !mIncludeKeys.empty()) {
        for (size_t i = 0; i < mIncludeKeys.size(); i++) {
            if ((mFoundFlags[i] == 0) && CMASEFoldedText::contains(units, isASCII, mIncludeKeys[i])) {
                mFoundFlags[i] = 1;
                mNumFound++;
            }
        }
        if (mNumFound == mIncludeKeys.size())
            return kMatched;
    }
    return status;
}

CMASESearchWorkerThread::EStatus CMASESearchWorkerThread::matchKept(const CMASEKeptTexts::SText& text,
                                                                    EStatus status)
{
    if (!text.mInUTF8)
        return matchFolded(text.mUnits, false, status);
    std::string_view utf8 = text.mUTF8;
    // An empty text contains no key.
    if (utf8.empty())
        return status;
    for (const std::string& key : mExcludeKeysUTF8) {
        if (CMASEFoldedText::containsUTF8(utf8, key))
            return kRejected;
    }
    if ((status != kMatched) && !mIncludeKeysUTF8.empty()) {
        for (size_t i = 0; i < mIncludeKeysUTF8.size(); i++) {
            if ((mFoundFlags[i] == 0) && CMASEFoldedText::containsUTF8(utf8, mIncludeKeysUTF8[i])) {
                mFoundFlags[i] = 1;
                mNumFound++;
            }
        }
        if (mNumFound == mIncludeKeysUTF8.size())
            return kMatched;
    }
    return status;
}

CMASESearchWorkerThread::EStatus CMASESearchWorkerThread::matchExcluded(const CMASEKeptTexts::SText& text) const
{
    for (size_t i = 0; i < mExcludeKeys.size(); i++) {
        if (text.mInUTF8 ? CMASEFoldedText::containsUTF8(text.mUTF8, mExcludeKeysUTF8[i])
                         : CMASEFoldedText::contains(text.mUnits, false, mExcludeKeys[i]))
            return kRejected;
    }
    return kUndecided;
}

void CMASESearchWorkerThread::setCopiedTexts(std::unique_ptr<CMASECopiedTexts> copied)
{
    mCopied = std::move(copied);
}

CMASESearchWorkerThread::EStatus
CMASESearchWorkerThread::matchAllKept(std::string_view utf8, std::u16string_view units, EStatus status)
{
    auto contains = [utf8, units](const std::string& keyUTF8, std::u16string_view key) {
        return CMASEFoldedText::containsUTF8(utf8, keyUTF8) ||
               (!units.empty() && CMASEFoldedText::contains(units, false, key));
    };
    // The include keys first: when these are all the texts searched, the first key missing from them all
    // decides, and most assets miss a key of a search of several words long before its last.
    if (status != kMatched) {
        for (size_t i = 0; i < mIncludeKeys.size(); i++) {
            if (mFoundFlags[i] != 0)
                continue;
            if (contains(mIncludeKeysUTF8[i], mIncludeKeys[i])) {
                mFoundFlags[i] = 1;
                mNumFound++;
            } else if (!mHasUnkeptItems) {
                return kRejected;
            }
        }
    }
    for (size_t i = 0; i < mExcludeKeys.size(); i++) {
        if (contains(mExcludeKeysUTF8[i], mExcludeKeys[i]))
            return kRejected;
    }
    return (mNumFound == mIncludeKeys.size()) ? kMatched : status;
}

CMASESearchWorkerThread::EStatus CMASESearchWorkerThread::startAsset()
{
    std::fill(mFoundFlags, mFoundFlags + mIncludeKeys.size(), 0);
    mNumFound = 0;
    return mIncludeKeys.empty() ? kMatched : kUndecided;
}

CMASESearchWorkerThread::EStatus CMASESearchWorkerThread::matchUnkept(CMediaAsset& asset, EStatus status)
{
    for (UInt32 i = 0; (i < mNumMetadataItems) && (status != kRejected); i++) {
        // Once matched, only an exclude key can change the answer.
        if ((status == kMatched) && mExcludeKeys.empty())
            break;
        if (mKeepable[i] == 0)
            status = matchText(mMetadataItems[i]->getValueAsString(asset, false), status);
    }
    return status;
}

CMASESearchWorkerThread::EStatus
CMASESearchWorkerThread::matchCopied(CMediaAsset& asset, std::string_view texts, bool firstKeyFound)
{
    EStatus status = startAsset();
    if (firstKeyFound) {
        mFoundFlags[0] = 1;
        mNumFound = 1;
    }
    status = matchAllKept(texts, std::u16string_view(), status);
    return mHasUnkeptItems ? matchUnkept(asset, status) : status;
}

CMASESearchWorkerThread::EStatus CMASESearchWorkerThread::matchAsset(CMediaAsset& asset, CMASEKeptTexts* kept)
{
    EStatus status = startAsset();
    // The answer is the same whatever the order the texts are looked at in: every include key in some
    // text, no exclude key in any. Once every keepable text is kept, they are looked through at once.
    if ((kept != nullptr) && kept->isCompleteFor(mItemListNumber)) {
        status = matchAllKept(kept->getAllUTF8(), kept->getAllUnits(), status);
        return mHasUnkeptItems ? matchUnkept(asset, status) : status;
    }
    // Keeps a text read for a value that is not held as units until the next is read.
    CString holder;
    if ((kept != nullptr) && (kept->getNumKept() == 0)) {
        // No text kept yet (every asset, on the first search after a load): each is read and folded, once,
        // from where the asset holds it (making a text of each would cost more than the folding), and then
        // they are looked through at once, as complete ones are. Kept in the order of the items, they are
        // exactly the texts of these items. An exclude key decides at once, as it does below: the texts
        // after the one holding it are not read.
        for (UInt32 i = 0; i < mNumMetadataItems; i++) {
            if (mKeepable[i] == 0)
                continue;
            CMASEKeptTexts::SText text =
                kept->keep(mMetadataItems[i], mItemIDs[i], mMetadataItems[i]->getValueUnits(asset, holder),
                           mScratch);
            if (!mExcludeKeys.empty() && (matchExcluded(text) == kRejected))
                return kRejected;
        }
        kept->setCompleteFor(mItemListNumber);
        status = matchAllKept(kept->getAllUTF8(), kept->getAllUnits(), status);
        return mHasUnkeptItems ? matchUnkept(asset, status) : status;
    }
    for (UInt32 i = 0; (i < mNumMetadataItems) && (status != kRejected); i++) {
        // Once matched, only an exclude key can change the answer. Texts still to be kept are folded all
        // the same: an asset left with part of its texts would go on taking the lock on every search that
        // matches it early, the same search again above all.
        bool decided = (status == kMatched) && mExcludeKeys.empty();
        if (decided && (kept == nullptr))
            break;
        const CMetadataItem* item = mMetadataItems[i];
        if (mKeepable[i] == 0) {
            if (!decided)
                status = matchText(item->getValueAsString(asset, false), status);
            continue;
        }
        if (kept == nullptr) {
            status = matchText(item->getValueAsString(asset, false), status);
            continue;
        }
        // A text is read and folded once, by the first search that comes to it.
        CMASEKeptTexts::SText text;
        if (!kept->find(item, mItemIDs[i], i, text))
            text = kept->keep(item, mItemIDs[i], item->getValueUnits(asset, holder), mScratch);
        status = matchKept(text, status);
    }
    if ((kept != nullptr) && kept->keepsExactly(mMetadataItems, mItemIDs, mKeepable, mNumMetadataItems))
        kept->setCompleteFor(mItemListNumber);
    return status;
}

CMASESearchWorkerThread::EStatus CMASESearchWorkerThread::searchAsset(CMediaAsset& asset,
                                                                      CMASECopiedTexts* copy)
{
    CMASEKeptTexts& kept = asset.getKeptSearchTexts();
    EStatus status;
    if (mKeysInUTF8 && kept.isCompleteFor(mItemListNumber)) {
        // Texts complete for these items no longer change during the search: read without the lock, which
        // would write the asset's line on every search.
        status = matchAsset(asset, &kept);
    } else {
        // Folding, and only folding, takes the lock. The same asset listed twice may be in another worker's
        // hands right now: then its texts are folded here without keeping them.
        bool locked = mKeysInUTF8 && kept.tryLock();
        status = matchAsset(asset, locked ? &kept : nullptr);
        if (locked)
            kept.unlock();
    }
    if (copy != nullptr) {
        // Complete texts stay as they are for the rest of the search, whoever completed them.
        if (kept.isCompleteFor(mItemListNumber) && kept.getAllUnits().empty())
            copy->add(&asset, kept.getAllUTF8());
        else
            copy->addWithoutTexts(&asset);
    }
    return status;
}

void CMASESearchWorkerThread::doWork()
{
    UInt32 end = (mMediaAssets != nullptr) ? std::min(mEnd, mMediaAssets->getCount()) : 0;
    // Copied texts are in UTF-8: keys without a UTF-8 form leave them alone, for later searches.
    if ((!mIncludeKeys.empty() || !mExcludeKeys.empty()) && mKeysInUTF8 && (mCopied != nullptr) &&
        (mCopied->getFirst() == mFirst) && (mCopied->getEnd() == end) && mCopied->isFull()) {
        // One stream of texts, read in order. An asset that is not the one copied at its place, or whose
        // texts have been completed since, is searched through its own texts, and the copy is not kept:
        // the next search copies the run again.
        bool keepCopy = true;
        UInt32 a = mFirst;
        if (!mHasUnkeptItems && !mIncludeKeys.empty() && mCopied->holdsTheTextsOfEach(*mMediaAssets)) {
            // Every text searched is copied: an asset without the first include key is rejected, so that key
            // is looked for through the whole run at once, and only the assets it is found in are looked at.
            mPositions.clear();
            CMASEFoldedText::findAllUTF8(mCopied->getAllTexts(), mIncludeKeysUTF8[0], mPositions);
            // With that key alone, each asset it is found in is a match.
            bool foundMatches = (mIncludeKeys.size() == 1) && mExcludeKeys.empty();
            UInt32 candidate = mFirst;
            bool looked = false;
            for (UInt32 position : mPositions) {
                UInt32 index = mCopied->getIndexAt(position, candidate);
                if (looked && (index == candidate))
                    continue;
                candidate = index;
                looked = true;
                CMediaAsset* asset = mMediaAssets->getAt(candidate);
                if (foundMatches || (matchCopied(*asset, mCopied->getTexts(candidate), true) == kMatched))
                    mMatchedMediaAssets.add(asset);
            }
            a = end;
        }
        for (; a < end; a++) {
            CMediaAsset* asset = mMediaAssets->getAt(a);
            std::string_view texts;
            CMASECopiedTexts::EFound found = mCopied->find(a, asset, texts);
            EStatus status;
            if (found == CMASECopiedTexts::EFound::kTexts) {
                status = matchCopied(*asset, texts);
            } else {
                status = searchAsset(*asset, nullptr);
                keepCopy = keepCopy && (found == CMASECopiedTexts::EFound::kNoTexts) &&
                           !asset->getKeptSearchTexts().isCompleteFor(mItemListNumber);
            }
            if (status == kMatched)
                mMatchedMediaAssets.add(asset);
        }
        if (!keepCopy)
            mCopied.reset();
    } else if (!mIncludeKeys.empty() || !mExcludeKeys.empty()) {
        // A run whose texts are not kept yet (the first search after a load) keeps them all now: room for
        // them is made first, in large steps (see HeapHeadroom.h).
        std::optional<platform::CHeapHeadroom> headroom;
        if (mKeysInUTF8 && (mFirst < end) &&
            !mMediaAssets->getAt(mFirst)->getKeptSearchTexts().isCompleteFor(mItemListNumber))
            headroom.emplace(size_t(end - mFirst) * kKeptBytesPerAsset);
        if (mKeysInUTF8)
            mCopied = std::make_unique<CMASECopiedTexts>(mFirst, end);
        // Assets and their texts lie all over memory: they are asked for well before they are needed.
        // Reading complete texts writes nothing, so their lines are fetched for reading.
        constexpr UInt32 kKeptAhead = 16;
        constexpr UInt32 kTextsAhead = 8;
        for (UInt32 a = mFirst; a < end; a++) {
            if (UInt64(a) + kKeptAhead < end) {
                const char* keptAddress =
                    reinterpret_cast<const char*>(&mMediaAssets->getAt(a + kKeptAhead)->getKeptSearchTexts());
                __builtin_prefetch(keptAddress, 0);
                __builtin_prefetch(keptAddress + 64, 0);
            }
            if (UInt64(a) + kTextsAhead < end)
                __builtin_prefetch(
                    mMediaAssets->getAt(a + kTextsAhead)->getKeptSearchTexts().getUTF8AddressForPrefetch());
            CMediaAsset* asset = mMediaAssets->getAt(a);
            if (searchAsset(*asset, mCopied.get()) == kMatched)
                mMatchedMediaAssets.add(asset);
        }
    }

    CEvent event(kEventClassCustom, kMediaAssetSearchResultEventKind);
    event.setObjectParameter(kMediaAssetArrayEventParameter, &mMatchedMediaAssets);
    CEventHandler::sendEvent(event, &mCore);
}
