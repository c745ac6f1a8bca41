// The kept search texts of a run of neighbouring assets of a searched list, copied one after the other in
// the order of the list.
//
// Kept texts lie with their assets, all over memory: a search that reads them visits a few cache lines per
// asset at addresses the processor cannot foresee, and with every processor at work the search waits on
// memory rather than on matching. So each worker of a search copies the complete kept texts of its run
// into one block, and the next search over the same list (the search window searches the same assets on
// every change of its text) reads that block as one stream, without touching the assets at all.
//
// A copy stays right for as long as the texts it was made from: every change of an asset's values forgets
// its kept texts, and an asset that goes takes its texts with it; both move CMASEKeptTexts::getGeneration
// on. Runs are put aside for the next search together with the generation they were copied at and the
// list of items whose texts they hold; at any other generation or for other items they are dropped.
#pragma once

#include "toolbox/Types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CMediaAsset;
class CMediaAssetArray;

class CMASECopiedTexts
{
public:
    // A run for the assets at first … end - 1 of a list.
    CMASECopiedTexts(UInt32 first, UInt32 end);
    CMASECopiedTexts(const CMASECopiedTexts&) = delete;
    CMASECopiedTexts& operator=(const CMASECopiedTexts&) = delete;

    UInt32 getFirst() const { return mFirst; }
    UInt32 getEnd() const { return mEnd; }

    // Appends the next asset of the run with all its kept texts (as CMASEKeptTexts::getAllUTF8 gives them),
    // or with none, when they are not complete in UTF-8: such an asset is searched through its own texts.
    void add(const CMediaAsset* asset, std::string_view texts);
    void addWithoutTexts(const CMediaAsset* asset);

    // For the asset at the given place of the list (first ≤ index, and index - first below the number
    // added): whether the run copied it there, and then its texts.
    enum class EFound { kTexts, kNoTexts, kOtherAsset };
    EFound find(UInt32 index, const CMediaAsset* asset, std::string_view& texts) const
    {
        const SAsset& entry = mAssets[index - mFirst];
        if (entry.mAsset != asset)
            return EFound::kOtherAsset;
        if (entry.mLength == kNoTexts)
            return EFound::kNoTexts;
        texts = std::string_view(mTexts.data() + entry.mStart, entry.mLength);
        return EFound::kTexts;
    }
    // Whether every asset of the run was added.
    bool isFull() const { return mAssets.size() == size_t(mEnd - mFirst); }
    // Whether, for the whole run, the assets are the ones at their places of the list, each with texts.
    bool holdsTheTextsOfEach(const CMediaAssetArray& assets) const;
    // All the texts, asset after asset.
    std::string_view getAllTexts() const { return mTexts; }
    // The place in the list of the asset whose texts hold the offset into all the texts, looked for from
    // the given place on (which must not lie beyond it); the run must hold texts for each asset.
    UInt32 getIndexAt(UInt32 offset, UInt32 fromIndex) const
    {
        while (mAssets[fromIndex - mFirst].mStart + mAssets[fromIndex - mFirst].mLength <= offset)
            fromIndex++;
        return fromIndex;
    }
    // The texts of the asset at the place, which the run holds.
    std::string_view getTexts(UInt32 index) const
    {
        const SAsset& entry = mAssets[index - mFirst];
        return std::string_view(mTexts.data() + entry.mStart, entry.mLength);
    }

private:
    static constexpr UInt32 kNoTexts = 0xFFFFFFFF;

    struct SAsset
    {
        const CMediaAsset* mAsset;
        UInt32 mStart;
        UInt32 mLength;
    };

    UInt32 mFirst;
    UInt32 mEnd;
    std::vector<SAsset> mAssets;
    std::string mTexts;
};

// The runs copied by the last search, set aside for the next. Safe from any thread, though searches all
// run on the main thread: a second search at the same time finds nothing set aside and copies its own.
namespace MASECopiedTexts {

using Runs = std::vector<std::unique_ptr<CMASECopiedTexts>>;

// Takes the runs set aside, if they were copied at this generation for this list of items; drops them
// otherwise. Nothing stays set aside.
Runs take(UInt32 itemListNumber, UInt64 generation);
// Sets the runs aside in place of any others.
void setAside(UInt32 itemListNumber, UInt64 generation, Runs runs);

} // namespace MASECopiedTexts
