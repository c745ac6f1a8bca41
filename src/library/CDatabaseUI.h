// What the media database asks of the interface. The database runs without windows: where it needs the
// user (a file to import or export, a folder to reconnect, a name for a new set, a confirmation before
// removing) it calls these functions on the main thread, and each returns only when the user has
// answered. The application installs the hook table at launch; engine tests install scripted doubles.
// A function whose hook is empty answers as if the user had cancelled.
#pragma once

#include "toolbox/CArray.h"
#include "toolbox/CString.h"

class CFileX;
class CFolderX;
class CMediaAssetArray;
class CMediaAssetLibrary;
class CMediaAssetSet;

// Answers of askImportDatabaseAction.
enum EImportDatabaseAction : UInt32 {
    kImportDatabaseActionAdd = 0,
    kImportDatabaseActionReplace = 1,
    kImportDatabaseActionCancel = 2,
};

// Answers of askLibraryNameForImport.
enum ELibraryNameForImportAnswer : UInt32 {
    kLibraryNameForImportNew = 0,
    kLibraryNameForImportMerge = 1,
    kLibraryNameForImportReplace = 2,
    kLibraryNameForImportCancel = 3,
};

// Modes of addFoldersFilesImportLibrary.
enum EFoldersFilesImportMode : UInt32 {
    kFoldersFilesImportModeFiles = 1,  // import the listed files into the library
    kFoldersFilesImportModeFolder = 3, // rescan the library's whole folder (no files listed)
};

struct SDatabaseInterfaceHooks
{
    // Open panel for one database file ("hydb"); true with the file when one was chosen.
    bool (*mGetImportDatabaseFile)(CFileX& file) = nullptr;
    // Whether an import adds to the present content, replaces it or is cancelled.
    UInt32 (*mAskImportDatabaseAction)() = nullptr;
    // Save panel for a database file; true with the file when confirmed.
    bool (*mGetExportDatabaseFile)(CFileX& file) = nullptr;
    void (*mStartMetadataImporter)() = nullptr;
    void (*mStartITunesLibraryImport)() = nullptr;
    // The import of folders and files: cancel and reset what is queued, queue one library, start.
    void (*mCancelFoldersFilesImport)() = nullptr;
    void (*mAddFoldersFilesImportLibrary)(CMediaAssetLibrary* library, UInt32 mode,
                                          const TIArray<CFileX>& files) = nullptr;
    void (*mStartFoldersFilesImport)() = nullptr;
    // A folder whose library name is taken: the user may edit the name; an ELibraryNameForImportAnswer.
    UInt32 (*mAskLibraryNameForImport)(CString& name, bool mergeAllowed) = nullptr;
    // Open panel for the folder a library moved to; true with the folder when one was chosen.
    bool (*mGetReconnectMediaAssetLibraryFolder)(CMediaAssetLibrary* library, CFolderX& folder) = nullptr;
    // The folder chosen to reconnect the library to holds none of its files; the library stays where it
    // was.
    void (*mReportReconnectFolderWithoutLibraryFiles)(CMediaAssetLibrary* library,
                                                      const CFolderX& folder) = nullptr;
    bool (*mConfirmRemoveMediaAssetLibraries)(const TPtrArray<CMediaAssetLibrary*>& libraries) = nullptr;
    // True to remove; suppress tells whether the user ticked "don't ask again".
    bool (*mConfirmRemoveMediaAssets)(const CMediaAssetArray& assets, bool& suppress) = nullptr;
    // True to go on; moveToTrash tells whether the files go to the trash as well.
    bool (*mConfirmMoveMediaAssetFilesToTrash)(const CMediaAssetArray& assets, bool& moveToTrash) = nullptr;
    // True to delete at once the files the trash refused.
    bool (*mConfirmRemoveMediaAssetFilesNow)(UInt32 fileCount) = nullptr;
    // The name and the parent (null for the top level) of a new set; true when given.
    bool (*mGetNewMediaAssetSetName)(CString& name, CMediaAssetSet*& parent) = nullptr;
    // Runs the smart-set editor on the set; true when the set was changed.
    bool (*mEditSmartMediaAssetSet)(CMediaAssetSet* set) = nullptr;
    bool (*mConfirmRemoveMediaAssetSets)(const TPtrArray<CMediaAssetSet*>& sets) = nullptr;
    // The local database file could not be read at launch, and a save would replace it: true to save
    // anyway (the unreadable file is kept beside it as "<name>.damaged").
    bool (*mConfirmReplaceUnreadableDatabase)(const CFileX& file) = nullptr;
    // A save found no file to write: the folder could not be made, for the error given. The changes stay
    // unsaved.
    void (*mReportDatabaseFolderNotMade)(const CString& folder, ResultCode error) = nullptr;
    // A save could not write the database file (its disk is read-only or full), for the error given. The
    // file of the last save is as it was, and the changes stay unsaved.
    void (*mReportDatabaseFileNotWritten)(const CString& file, ResultCode error) = nullptr;
};

class CDatabaseUI
{
public:
    static void setInterfaceHooks(const SDatabaseInterfaceHooks& hooks);
    static const SDatabaseInterfaceHooks& getInterfaceHooks();

    static bool getImportDatabaseFile(CFileX& file);
    static UInt32 askImportDatabaseAction();
    static bool getExportDatabaseFile(CFileX& file);
    static void startMetadataImporter();
    static void startITunesLibraryImport();
    static void cancelFoldersFilesImport();
    static void addFoldersFilesImportLibrary(CMediaAssetLibrary* library, UInt32 mode,
                                             const TIArray<CFileX>& files);
    static void startFoldersFilesImport();
    static UInt32 askLibraryNameForImport(CString& name, bool mergeAllowed);
    static bool getReconnectMediaAssetLibraryFolder(CMediaAssetLibrary* library, CFolderX& folder);
    // False when no interface is there to tell.
    static bool reportReconnectFolderWithoutLibraryFiles(CMediaAssetLibrary* library, const CFolderX& folder);
    static bool confirmRemoveMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries);
    static bool confirmRemoveMediaAssets(const CMediaAssetArray& assets, bool& suppress);
    static bool confirmMoveMediaAssetFilesToTrash(const CMediaAssetArray& assets, bool& moveToTrash);
    static bool confirmRemoveMediaAssetFilesNow(UInt32 fileCount);
    static bool getNewMediaAssetSetName(CString& name, CMediaAssetSet*& parent);
    static bool editSmartMediaAssetSet(CMediaAssetSet* set);
    static bool confirmRemoveMediaAssetSets(const TPtrArray<CMediaAssetSet*>& sets);
    static bool confirmReplaceUnreadableDatabase(const CFileX& file);
    // False when no interface is there to tell.
    static bool reportDatabaseFolderNotMade(const CString& folder, ResultCode error);
    static bool reportDatabaseFileNotWritten(const CString& file, ResultCode error);

    // The default column width of a metadata item: 200 for the thirty user items of the database
    // ('DBu1'…'DBu9', 'DBuA'…'DBuU'), else the general default.
    static UInt16 getDatabaseMetadataItemDefaultWidth(UInt32 itemID, UInt16 generalDefaultWidth = 100);

    // The names the database's metadata family and items have until the user titles them: "Database";
    // 'DBu1' "Category", 'DBu2' "Description", 'DBu3' "Comment", then "User 4" to "User 30"; the empty
    // text for any other item.
    static CString getDatabaseMetadataFamilyName();
    static CString getDatabaseMetadataItemName(UInt32 itemID);
};
