// Adding and removing libraries and assets, and reconnecting moved libraries.
#include "library/CDatabase.h"
#include "library/CDatabaseInternal.h"
#include "library/CDatabaseUI.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"

using namespace database;

namespace database {

// Takes the assets out of each set tree and the identified list, then announces the removal. It
// neither deletes them nor takes them from their library, so callers run it first, while the
// pointers are still valid.
void sWithdrawMediaAssets(const CMediaAssetArray& assets)
{
    SDatabaseState& state = sState();
    for (UInt32 i = 0; i < state.mSets.getCount(); i++)
        CDatabase::removeMediaAssetsFromSetTree(state.mSets[i], assets);
    state.mIdentifiedAssets.remove(assets);
    CDatabase::sendMediaAssetsRemoved(assets);
}

} // namespace database

void CDatabase::removeAllMediaAssetLibraries()
{
    AssertMainThread();
    SDatabaseState& state = sState();
    // A copy, because the database's own list is emptied below before the last loop deletes the
    // libraries through these pointers.
    TPtrArray<CMediaAssetLibrary*> libraries = state.mLibraries;
    for (UInt32 i = 0; i < libraries.getCount(); i++) {
        CMediaAssetLibrary* library = libraries[i];
        sendMediaAssetLibraryEvent(kMediaAssetLibraryRemovedEventKind, library);
        sWithdrawMediaAssets(library->getAllMediaAssets());
    }
    // Emptied before the first delete, so that the database's lists hold no pointer to a library
    // that is being destroyed.
    state.mLibraries.removeAll();
    state.mIdentifiedAssets.removeAll();
    for (UInt32 i = 0; i < libraries.getCount(); i++)
        delete libraries[i];
}

CMediaAssetLibrary* CDatabase::newMediaAssetLibrary(const CDictionaryX& dictionary, UInt32 flags)
{
    AssertMainThread();
    // The null parent makes it a top-level library. The database's list keeps the pointer, and the
    // remove methods above and below delete it, so callers must not.
    auto* library = new CMediaAssetLibrary(nullptr, dictionary, flags);
    sState().mLibraries.add(library);
    return library;
}

void CDatabase::removeMediaAssetLibrary(CMediaAssetLibrary* library)
{
    AssertMainThread();
    removeMediaAssetLibraries(TPtrArray<CMediaAssetLibrary*>{library});
}

void CDatabase::removeMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    AssertMainThread();
    SDatabaseState& state = sState();
    // Only the database's own libraries, each once: one listed twice or below another listed library is
    // deleted with that one, and deleting it again would free it twice.
    TPtrArray<CMediaAssetLibrary*> remaining;
    for (UInt32 i = 0; i < libraries.getCount(); i++) {
        CMediaAssetLibrary* library = libraries[i];
        if (!containsMediaAssetLibrary(library))
            continue;
        bool coveredByAncestor = false;
        // Climbs all the way up, not just one level: if A and its grandchild C are listed but B
        // between them is not, C is still left to A's deletion.
        for (CMediaAssetLibrary* node = library->getParent(); node != nullptr && !coveredByAncestor;
             node = node->getParent())
            coveredByAncestor = libraries.contains(node);
        if (!coveredByAncestor)
            remaining.add(library, true);
    }
    for (UInt32 i = 0; i < remaining.getCount(); i++) {
        CMediaAssetLibrary* library = remaining[i];
        // The order matters: listeners get the event while the library still exists, its assets
        // leave the sets next, and the delete comes last.
        sendMediaAssetLibraryEvent(kMediaAssetLibraryRemovedEventKind, library);
        sWithdrawMediaAssets(library->getAllMediaAssets());
        state.mLibraries.remove(library);
        delete library;
    }
}

namespace {

// Announces the library before its children, at every depth, since each of them may have files
// below the folder that moved.
void sSendLibraryTreeUpdated(CMediaAssetLibrary* library)
{
    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryUpdatedEventKind, library);
    for (UInt32 i = 0; i < library->getNumChildren(); i++)
        sSendLibraryTreeUpdated(library->getChildAtIndex(i));
}

} // namespace

// Returns false, with the location unchanged, both when no folder is chosen and when the chosen
// one is turned down.
bool CDatabase::reconnectMediaAssetLibrary(CMediaAssetLibrary* library)
{
    AssertMainThread();
    CFolderX folder;
    if (!CDatabaseUI::getReconnectMediaAssetLibraryFolder(library, folder))
        return false;
    // A folder holding none of the library's files is no new home of them: taking it would mark every
    // asset missing, and the next update would import that folder's files beside them.
    if (!library->isLocationOfMediaAssetFiles(folder)) {
        LogWarning(CString("The chosen folder holds none of the library's files; it stays where it was"),
                   folder.getPath());
        (void)CDatabaseUI::reportReconnectFolderWithoutLibraryFiles(library, folder);
        return false;
    }
    // Set before the events go out, so that listeners who ask for the location get the new one.
    library->setLocation(folder);
    sSendLibraryTreeUpdated(library);
    identifyMediaAssets();
    return true;
}

// Both questions come before any asset is touched, so a false result means that nothing was
// removed. Passing false for ask skips only the first question; the one about the trash still
// appears when files exist.
bool CDatabase::removeMediaAssets(const CMediaAssetArray& assets, bool ask)
{
    AssertMainThread();
    if (ask && (CPreferences::getSInt32(kDisplayConfirmRemoveAssetAlertPref) == 1)) {
        bool suppress = false;
        if (!CDatabaseUI::confirmRemoveMediaAssets(assets, suppress))
            return false;
        // Reached only after a yes, so cancelling never stores the choice. Suppressing stores 0,
        // and the test for 1 above then skips the question next time.
        CPreferences::set(kDisplayConfirmRemoveAssetAlertPref, SInt32(suppress ? 0 : 1));
    }

    // Both lists are filled before the removal, because the steps after it work from them and no
    // longer touch the assets.
    TPtrArray<CMediaAssetLibrary*> libraries;
    TIArray<CFileX> files;
    for (UInt32 i = 0; i < assets.getCount(); i++) {
        CMediaAsset* asset = assets[i];
        if (CMediaAssetLibrary* library = asset->getMediaAssetLibrary())
            libraries.add(library, true);
        // Only files there are now can be kept or trashed: the availability is as of the last look, and a
        // file gone since is no reason to ask, nor to keep its asset.
        TIArray<CFileX> assetFiles;
        asset->getFiles(assetFiles);
        for (UInt32 j = 0; j < assetFiles.getCount(); j++)
            if (assetFiles[j].exists())
                files.add(new CFileX(assetFiles[j]));
    }
    bool moveToTrash = false;
    // Two separate answers: a false result cancels the whole removal, while true with moveToTrash
    // still false removes the assets and leaves their files on disk.
    if ((files.getCount() > 0) && !CDatabaseUI::confirmMoveMediaAssetFilesToTrash(assets, moveToTrash))
        return false;

    sWithdrawMediaAssets(assets);
    for (UInt32 i = 0; i < assets.getCount(); i++)
        if (CMediaAssetLibrary* library = assets[i]->getMediaAssetLibrary())
            library->removeMediaAsset(assets[i]);

    if (moveToTrash) {
        // Holds only pointers to the elements of files, which must therefore keep them until the
        // trash call is over.
        TPtrArray<CFileX*> toTrash;
        for (UInt32 i = 0; i < files.getCount(); i++)
            toTrash.add(&files[i]);
        TPtrArray<CFileX*> refused;
        (void)CFileX::moveFilesToTrash(toTrash, &refused);
        // Deleting for good needs its own yes. If 2 of 5 files are refused, the question is put
        // for 2, and a no leaves those 2 on disk though their assets are already gone.
        if ((refused.getCount() > 0) && CDatabaseUI::confirmRemoveMediaAssetFilesNow(refused.getCount()))
            for (UInt32 i = 0; i < refused.getCount(); i++)
                (void)refused[i]->remove();
    }

    for (UInt32 i = 0; i < libraries.getCount(); i++)
        sendMediaAssetLibraryEvent(kMediaAssetLibraryUpdatedEventKind, libraries[i]);
    return true;
}
