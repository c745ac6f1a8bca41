// The player's state between steps, and the steps themselves: playing (CMediaAssetPlayer.cpp) and the
// measuring and levelling of normalisation (PlayerNormalise.cpp).
#pragma once

#include "framework/CEvent.h"
#include "framework/CTimeInfo.h"
#include "jobs/player/CPlayerItem.h"
#include "library/CMediaAsset.h"
#include "toolbox/CString.h"

#include <memory>
#include <vector>

class CMediaAssetPlayer;
class CMediaAssetProcessSettings;
struct SMediaAssetPlayerUIInfo;

class CMediaAssetPlayerInternals
{
public:
    explicit CMediaAssetPlayerInternals(CMediaAssetPlayer& owner);
    CMediaAssetPlayerInternals(const CMediaAssetPlayerInternals&) = delete;
    CMediaAssetPlayerInternals& operator=(const CMediaAssetPlayerInternals&) = delete;
    ~CMediaAssetPlayerInternals();

    // Parks the job until woken / wakes it at once.
    void suspend();
    void wake();
    // Parks the job in the waiting state for the answer to this question (EQuestion), asked next.
    void waitFor(SInt32 question);
    // Whether the job waits on this question; if so it is closed, the answer being taken.
    bool takeAnswer(SInt32 question);

    // One place per asset for its item with the play range, each item made when first asked for (all at
    // once with normalisation on, where the items whose levels are unknown, or that plug-ins change, are
    // to be measured). State 0.
    void buildItems();
    // Deletes the items (their chains stop) and empties the analysis list.
    void removeItems();
    // The item at the index, made now if it was not yet; none past the end (or before the list is built).
    CPlayerItem* getItemAt(size_t index);
    void makeAllItems();
    // The item at the current index, or none (before the list is built, or past its end).
    CPlayerItem* getCurrentItem();
    CMediaAsset* getAssetAt(SInt32 index) const;

    // Whether the current item should loop inside its output.
    bool shouldLoopItem() const;
    // 'Ply5' with the asset (none allowed); 'Ply2'.
    void sendAssetChanged(CMediaAsset* asset);
    void sendFinished();
    // Sets the item number and count the progress event carries.
    void setProgressItem(UInt32 number, UInt32 count);
    // The progress event with the item number and count set.
    void sendProgress(UInt32 number, UInt32 count, bool force);

    void performStep();
    void doCheckFiles();
    void doBeginItems();
    void doSetUpAnalysis();
    void doAnalyseSlice();
    void doAnalysisDone();
    void doNormalise();
    void doSetUpItem();
    void doPlaying();
    void doNextItem();
    // The list is done: back to its first asset, parked, and 'Ply2' sent.
    void endList();
    // Every item's gain factor from the level and its own measured level.
    void computeItemGains();

    CMediaAssetPlayer& mOwner;
    const CMediaAssetProcessSettings* mSettings = nullptr;
    std::vector<CMediaAsset*> mAssets;
    SInt32 mLoopMode = 0;
    SInt32 mState = 0;
    CEvent mProgressEvent;
    CEventHandler* mListener = nullptr;
    CString mCurrentName;
    CString mStatusText;
    CTimeInfo mCurrentTime;
    CTimeInfo mAnalysedTime;
    CTimeInfo mCurrentDuration;
    CTimeInfo mAnalysisTotal;
    CTimeInfo mRangeStart;
    CTimeInfo mRangeDuration;
    Float32 mVolume = 1.0f;
    Float32 mLevel = 0.0f;
    Float32 mClipFreeLevel = 0.0f;
    // One per asset once the list is built; an item not used yet is still none.
    std::vector<std::unique_ptr<CPlayerItem>> mItems;
    // Items whose levels are measured before playing (not owned).
    std::vector<CPlayerItem*> mAnalysisList;
    SInt32 mCurrentIndex = 0;
    SInt32 mNextIndex = 0;
    SMediaAssetPlayerUIInfo* mUIInfo = nullptr;
    // Parked until woken (a hook's answer, start).
    bool mSuspended = true;
    // The question waited on (EQuestion); it only counts while the job is in the waiting state.
    SInt32 mQuestion = 0;
};
