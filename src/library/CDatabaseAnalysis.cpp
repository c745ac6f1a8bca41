// Background analysis, the assets still to be ripped, and the libraries' availability.
#include "library/CDatabase.h"
#include "library/CDatabaseInternal.h"
#include "library/CDatabaseUI.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "toolbox/Assertion.h"

using namespace database;

// Background analysis

void CDatabase::startBackgroundAnalysis()
{
    AssertMainThread();
    // Any value but 1 returns here without parking an analyser that already runs;
    // updateBackgroundAnalysis calls the stop itself for that case.
    if (CPreferences::getSInt32(kDatabaseAnalyzeAssetsInBackgroundPref) != 1)
        return;
    CMediaAssetAnalyzerHooks::setListener(&sHandler());
    CMediaAssetAnalyzerHooks::addMediaAssets(getAllMediaAssets());
    // While a thread works on the assets the analyser stays parked; the thread's end wakes it.
    if (!isBusy())
        CMediaAssetAnalyzerHooks::wake();
}

// Parks the analyser whatever the preference says; importDatabase calls this before it removes
// libraries or starts its read.
void CDatabase::stopBackgroundAnalysis()
{
    AssertMainThread();
    sSend(kDatabaseAnalysisStoppedEventKind);
    CMediaAssetAnalyzerHooks::park();
}

void CDatabase::updateBackgroundAnalysis()
{
    AssertMainThread();
    if (CPreferences::getSInt32(kDatabaseAnalyzeAssetsInBackgroundPref) == 1)
        startBackgroundAnalysis();
    else
        stopBackgroundAnalysis();
}

// Rebuilds the list from nothing, so a repeated call keeps no old entries. finishRead calls it
// after each read; in between, the handler takes removed assets out.
void CDatabase::identifyMediaAssets()
{
    AssertMainThread();
    CMediaAssetArray& identified = sState().mIdentifiedAssets;
    identified.removeAll();
    for (CMediaAssetLibrary* library : sItems(sState().mLibraries)) {
        CMediaAssetArray assets = library->getAllMediaAssets();
        for (UInt32 i = 0; i < assets.getCount(); i++) {
            CMediaAsset* asset = assets[i];
            // The asset's own library is asked, which may be a child of the one looped over. If
            // that library's availability is not 1, its ten fileless assets add nothing to the
            // list.
            if ((asset->getAvailability() == CMediaAsset::kAvailabilityNoFiles) &&
                (asset->getMediaAssetLibrary()->getAvailability() == 1))
                identified.add(asset);
        }
    }
    logMessage(CString("\t") + CString(identified.getCount()) + CString(" assets identified."));
}

void CDatabase::startMetadataImporter()
{
    AssertMainThread();
    CDatabaseUI::startMetadataImporter();
}

void CDatabase::startITunesLibraryImport()
{
    AssertMainThread();
    CDatabaseUI::startITunesLibraryImport();
}

void CDatabase::volumesChanged()
{
    AssertMainThread();
    // The libraries are not the main thread's while a database thread runs: look again afterwards.
    if (isBusy()) {
        // One flag covers several mount changes: three during a save give one pass, made by
        // runDeferredWork once no thread runs.
        sHandler().mVolumesChanged = true;
        return;
    }
    TPtrArray<CMediaAssetLibrary*> libraries = sState().mLibraries;
    for (UInt32 i = 0; i < libraries.getCount(); i++) {
        // Refreshed before the event goes out, so that listeners find the new availability.
        libraries[i]->updateAvailability();
        sendMediaAssetLibraryEvent(kMediaAssetLibraryUpdatedEventKind, libraries[i]);
    }
}
