// Importing and exporting database files, and importing folders and files into libraries.
#include "library/CDatabase.h"
#include "library/CDatabaseInternal.h"
#include "library/CDatabaseUI.h"
#include "toolbox/Assertion.h"

#include <unordered_set>

using namespace database;

void CDatabase::exportDatabase()
{
    AssertMainThread();
    CFileX file(CFileX::getPlaceholderFile());
    if (CDatabaseUI::getExportDatabaseFile(file))
        exportDatabaseToFile(file);
}

void CDatabase::exportDatabaseToFile(const CFileX& file)
{
    AssertMainThread();
    startWrite(file, false);
}

void CDatabase::importDatabase()
{
    AssertMainThread();
    CFileX file(CFileX::getPlaceholderFile());
    if (!CDatabaseUI::getImportDatabaseFile(file))
        return;
    waitUntilIdle();
    SDatabaseState& state = sState();
    bool replace = false;
    if (state.mLibraries.getCount() > 0) {
        logMessage(CString("\tHave existing libraries, asking user what to do..."));
        UInt32 action = CDatabaseUI::askImportDatabaseAction();
        if (action == kImportDatabaseActionCancel)
            return;
        replace = (action == kImportDatabaseActionReplace);
        if (replace)
            logMessage(CString("\tUser chose to replace existing content."));
    }
    stopBackgroundAnalysis();
    if (replace) {
        removeAllMediaAssetSets();
        state.mSavedSetCount = 0;
        removeAllMediaAssetLibraries();
        state.mSavedLibraryCount = 0;
    }
    // The announcements, the smart sets and the save follow when the read has ended (finishRead).
    sHandler().mImporting = true;
    startRead(file, false);
}

const CString& CDatabase::getFileExtension()
{
    static const CString sExtension("hydb");
    return sExtension;
}

namespace {

// One library to queue for the import: a folder to rescan whole, or a run of files of one folder.
struct SImportEntry
{
    CFolderX mFolder;
    UInt32 mMode;
    std::vector<CFileX> mFiles;
    CMediaAssetLibrary* mLibrary = nullptr;
};

// The entries of the import under way, so that replacing a library can drop what lies in it.
std::vector<SImportEntry>* sImportEntries = nullptr;

bool sIsInTree(const CMediaAssetLibrary* library, const CMediaAssetLibrary* root)
{
    for (; library != nullptr; library = library->getParent())
        if (library == root)
            return true;
    return false;
}

// The library about to be removed may be one the import under way already chose or made: those
// libraries go with it, so they are forgotten and their entries looked up again.
void sForgetLibrariesInTree(const CMediaAssetLibrary* root, TPtrArray<CMediaAssetLibrary*>& newLibraries)
{
    for (UInt32 i = newLibraries.getCount(); i-- > 0;)
        if (sIsInTree(newLibraries[i], root))
            newLibraries.removeAtIndex(i);
    if (sImportEntries != nullptr)
        for (SImportEntry& entry : *sImportEntries)
            if (sIsInTree(entry.mLibrary, root))
                entry.mLibrary = nullptr;
}

// The library for a folder being imported: the one located there, else a new child of the library of
// the parent folder, else a new top-level library the user names (null when the user cancelled).
CMediaAssetLibrary* sLibraryForImportedFolder(const CFolderX& folder,
                                              TPtrArray<CMediaAssetLibrary*>& newLibraries)
{
    if (CMediaAssetLibrary* library = CDatabase::findMediaAssetLibraryByLocation(folder))
        return library;
    if (CMediaAssetLibrary* parent = CDatabase::findMediaAssetLibraryByLocation(folder.getParent())) {
        CDictionaryX dictionary;
        dictionary.setString(CMediaAssetLibrary::mNameKey, folder.getName());
        dictionary.setString(CMediaAssetLibrary::mFolderNameKey, folder.getName());
        if (CMediaAssetLibrary* child = parent->newChildMediaAssetLibrary(dictionary, 2)) {
            child->setLocation(folder);
            newLibraries.add(child);
            return child;
        }
    }
    return CDatabase::askNewMediaAssetLibrary(folder, newLibraries);
}

// Takes the libraries a cancelled import made out of the database again. They are still empty and
// nobody was told of them; children go before their parents, which were made before them.
void sDiscardNewLibraries(TPtrArray<CMediaAssetLibrary*>& newLibraries)
{
    for (UInt32 i = newLibraries.getCount(); i-- > 0;) {
        CMediaAssetLibrary* library = newLibraries[i];
        if (library->getParent() == nullptr)
            sState().mLibraries.remove(library);
        delete library;
    }
    newLibraries.removeAll();
}

} // namespace

bool CDatabase::addFoldersAndFiles(const TArray<CFolderX>& folders, const TArray<CFileX>& files)
{
    AssertMainThread();
    std::vector<SImportEntry> entries;
    for (UInt32 i = 0; i < folders.getCount(); i++)
        entries.push_back({folders[i], kFoldersFilesImportModeFolder, {}});
    std::stable_sort(entries.begin(), entries.end(), [](const SImportEntry& a, const SImportEntry& b) {
        return a.mFolder.compare(b.mFolder) < 0;
    });
    for (UInt32 i = 0; i < files.getCount(); i++) {
        CFolderX folder = files[i].getFolder();
        if ((i == 0) || !(files[i - 1].getFolder() == folder))
            entries.push_back({folder, kFoldersFilesImportModeFiles, {}});
        entries.back().mFiles.push_back(files[i]);
    }

    // Every entry gets its library before anything is queued. Replacing a library may take away one
    // that earlier entries chose: those are looked up again until all have one.
    TPtrArray<CMediaAssetLibrary*> newLibraries;
    sImportEntries = &entries;
    bool cancelled = false;
    for (bool missing = true; missing && !cancelled;) {
        missing = false;
        for (SImportEntry& entry : entries) {
            if (entry.mLibrary != nullptr)
                continue;
            entry.mLibrary = sLibraryForImportedFolder(entry.mFolder, newLibraries);
            if (entry.mLibrary == nullptr) {
                cancelled = true;
                break;
            }
        }
        for (const SImportEntry& entry : entries)
            missing = missing || (entry.mLibrary == nullptr);
    }
    sImportEntries = nullptr;
    if (cancelled) {
        CDatabaseUI::cancelFoldersFilesImport();
        sDiscardNewLibraries(newLibraries);
        return false;
    }

    for (const SImportEntry& entry : entries) {
        TIArray<CFileX> run;
        for (const CFileX& file : entry.mFiles)
            run.add(new CFileX(file));
        CDatabaseUI::addFoldersFilesImportLibrary(entry.mLibrary, entry.mMode, run);
    }
    for (UInt32 i = 0; i < newLibraries.getCount(); i++)
        sendMediaAssetLibraryEvent(kMediaAssetLibraryAddedEventKind, newLibraries[i]);
    CDatabaseUI::startFoldersFilesImport();
    return true;
}

CMediaAssetLibrary* CDatabase::askNewMediaAssetLibrary(const CFolderX& folder,
                                                       TPtrArray<CMediaAssetLibrary*>& newLibraries)
{
    AssertMainThread();
    CString name = folder.getName();
    UInt32 answer = CDatabaseUI::askLibraryNameForImport(name, false);
    if (answer == kLibraryNameForImportCancel)
        return nullptr;
    if (answer == kLibraryNameForImportNew) {
        logMessage(CString("\tUser chose new library name: ") + name);
    } else if (answer == kLibraryNameForImportReplace) {
        logMessage(CString("\tUser chose to replace library with name: ") + name);
        if (CMediaAssetLibrary* replaced = findMediaAssetLibraryByName(name)) {
            sForgetLibrariesInTree(replaced, newLibraries);
            removeMediaAssetLibrary(replaced);
        }
    }
    CMediaAssetLibrary* library = newMediaAssetLibrary(CDictionaryX(), 2);
    library->setName(name);
    library->setLocation(folder);
    newLibraries.add(library);
    return library;
}

void CDatabase::updateMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    AssertMainThread();
    TArray<CFolderX> locations;
    CMediaAssetArray assets;
    // The whole tree of each library is looked at again, as its folder's walk goes through every
    // subfolder: a file gone from a child library's folder is as gone as one of the library's own. A
    // library chosen with one of its descendants gives their assets once.
    std::unordered_set<const CMediaAsset*> seen;
    for (UInt32 i = 0; i < libraries.getCount(); i++) {
        CMediaAssetLibrary* library = libraries[i];
        if (library->getAvailability() == 1)
            locations.add(library->getLocation());
        CMediaAssetArray tree = library->getAllMediaAssets();
        for (UInt32 j = 0; j < tree.getCount(); j++)
            if (seen.insert(tree[j]).second)
                assets.add(tree[j]);
    }
    for (UInt32 i = 0; i < assets.getCount(); i++)
        assets[i]->updateAvailability();
    assets.postMediaAssetsUpdated(nullptr);
    addFoldersAndFiles(locations, TArray<CFileX>());
}
