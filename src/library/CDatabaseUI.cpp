/*
 * Passes the database's questions and reports on to one shared table of function pointers,
 * checking before each call that the entry is set. With an empty entry, a yes-or-no question
 * answers false, a choice between several actions answers with its cancel value, and a request to
 * start or queue something does nothing. Reports return whether a hook was there to take them,
 * which lets the caller log differently. The default names and widths of the database's user items
 * need no hook: both come from a number worked out from the item's four-character code.
 */
#include "library/CDatabaseUI.h"

#include "framework/CFileX.h"
#include "framework/CFolderX.h"

namespace {

// All entries start as null, so until setInterfaceHooks is called every question counts as
// cancelled.
SDatabaseInterfaceHooks sHooks;

// The number (1 to 30) of a database user item, else 0: 'DBu1'…'DBu9' are 1 to 9, 'DBuA'…'DBuU' 10 to 30.
UInt32 sUserItemNumber(UInt32 itemID)
{
    // The upper three bytes must be those of 'DBu'; the lowest byte is the last character, which
    // carries the number.
    if ((itemID & 0xFFFFFF00) != ('DBu1' & 0xFFFFFF00))
        return 0;
    UInt32 last = itemID & 0xFF;
    if ((last >= '1') && (last <= '9'))
        return last - '0';
    // Letters go on where the digits end: 'DBuC' gives 'C' - 'A' + 10 = 12. A last character of
    // '0', a lowercase letter or anything after 'U' falls through to 0.
    if ((last >= 'A') && (last <= 'U'))
        return last - 'A' + 10;
    return 0;
}

} // namespace

// Replaces the whole table and merges nothing: an entry left null in the new table switches off
// the hook that was there before. Passing a default-made table removes them all.
void CDatabaseUI::setInterfaceHooks(const SDatabaseInterfaceHooks& hooks)
{
    sHooks = hooks;
}

// Refers to the live table, so its content changes with the next setInterfaceHooks. To restore the
// present hooks later, keep a copy, not the reference.
const SDatabaseInterfaceHooks& CDatabaseUI::getInterfaceHooks()
{
    return sHooks;
}

bool CDatabaseUI::getImportDatabaseFile(CFileX& file)
{
    // The null check comes first and ends the expression, so without a hook the file argument
    // stays untouched.
    return (sHooks.mGetImportDatabaseFile != nullptr) && sHooks.mGetImportDatabaseFile(file);
}

UInt32 CDatabaseUI::askImportDatabaseAction()
{
    if (sHooks.mAskImportDatabaseAction == nullptr)
        return kImportDatabaseActionCancel;
    UInt32 answer = sHooks.mAskImportDatabaseAction();
    // Answers outside the enum count as cancel, so callers see only 0 to 2: an answer of 5 becomes
    // 2.
    return (answer <= kImportDatabaseActionReplace) ? answer : UInt32(kImportDatabaseActionCancel);
}

bool CDatabaseUI::getExportDatabaseFile(CFileX& file)
{
    return (sHooks.mGetExportDatabaseFile != nullptr) && sHooks.mGetExportDatabaseFile(file);
}

void CDatabaseUI::startMetadataImporter()
{
    if (sHooks.mStartMetadataImporter != nullptr)
        sHooks.mStartMetadataImporter();
}

void CDatabaseUI::startITunesLibraryImport()
{
    if (sHooks.mStartITunesLibraryImport != nullptr)
        sHooks.mStartITunesLibraryImport();
}

void CDatabaseUI::cancelFoldersFilesImport()
{
    if (sHooks.mCancelFoldersFilesImport != nullptr)
        sHooks.mCancelFoldersFilesImport();
}

void CDatabaseUI::addFoldersFilesImportLibrary(CMediaAssetLibrary* library, UInt32 mode,
                                               const TIArray<CFileX>& files)
{
    if (sHooks.mAddFoldersFilesImportLibrary != nullptr)
        sHooks.mAddFoldersFilesImportLibrary(library, mode, files);
}

void CDatabaseUI::startFoldersFilesImport()
{
    if (sHooks.mStartFoldersFilesImport != nullptr)
        sHooks.mStartFoldersFilesImport();
}

UInt32 CDatabaseUI::askLibraryNameForImport(CString& name, bool mergeAllowed)
{
    if (sHooks.mAskLibraryNameForImport == nullptr)
        return kLibraryNameForImportCancel;
    UInt32 answer = sHooks.mAskLibraryNameForImport(name, mergeAllowed);
    // Cancel is the highest value here, so 0 to 3 pass unchanged and anything larger, such as 7,
    // becomes cancel.
    return (answer <= kLibraryNameForImportCancel) ? answer : UInt32(kLibraryNameForImportCancel);
}

bool CDatabaseUI::getReconnectMediaAssetLibraryFolder(CMediaAssetLibrary* library, CFolderX& folder)
{
    return (sHooks.mGetReconnectMediaAssetLibraryFolder != nullptr) &&
           sHooks.mGetReconnectMediaAssetLibraryFolder(library, folder);
}

// The result tells whether a hook was called, not what the user did.
bool CDatabaseUI::reportReconnectFolderWithoutLibraryFiles(CMediaAssetLibrary* library,
                                                           const CFolderX& folder)
{
    if (sHooks.mReportReconnectFolderWithoutLibraryFiles == nullptr)
        return false;
    sHooks.mReportReconnectFolderWithoutLibraryFiles(library, folder);
    return true;
}

bool CDatabaseUI::confirmRemoveMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    return (sHooks.mConfirmRemoveMediaAssetLibraries != nullptr) &&
           sHooks.mConfirmRemoveMediaAssetLibraries(libraries);
}

bool CDatabaseUI::confirmRemoveMediaAssets(const CMediaAssetArray& assets, bool& suppress)
{
    // Cleared first, so the caller reads a definite false when there is no hook or the hook leaves
    // it alone.
    suppress = false;
    return (sHooks.mConfirmRemoveMediaAssets != nullptr) &&
           sHooks.mConfirmRemoveMediaAssets(assets, suppress);
}

bool CDatabaseUI::confirmMoveMediaAssetFilesToTrash(const CMediaAssetArray& assets, bool& moveToTrash)
{
    // Set before the call for the same reason: files go to the trash only if the hook says so.
    moveToTrash = false;
    return (sHooks.mConfirmMoveMediaAssetFilesToTrash != nullptr) &&
           sHooks.mConfirmMoveMediaAssetFilesToTrash(assets, moveToTrash);
}

bool CDatabaseUI::confirmRemoveMediaAssetFilesNow(UInt32 fileCount)
{
    return (sHooks.mConfirmRemoveMediaAssetFilesNow != nullptr) &&
           sHooks.mConfirmRemoveMediaAssetFilesNow(fileCount);
}

// Neither argument is reset here, so the caller must give them starting values, as
// newMediaAssetSetFromUser does with a null parent.
bool CDatabaseUI::getNewMediaAssetSetName(CString& name, CMediaAssetSet*& parent)
{
    return (sHooks.mGetNewMediaAssetSetName != nullptr) && sHooks.mGetNewMediaAssetSetName(name, parent);
}

// A false result makes newSmartMediaAssetSet delete its new set and editSmartMediaAssetSet leave
// the content as it is.
bool CDatabaseUI::editSmartMediaAssetSet(CMediaAssetSet* set)
{
    return (sHooks.mEditSmartMediaAssetSet != nullptr) && sHooks.mEditSmartMediaAssetSet(set);
}

bool CDatabaseUI::confirmRemoveMediaAssetSets(const TPtrArray<CMediaAssetSet*>& sets)
{
    return (sHooks.mConfirmRemoveMediaAssetSets != nullptr) && sHooks.mConfirmRemoveMediaAssetSets(sets);
}

// Without a hook the answer is false, and CDatabase::save then leaves the unreadable file alone
// and writes nothing.
bool CDatabaseUI::confirmReplaceUnreadableDatabase(const CFileX& file)
{
    return (sHooks.mConfirmReplaceUnreadableDatabase != nullptr) &&
           sHooks.mConfirmReplaceUnreadableDatabase(file);
}

// On false, sLogSaveFailure takes the LogError path; on true it writes to the log file only.
bool CDatabaseUI::reportDatabaseFolderNotMade(const CString& folder, ResultCode error)
{
    if (sHooks.mReportDatabaseFolderNotMade == nullptr)
        return false;
    sHooks.mReportDatabaseFolderNotMade(folder, error);
    return true;
}

bool CDatabaseUI::reportDatabaseFileNotWritten(const CString& file, ResultCode error)
{
    if (sHooks.mReportDatabaseFileNotWritten == nullptr)
        return false;
    sHooks.mReportDatabaseFileNotWritten(file, error);
    return true;
}

UInt16 CDatabaseUI::getDatabaseMetadataItemDefaultWidth(UInt32 itemID, UInt16 generalDefaultWidth)
{
    return (sUserItemNumber(itemID) != 0) ? 200 : generalDefaultWidth;
}

CString CDatabaseUI::getDatabaseMetadataFamilyName()
{
    return CString("Database");
}

CString CDatabaseUI::getDatabaseMetadataItemName(UInt32 itemID)
{
    // The number serves both as the case and as part of the name: 'DBuA' gives 10 and so "User
    // 10", while 0 marks an item that is not a user item.
    switch (UInt32 number = sUserItemNumber(itemID)) {
    case 0:
        return CString();
    case 1:
        return CString("Category");
    case 2:
        return CString("Description");
    case 3:
        return CString("Comment");
    default:
        return CString("User ") + CString(number);
    }
}
