/*
 * Turns the sources, libraries and sets of the database into archive bytes, step by step on the
 * main thread. The constructor flattens the collection trees into mNodes; start opens the archive
 * and sets a timer whose proc calls run, and run repeats advance until the slice's time is up.
 * advance goes from the root entries through libraries and sets to closing, with mStack holding
 * the path of half-made collections, so that work can stop after a step and go on later. The bytes
 * gather in mBytes, handOver passes them to the thread, and end must follow the last of them.
 */
#include "library/CDatabaseWriteSlices.h"

#include "framework/SDictionaryStorage.h"
#include "library/CDatabaseInternal.h"
#include "platform/MainLoop.h"
#include "toolbox/Assertion.h"

#include <chrono>

namespace database {

namespace {

// How often the clock is read, in steps: a step (mostly one asset's dictionary) takes microseconds.
constexpr UInt32 kStepsBetweenClockReads = 64;

// The first of the live slices (usually the only one); a plain pointer, so that collections deleted at exit
// find it whatever else is gone by then.
CDatabaseWriteSlices* sFirstLive = nullptr;

} // namespace

// mStorage stays null until start fills it. Its deleter calls dispose, which a unique_ptr does not
// do for a null pointer, so an object that was never started can be destroyed too.
CDatabaseWriteSlices::CDatabaseWriteSlices(CDatabaseWriteThread& thread, const CString& machineID)
    : mThread(thread), mMachineID(machineID), mStorage(nullptr, [](SDictionaryStorage* s) { s->dispose(); })
{
    AssertMainThread();
    const SDatabaseState& state = sState();
    for (UInt32 i = 0; i < state.mSources.getCount(); i++)
        mSources.push_back(*state.mSources[i]);
    // mLibraries and mSets hold indices into mNodes, where nested collections stand in the same
    // list as their parents. mNodes does not change after the constructor, so push and
    // advanceFrame may hold references into it.
    for (UInt32 i = 0; i < state.mLibraries.getCount(); i++)
        mLibraries.push_back(addNode(state.mLibraries[i]));
    for (UInt32 i = 0; i < state.mSets.getCount(); i++)
        mSets.push_back(addNode(state.mSets[i]));
    mNextLive = sFirstLive;
    sFirstLive = this;
}

CDatabaseWriteSlices::~CDatabaseWriteSlices()
{
    // Walks the links rather than the objects, so the head and a later entry are taken out by the
    // same assignment. With the list A, B, C and B going, link ends at A's mNextLive, which then
    // points to C.
    for (CDatabaseWriteSlices** link = &sFirstLive; *link != nullptr; link = &(*link)->mNextLive)
        if (*link == this) {
            *link = mNextLive;
            break;
        }
    // The storage refers to the archive.
    mStack.clear();
    mTopArray.reset();
    mStorage.reset();
    mArchive.reset();
}

UInt32 CDatabaseWriteSlices::addNode(const CMediaAssetCollection* collection)
{
    // The entry is made before the recursion, so a parent stands ahead of its children. On an
    // empty list, a library with children X and Y, where X has one child, gets 0, X gets 1, X's
    // child 2 and Y 3; the library's mChildren is then 1 and 3.
    UInt32 index = UInt32(mNodes.size());
    mNodes.push_back({collection, {}, {}});
    // Nested collections come through here as well, so sBeforeDeleting finds a child just as it
    // finds a top-level library or set.
    mCollections.insert(collection);
    std::vector<const CMediaAsset*> assets(collection->getNumMediaAssets());
    for (UInt32 i = 0; i < assets.size(); i++)
        assets[i] = collection->getMediaAssetAtIndex(i);
    std::vector<UInt32> children;
    for (UInt32 i = 0; i < collection->getNumChildCollections(); i++)
        children.push_back(addNode(collection->getChildCollectionAtIndex(i)));
    // Filled by index, and only now: the recursive calls push into mNodes, which may move its
    // entries, so a reference taken before them could dangle.
    mNodes[index].mAssets = std::move(assets);
    mNodes[index].mChildren = std::move(children);
    return index;
}

void CDatabaseWriteSlices::start()
{
    logMessage(CString("Database - Writing DB to file..."));
    sLogPathLine(mThread.getFile());
    sPostProgress(kDatabaseWriteProgressEventKind, CString("Creating archive..."), 0.0f);
    sLogTimed(CString("Creating archive..."));
    mArchive = std::make_unique<CArchive>(&mBytes, 0, 3);
    sPostProgress(kDatabaseWriteProgressEventKind, CString("Opening archive..."), 0.05f);
    ResultCode result = mArchive->openWriteArchive();
    if (result != kNoError) {
        LogErrorCode(result, CString("opening archive"));
        // mStorage and mTimer are still null here, but the stage becomes kDone, so a later finish
        // does nothing more.
        end(result);
        return;
    }
    mStorage.reset(SDictionaryStorage::createForWriteArchive(mArchive.get()));
    mTimer = std::make_unique<CEventLoopTimer>(&sTimerProc, this, true, 0.0, 0.0);
}

void CDatabaseWriteSlices::sTimerProc(CEventLoopTimer* timer, void* userData)
{
    auto* slices = static_cast<CDatabaseWriteSlices*>(userData);
    slices->run(kSliceSeconds);
    // Stopped, never deleted here: the timer goes with this object, once the thread has ended.
    if (slices->isFinished())
        timer->stop();
    else if (!slices->mThread.hasRoomForBytes())
        // The disk is behind: the loop need not come back at once.
        timer->setNextFireDelay(kWaitForDiskSeconds);
}

void CDatabaseWriteSlices::finish()
{
    AssertMainThread();
    // A negative time skips both the early return for a thread without room and the clock, so run
    // comes back only once the stage is kDone.
    run(-1);
    if (mTimer)
        mTimer->stop();
}

void CDatabaseWriteSlices::sBeforeDeleting(const CMediaAssetCollection* collection)
{
    if (!platform::isMainThread())
        return;
    for (CDatabaseWriteSlices* slices = sFirstLive; slices != nullptr; slices = slices->mNextLive) {
        if (!slices->isFinished() && (slices->mCollections.count(collection) > 0))
            slices->finish();
        // Outside the condition, so finished writes and those without the collection are told as
        // well. It comes after finish, which may still read the collection.
        slices->mThread.forgetCollection(collection);
    }
}

void CDatabaseWriteSlices::run(Float64 seconds)
{
    if (isFinished())
        return;
    if (!mStorage) {
        // Never started: the thread could not be.
        end(kParamError);
        return;
    }
    if (mThread.hasGivenUp()) {
        // The file could not be made or written: nothing more is worth making.
        end(kNoError);
        return;
    }
    // The disk is behind: the timer comes back to it.
    if ((seconds >= 0) && !mThread.hasRoomForBytes())
        return;
    auto start = std::chrono::steady_clock::now();
    // Counting from 1 puts the first clock read after 64 steps, so a slice can overrun its time by
    // the steps between two reads. If the reads find 10, 20 and 30 ms against a limit of 25 ms,
    // the slice stops after 192 steps.
    for (UInt32 steps = 1; !isFinished(); steps++) {
        advance();
        if ((steps % kStepsBetweenClockReads) != 0)
            continue;
        if (seconds < 0) {
            // Made at once: the bytes go out as they come, waiting for the disk to take them.
            handOver();
            mThread.waitForRoomForBytes();
            // Asked again because the thread may give up during the wait, and this loop does not
            // return to the check at the top of run.
            if (mThread.hasGivenUp()) {
                end(kNoError);
                return;
            }
            continue;
        }
        if (std::chrono::duration<Float64>(std::chrono::steady_clock::now() - start).count() >= seconds)
            break;
    }
    // A finished archive handed over its last bytes in kClose, before end was called.
    if (!isFinished())
        handOver();
}

void CDatabaseWriteSlices::advance()
{
    CDictionaryX& root = mArchive->getRootDictionary();
    switch (mStage) {
    case EStage::kRoot: {
        sPostProgress(kDatabaseWriteProgressEventKind, CString("Storing machine ID..."), 0.1f);
        root.setString(sMachineIDKey, mMachineID);
        if (!mSources.empty()) {
            CArrayX array = mStorage->newArray();
            // Progress runs from 0.1 towards 0.3: four sources show 0.1, 0.15, 0.2 and 0.25.
            for (UInt32 i = 0; i < mSources.size(); i++) {
                sPostProgress(kDatabaseWriteProgressEventKind, CString("Storing database sources..."),
                              0.1f + Float32(i) * 0.2f / Float32(mSources.size()));
                array += mSources[i].writeToDictionary(*mStorage);
            }
            root.setArray(sSourcesKey, array);
        }
        sLogTimed(CString("Storing libraries... "));
        mStage = EStage::kLibraries;
        mTopArray.emplace(mStorage->newArray());
        mNextTop = 0;
        return;
    }
    case EStage::kLibraries:
    case EStage::kSets: {
        // While a collection is open, the step goes to the innermost one, so mNextTop moves on
        // only after a whole tree is stored.
        if (!mStack.empty()) {
            advanceFrame();
            return;
        }
        bool libraries = mStage == EStage::kLibraries;
        const std::vector<UInt32>& top = libraries ? mLibraries : mSets;
        if (mNextTop < top.size()) {
            sPostProgress(kDatabaseWriteProgressEventKind,
                          libraries ? CString("Storing libraries...") : CString("Storing sets..."),
                          (libraries ? 0.333f : 0.667f) + Float32(mNextTop) * 0.333f / Float32(top.size()));
            push(top[mNextTop++]);
            return;
        }
        // Each list is stored as one array, none when it is empty.
        if (!top.empty())
            root.setArray(libraries ? sObjectLibrariesKey : sObjectSetsKey, *mTopArray);
        if (libraries) {
            sLogTimed(CString("Storing sets... "));
            mStage = EStage::kSets;
            mTopArray.emplace(mStorage->newArray());
            mNextTop = 0;
        } else {
            mTopArray.reset();
            mStage = EStage::kClose;
        }
        return;
    }
    case EStage::kClose: {
        // What was stored, counted the way a read counts what it makes: a later read that made less
        // knows it did not read the whole file.
        root.setUInt64(sAssetCountKey, mCounts.mAssets);
        root.setUInt64(sLibraryCountKey, mCounts.mLibraries);
        root.setUInt64(sSetCountKey, mCounts.mSets);
        root.setUInt64(sSetMembershipCountKey, mCounts.mSetMemberships);
        ResultCode result = mArchive->closeWriteArchive();
        if (result != kNoError)
            LogErrorCode(result, CString("closing archive"));
        else
            sLogTimed(CString("Done "));
        // Has to stand between closing and end: closing can still add bytes, and end tells the
        // thread that the bytes are complete.
        handOver();
        end(result);
        return;
    }
    case EStage::kDone:
        return;
    }
}

// Opens a collection: counts it and starts its dictionary. The stage picks the counters for nested
// collections too: a library of 10 assets with a child library of 3 adds 2 to mLibraries and 13 to
// mAssets, while sets of the same shape add 2 to mSets and 13 to mSetMemberships.
void CDatabaseWriteSlices::push(UInt32 node)
{
    const SNode& entry = mNodes[node];
    if (mStage == EStage::kLibraries) {
        mCounts.mLibraries++;
        mCounts.mAssets += entry.mAssets.size();
    } else {
        mCounts.mSets++;
        mCounts.mSetMemberships += entry.mAssets.size();
    }
    auto frame = std::make_unique<SFrame>(
        SFrame{node, entry.mCollection->writeEntriesBeforeMediaAssets(*mStorage), std::nullopt, 0, false});
    if (!entry.mAssets.empty())
        frame->mArray.emplace(mStorage->newArray());
    mStack.push_back(std::move(frame));
}

// Does one step on the innermost collection. After its push, a collection with two assets and one
// empty child takes seven: two for the assets, one to switch to the children, one to push the
// child, two to switch and close the child, and one to close itself.
void CDatabaseWriteSlices::advanceFrame()
{
    // Frames are held by pointer, so this reference stays good when push makes mStack grow.
    SFrame& frame = *mStack.back();
    const SNode& node = mNodes[frame.mNode];
    const CMediaAssetCollection& collection = *node.mCollection;
    if (!frame.mInChildren) {
        if (frame.mNext < node.mAssets.size()) {
            *frame.mArray += collection.writeMediaAssetEntry(*node.mAssets[frame.mNext++], *mStorage);
            return;
        }
        if (!node.mAssets.empty())
            frame.mDictionary.setArray(CMediaAssetCollection::mMediaAssetsKey, *frame.mArray);
        collection.writeEntriesAfterMediaAssets(frame.mDictionary, *mStorage);
        // mNext and mArray serve twice, first for the assets and then for the children, so both
        // start afresh here.
        frame.mInChildren = true;
        frame.mNext = 0;
        frame.mArray.reset();
        if (!node.mChildren.empty())
            frame.mArray.emplace(mStorage->newArray());
        return;
    }
    if (frame.mNext < node.mChildren.size()) {
        push(node.mChildren[frame.mNext++]);
        return;
    }
    if (!node.mChildren.empty())
        frame.mDictionary.setArray(collection.getChildCollectionsKey(), *frame.mArray);
    collection.writeEntriesAfterChildren(frame.mDictionary, *mStorage);
    // Taken off the stack before its dictionary is added, so that mStack.back() is the parent.
    // Without a parent the dictionary goes into the array of the stage.
    std::unique_ptr<SFrame> done = std::move(mStack.back());
    mStack.pop_back();
    *(mStack.empty() ? mTopArray : mStack.back()->mArray) += done->mDictionary;
}

void CDatabaseWriteSlices::handOver()
{
    if (mBytes.isEmpty())
        return;
    const auto* bytes = static_cast<const UInt8*>(mBytes.getBytePtr());
    mThread.handOverBytes(std::vector<UInt8>(bytes, bytes + mBytes.getLength()));
    // Emptied in place, as mArchive was given the address of mBytes and goes on using it. The
    // thread has its own copy by now.
    mBytes.setSize(0);
}

// Ends the write from whatever stage it is in and passes the result to the thread. Half-made
// dictionaries are dropped, while the archive and storage wait for the destructor.
void CDatabaseWriteSlices::end(ResultCode error)
{
    mStage = EStage::kDone;
    mStack.clear();
    mTopArray.reset();
    mThread.endBytes(error);
}

} // namespace database
