#include "../LogCapture.h"
#include "MediaAssetTestSupport.h"

#include "library/CMASESearchEngine.h"
#include "library/CMetadataItem.h"
#include "toolbox/SystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr UInt32 kTitleID = 'TIT2';
constexpr UInt32 kCommentID = 'COMM';
constexpr UInt32 kHiddenID = 'TIT3';

// A text item that notes the thread each text is read on and the zero-for-missing flag it is asked with.
class CRecordingItem : public CStringMetadataItem
{
public:
    using CStringMetadataItem::CStringMetadataItem;

    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override
    {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard<std::mutex> lock(mLock);
        mThreadNames.insert(name);
        mThreads.insert(pthread_self());
        mThreadIDs.insert(pid_t(syscall(SYS_gettid)));
        mZeroForMissing = mZeroForMissing || zeroForMissing;
        mCalls++;
        return CStringMetadataItem::getValueAsString(provider, zeroForMissing);
    }

    mutable std::mutex mLock;
    mutable std::set<std::string> mThreadNames;
    mutable std::set<pthread_t> mThreads;
    // The system's numbers of the threads, never those of an earlier thread that ended meanwhile.
    mutable std::set<pid_t> mThreadIDs;
    mutable bool mZeroForMissing = false;
    mutable UInt32 mCalls = 0;
};

// Assets with a title, a comment and a text of an item that isn't searched.
class MediaAssetSearch : public ::testing::Test
{
protected:
    CMediaAsset* addAsset(const char* title, const char* comment = "", const char* hidden = "")
    {
        CMultiFileMediaInfo mediaInfo;
        mAssets.push_back(std::make_unique<CMediaAsset>(mediaInfo));
        CMediaAsset* asset = mAssets.back().get();
        if (*title != 0)
            asset->setString(kTitleID, CString(title));
        if (*comment != 0)
            asset->setString(kCommentID, CString(comment));
        if (*hidden != 0)
            asset->setString(kHiddenID, CString(hidden));
        return asset;
    }
    CMediaAssetArray allAssets() const { return assettest::assetArrayOf(mAssets); }
    TPtrArray<const CMetadataItem*> searchedItems() const { return {&mTitle, &mComment}; }

    CMediaAssetArray search(const char* text, const CMediaAssetArray& assets)
    {
        CMediaAssetArray results;
        CLogCapture capture;
        CMASESearchEngine().search(CString(text), assets, searchedItems(), results);
        mLog = capture.take();
        return results;
    }
    static std::vector<std::string> titles(const CMediaAssetArray& assets)
    {
        std::vector<std::string> texts;
        for (UInt32 i = 0; i < assets.getCount(); i++)
            texts.push_back(assets[i]->getString(kTitleID).getUTF8String());
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    // The logged lines without their time stamps.
    std::vector<std::string> loggedLines() const
    {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end = mLog.find('\n'); end != std::string::npos; end = mLog.find('\n', start)) {
            std::string line = mLog.substr(start, end - start);
            size_t stampEnd = line.find(": ");
            lines.push_back((stampEnd == std::string::npos) ? line : line.substr(stampEnd + 2));
            start = end + 1;
        }
        return lines;
    }

    CRecordingItem mTitle{kTitleID, CString("Title"), CString("Title"), 6};
    CStringMetadataItem mComment{kCommentID, CString("Comment"), CString("Comment"), 6};
    std::vector<std::unique_ptr<CMediaAsset>> mAssets;
    std::string mLog;
};

} // namespace

TEST_F(MediaAssetSearch, MatchesEveryIncludeKeyAcrossItemsAndNoExcludeKey)
{
    addAsset("Big Drum Loop", "Acoustic, 120 BPM");
    addAsset("Drum Hit", "Snare roll", "loop");
    addAsset("Snare Roll Loop", "brushes");
    addAsset("Caf\xC3\xA9 Ambience", "");
    addAsset("", "");

    struct SCase
    {
        const char* mText;
        std::vector<std::string> mTitles;
    };
    const SCase cases[] = {
        {"drum", {"Big Drum Loop", "Drum Hit"}},
        {"Drum", {"Big Drum Loop", "Drum Hit"}},
        // Keys found in different items.
        {"drum acoustic", {"Big Drum Loop"}},
        {"drum 120 bpm", {"Big Drum Loop"}},
        {"drum -loop", {"Drum Hit"}},
        // The text of an unsearched item neither matches nor rejects.
        {"drum -hit", {"Big Drum Loop"}},
        {"\"snare roll\"", {"Drum Hit", "Snare Roll Loop"}},
        {"-\"snare roll\"", {"Drum Hit", "Snare Roll Loop"}},
        // Only exclude keys: every asset without one of them, including the one without texts.
        {"-loop", {"", "Caf\xC3\xA9 Ambience", "Drum Hit"}},
        {"cafe\xCC\x81", {"Caf\xC3\xA9 Ambience"}},
        {"cafe", {}},
        {"drum snare brushes", {}},
        {"", {}},
        {"   ", {}},
    };
    CMediaAssetArray assets = allAssets();
    for (const SCase& c : cases)
        EXPECT_EQ(titles(search(c.mText, assets)), c.mTitles) << c.mText;
}

TEST_F(MediaAssetSearch, LogsTheTextTheKeysAndTheCount)
{
    addAsset("Big Drum Loop");
    addAsset("Drum Hit");
    addAsset("Tom Fill");
    search("drum -loop", allAssets());
    EXPECT_EQ(loggedLines(), (std::vector<std::string>{
                                 "Media Asset Search Engine - Starting search.  String: \"drum -loop\"",
                                 "Include keys: \"drum\"", "Exclude keys: \"loop\"", "\t1 assets matched."}));

    search("", allAssets());
    EXPECT_EQ(loggedLines(),
              (std::vector<std::string>{"Media Asset Search Engine - Starting search.  String: \"\"",
                                        "No include or exclude keys", "\t0 assets matched."}));
}

TEST_F(MediaAssetSearch, AppendsToTheResultsAndKeepsDuplicates)
{
    CMediaAsset* drum = addAsset("Drum");
    CMediaAsset* other = addAsset("Other");
    CMediaAssetArray assets;
    assets.add(drum).add(other).add(drum);

    CMediaAssetArray results;
    results.add(other);
    CLogCapture capture;
    CMASESearchEngine().search(CString("drum"), assets, searchedItems(), results);
    mLog = capture.take();
    ASSERT_EQ(results.getCount(), 3u);
    EXPECT_EQ(results[0], other);
    EXPECT_EQ(results[1], drum);
    EXPECT_EQ(results[2], drum);
    EXPECT_EQ(loggedLines().back(), "\t3 assets matched.");
}

TEST_F(MediaAssetSearch, WithoutAssetsOnlyTheTextAndTheExistingCountAreLogged)
{
    CMediaAsset* asset = addAsset("Drum");
    CMediaAssetArray results;
    results.add(asset).add(asset);
    CLogCapture capture;
    CMASESearchEngine().search(CString("drum"), CMediaAssetArray(), searchedItems(), results);
    mLog = capture.take();
    EXPECT_EQ(loggedLines(),
              (std::vector<std::string>{"Media Asset Search Engine - Starting search.  String: \"drum\"",
                                        "\t2 assets matched."}));
    EXPECT_EQ(results.getCount(), 2u);
    EXPECT_EQ(mTitle.mCalls, 0u);
}

// Asset j goes to worker j mod n, and each worker's matches arrive together in its own order.
// Each worker takes one run of neighbouring assets, the runs as even as the count allows, and reports
// its matches in the order of the list.
TEST_F(MediaAssetSearch, DealsOneRunOfNeighboursToEachWorkerPerProcessor)
{
    UInt32 numWorkers = std::max<UInt32>(getProcessorCount(), 1);
    UInt32 numAssets = 3 * numWorkers + 2;
    for (UInt32 j = 0; j < numAssets; j++)
        addAsset(("take " + std::to_string(j)).c_str());
    CMediaAssetArray assets = allAssets();
    CMediaAssetArray results = search("take", assets);
    ASSERT_EQ(results.getCount(), numAssets);

    std::vector<UInt32> indexes;
    for (UInt32 i = 0; i < results.getCount(); i++)
        indexes.push_back(*assets.getIndexOf(results[i]));
    // Where each worker's run starts, and the run that starts there.
    std::map<UInt32, UInt32> runEnds;
    for (UInt32 w = 0; w < numWorkers; w++)
        runEnds[UInt32(UInt64(numAssets) * w / numWorkers)] =
            UInt32(UInt64(numAssets) * (w + 1) / numWorkers);
    std::set<UInt32> firstIndexes;
    for (size_t i = 0; i < indexes.size();) {
        UInt32 first = indexes[i];
        ASSERT_TRUE(runEnds.count(first)) << first << " starts no worker's run";
        firstIndexes.insert(first);
        for (UInt32 j = first; j < runEnds[first]; j++, i++) {
            ASSERT_LT(i, indexes.size());
            EXPECT_EQ(indexes[i], j);
        }
    }
    EXPECT_EQ(firstIndexes.size(), runEnds.size());

    // The texts were read on the workers' threads, never with the zero-for-missing flag.
    EXPECT_EQ(mTitle.mThreadNames, std::set<std::string>{"Media Asset Sea"});
    EXPECT_FALSE(mTitle.mThreads.count(pthread_self()));
    EXPECT_LE(mTitle.mThreads.size(), numWorkers);
    EXPECT_FALSE(mTitle.mZeroForMissing);
}

// Making a thread for each worker of each search costs more than a short search's work: the threads stay.
// A derived item's text is read by every search, on whichever thread runs the worker.
TEST_F(MediaAssetSearch, WorkersRunOnThreadsKeptFromSearchToSearch)
{
    UInt32 numWorkers = std::max<UInt32>(getProcessorCount(), 1);
    for (UInt32 j = 0; j < 4 * numWorkers; j++)
        addAsset("Take", "", "hidden");
    CRecordingItem hidden{kHiddenID, CString("Hidden"), CString("Hidden"), CMetadataItem::kFlagDerived};
    CMediaAssetArray assets = allAssets();
    for (int round = 0; round < 5; round++) {
        CMediaAssetArray results;
        CLogCapture capture;
        CMASESearchEngine().search(CString("hidden"), assets, {&hidden}, results);
        capture.take();
        EXPECT_EQ(results.getCount(), assets.getCount()) << "round " << round;
    }
    EXPECT_EQ(hidden.mCalls, 5 * assets.getCount());
    EXPECT_LE(hidden.mThreadIDs.size(), numWorkers);
    EXPECT_FALSE(hidden.mThreadIDs.count(pid_t(syscall(SYS_gettid))));
    EXPECT_EQ(hidden.mThreadNames, std::set<std::string>{"Media Asset Sea"});
}

// Searches started on two threads at once each get workers of their own and their own answers.
TEST_F(MediaAssetSearch, SearchesAtTheSameTimeEachGetTheirOwnWorkers)
{
    UInt32 numWorkers = std::max<UInt32>(getProcessorCount(), 1);
    for (UInt32 j = 0; j < 3 * numWorkers; j++)
        addAsset((j % 2 == 0) ? "Drum" : "Loop", "", "hidden");
    CRecordingItem hidden{kHiddenID, CString("Hidden"), CString("Hidden"), CMetadataItem::kFlagDerived};
    CMediaAssetArray assets = allAssets();
    std::vector<UInt32> counts[2];
    {
        CLogCapture capture;
        auto searches = [&](const char* text, std::vector<UInt32>& found) {
            for (int round = 0; round < 20; round++) {
                CMediaAssetArray results;
                CMASESearchEngine().search(CString(text), assets, {&mTitle, &hidden}, results);
                found.push_back(results.getCount());
            }
        };
        std::thread drums(searches, "drum hidden", std::ref(counts[0]));
        std::thread all(searches, "hidden", std::ref(counts[1]));
        drums.join();
        all.join();
        capture.take();
    }
    EXPECT_EQ(counts[0], std::vector<UInt32>(20, (assets.getCount() + 1) / 2));
    EXPECT_EQ(counts[1], std::vector<UInt32>(20, assets.getCount()));
    EXPECT_LE(hidden.mThreadIDs.size(), 2 * numWorkers);
}

TEST_F(MediaAssetSearch, StopsLookingAtAnAssetOnceItsAnswerIsKnown)
{
    // The comment is read only while the title hasn't decided.
    addAsset("drum", "x");
    addAsset("loop", "x");
    CMediaAssetArray assets = allAssets();
    CRecordingItem comment{kCommentID, CString("Comment"), CString("Comment"), 6};
    TPtrArray<const CMetadataItem*> items = {&mTitle, &comment};

    CMediaAssetArray results;
    CLogCapture capture;
    CMASESearchEngine().search(CString("-loop"), assets, items, results);
    EXPECT_EQ(titles(results), std::vector<std::string>{"drum"});
    // The rejected asset stopped at its title.
    EXPECT_EQ(comment.mCalls, 1u);

    comment.mCalls = 0;
    results.removeAll();
    CMASESearchEngine().search(CString("drum"), assets, items, results);
    EXPECT_EQ(titles(results), std::vector<std::string>{"drum"});
    // The matched asset needed no more texts; the other was looked at in full.
    EXPECT_EQ(comment.mCalls, 1u);
    capture.take();
}

TEST(MediaAssetSearchCore, LeavesOtherEventsUnhandled)
{
    CMediaAssetArray assets, results;
    CLogCapture capture;
    CMASESearchCore core(CString("drum"), assets, TPtrArray<const CMetadataItem*>(), results);
    EXPECT_EQ(CEventHandler::sendEvent(CEvent(kEventClassCustom, 2), &core), kEventNotHandledResult);
    EXPECT_EQ(CEventHandler::sendEvent(CEvent('Othr', kMediaAssetSearchResultEventKind), &core),
              kEventNotHandledResult);
    capture.take();
}
