// What the player asks of the interface. The player runs without windows: when an asset's file is missing,
// an asset cannot be played or the chosen normalise level would clip, it calls one of these functions on
// the main thread and parks itself in its waiting state. The hook hides the playback sheet, asks, and
// later, on the main thread, hands the answer to the player's continue function named beside each entry,
// which sets the next state and wakes the job.
//
// The application installs the table at launch; engine tests install scripted doubles. A function whose
// hook is empty answers at once as a user who declines would: the asset is skipped, and a clipping level
// stops playback.
#pragma once

#include "toolbox/CString.h"

class CMediaAssetPlayer;

// The interface-information record every hook is given: the window's controller, the window, the view that
// shows a movie, and when the playback sheet was last shown (universal time). The objects belong to the
// interface; a copy keeps them alive through the table's retain and release entries.
struct SMediaAssetPlayerUIInfo
{
    void* mController = nullptr;
    void* mWindow = nullptr;
    void* mMovieImageView = nullptr;
    Float64 mLastSheetTime = 0.0;
};

// Answers of the normalise-will-clip question (CMediaAssetPlayer::continueAfterNormalizeWillClip).
enum EPlayerNormalizeAnswer : UInt32 {
    kPlayerNormalizeStop = 0,
    kPlayerNormalizeKeepLevel = 1,
    kPlayerNormalizeUseClipFreeLevel = 2,
};

struct SMediaAssetPlayerUIHooks
{
    // Keep and let go of an object of an interface-information record; empty entries keep nothing.
    void (*mRetainObject)(void* object) = nullptr;
    void (*mReleaseObject)(void* object) = nullptr;

    // Any answer → continueAfterMissingFile.
    void (*mCantFindFile)(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player,
                          const CString& fileName) = nullptr;
    // Any answer → continueAfterCantPlay. The reason is a phrase without a final full stop, as a
    // conversion's failure alert takes it; empty where the player knows none in words.
    void (*mCantPlayAsset)(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player, const CString& assetName,
                           const CString& reason) = nullptr;
    // Tells that the asset is protected; no answer (no step of the player asks it yet).
    void (*mAssetIsProtected)(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player,
                              const CString& fileNames) = nullptr;
    // Three buttons; answerNormalizeWillClip maps the pressed one to the player's answer.
    void (*mNormalizeWillClip)(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player,
                               const CString& currentSetting, const CString& maximumSetting) = nullptr;
    // Shows (movie) or clears (null) the movie in the record's movie view and un-hides the view.
    void (*mSetMovieUI)(SMediaAssetPlayerUIInfo* info, void* movie) = nullptr;
    // Shows the playback sheet again / hides it; no answer.
    void (*mShowSheet)(SMediaAssetPlayerUIInfo* info) = nullptr;
    void (*mHideSheet)(SMediaAssetPlayerUIInfo* info) = nullptr;
};

class CMediaAssetPlayerUI
{
public:
    static void setHooks(const SMediaAssetPlayerUIHooks& hooks);
    static const SMediaAssetPlayerUIHooks& getHooks();

    // A copy of the record, its objects retained; null for null. deleteUIInfo releases them and frees the
    // copy (null does nothing).
    static SMediaAssetPlayerUIInfo* copyUIInfo(const SMediaAssetPlayerUIInfo* info);
    static void deleteUIInfo(SMediaAssetPlayerUIInfo* info);

    // Each hides the playback sheet first, then asks.
    static void cantFindFile(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player,
                             const CString& fileName);
    static void cantPlayAsset(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player,
                              const CString& assetName, const CString& reason = CString());
    static void normalizeWillClip(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player,
                                  const CString& currentSetting, const CString& maximumSetting);
    static void assetIsProtected(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player,
                                 const CString& fileNames);
    // The answer of the normalise question from the alert's response code: the first button (1000) uses
    // the clip-free level (2), the second keeps the level (1), the third stops (0); any other code stops.
    static void answerNormalizeWillClip(CMediaAssetPlayer* player, SInt32 responseCode);

    // This system has no movie service: a movie given here is logged as an error (no video playback).
    // With or without one the hook un-hides the movie view.
    static void setQuickTimeMovieUI(SMediaAssetPlayerUIInfo* info, void* movie);

    // Shows the playback sheet when more than 0.1 s have passed since the record says it was last shown,
    // and records the time; a null record shows nothing.
    static void showSheet(SMediaAssetPlayerUIInfo* info);
    static void hideSheet(SMediaAssetPlayerUIInfo* info);

    // The least time between two showings of the playback sheet.
    static constexpr Float64 kShowSheetInterval = 0.1;
};
