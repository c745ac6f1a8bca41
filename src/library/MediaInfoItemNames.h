// Family titles, display names and default column widths of the metadata items that show media info (general,
// audio, video and file info, asset and library items) and of the Pro Tools items. The broadcast-extension
// names are CMediaFileMetadata's (getBroadcastExtensionGroupName, getBroadcastExtensionItemName).
//
// Item names take a flag: with it some items give a longer form that names their kind ("Audio Codec"); the
// short form ("Codec") is meant for columns grouped under their own family. An item ID that a function
// does not know gives an empty name and the program's default column width.
#pragma once

#include "toolbox/CString.h"

// The program's default column width in points, for items without a width of their own: 100 unless the
// metadata set-up changes it. Read by list-building code on any thread.
UInt16 sGetDefaultColumnWidth();
void sSetDefaultColumnWidth(UInt16 width);

CString sGetGeneralInfoFamilyName();
CString sGetAudioInfoFamilyName();
CString sGetVideoInfoFamilyName();
CString sGetFileInfoFamilyName();
CString sGetAssetInfoFamilyName();
CString sGetProToolsInfoFamilyName();

CString sGetGeneralInfoItemName(UInt32 itemID, bool fullName);
CString sGetAudioInfoItemName(UInt32 itemID, bool fullName);
CString sGetVideoInfoItemName(UInt32 itemID, bool fullName);
CString sGetFileInfoItemName(UInt32 itemID, bool fullName);
CString sGetAssetInfoItemName(UInt32 itemID, bool fullName);
CString sGetLibraryInfoItemName(UInt32 itemID, bool fullName);
CString sGetProToolsInfoItemName(UInt32 itemID, bool fullName);

UInt16 sGetGeneralInfoItemDefaultWidth(UInt32 itemID);
UInt16 sGetAudioInfoItemDefaultWidth(UInt32 itemID);
UInt16 sGetVideoInfoItemDefaultWidth(UInt32 itemID);
UInt16 sGetFileInfoItemDefaultWidth(UInt32 itemID);
UInt16 sGetAssetInfoItemDefaultWidth(UInt32 itemID);
UInt16 sGetLibraryInfoItemDefaultWidth(UInt32 itemID);
UInt16 sGetProToolsInfoItemDefaultWidth(UInt32 itemID);
