// The processor's state between steps, and the steps themselves. Each family of states lives in a file
// of its own: preflight (states 0–2), output set-up (3–12), the items and their names (state 7),
// normalisation analysis (13–16) and processing (17–19, 22), the chains that the last two build
// in one of their own.
#pragma once

#include "framework/CEvent.h"
#include "framework/CTimeInfo.h"
#include "jobs/processor/CMediaAssetProcessorRecords.h"
#include "library/HeldMetadataValueStorages.h"
#include "processing/units/SourceFileIdentities.h"
#include "toolbox/CString.h"

#include <functional>
#include <memory>
#include <vector>

class CMediaAsset;
class CMediaAssetProcessSettings;
class CMediaAssetProcessor;
class CMediaFileWriteInfo;
class CMetadataRegistry;
struct SMediaAssetProcessorUIInfo;
struct SSourceShortfall;

class CMediaAssetProcessorInternals
{
public:
    explicit CMediaAssetProcessorInternals(CMediaAssetProcessor& owner);
    CMediaAssetProcessorInternals(const CMediaAssetProcessorInternals&) = delete;
    CMediaAssetProcessorInternals& operator=(const CMediaAssetProcessorInternals&) = delete;
    ~CMediaAssetProcessorInternals();

    // Ends the run: idle, parked, every record of the run gone; 'Pro5' when asked.
    void finish(bool sendEndEvent);
    // The waiting state, parked until a continue function answers. Set before the hook is called, so that
    // a hook that answers at once wakes the job all the same.
    void waitForAnswer();
    // Sets the state and wakes the job at once.
    void continueWithState(SInt32 state);
    // The progress event with the current item's asset, index and count.
    void sendProgress(bool force);
    void setProgressItem(CMediaAsset* asset, UInt32 index, UInt32 count);

    // The step of the current state.
    void performStep();
    // Before a step: when the asset of the record or item the step works on has left the database, what
    // was made for it goes, the run goes on with the next, and true is answered.
    bool leaveOutGoneAsset();

    // States 0–2.
    void doPreflightAsset();
    void doCarryVideo();
    void doAcceptAsset();
    // Whether the output format fits the asset and can be written; adapts the record's copy.
    // When it doesn't, why says so, and the record's speaker refusal names the speakers the format has no
    // place for where that is the reason.
    bool adaptOutputFormat(CMediaAssetProcessorAsset& record, CString* why = nullptr) const;
    void refreshCodecSettings(CMediaAssetProcessorAsset& record) const;
    // Whether the record's output format, as it now stands (the unsupported-format sheet edits it in
    // place), can be written: its type has an encoder for the track's codec that takes the track.
    bool isOutputFormatWritable(const CMediaAssetProcessorAsset& record) const;
    // Whether the encoder of the output track's codec takes the track as each output file will hold it
    // (mono for split outputs): an encoder offers nothing for a channel count it can't code.
    bool encoderTakesTrack(const CMediaAssetProcessorAsset& record) const;
    // Refuses the current asset when the output's layout can't be made of its channels: it has more
    // channels than the asset (mono as stereo aside), or none of the asset's speakers. Logged in a silent
    // run, else told through the failure question. Answers whether it did.
    bool refuseUnfillableLayout();
    // Asks where the output format puts the current asset's speakers: the record takes the layout the
    // output states and the channels it picks, or the asset is refused (as refuseUnfillableLayout does)
    // with the speakers that have no place. Answers whether it was refused.
    bool placeSpeakersOrRefuse();
    // Refuses the current asset for its record's speaker refusal; answers true.
    bool refuseUnplacedSpeakers();
    // Refuses the current asset, its files located, when one of them holds other audio than its library
    // recorded (replaced since its import, or a damaged record), saying what it holds: logged in a silent
    // run, else told through the failure question. Answers whether it did.
    bool refuseSourceNotAsRecorded();
    // Whether each of the record's outputs is a mono file of one of its channels.
    bool isSplitOutput(const CMediaAssetProcessorAsset& record) const;
    // States 3–12.
    void doBeginOutputSetup();
    void doDestinationFolder();
    void doFolderStructure();
    void doExtensionSet();
    void doCreateItems();
    void doOutputsAreSources();
    void doOutputsExist();
    void doCheckReplaceableOutputs();
    void doCommitItems();
    void doNameCollisions();
    // How many files of the item's outputs are a source of any accepted asset (same file on disk), their
    // names appended to names. Checked before any output is written, against mSourceIdentities.
    UInt32 countOutputsThatAreSources(const CMediaAssetProcessorItem& item, CString& names) const;
    // State 7: the items of the asset record into the current items.
    void createItems(CMediaAssetProcessorAsset& record);
    // States 13–16.
    void doBeginItems();
    void doSetUpAnalysis();
    void doAnalyseSlice();
    void doAnalysisDone();
    // The analysis chain of the item into its analysis-chain field.
    [[nodiscard]] ResultCode setUpAnalysisChain(CMediaAssetProcessorItem& item);
    // Every item's gain from the normalise level and its measured level.
    void computeItemGains();
    // States 17–19 and 22.
    void doSetUpProcessing();
    void doProcessSlice();
    void doFlushOutputs();
    // The item's outputs are whole and on the disk: they take their names, the listener hears of them,
    // and a source that ended short is told.
    void placeItemOutputs(CMediaAssetProcessorItem& item);
    void doProcessingDone();
    // The processing chain of the item into its writer field.
    [[nodiscard]] ResultCode setUpProcessingChain(CMediaAssetProcessorItem& item);
    // kSourceNotAsRecordedError, with the item's failure reason, for a source whose file no longer holds
    // its recorded audio; else kNoError. Each chain is set up after it.
    [[nodiscard]] ResultCode refuseSourceReplacedSinceSetUp(CMediaAssetProcessorItem& item);
    // The channel layout the processing chain writes the record's output in: a split output's files hold
    // its channels one by one.
    UInt16 getOutputLayout(const CMediaAssetProcessorAsset& record) const;
    // The comment of the item's outputs, with the processing information when the preference asks.
    CString getOutputComment(const CMediaAssetProcessorItem& item) const;
    // An item that failed: its chains go, files its writer made are removed (one error line names them),
    // it is no longer processed, and the rest of its work counts as done. Then the run goes on with the
    // state given, silently or once the user has been told why the item failed.
    void dropFailedItem(CMediaAssetProcessorItem& item, ResultCode result, const CTimeInfo& remaining,
                        SInt32 nextState);
    // What dropFailedItem does before telling: the chains and the files the writer did not put in place
    // go, the item is no longer processed and the rest of its work counts as done. Answers the paths of
    // the partial files removed, joined by ", ". failure: the error the item failed with, if it did.
    CString dropItem(CMediaAssetProcessorItem& item, const CTimeInfo& remaining,
                     ResultCode failure = kNoError);
    // A source of the item ended short of its stated length: one error line says what was read of what,
    // and whether the output holds that (no kept files) or the existing files named stay and the partial
    // output named by removed went; then the run goes on with the state given, silently or once the user
    // has been told.
    void tellSourceEndedShort(const CMediaAssetProcessorItem& item, const SSourceShortfall& source,
                              const CString& keptFiles, const CString& removed, SInt32 nextState);
    // States 15, 18 and 22 pull slices until this much time of a tick has passed.
    static constexpr Float64 kSliceBudgetSeconds = 0.01;
    // How much of an output one step waits for the disk to write, in state 18 (once the output is further
    // ahead of the disk than the pacer's window) and in state 22 (its last bytes, once it is finished),
    // and how much is handed to the disk at a time: as much as a copy's slice, which a slow disk writes
    // within a few hundredths of a second. Tests make it smaller.
    static inline UInt64 sFlushSliceBytes = 256 * 1024;
    // How long state 17 waits before it looks again whether an output that ran out of space on the next
    // output's disk has given its room back: that output's last close waits for the disk, seconds on a
    // slow one, and is made aside so that the window answers meanwhile.
    static constexpr Float64 kRoomWaitSeconds = 0.02;
    // Called after each slice of state 22 with the bytes it waited for: tests stand in for a slow disk.
    static inline std::function<void(UInt64 sliceBytes)> sFlushSliceHook;
    // Called after each step of state 18 that waited for the disk, with the bytes it waited for.
    static inline std::function<void(UInt64 sliceBytes)> sPaceSliceHook;
    // Asked before each step of the set-up (states 0–12) with its state: a step it answers true for waits
    // for the next tick, the run still running. Tests hold a run in its set-up, as a batch of thousands
    // of assets is held there for a while before its first output.
    static inline std::function<bool(SInt32 state)> sHoldSetUpHook;

    CMediaAssetProcessorAsset* getAssetRecordAtIndex() const;
    // The duration of the record's asset, twice when it needs analysis (it is read twice).
    CTimeInfo getWorkDuration(const CMediaAssetProcessorAsset& record) const;
    // The same for one item: its duration, twice when it is measured first.
    static CTimeInfo getItemWorkDuration(const CMediaAssetProcessorItem& item);
    // What is left of the item's duration past the position reached in it: in seconds, as the two may
    // count samples at different rates; none once the position has reached it.
    CTimeInfo getItemTimeLeft(const CMediaAssetProcessorItem& item) const;

    CMediaAssetProcessor& mOwner;

    bool mSilent = false;
    // The step under way waited for the disk: the tick ends with it.
    bool mWaitedForTheDisk = false;
    bool mReplaceAll = false;
    bool mReplaceAllLocked = false;
    bool mSkipAll = false;
    bool mSkipAllLocked = false;
    // Whether the last file-exists question was about locked files.
    bool mAskedAboutLocked = false;
    // The current asset's output format was edited after the unsupported-format question: state 0 checks
    // it again before going on with it.
    bool mRecheckOutputFormat = false;
    const CMediaAssetProcessSettings* mSettings = nullptr;
    SInt32 mState;
    // Held by their lives: any may leave the database while the run goes on, most likely while it waits
    // for an answer.
    std::vector<CHeldMediaAsset> mAssets;
    CMediaFileWriteInfo* mWriteInfo = nullptr;
    CEvent mProgressEvent;
    CEventHandler* mListener = nullptr;
    // The record of the asset under preflight, owned until it is accepted or discarded.
    std::unique_ptr<CMediaAssetProcessorAsset> mCurrentAsset;
    CMetadataRegistry* mMetadataRegistry = nullptr;
    CString mItemDescription;
    CString mOutputNames;
    CString mPhaseText;
    CTimeInfo mPosition;
    CTimeInfo mDone;
    CTimeInfo mItemDuration;
    CTimeInfo mTotal;
    Float32 mNormalizeLevel = 0.0f;
    Float32 mClipFreeLevel = 0.0f;
    SMediaAssetProcessorUIInfo* mUIInfo = nullptr;
    // The items of the asset under set-up (owned until committed or dropped).
    std::vector<std::unique_ptr<CMediaAssetProcessorItem>> mCurrentItems;
    std::vector<std::unique_ptr<CMediaAssetProcessorItem>> mItems;
    std::vector<std::unique_ptr<CMediaAssetProcessorAsset>> mAssetRecords;
    // The source files of every accepted asset, gathered once as the outputs' set-up begins.
    CSourceFileIdentities mSourceIdentities;
    // Where the run goes on after the user was told of a failed item.
    SInt32 mStateAfterFailure = 0;
    // The last step's result: an error drops the current asset's items in state 11.
    ResultCode mResult = 0;
    UInt32 mIndex = 0;
    // The live values of the progress event's item parameters.
    CMediaAsset* mProgressAsset = nullptr;
};
