// What the importer keeps while it works: one record per queued library, one per identified file that
// waits to be grouped into an asset, and the state the grouping reports through. The importer job, the
// file identification and the grouping share them; nothing outside the importer sees them.
#pragma once

#include "framework/CEvent.h"
#include "framework/CFileX.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaFileMetadata.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CMediaAssetLibrary;

// Events of the importer (class 'Cust'), sent synchronously to its one listener.
constexpr OSType kImporterStartedEventKind = 'Imp1';         // no parameters
constexpr OSType kImporterLibraryFinishedEventKind = 'Imp2'; // 'Imp3' library, 'Imp1' assets created
constexpr OSType kImporterLibraryUpdatedEventKind = 'Imp3';  // the same, for a record with mode bit 0
constexpr OSType kImporterLibraryRemovedEventKind = 'Imp4';  // 'Imp3' library, about to be destroyed
constexpr OSType kImporterProgressEventKind = 'Imp5';        // 'Imp3', 'Imp2', 'Imp4', 'Imp6'
constexpr OSType kImporterFinishedEventKind = 'Imp6';        // 'Imp5' the imported-assets array

// Event parameters.
constexpr OSType kImporterAssetCountParameter = 'Imp1';     // UInt32 ('magn')
constexpr OSType kImporterTextParameter = 'Imp2';           // string: file name or "Reading contents..."
constexpr OSType kImporterLibraryParameter = 'Imp3';        // CMediaAssetLibrary*
constexpr OSType kImporterAssetParameter = 'Imp4';          // CMediaAsset* or null
constexpr OSType kImporterAssetsParameter = 'Imp5';         // CMediaAssetArray*
constexpr OSType kImporterFilesProcessedParameter = 'Imp6'; // UInt32 ('magn')

// Options given by the caller.
enum : UInt8 {
    // Disc, track and index from names of the form name_track_index.
    kImporterOptionDecodeFilenames = 1,
    // The file's comment as 'FlFC'.
    kImporterOptionImportFinderComments = 2,
};

// Modes of a queued library (bits).
enum : UInt32 {
    // Finish with 'Imp3' (updated) instead of 'Imp2'.
    kImportModeReportUpdate = 1,
    // Walk the library's folder.
    kImportModeWalkFolder = 2,
    // Destroy the library at the end when it has a parent, no child libraries and no assets.
    kImportModeRemoveWhenEmpty = 4,

    kImportModeGivenFiles = 0,
    kImportModeNewLibrary = kImportModeWalkFolder | kImportModeRemoveWhenEmpty,
    kImportModeExistingChild = 0xFFFFFFFE,
};

// One identified file waiting to be grouped.
struct ImportFileRecord
{
    ImportFileRecord(CFileMediaInfo* fileMediaInfo, CMediaFileMetadata* metadata);
    ~ImportFileRecord();
    ImportFileRecord(const ImportFileRecord&) = delete;
    ImportFileRecord& operator=(const ImportFileRecord&) = delete;

    // Owned until an asset takes it over (then cleared).
    CFileMediaInfo* mFileMediaInfo;
    std::unique_ptr<CMediaFileMetadata> mMetadata;
    // The name less its registered extension and less a channel suffix.
    CString mBaseName;
    // The channel suffix found after "." or "_", empty when none.
    CString mChannelSuffix;
};

// One queued library.
struct ImportLibraryRecord
{
    ImportLibraryRecord(CMediaAssetLibrary* library, UInt32 mode);
    ~ImportLibraryRecord();
    ImportLibraryRecord(const ImportLibraryRecord&) = delete;
    ImportLibraryRecord& operator=(const ImportLibraryRecord&) = delete;

    bool mScanned = false;
    bool mNamesListed = false;
    CMediaAssetLibrary* mLibrary;
    // The POSIX path of the library's folder when the record was made; orders the queue.
    CString mFolderPath;
    // The base name of the split set being collected.
    CString mCurrentBaseName;
    // The files the library held when the record's file steps began, by the canonical (decomposed) form
    // of their names, so that names equal as texts find each other: for each name the first file of that
    // name in library order, with the asset and file index where it was found. A library of thousands of
    // files is then looked up once per file instead of scanned.
    struct SExistingFile
    {
        CMediaAsset* mAsset;
        UInt32 mAssetIndex;
        UInt32 mFileIndex;
    };
    std::unordered_map<std::u16string, SExistingFile> mExistingFiles;
    // The files still to import, taken from mNextFile on.
    std::vector<std::unique_ptr<CFileX>> mFiles;
    size_t mNextFile = 0;
    std::vector<std::unique_ptr<ImportFileRecord>> mPendingFiles;
    UInt32 mAssetsCreated = 0;
    UInt32 mMode;
};

// The part of the importer the grouping reports through.
struct SImporterState
{
    SImporterState() : mProgressEvent(kImporterProgressEventKind) {}

    // Every asset created since the last start; not owned.
    CMediaAssetArray mImportedAssets;
    // Reused for every per-file report.
    CEvent mProgressEvent;
    CEventHandler* mListener = nullptr;
    UInt8 mOptions = 0;
    UInt32 mFilesProcessed = 0;
};
