// Fills metadata of existing assets from a spreadsheet saved as tab- or comma-delimited text. The caller
// says what every column holds (the library, the asset's identification, a metadata item, or nothing)
// and how rows find their library and asset; the job then reads the file one row per tick, finds the
// asset of each row, sets every metadata column on it as text and reports each row with the number of
// assets matched so far. It also writes template files that list the assets of the chosen libraries with
// the identification columns filled in.
#pragma once

#include "framework/CArrayX.h"
#include "framework/CFileX.h"
#include "framework/CThreadX.h"
#include "library/CMediaAsset.h"

#include <vector>

class CMediaAssetLibrary;
class CMetadataRegistry;

constexpr OSType kMetadataImporterErrorDomain = 'Meta';
constexpr ResultCode kMetadataImporterFileNotFoundError = makeResultCode(kMetadataImporterErrorDomain, 1);

// Events (class 'Cust') sent to the listener.
constexpr OSType kMetadataImporterProgressEventKind = 'MeI1'; // after rows, throttled; forced at the end
constexpr OSType kMetadataImporterFinishedEventKind = 'MeI2'; // no parameters
// Parameters of the progress event: the report's column titles and the current row (CArrayX of texts,
// not to be kept), the rows matched so far and the rows read so far that matched no asset (UInt32,
// 'magn'); a row of column titles counts among the latter.
constexpr OSType kMetadataImporterReportHeaderParameter = 'MeI1';
constexpr OSType kMetadataImporterReportRowParameter = 'MeI2';
constexpr OSType kMetadataImporterMatchedCountParameter = 'MeI3';
constexpr OSType kMetadataImporterUnmatchedCountParameter = 'MeI4';

// What a column holds; any other four-character code is the metadata item the column sets.
constexpr UInt32 kMetadataImportColumnIgnored = 'IGNR';
constexpr UInt32 kMetadataImportColumnLibrary = 'LNam';
constexpr UInt32 kMetadataImportColumnFilename = 'FlNm';
constexpr UInt32 kMetadataImportColumnCDTrackIndex = 'DBdt';
constexpr UInt32 kMetadataImportColumnCDName = 'DBdi';
constexpr UInt32 kMetadataImportColumnTrack = 'DBtr';
constexpr UInt32 kMetadataImportColumnIndex = 'DBin';

class CMetadataImporter : public CThreadX
{
public:
    enum ELibraryMatchMethod : UInt32 {
        kLibraryMatchFirst = 0,
        kLibraryMatchNameOrTreePath = 1,
        kLibraryMatchTreePath = 2,
        kLibraryMatchFolderPath = 3,
    };
    enum EAssetMatchMethod : UInt32 {
        kAssetMatchFilename = 0,
        kAssetMatchCDTrackIndex = 1,
        kAssetMatchCDNameTrackIndex = 2,
    };

    // Neither the registry, the listener nor the array is owned; matched assets are appended to the array
    // when there is one.
    CMetadataImporter(const CMetadataRegistry* registry, CEventHandler* listener,
                      CMediaAssetArray* matchedAssets);
    ~CMetadataImporter() override;

    // The delimiter kind is an EDelimiterKind.
    void setInputFile(const CFileX& file, UInt32 delimiterKind);
    // A copy of the list; the first library is the default one. The libraries are not owned.
    void setLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries);
    const TPtrArray<CMediaAssetLibrary*>& getLibraries() const { return mLibraries; }
    // "/" unless set.
    void setTreePathSeparator(const CString& separator);
    void setLibraryMatchMethod(UInt32 method) { mLibraryMatchMethod = method; }
    UInt32 getLibraryMatchMethod() const { return mLibraryMatchMethod; }
    const CString& getTreePathSeparator() const { return mTreePathSeparator; }
    void setAssetMatchMethod(UInt32 method) { mAssetMatchMethod = method; }
    UInt32 getAssetMatchMethod() const { return mAssetMatchMethod; }
    const CMetadataRegistry* getMetadataRegistry() const { return mRegistry; }

    // Sets one column's kind; the list grows to index + 1 entries with 'IGNR' in between.
    void setColumnKind(UInt32 index, UInt32 kind);
    TNumericArray<UInt32> getColumnKinds() const;
    // Each identification kind at most once, the columns the match methods need, and at least one
    // metadata column.
    bool areColumnKindsValid() const;

    // Up to rowCount rows of the input file, each an array of texts, settling a detecting delimiter kind.
    // 'Meta' 1 when the file does not exist; otherwise the result of the last read (the end of data when
    // the file had fewer rows).
    [[nodiscard]] ResultCode readColumnTitles(UInt32 rowCount, TNArray<TArray<CString>>& rows);

    // A file listing the libraries' assets with the identification columns of the match methods filled
    // in, cells separated by tabs (kind 0) or commas (kind 1, each cell quoted, its quotes doubled).
    [[nodiscard]] ResultCode writeTemplateFile(const CFileX& file, UInt32 delimiterKind) const;

    // Starts the job, or wakes it when it runs.
    [[nodiscard]] ResultCode start() override;
    // Both park the job until start wakes it.
    void pause();
    void stop(const CCondition* condition = nullptr) override;
    // One row per call.
    void doWork() override;
    // A library or assets leave the database ('LiRm', 'AsRm', sent before they go), perhaps while a step
    // window or the run waits: the run no longer looks in a removed library nor in its child libraries,
    // and hands on none of the removed assets.
    UInt64 handleEvent(const CEvent& event) override;

private:
    void buildReportHeader();
    // Ends the run: parks the job and tells the listener.
    void finish();
    CMediaAssetLibrary* findRowLibrary(const TArray<CString>& row, CString& libraryText) const;
    CMediaAsset* findRowAsset(const TArray<CString>& row, CMediaAssetLibrary* library,
                              const CString& libraryText);
    void sendProgress(bool force);

    CArrayX mReportHeader;
    CArrayX mReportRow;
    CEvent mProgressEvent;
    CEventHandler* mListener;
    CFileX mInputFile;
    CMediaAssetArray* mMatchedAssets;
    const CMetadataRegistry* mRegistry;
    CString mTreePathSeparator;
    UInt32 mAssetMatchMethod = kAssetMatchFilename;
    UInt32 mLibraryMatchMethod = kLibraryMatchFirst;
    UInt32 mDelimiterKind;
    std::vector<UInt32> mColumnKinds;
    TPtrArray<CMediaAssetLibrary*> mLibraries;
    // The columns found at the first step; kNoColumn until then or when there is none.
    static constexpr UInt32 kNoColumn = 0xFFFFFFFF;
    UInt32 mLibraryColumn = kNoColumn;
    UInt32 mFilenameColumn = kNoColumn;
    UInt32 mCDTrackIndexColumn = kNoColumn;
    UInt32 mCDNameColumn = kNoColumn;
    UInt32 mTrackColumn = kNoColumn;
    UInt32 mIndexColumn = kNoColumn;
    SInt32 mMatchedCount = 0;
    UInt32 mUnmatchedCount = 0;
};
