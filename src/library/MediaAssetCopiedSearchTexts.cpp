/*
 * Builds the block of copied texts for a run of assets and keeps finished runs between two
 * searches. Each asset's entry holds an offset and length into one string; take and setAside hand
 * whole runs over under a mutex.
 */
#include "library/MediaAssetCopiedSearchTexts.h"

#include "library/CMediaAsset.h"

#include <mutex>

CMASECopiedTexts::CMASECopiedTexts(UInt32 first, UInt32 end) : mFirst(first), mEnd(end)
{
    mAssets.reserve(end - first);
}

void CMASECopiedTexts::add(const CMediaAsset* asset, std::string_view texts)
{
    // The start is the block's size before the append. Offsets stay right when the string moves as
    // it grows.
    mAssets.push_back({asset, UInt32(mTexts.size()), UInt32(texts.size())});
    mTexts.append(texts);
    // Grown by doubling, the block of a whole run would be copied again and again, each time into fresh
    // pages: once the first assets show what an asset's texts take, room for the whole run is made.
    constexpr size_t kAssetsSampled = 64;
    if (mAssets.size() == kAssetsSampled) {
        // If 64 assets took 6400 bytes, a run of 1000 is expected to take 100000, and an eighth
        // more gives 112500.
        size_t expected = mTexts.size() * size_t(mEnd - mFirst) / kAssetsSampled;
        mTexts.reserve(expected + expected / 8);
    }
}

void CMASECopiedTexts::addWithoutTexts(const CMediaAsset* asset)
{
    mAssets.push_back({asset, 0, kNoTexts});
}

bool CMASECopiedTexts::holdsTheTextsOfEach(const CMediaAssetArray& assets) const
{
    // Both checks keep the indexing below within bounds.
    if (!isFull() || (assets.getCount() < mEnd))
        return false;
    for (UInt32 a = mFirst; a < mEnd; a++) {
        const SAsset& entry = mAssets[a - mFirst];
        if ((entry.mAsset != assets.getAt(a)) || (entry.mLength == kNoTexts))
            return false;
    }
    return true;
}

namespace {

struct SSetAside
{
    std::mutex mMutex;
    UInt32 mItemListNumber = 0;
    UInt64 mGeneration = 0;
    MASECopiedTexts::Runs mRuns;
};

SSetAside& sSetAside()
{
    static SSetAside sRuns;
    return sRuns;
}

} // namespace

MASECopiedTexts::Runs MASECopiedTexts::take(UInt32 itemListNumber, UInt64 generation)
{
    SSetAside& setAside = sSetAside();
    Runs runs;
    bool same = false;
    {
        std::lock_guard<std::mutex> lock(setAside.mMutex);
        // The runs leave the store even when they do not match; those are freed after the lock is
        // released.
        runs.swap(setAside.mRuns);
        same = (setAside.mItemListNumber == itemListNumber) && (setAside.mGeneration == generation);
    }
    if (!same)
        runs.clear();
    return runs;
}

void MASECopiedTexts::setAside(UInt32 itemListNumber, UInt64 generation, Runs runs)
{
    SSetAside& setAside = sSetAside();
    // Declared before the lock, so the replaced runs are destroyed after the mutex is released.
    Runs old;
    std::lock_guard<std::mutex> lock(setAside.mMutex);
    old.swap(setAside.mRuns);
    setAside.mItemListNumber = itemListNumber;
    setAside.mGeneration = generation;
    setAside.mRuns = std::move(runs);
}
