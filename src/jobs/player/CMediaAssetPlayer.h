// The background job that auditions a list of media assets: it plays them one after the other through
// their player items, optionally through a set of process settings so that the user hears the output
// format, the plug-ins and the normalisation gain that processing would apply. It loops the list or the
// current asset, steps to the next or previous asset, seeks and scrubs, sets the volume, and reports
// progress, the current asset and the end of playback as events sent to one listener. With normalisation
// on it first measures the assets whose levels are unknown and asks the user when the level would clip.
//
// It is a co-operative job: every tick of its timer on the main run loop performs one step of its state
// machine (a tick every 0.1 s while an asset plays, at once otherwise). When it needs the user it calls a
// hook of CMediaAssetPlayerUI and parks in the waiting state until a continue function answers.
//
// Everything runs on the main thread. The settings, the assets and the listener are used without locks
// and must outlive their use by the player.
#pragma once

#include "framework/CThreadX.h"
#include "framework/CTimeInfo.h"

#include <memory>

class CMediaAsset;
class CMediaAssetArray;
class CMediaAssetPlayerInternals;
class CMediaAssetProcessSettings;
struct SMediaAssetPlayerUIInfo;

// Events sent to the listener (class 'Cust').
constexpr OSType kPlayerProgressEventKind = 'Ply1';     // the progress parameters below
constexpr OSType kPlayerFinishedEventKind = 'Ply2';     // none: the list is done or playback was cancelled
constexpr OSType kPlayerAssetChangedEventKind = 'Ply5'; // 'Ply1': the asset now current (or none)

// Parameters. The texts and times of the progress event are bound to the job's live fields.
constexpr OSType kPlayerAssetParameter = 'Ply1';         // CMediaAsset ('ObjP'), while playing
constexpr OSType kPlayerItemNumberParameter = 'Ply2';    // UInt32 ('magn'), 1-based
constexpr OSType kPlayerNameParameter = 'Ply3';          // CString: the item analysed or played
constexpr OSType kPlayerCurrentTimeParameter = 'Ply4';   // CTimeInfo: analysis position or playback head
constexpr OSType kPlayerAnalysedTimeParameter = 'Ply5';  // CTimeInfo: analysis done over all items
constexpr OSType kPlayerStatusParameter = 'Ply6';        // CString: "Analyzing..." or empty
constexpr OSType kPlayerItemCountParameter = 'Ply7';     // UInt32 ('magn'): items, or items to analyse
constexpr OSType kPlayerDurationParameter = 'Ply8';      // CTimeInfo: the current asset's duration
constexpr OSType kPlayerAnalysisTotalParameter = 'Ply9'; // CTimeInfo: duration of all assets to analyse

class CMediaAssetPlayer : public CThreadX
{
public:
    // The steps of the job.
    enum EState : SInt32 {
        kStateCheckFiles = 0,
        kStateBeginItems = 1,
        kStateSetUpAnalysis = 2,
        kStateAnalyseSlice = 3,
        kStateAnalysisDone = 4,
        kStateNormalise = 5,
        kStateSetUpItem = 6,
        kStatePlaying = 7,
        kStateNextItem = 8,
        kStateWaiting = 9,
    };
    // The questions the job waits on; an answer counts only for the question that is open.
    enum EQuestion : SInt32 {
        kQuestionNone = 0,
        kQuestionMissingFile = 1,
        kQuestionCantPlay = 2,
        kQuestionNormalizeWillClip = 3,
    };
    // Loop modes.
    enum ELoopMode : SInt32 {
        kLoopNone = 0,
        kLoopAll = 1,
        kLoopCurrent = 2,
    };

    // The co-operative job "Media Asset Player", idle.
    CMediaAssetPlayer();
    // Stops the timer and the current item; frees the copied interface-information record.
    ~CMediaAssetPlayer() override;

    // Keeps a copy of the interface-information record, and the listener (not owned).
    void setCallbacksAndListener(const SMediaAssetPlayerUIInfo* uiInfo, CEventHandler* listener);
    // Replaces the list: the job parks at state 0 with no items and no play range, and 'Ply5' names the
    // first asset (none for an empty list).
    void setMediaAssets(const CMediaAssetArray& assets);
    // Plays through these settings from now on (null: the assets as they are). Nothing when both the old
    // and the new settings are null; else the job parks at state 0 with no items and 'Ply5' is sent.
    void setProcessSettings(const CMediaAssetProcessSettings* settings);
    // ELoopMode; the current item loops inside its output for kLoopCurrent, or kLoopAll with one item.
    void setLoopMode(SInt32 mode);
    SInt32 getLoopMode() const;

    // Starts or resumes playback; without assets 'Ply2' is sent at once. No listener is a programming
    // error.
    [[nodiscard]] ResultCode start() override;
    // Parks the job and pauses the current item; without a current item nothing happens.
    void pause();
    // Back to the first item, parked: it starts when the job is started again.
    void stop();
    // To the next or previous item (the same one when looping the current asset).
    void nextItem();
    void previousItem();

    // Scrubbing: the current item is set up, given the volume and put into scrub mode; seeks with
    // pre-roll then play 0.1 s from the new position. Without a current item (an empty list, or a list
    // replaced meanwhile) they only move the reported head.
    void startPlaybackHeadMove();
    void setPlaybackHead(const CTimeInfo& time, bool preRoll);
    void finishPlaybackHeadMove();
    // Stored, and given to every item (a duration of 0 plays each asset whole).
    void setPlayRange(const CTimeInfo& start, const CTimeInfo& duration, bool preRoll);
    // Linear; applied to the current item at the next playing step.
    void setVolume(Float32 volume);

    CTimeInfo getPlaybackHead() const;
    // The current asset's duration (0 when there are no items, after trying to build them).
    CTimeInfo getCurrentItemDuration();
    CMediaAssetArray getMediaAssets() const;
    // The index of the asset playing or next to play in the list.
    SInt32 getCurrentItemIndex() const;

    // The answers of the interface hooks. An answer that comes when the job no longer waits on its question
    // (the user stopped, stepped or replaced the list meanwhile) is ignored.
    void continueAfterMissingFile();
    void continueAfterCantPlay();
    // EPlayerNormalizeAnswer: 2 plays at the clip-free level, 1 at the level, 0 stops.
    void continueAfterNormalizeWillClip(UInt32 answer);

    // Parks the job in the waiting state until the answer to this question (EQuestion) wakes it.
    void waitForAnswer(SInt32 question);

    // One step of the state machine (see EState).
    void doWork() override;

    // The current state (EState) and the time until the next step while running, for the interface and
    // tests.
    SInt32 getState() const;
    Float64 getTickInterval() const;

    CMediaAssetPlayerInternals& getInternals() const { return *mInternals; }

private:
    std::unique_ptr<CMediaAssetPlayerInternals> mInternals;
};
