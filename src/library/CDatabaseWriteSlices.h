// The archive of a database being written, made on the main thread in slices short enough for the window to
// keep painting between them; its bytes go to the write thread, which only puts them into the file. So no
// thread but the main one reads what the main thread changes. An edit made between two slices is in the
// file when its asset comes later, else its collection stays modified for the next save; what the archive
// names is never deleted before it is written (finish runs first).
#pragma once

#include "framework/CArchive.h"
#include "framework/CEventLoopTimer.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetCollection.h"
#include "library/StoredDictionaries.h"

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

struct SDictionaryStorage;

namespace database {

class CDatabaseWriteThread;

class CDatabaseWriteSlices
{
public:
    // Takes the database's lists, and the assets and children of every collection in them, as they are
    // now: what is added later waits for the next save. Main thread, as is everything here.
    CDatabaseWriteSlices(CDatabaseWriteThread& thread, const CString& machineID);
    CDatabaseWriteSlices(const CDatabaseWriteSlices&) = delete;
    CDatabaseWriteSlices& operator=(const CDatabaseWriteSlices&) = delete;
    ~CDatabaseWriteSlices();

    // Runs the slices on a timer of the main loop, one each pass of the loop.
    void start();
    // Makes all that is left of the archive now.
    void finish();
    bool isFinished() const { return mStage == EStage::kDone; }

    // Before a library or set is deleted (their destructors call it, so that no path of deletion is left
    // out): every write whose archive still has it to make finishes the archive, and no write takes a
    // collection made later at its address for it. Collections deleted on other threads were never the
    // database's: nothing is done.
    static void sBeforeDeleting(const CMediaAssetCollection* collection);

    // The longest a slice works before the loop gets its turn again.
    static constexpr Float64 kSliceSeconds = 0.025;
    // How long the slices wait while the thread has as many bytes as it may hold.
    static constexpr Float64 kWaitForDiskSeconds = 0.01;

private:
    // A collection as it was when the write began.
    struct SNode
    {
        const CMediaAssetCollection* mCollection;
        std::vector<const CMediaAsset*> mAssets;
        std::vector<UInt32> mChildren;
    };
    // A collection whose dictionary is being made: its assets' entries, then its children's dictionaries,
    // go into mArray.
    struct SFrame
    {
        UInt32 mNode;
        CDictionaryX mDictionary;
        std::optional<CArrayX> mArray;
        UInt32 mNext = 0;
        bool mInChildren = false;
    };
    enum class EStage { kRoot, kLibraries, kSets, kClose, kDone };

    UInt32 addNode(const CMediaAssetCollection* collection);
    static void sTimerProc(CEventLoopTimer* timer, void* userData);
    // Works until the archive is done, or until seconds have gone by when seconds is not negative.
    void run(Float64 seconds);
    // One step: one asset's entry, or one collection's opening or closing, or one stage's.
    void advance();
    void advanceFrame();
    void push(UInt32 node);
    // Hands the bytes made so far to the thread.
    void handOver();
    void end(ResultCode error);

    CDatabaseWriteThread& mThread;
    CString mMachineID;
    std::vector<CDatabaseSourceInfo> mSources;
    std::vector<SNode> mNodes;
    std::unordered_set<const CMediaAssetCollection*> mCollections;
    // The writes whose slices live, linked through this member; main thread only.
    CDatabaseWriteSlices* mNextLive = nullptr;
    std::vector<UInt32> mLibraries;
    std::vector<UInt32> mSets;

    CData mBytes;
    std::unique_ptr<CArchive> mArchive;
    std::unique_ptr<SDictionaryStorage, void (*)(SDictionaryStorage*)> mStorage;
    EStage mStage = EStage::kRoot;
    std::vector<std::unique_ptr<SFrame>> mStack;
    std::optional<CArrayX> mTopArray;
    UInt32 mNextTop = 0;
    CStoredTreeRead::SCounts mCounts;
    std::unique_ptr<CEventLoopTimer> mTimer;
};

} // namespace database
