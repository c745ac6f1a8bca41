// Searches that read the texts an earlier search copied, run by run: whatever happened to the list or its
// assets in between, each search answers as a plain substring check of the assets' current texts does.
#include "../LogCapture.h"

#include "library/CMASESearchEngine.h"
#include "library/CMetadataItem.h"
#include "toolbox/SystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kCopiedTitleID = 'TIT2';
constexpr UInt32 kCopiedCommentID = 'COMM';

// Searches tried after each change: include keys, exclude keys, both, none found anywhere. The exclude
// search comes first, so that the assets it rejects are left with part of their texts kept.
const char* const kSearches[] = {"-loop",  "drum", "drum loop", "snare -drum",
                                 "take 1", "zzzz", "kick",      "drum"};

class MediaAssetCopiedSearchTexts : public ::testing::Test
{
public:
    static UInt32 numWorkers() { return std::max<UInt32>(getProcessorCount(), 1); }

    CMediaAsset* makeAsset(const std::string& title, const std::string& comment)
    {
        mAssets.push_back(std::make_unique<CMediaAsset>(CMultiFileMediaInfo()));
        CMediaAsset* asset = mAssets.back().get();
        asset->setString(kCopiedTitleID, CString(title));
        asset->setString(kCopiedCommentID, CString(comment));
        return asset;
    }
    // Assets whose texts mix the searched words differently from one asset to the next.
    void makeAssets(UInt32 count)
    {
        const char* const words[] = {"drum", "loop", "snare", "kick", "pad"};
        for (UInt32 i = 0; i < count; i++)
            makeAsset("take " + std::to_string(i) + " " + words[i % 5],
                      std::string(words[(i / 5) % 5]) + " " + words[(i * 3 + 1) % 5]);
        for (const auto& asset : mAssets)
            mList.push_back(asset.get());
    }
    CMediaAssetArray list() const
    {
        CMediaAssetArray assets;
        for (CMediaAsset* asset : mList)
            assets.add(asset);
        return assets;
    }

    static std::vector<std::string> words(const std::string& text)
    {
        std::istringstream stream(text);
        std::vector<std::string> found;
        for (std::string word; stream >> word;)
            found.push_back(word);
        return found;
    }
    // What the search must find: the listed assets (as often as listed) whose title or comment holds
    // every plain word of the search and neither holds a word marked with "-".
    std::vector<CMediaAsset*> expected(const std::string& search) const
    {
        std::vector<CMediaAsset*> found;
        for (CMediaAsset* asset : mList) {
            std::string texts[] = {asset->getString(kCopiedTitleID).getUTF8String(),
                                   asset->getString(kCopiedCommentID).getUTF8String()};
            auto inTexts = [&texts](const std::string& key) {
                return (texts[0].find(key) != std::string::npos) || (texts[1].find(key) != std::string::npos);
            };
            bool matches = true;
            for (const std::string& word : words(search))
                matches = matches && ((word[0] == '-') ? !inTexts(word.substr(1)) : inTexts(word));
            if (matches)
                found.push_back(asset);
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    std::vector<CMediaAsset*> search(const std::string& text) const
    {
        CMediaAssetArray results;
        CLogCapture capture;
        CMASESearchEngine().search(CString(text), list(), {&mTitle, &mComment}, results);
        capture.take();
        std::vector<CMediaAsset*> found;
        for (UInt32 i = 0; i < results.getCount(); i++)
            found.push_back(results[i]);
        std::sort(found.begin(), found.end());
        return found;
    }
    // Every search, twice: the first may copy, the second reads what the first copied.
    void expectAllSearchesRight(const std::string& when) const
    {
        for (int round = 0; round < 2; round++) {
            for (const char* text : kSearches)
                EXPECT_EQ(search(text), expected(text))
                    << "\"" << text << "\" " << when << ", round " << round;
        }
    }

    CStringMetadataItem mTitle{kCopiedTitleID, CString("Title"), CString("Title"), 6};
    CStringMetadataItem mComment{kCopiedCommentID, CString("Comment"), CString("Comment"), 6};
    std::vector<std::unique_ptr<CMediaAsset>> mAssets;
    // The searched list, in its order.
    std::vector<CMediaAsset*> mList;
};

} // namespace

TEST_F(MediaAssetCopiedSearchTexts, SearchesStayRightWhateverChangesBetweenThem)
{
    struct SChange
    {
        const char* mName;
        std::function<void(MediaAssetCopiedSearchTexts&)> mChange;
    };
    const SChange changes[] = {
        {"nothing", [](MediaAssetCopiedSearchTexts&) {}},
        {"a title set",
         [](MediaAssetCopiedSearchTexts& test) {
             test.mList[3]->setString(kCopiedTitleID, CString("kick drum"));
             test.mList[test.mList.size() - 1]->setString(kCopiedTitleID, CString("loop zzzz"));
         }},
        {"a comment removed",
         [](MediaAssetCopiedSearchTexts& test) { test.mList[1]->removeValue(kCopiedCommentID); }},
        {"an asset added at the front",
         [](MediaAssetCopiedSearchTexts& test) {
             test.mList.insert(test.mList.begin(), test.makeAsset("drum", "loop"));
         }},
        {"an asset added at the end",
         [](MediaAssetCopiedSearchTexts& test) { test.mList.push_back(test.makeAsset("snare", "take 1")); }},
        {"an asset taken out of the middle",
         [](MediaAssetCopiedSearchTexts& test) {
             test.mList.erase(test.mList.begin() + test.mList.size() / 2);
         }},
        {"one asset swapped for another",
         [](MediaAssetCopiedSearchTexts& test) { test.mList[2] = test.makeAsset("kick", "zzzz"); }},
        {"the list reversed",
         [](MediaAssetCopiedSearchTexts& test) { std::reverse(test.mList.begin(), test.mList.end()); }},
        {"an asset listed twice",
         [](MediaAssetCopiedSearchTexts& test) { test.mList.insert(test.mList.begin() + 1, test.mList[5]); }},
        // Copies are taken by the asset's address: one made in place of another must not be read by
        // the texts of the one that went.
        {"an asset made anew where another was",
         [](MediaAssetCopiedSearchTexts& test) {
             // Made with its values, as a loaded asset is: no setter tells it of a change.
             CMultiFileMediaInfo values;
             values.setString(kCopiedTitleID, CString("zzzz drum"));
             CMediaAsset* asset = test.mList[4];
             asset->~CMediaAsset();
             new (asset) CMediaAsset(values);
         }},
    };
    makeAssets(3 * numWorkers() + 2);
    for (const SChange& change : changes) {
        change.mChange(*this);
        expectAllSearchesRight(std::string("after ") + change.mName);
    }
}

// The runs of neighbours at the edges: no asset, one, fewer assets than workers (runs of none), as many,
// one more.
TEST_F(MediaAssetCopiedSearchTexts, ListsShorterThanTheWorkersAndOfAnyLength)
{
    for (UInt32 count :
         {0u, 1u, 2u, numWorkers() - 1, numWorkers(), numWorkers() + 1, 2 * numWorkers() + 3}) {
        mAssets.clear();
        mList.clear();
        makeAssets(count);
        expectAllSearchesRight("among " + std::to_string(count));
        // The same list grown by one: every run but the first moves.
        mList.push_back(makeAsset("drum loop", "kick"));
        expectAllSearchesRight("among " + std::to_string(count) + " and one more");
    }
}

// Searches of other items, or with keys that have no UTF-8 form, come between searches that read the
// copies: the copies are of the first items' texts and still right after them.
TEST_F(MediaAssetCopiedSearchTexts, SearchesOfOtherItemsOrKeysInBetween)
{
    makeAssets(2 * numWorkers() + 1);
    expectAllSearchesRight("at first");
    size_t drumInComments = 0;
    for (CMediaAsset* asset : mList)
        drumInComments +=
            (asset->getString(kCopiedCommentID).getUTF8String().find("drum") != std::string::npos) ? 1 : 0;
    CMediaAssetArray results;
    CLogCapture capture;
    CMASESearchEngine().search(CString("drum"), list(), {&mComment}, results);
    EXPECT_EQ(results.getCount(), drumInComments);
    // No text holds a lone surrogate.
    const char16_t loneSurrogate[] = u"drum \xD800";
    CMASESearchEngine().search(CString(reinterpret_cast<const UInt16*>(loneSurrogate), 6), list(),
                               {&mTitle, &mComment}, results);
    EXPECT_EQ(results.getCount(), drumInComments);
    capture.take();
    expectAllSearchesRight("after other searches");
}
