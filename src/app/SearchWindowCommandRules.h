// The search window's rules for its commands, kept apart from the window so that each can be checked on
// its own: which buttons are enabled or shown, the status line's text, the name a comma-separated export
// is written under, which files reveal and open-with act on, the open-with submenus, and the addresses a
// drop hands to the application.
//
// An asset is usable when its files can be reached (availability 2) and it has at least one file.
#pragma once

#include "framework/CFileX.h"
#include "library/CMediaAsset.h"

#include <QList>
#include <QString>
#include <QUrl>

class CMediaAssetCollection;
class CMediaAssetProcessSettings;
class QMenu;
class QMimeData;

// What the application does with the files dropped on a search window (it imports them into the
// database), and whether it opens assets in a waveform editor.
class SearchWindowControllerDelegate
{
public:
    virtual ~SearchWindowControllerDelegate() = default;
    virtual void searchWindowControllerReceivedURLs(class SearchWindowController* controller,
                                                    const QList<QUrl>& urls) = 0;
    // True when an editor took the assets (playback then stops).
    virtual bool
    searchWindowControllerOpenMediaAssetsInWaveformEditor(class SearchWindowController* controller,
                                                          const CMediaAssetArray& assets) = 0;
};

namespace SearchWindowCommandRules {

constexpr const char* kStringsTable = "SearchWindow";

// The object names of the menu items and buttons the window runs and validates.
constexpr const char* kNewSearchAction = "newSearch";
constexpr const char* kSearchInDisplayedAssetsAction = "searchInDisplayedAssets";
constexpr const char* kRenameAssetAction = "renameAsset";
// The source list's removal of the asset list's selected assets from what the list shows.
constexpr const char* kRemoveAssetAction = "removeAsset";
constexpr const char* kRevealInFinderAction = "revealInFinder";
constexpr const char* kOpenWithApplicationAction = "openSelectedMediaAssetsWithApplication";
constexpr const char* kExportAssetListAsCSVAction = "exportAssetListAsCSV";
constexpr const char* kAddToCurrentBinAction = "addMediaAssetsToCurrentBin";
constexpr const char* kRemoveFromCurrentBinAction = "removeMediaAssetsFromCurrentBin";
constexpr const char* kAddToNewSetAction = "addMediaAssetsToNewSet";
constexpr const char* kOpenInWaveformEditorAction = "openMediaAssetsInWaveformEditor";
constexpr const char* kCopyAction = "copy";
constexpr const char* kProcessAction = "process";
// The actions of the progress sheets.
constexpr const char* kPlaybackAnalysisPauseAction = "playbackAnalysisPause";
constexpr const char* kPlaybackAnalysisResumeAction = "playbackAnalysisResume";
constexpr const char* kPlaybackAnalysisStopAction = "playbackAnalysisStop";
constexpr const char* kCopyPauseAction = "copyPause";
constexpr const char* kCopyResumeAction = "copyResume";
constexpr const char* kCopyStopAction = "copyStop";
constexpr const char* kProcessPauseAction = "processPause";
constexpr const char* kProcessResumeAction = "processResume";
constexpr const char* kProcessStopAction = "processStop";
constexpr const char* kSpotRegionPauseAction = "spotRegionPause";
constexpr const char* kSpotRegionResumeAction = "spotRegionResume";
constexpr const char* kSpotRegionStopAction = "spotRegionStop";

// The commands the source list applies to its own selection.
const QStringList& sourceListActions();

bool isUsable(const CMediaAsset* asset);
bool anyUsable(const CMediaAssetArray& assets);
// Some asset is usable and the first audio track of its first file exists and is not protected ('drms').
bool anyEditable(const CMediaAssetArray& assets);
// At least one asset, and the bin holds every one (no bin holds nothing).
bool allInBin(const CMediaAssetArray& assets, const CMediaAssetCollection* bin);

// What the buttons are computed from.
struct SButtonInputs
{
    UInt32 mListedCount = 0;
    UInt32 mSelectedCount = 0;
    UInt32 mActionCount = 0;
    bool mEditable = false;
    bool mAllInBin = false;
    // Copying or processing.
    bool mBusy = false;
    bool mPlaybackActive = false;
    bool mCopyDestinationExists = false;
    SInt32 mProcessDestinationOption = 0;
    bool mProcessDestinationExists = false;
};

struct SButtonStates
{
    bool mSearchInDisplayedAssetsEnabled = false;
    bool mAddToBinHidden = false;
    bool mAddToBinEnabled = false;
    bool mRemoveFromBinHidden = true;
    bool mWaveformEditEnabled = false;
    bool mNewSetEnabled = false;
    bool mPlaybackEnabled = false;
    bool mCopyEnabled = false;
    bool mProcessEnabled = false;
    // The destination folder is not there: the button's tool tip says so, whatever else turns it off.
    bool mCopyDestinationMissing = false;
    bool mProcessDestinationMissing = false;

    bool operator==(const SButtonStates&) const = default;
};

SButtonStates buttonStates(const SButtonInputs& inputs);
// Process can write: next to the sources, or into a destination folder that exists.
bool processDestinationUsable(const CMediaAssetProcessSettings& settings);
// Process would write into a destination folder that is not there.
bool processDestinationMissing(const CMediaAssetProcessSettings& settings);

// The status line for the selection and the action assets.
QString statusText(UInt32 selectedCount, UInt32 actionCount);
// The reveal item's title: singular for none or one selected asset.
QString revealItemTitle(UInt32 selectedCount);

// The first file of each usable asset, in list order; the array owns the files.
void filesToReveal(const CMediaAssetArray& assets, TIArray<CFileX>& files);
// Every file of every asset, present or not, in asset and file order; the array owns the files.
void filesToOpen(const CMediaAssetArray& assets, TIArray<CFileX>& files);
// Shows each usable asset's first file in the file manager.
void revealInFinder(const CMediaAssetArray& assets);
// Starts the application with every file of the assets as its arguments (never through a shell); an
// index beyond the list does nothing. The answer is the start's result.
ResultCode openWithApplication(const CMediaAssetArray& assets, UInt32 applicationIndex);

// The submenu title of an application: the last component of its path, from which every ".app" is taken
// when it ends in ".app".
QString openWithApplicationTitle(const QString& applicationPath);
// Refills the open-with submenus from the list of applications: one item per application (icon, index as
// its data), or one inactive "none available" item when the list is empty.
void reloadOpenWithApplicationMenus(const QList<QMenu*>& menus);

// The name proposed by the export's save panel, and the file a chosen path is written to: a name without
// extension gets ".csv", any other extension stays.
QString proposedCSVFileName();
QString csvExportPath(const QString& chosenPath);

// The addresses a drop carries: with exactly one file name and a URL, the URL; with file names, a file URL
// of each in order; without file names, none.
QList<QUrl> droppedURLs(const QMimeData* data);

} // namespace SearchWindowCommandRules
