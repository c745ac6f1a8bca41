// The media database's questions to the user: the functions of its hook table (CDatabaseUI), each run
// application-modally on the main thread and returning the user's answer. Alerts come from the strings
// table "DatabaseUI"; a question about one item uses the singular texts, about any other number the plural.
#pragma once

#include "library/CDatabaseUI.h"

namespace DatabaseInterface {

// The hook table of the interface; the smart-set editor and the folder and iTunes imports are reached
// through it too.
SDatabaseInterfaceHooks getHooks();
// Installs the table in the database (CDatabaseUI::setInterfaceHooks); called at launch before the
// database loads.
void installHooks();

bool getImportDatabaseFile(CFileX& file);
UInt32 askImportDatabaseAction();
bool getExportDatabaseFile(CFileX& file);
void startMetadataImporter();
UInt32 askLibraryNameForImport(CString& name, bool mergeAllowed);
bool getReconnectMediaAssetLibraryFolder(CMediaAssetLibrary* library, CFolderX& folder);
void reportReconnectFolderWithoutLibraryFiles(CMediaAssetLibrary* library, const CFolderX& folder);
bool confirmRemoveMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries);
bool confirmRemoveMediaAssets(const CMediaAssetArray& assets, bool& suppress);
bool confirmMoveMediaAssetFilesToTrash(const CMediaAssetArray& assets, bool& moveToTrash);
bool confirmRemoveMediaAssetFilesNow(UInt32 fileCount);
bool getNewMediaAssetSetName(CString& name, CMediaAssetSet*& parent);
bool confirmRemoveMediaAssetSets(const TPtrArray<CMediaAssetSet*>& sets);
bool confirmReplaceUnreadableDatabase(const CFileX& file);
void reportDatabaseFolderNotMade(const CString& folder, ResultCode error);
void reportDatabaseFileNotWritten(const CString& file, ResultCode error);

} // namespace DatabaseInterface
