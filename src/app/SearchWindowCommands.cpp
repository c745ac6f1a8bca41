// The search window's answers to its lists and its buttons, status line and menus. Searching and the
// commands on the found assets grow here; until then the lists show what the source list offers.
#include "app/SearchWindowController.h"

#include "library/CDatabase.h"

void SearchWindowController::updateUI() {}

void SearchWindowController::updateStatus() {}

void SearchWindowController::reloadOpenWithApplicationMenu() {}

void SearchWindowController::hySearchMasterOutlineViewShowMediaAssets(HYSearchMasterOutlineView*,
                                                                      const CMediaAssetArray& assets)
{
    mMediaAssetsOutlineView->setMediaAssets(assets);
    updateUI();
    updateStatus();
}

void SearchWindowController::hySearchMasterOutlineViewUpdateShownMediaAssets(HYSearchMasterOutlineView*)
{
    mMediaAssetsOutlineView->currentMediaAssetsUpdated();
    updateUI();
}

CMediaAssetArray
SearchWindowController::hySearchMasterOutlineViewGetSelectedMediaAssets(HYSearchMasterOutlineView*)
{
    return mMediaAssetsOutlineView->selectedMediaAssets();
}

void SearchWindowController::hySearchMasterOutlineViewUpdateMediaAssetLibraries(
    HYSearchMasterOutlineView*, const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    CDatabase::updateMediaAssetLibraries(libraries);
}

void SearchWindowController::hySearchMasterOutlineViewReconnectMediaAssetLibrary(HYSearchMasterOutlineView*,
                                                                                 CMediaAssetLibrary* library)
{
    CDatabase::reconnectMediaAssetLibrary(library);
}

void SearchWindowController::hySearchMasterOutlineViewRemoveMediaAssetLibraries(
    HYSearchMasterOutlineView*, const TPtrArray<CMediaAssetLibrary*>&)
{
}

void SearchWindowController::hySearchMasterOutlineViewNewMediaAssetSet(HYSearchMasterOutlineView*) {}

void SearchWindowController::hySearchMasterOutlineViewNewMediaAssetSmartSet(HYSearchMasterOutlineView*) {}

void SearchWindowController::hySearchMasterOutlineViewEditMediaAssetSmartSet(HYSearchMasterOutlineView*,
                                                                             CMediaAssetSet*)
{
}

void SearchWindowController::hySearchMasterOutlineViewRemoveMediaAssetSets(HYSearchMasterOutlineView*,
                                                                           const TPtrArray<CMediaAssetSet*>&)
{
}

void SearchWindowController::hySearchMasterOutlineViewUIChanged(HYSearchMasterOutlineView*)
{
    session()->setModified(true);
}

bool SearchWindowController::mediaInfosViewControllerValidateRevealInFinder(MediaInfosViewController*)
{
    return false;
}

void SearchWindowController::mediaInfosViewControllerRevealInFinder(MediaInfosViewController*) {}
