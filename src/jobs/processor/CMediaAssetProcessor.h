// The background job that converts a list of media assets with one set of process settings. It checks
// every asset, sets up and names the outputs, optionally measures the audio for normalisation, runs one
// processing chain per output item and reports progress and results by events sent to its listener.
//
// It is a co-operative job: every tick of its timer on the main run loop performs one step of a state
// machine (a step may run several slices within a time budget). When it needs the user it calls a hook of
// CMediaAssetProcessorUI with its interface-information record, parks itself in the waiting state, and
// is woken by one of the continue functions below with the answer. With the preference "converterSilent"
// set to 1 it asks nothing (except for a destination folder): it logs one error line per refusal and
// skips, or stops on a name collision.
//
// Everything runs on the main thread. The settings, the assets and the listener are used without locks
// and must outlive the run unchanged.
#pragma once

#include "framework/CThreadX.h"

class CFolderX;
class CMediaAsset;
class CMediaAssetArray;
class CMediaAssetProcessSettings;
class CMetadataRegistry;
struct SMediaAssetProcessorUIInfo;
class CMediaAssetProcessorInternals;

// Events sent to the listener (class 'Cust').
constexpr OSType kProcessorStartedEventKind = 'Pro1';     // 'InSt'
constexpr OSType kProcessorItemBegunEventKind = 'Pro2';   // none
constexpr OSType kProcessorProgressEventKind = 'Pro3';    // the progress parameters below
constexpr OSType kProcessorItemWrittenEventKind = 'Pro4'; // 'Pro1', 'Pro5', 'Pro9'
constexpr OSType kProcessorFinishedEventKind = 'Pro5';    // none; exactly once per run

// Parameters. The texts and times of the progress event are bound to the job's live fields.
constexpr OSType kProcessorStartTextParameter = 'InSt';       // "Processing 3 assets" (string)
constexpr OSType kProcessorItemDescriptionParameter = 'Pro8'; // string
constexpr OSType kProcessorOutputNamesParameter = 'Pro6';     // string
constexpr OSType kProcessorPhaseTextParameter = 'Pro7';       // "Analyzing..." or "Processing..."
constexpr OSType kProcessorPositionParameter = 'Pro3';        // CTimeInfo: done of the current item
constexpr OSType kProcessorDoneParameter = 'Pro4';            // CTimeInfo: done of all work
constexpr OSType kProcessorItemDurationParameter = 'Pro9';    // CTimeInfo
constexpr OSType kProcessorTotalParameter = 'ProB';           // CTimeInfo: all work
constexpr OSType kProcessorAssetParameter = 'Pro1';           // CMediaAsset ('ObjP')
constexpr OSType kProcessorItemIndexParameter = 'Pro2';       // UInt32 ('magn')
constexpr OSType kProcessorItemCountParameter = 'ProA';       // UInt32 ('magn')
constexpr OSType kProcessorMediaFilesParameter = 'Pro5';      // TPtrArray<CMediaFile*>

// Refusals of assets and outputs, domain 'CONV'.
constexpr OSType kConverterErrorDomain = 'CONV';
constexpr ResultCode kConverterNoAudioError = makeResultCode(kConverterErrorDomain, 0);
constexpr ResultCode kConverterProtectedError = makeResultCode(kConverterErrorDomain, 1);
constexpr ResultCode kConverterFilesMissingError = makeResultCode(kConverterErrorDomain, 2);
constexpr ResultCode kConverterFormatNotSupportedError = makeResultCode(kConverterErrorDomain, 3);
constexpr ResultCode kConverterOutputIsSourceError = makeResultCode(kConverterErrorDomain, 4);
constexpr ResultCode kConverterOutputsExistError = makeResultCode(kConverterErrorDomain, 5);
constexpr ResultCode kConverterNoExtensionSetError = makeResultCode(kConverterErrorDomain, 6);
// The output's channel layout has more channels than the source.
constexpr ResultCode kConverterLayoutWiderThanSourceError = makeResultCode(kConverterErrorDomain, 7);
// The output's channel layout has none of the source's speakers.
constexpr ResultCode kConverterLayoutOfOtherSpeakersError = makeResultCode(kConverterErrorDomain, 8);
// The destination folder is missing.
constexpr ResultCode kConverterDestinationMissingError = makeResultCode('Fold', 1);

class CMediaAssetProcessor : public CThreadX
{
public:
    // The steps of the job.
    enum EState : SInt32 {
        kStatePreflightAsset = 0,
        kStateCarryVideo = 1,
        kStateAcceptAsset = 2,
        kStateBeginOutputSetup = 3,
        kStateDestinationFolder = 4,
        kStateFolderStructure = 5,
        kStateExtensionSet = 6,
        kStateCreateItems = 7,
        kStateOutputsAreSources = 8,
        kStateOutputsExist = 9,
        kStateCheckReplaceableOutputs = 10,
        kStateCommitItems = 11,
        kStateNameCollisions = 12,
        kStateBeginItems = 13,
        kStateSetUpAnalysis = 14,
        kStateAnalyseSlice = 15,
        kStateAnalysisDone = 16,
        kStateSetUpProcessing = 17,
        kStateProcessSlice = 18,
        kStateProcessingDone = 19,
        kStateWaiting = 20,
        kStateFinished = 21,
        // Between 18 and 19: the item's outputs are whole and wait, in slices, for the last of their bytes
        // to reach the disk before they take their names.
        kStateFlushOutputs = 22,
    };

    // The co-operative job "Media Asset Processor", idle (state 21).
    CMediaAssetProcessor();
    // Stops the timer, frees the copied interface-information record and the records of a run.
    ~CMediaAssetProcessor() override;

    // Keeps a copy of the interface-information record and of the asset array, and the listener, the
    // settings and the registry (not owned). Nothing else changes.
    void setup(const SMediaAssetProcessorUIInfo* uiInfo, CEventHandler* listener,
               const CMediaAssetProcessSettings* settings, const CMediaAssetArray& assets,
               CMetadataRegistry* metadataRegistry);

    // Starts a run: records of an earlier run are cleaned up without an end event; without assets 'Pro5'
    // is sent at once and the job stays idle; otherwise the job wakes (or starts) at state 0 and 'Pro1'
    // says how many assets it has. No listener or no settings is a programming error.
    [[nodiscard]] ResultCode start() override;
    // The job runs and has assets.
    bool isRunning() const override;
    // One step of the state machine (see EState).
    void doWork() override;

    // Parks the job until resumed; resume wakes it at once.
    void pause();
    void resume();
    // Ends the run without the end event.
    void cancel();

    // The continue functions, called by the hooks with the user's answer (on the main thread). Each sets
    // the next state and wakes the job, or ends the run with 'Pro5'; an answer value it does not know
    // changes nothing.
    void skipAsset();
    void skipItem();
    // The Stop beside a question that otherwise only skips: the run ends with 'Pro5'.
    void stopAfterQuestion();
    // 2 skips the asset's outputs; any other answer stops the run.
    void continueAfterDeleteOrOverwriteAlert(UInt32 answer);
    // Cancelled: the asset is counted as done and its outputs dropped; chosen: the folder becomes the
    // asset's destination.
    void continueAfterChooseFolder(bool cancelled, const CFolderX& folder);
    // EProcessorFileExistsAnswer; applyToAll answers the same for the rest of the run, for the kind
    // asked about only (existing, or existing and locked).
    void continueAfterFileExists(UInt32 answer, bool applyToAll);
    // 0 goes on, 3 stops.
    void continueAfterNameCollision(UInt32 answer);
    // 0 tries the (possibly edited) output format again, 2 skips the asset.
    void continueAfterUnsupportedFormat(UInt32 answer);
    // 2 uses the clip-free level, 1 keeps the level, 0 stops.
    void continueAfterNormalizeWillClip(UInt32 answer);
    // After an output that could not be made, or was made from a source that ended short: 0 goes on with
    // the next, 3 stops.
    void continueAfterConversionFailed(UInt32 answer);

    // The current state (EState), for the interface and tests.
    SInt32 getState() const;

    CMediaAssetProcessorInternals& getInternals() const { return *mInternals; }

private:
    CMediaAssetProcessorInternals* mInternals;
};
