/*
 * Matches the rows of a delimited text file to media assets and writes the row's cells onto them
 * as metadata. It is a cooperative job: each doWork call takes one row through reading, library
 * and asset lookup, setting the values and reporting progress. At the end of the file it parks
 * itself in an endless sleep and tells the listener. Libraries, match methods and column kinds
 * must be set before the first row, as the column positions are worked out once. Removal events
 * take departed libraries and assets out of the lists kept here.
 */
#include "jobs/metadataimport/CMetadataImporter.h"

#include "framework/CEventRegistry.h"
#include "jobs/metadataimport/DelimitedText.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataRegistry.h"
#include "toolbox/CLogFile.h"

#include <iterator>
#include <limits>
#include <unordered_set>

namespace {

constexpr Float64 kProgressInterval = 0.1;

// One list serves both adding and removing the handler, so the two calls stay in step.
const UInt64 kLeavingEventCodes[] = {
    makeEventClassAndKind(kEventClassCustom, kMediaAssetLibraryRemovedEventKind),
    makeEventClassAndKind(kEventClassCustom, kMediaAssetsRemovedEventKind),
};

// Columns of these kinds only help to find the asset; their cells are not written onto it.
bool sIsIdentificationKind(UInt32 kind)
{
    switch (kind) {
    case kMetadataImportColumnLibrary:
    case kMetadataImportColumnFilename:
    case kMetadataImportColumnCDTrackIndex:
    case kMetadataImportColumnCDName:
    case kMetadataImportColumnTrack:
    case kMetadataImportColumnIndex:
        return true;
    default:
        return false;
    }
}

// Whatever is neither ignored nor an identification kind is taken as the ID of a metadata item,
// and is later passed to setString() as such.
bool sIsMetadataKind(UInt32 kind)
{
    return (kind != kMetadataImportColumnIgnored) && !sIsIdentificationKind(kind);
}

// The row's text in the column; empty for no column or a row too short.
CString sCell(const TArray<CString>& row, UInt32 column)
{
    return (column < row.getCount()) ? row[column] : CString();
}

// Tells a missing cell from an empty one. A missing cell leaves an asset's value alone, for
// example, while an empty one is written.
bool sHasCell(const TArray<CString>& row, UInt32 column)
{
    return column < row.getCount();
}

} // namespace

// The listener and the matched assets array belong to the caller and may both be null. When given,
// they must outlive the job, which goes on using them.
CMetadataImporter::CMetadataImporter(const CMetadataRegistry* registry, CEventHandler* listener,
                                     CMediaAssetArray* matchedAssets)
    : CThreadX(CString("Metadata Importer"), kFlagsCooperative),
      mProgressEvent(kMetadataImporterProgressEventKind), mListener(listener),
      mInputFile(CFileX::getPlaceholderFile()), mMatchedAssets(matchedAssets), mRegistry(registry),
      mTreePathSeparator("/"),
      mDelimiterKind(kDelimiterKindDetect), mColumnKinds{kMetadataImportColumnIgnored}
{
    // Holds back progress events that follow each other too fast, as many rows can be handled in a
    // short time; the final one is forced.
    mProgressEvent.setMinimumInterval(kProgressInterval);
    CEventRegistry::addHandler(kLeavingEventCodes, UInt32(std::size(kLeavingEventCodes)), this);
}

CMetadataImporter::~CMetadataImporter()
{
    // Unregistered first, so that no removal event reaches an object that is being taken apart.
    CEventRegistry::removeHandler(kLeavingEventCodes, UInt32(std::size(kLeavingEventCodes)), this);
    // The base class is named because this class's own stop() only parks the job and doesn't end
    // it.
    CThreadX::stop();
    (void)mInputFile.close();
}

void CMetadataImporter::setInputFile(const CFileX& file, UInt32 delimiterKind)
{
    (void)mInputFile.close();
    // doWork opens the file when it finds it closed, so a new file is read from its first row.
    mInputFile = file;
    mDelimiterKind = delimiterKind;
}

// The order matters: the first library is the fallback for rows that name none, and lookups take
// the first hit in list order.
void CMetadataImporter::setLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    mLibraries.removeAll();
    for (UInt32 i = 0; i < libraries.getCount(); i++)
        mLibraries.add(libraries[i]);
}

UInt64 CMetadataImporter::handleEvent(const CEvent& event)
{
    if (event.getClass() != kEventClassCustom)
        return CThreadX::handleEvent(event);
    switch (event.getKind()) {
    case kMediaAssetLibraryRemovedEventKind: {
        // Drops the removed library and those below it. With A, A's child B and an unrelated C in
        // the list, removing A keeps only C, because the walk up from B arrives at A.
        const auto* removed =
            static_cast<const CMediaAssetLibrary*>(event.getObjectParameter(kMediaAssetLibraryParameter));
        TPtrArray<CMediaAssetLibrary*> kept;
        for (UInt32 i = 0; i < mLibraries.getCount(); i++) {
            // Both are still there while the event is sent: the library's ancestors can be walked.
            bool within = false;
            for (const CMediaAssetLibrary* node = mLibraries[i]; (node != nullptr) && !within;
                 node = node->getParent())
                within = (node == removed);
            if (!within)
                kept.add(mLibraries[i]);
        }
        mLibraries = kept;
        return 0;
    }
    case kMediaAssetsRemovedEventKind: {
        const auto* removed =
            static_cast<const CMediaAssetArray*>(event.getObjectParameter(kMediaAssetArrayEventParameter));
        // Without an array of matches there is nothing to clean up.
        if ((removed == nullptr) || (mMatchedAssets == nullptr))
            return 0;
        // A row may have matched the same asset before: every mention goes.
        std::unordered_set<const CMediaAsset*> gone;
        // Collected in a set first, so each match needs one lookup instead of a search through all
        // the removed assets.
        for (UInt32 i = 0; i < removed->getCount(); i++)
            gone.insert((*removed)[i]);
        CMediaAssetArray kept;
        for (UInt32 i = 0; i < mMatchedAssets->getCount(); i++)
            if (gone.count((*mMatchedAssets)[i]) == 0)
                kept.add((*mMatchedAssets)[i]);
        *mMatchedAssets = kept;
        return 0;
    }
    default:
        return CThreadX::handleEvent(event);
    }
}

// Used both for writing tree paths into a template and for looking them up in a row, so a template
// has to be imported with the separator it was written with.
void CMetadataImporter::setTreePathSeparator(const CString& separator)
{
    mTreePathSeparator = separator;
}

void CMetadataImporter::setColumnKind(UInt32 index, UInt32 kind)
{
    // Gaps are filled with ignored columns: setting index 4 in a list of one gives five entries,
    // with 1 to 3 ignored. Widening before the addition keeps a 64-bit build from wrapping the
    // highest index to 0.
    if (index >= mColumnKinds.size())
        mColumnKinds.resize(size_t(index) + 1, kMetadataImportColumnIgnored);
    mColumnKinds[index] = kind;
}

TNumericArray<UInt32> CMetadataImporter::getColumnKinds() const
{
    TNumericArray<UInt32> kinds(UInt32(mColumnKinds.size()));
    for (UInt32 kind : mColumnKinds)
        kinds.add(kind);
    return kinds;
}

// An identification kind may occur once at most, since one column position is kept for each.
// Metadata kinds may repeat, but at least one is required, or the import would have nothing to
// write.
bool CMetadataImporter::areColumnKindsValid() const
{
    bool seenLibrary = false, seenFilename = false, seenCDTrackIndex = false, seenCDName = false,
         seenTrack = false, seenIndex = false, seenMetadata = false;
    for (UInt32 kind : mColumnKinds) {
        bool* seen = nullptr;
        switch (kind) {
        case kMetadataImportColumnLibrary:
            seen = &seenLibrary;
            break;
        case kMetadataImportColumnFilename:
            seen = &seenFilename;
            break;
        case kMetadataImportColumnCDTrackIndex:
            seen = &seenCDTrackIndex;
            break;
        case kMetadataImportColumnCDName:
            seen = &seenCDName;
            break;
        case kMetadataImportColumnTrack:
            seen = &seenTrack;
            break;
        case kMetadataImportColumnIndex:
            seen = &seenIndex;
            break;
        default:
            if (sIsMetadataKind(kind))
                seenMetadata = true;
            break;
        }
        if (seen != nullptr) {
            if (*seen)
                return false;
            *seen = true;
        }
    }
    // Only the first-library method can do without a library column, as it doesn't use the cell's
    // text to choose.
    if ((mLibraryMatchMethod != kLibraryMatchFirst) && !seenLibrary)
        return false;
    switch (mAssetMatchMethod) {
    case kAssetMatchFilename:
        if (!seenFilename)
            return false;
        break;
    case kAssetMatchCDTrackIndex:
        if (!seenCDTrackIndex)
            return false;
        break;
    case kAssetMatchCDNameTrackIndex:
        if (!seenCDName || !seenTrack || !seenIndex)
            return false;
        break;
    default:
        break;
    }
    return seenMetadata;
}

// Reads the first rows without touching the job's position. The first row that can't be read ends
// the loop and its code is returned, yet the rows before it stay in the array: a file of two rows
// asked for five gives two rows and an error.
ResultCode CMetadataImporter::readColumnTitles(UInt32 rowCount, TNArray<TArray<CString>>& rows)
{
    if (!mInputFile.exists())
        return kMetadataImporterFileNotFoundError;
    rows.removeAll();
    // A file object of its own: the job's may be open at another row.
    CFileX file(mInputFile);
    ResultCode result = file.open(CFileX::kOpenModeRead);
    if (result != kNoError)
        return result;
    for (UInt32 i = 0; i < rowCount; i++) {
        TArray<CString> row;
        result = readDelimitedRow(file, mDelimiterKind, row);
        if (result != kNoError)
            break;
        rows.add(row);
    }
    (void)file.close();
    return result;
}

ResultCode CMetadataImporter::writeTemplateFile(const CFileX& file, UInt32 delimiterKind) const
{
    CFileX output(file);
    ResultCode result = kNoError;
    // Removed rather than written over, so that nothing of a longer old file can be left behind
    // the new rows.
    if (output.exists()) {
        result = output.remove();
        if (result != kNoError)
            return result;
    }
    result = output.open(CFileX::kOpenModeWrite);
    if (result != kNoError)
        return result;

    CMediaAssetArray assets;
    for (UInt32 i = 0; i < mLibraries.getCount(); i++) {
        if (mLibraryMatchMethod == kLibraryMatchFirst)
            assets.add(CMediaAssetArray(*mLibraries[i]));
        else
            assets.add(mLibraries[i]->getAllMediaAssets());
    }

    const bool comma = delimiterKind == kDelimiterKindComma;
    const CString separator = (delimiterKind == kDelimiterKindTab) ? CString("\t")
                              : comma                              ? CString(",")
                                                                   : CString();
    // In a comma file every cell is quoted, which keeps commas inside a name from splitting it:
    // the cell 7" Mix, A is written as "7"" Mix, A". Other files get the cells as they are.
    auto writeRow = [&](const TArray<CString>& cells) -> ResultCode {
        CString line;
        for (UInt32 i = 0; i < cells.getCount(); i++) {
            if (i > 0)
                line += separator;
            // Inner quotes doubled, as the reader undoes it: a name with a quote comes back whole.
            line += comma ? CString("\"") + cells[i].replacingSubStrings(CString("\""), CString("\"\"")) +
                                CString("\"")
                          : cells[i];
        }
        line += CString("\n");
        // The count written is that of the UTF-8 bytes, which can be more than the number of
        // characters.
        std::string bytes = line.getUTF8String();
        return output.write(bytes.data(), bytes.size());
    };

    // The titles are in the order of the cells written below: library, identification, then
    // metadata. Both parts have to change together.
    TArray<CString> header;
    switch (mLibraryMatchMethod) {
    case kLibraryMatchFirst:
        header.add(CString("Library Name (Optional For Import)"));
        break;
    case kLibraryMatchNameOrTreePath:
        header.add(CString("Library Name or Tree Path"));
        break;
    case kLibraryMatchTreePath:
        header.add(CString("Library Tree Path"));
        break;
    default:
        header.add(CString("Library Folder Path"));
        break;
    }
    switch (mAssetMatchMethod) {
    case kAssetMatchFilename:
        header.add(CString("Filename"));
        break;
    case kAssetMatchCDTrackIndex:
        header.add(CString("CD_Track_Index"));
        break;
    default:
        header.add(CString("CD Name")).add(CString("Track")).add(CString("Index"));
        break;
    }
    for (int i = 0; i < 3; i++)
        header.add(CString("Metadata Name"));
    header.add(CString("Add more columns as desired"));
    result = writeRow(header);

    CMediaAssetLibrary* firstLibrary = (mLibraries.getCount() > 0) ? mLibraries[0] : nullptr;
    for (UInt32 i = 0; (result == kNoError) && (i < assets.getCount()); i++) {
        CMediaAsset* asset = assets[i];
        CMediaAssetLibrary* library = asset->getMediaAssetLibrary();
        TArray<CString> cells;
        CString libraryCell;
        if (library != nullptr) {
            switch (mLibraryMatchMethod) {
            case kLibraryMatchFirst:
                libraryCell = library->getDisplayName(false, false);
                break;
            case kLibraryMatchNameOrTreePath:
                // An asset of the first library keeps an empty cell, which findRowLibrary() reads
                // as the first library again. Paths of the others are given relative to that
                // library.
                if (library != firstLibrary)
                    libraryCell = library->getPathString(firstLibrary, true, mTreePathSeparator);
                break;
            case kLibraryMatchTreePath:
                libraryCell = library->getPathString(nullptr, true, mTreePathSeparator);
                break;
            default:
                // The same expression that findRowAsset() compares with the cell, so the text
                // matches on import.
                libraryCell = library->getLocation().getURL().getFilesystemPath();
                break;
            }
        }
        cells.add(libraryCell);
        switch (mAssetMatchMethod) {
        case kAssetMatchFilename:
            cells.add(asset->getFilenamesString());
            break;
        case kAssetMatchCDTrackIndex:
            cells.add(asset->getString(kMediaAssetCDTrackIndexItemID));
            break;
        default:
            cells.add(asset->getString(kMediaAssetCDNameItemID));
            cells.add(CString(asset->getUInt16(kMediaAssetCDTrackItemID)));
            cells.add(CString(asset->getUInt16(kMediaAssetCDIndexItemID)));
            break;
        }
        // Four empty cells stand below the three "Metadata Name" titles and the one after them.
        // With the filename method, header and rows are both 1 + 1 + 4 = 6 cells wide; with CD
        // name, track and index both have 1 + 3 + 4 = 8.
        for (int j = 0; j < 4; j++)
            cells.add(CString());
        result = writeRow(cells);
    }

    // Closed even after a failed write. An error of the close counts only when no earlier one is
    // there to report.
    ResultCode closeResult = output.close();
    return (result != kNoError) ? result : closeResult;
}

ResultCode CMetadataImporter::start()
{
    // A paused job is still running, only asleep, so it is woken instead of started a second time.
    if (isRunning()) {
        sleep(0);
        return kNoError;
    }
    return CThreadX::start();
}

// Parks the job without ending it. The file stays open at its row and the counts stay, so start()
// goes on with the next row.
void CMetadataImporter::pause()
{
    if (isRunning())
        sleepUntil(std::numeric_limits<Float64>::infinity());
}

// Does the same as pause() and ignores the condition; the thread itself is ended by the
// destructor.
void CMetadataImporter::stop(const CCondition*)
{
    pause();
}

// Records which column holds which identification kind and builds the report titles. doWork calls
// it while the header is empty, which is true just once because "Library:" is added every time, so
// column kinds changed later don't move the recorded positions.
void CMetadataImporter::buildReportHeader()
{
    for (UInt32 column = 0; column < mColumnKinds.size(); column++) {
        switch (mColumnKinds[column]) {
        case kMetadataImportColumnLibrary:
            mLibraryColumn = column;
            break;
        case kMetadataImportColumnFilename:
            mFilenameColumn = column;
            break;
        case kMetadataImportColumnCDTrackIndex:
            mCDTrackIndexColumn = column;
            break;
        case kMetadataImportColumnCDName:
            mCDNameColumn = column;
            break;
        case kMetadataImportColumnTrack:
            mTrackColumn = column;
            break;
        case kMetadataImportColumnIndex:
            mIndexColumn = column;
            break;
        default:
            break;
        }
    }

    // The titles follow the order in which doWork and findRowAsset() add cells to the report row:
    // library, identification, then metadata columns from left to right.
    mReportHeader += CString("Library:");
    switch (mAssetMatchMethod) {
    case kAssetMatchFilename:
        mReportHeader += CString("Filename:");
        break;
    case kAssetMatchCDTrackIndex:
        mReportHeader += CString("CD Name_Track_Index:");
        break;
    default:
        mReportHeader += CString("CD Name:");
        mReportHeader += CString("Track:");
        mReportHeader += CString("Index:");
        break;
    }
    for (UInt32 kind : mColumnKinds) {
        if (!sIsMetadataKind(kind))
            continue;
        const CMetadataItem* item = (mRegistry != nullptr) ? mRegistry->getItem(kind) : nullptr;
        // A kind the registry does not know is shown by its code rather than failing the import.
        CString name = (item != nullptr) ? item->getName(1) : CString::forOSType(kind, false);
        mReportHeader += name + CString(":");
    }
}

void CMetadataImporter::finish()
{
    // The sleep is set before the event goes out. A listener that answers by calling start() can
    // then wake the job, where a sleep set afterwards would park it again.
    sleepUntil(std::numeric_limits<Float64>::infinity());
    if (mListener != nullptr)
        CEventHandler::sendEvent(CEvent(kMetadataImporterFinishedEventKind), mListener, true);
}

// The event is reused and points at the job's own header and row. The next doWork call empties
// that row, so a listener that wants to keep it must copy it. The counts are running totals, so
// any later event makes up for one held back.
void CMetadataImporter::sendProgress(bool force)
{
    UInt32 count = UInt32(mMatchedCount);
    UInt32 unmatched = mUnmatchedCount;
    mProgressEvent.setObjectParameter(kMetadataImporterReportHeaderParameter, &mReportHeader);
    mProgressEvent.setObjectParameter(kMetadataImporterReportRowParameter, &mReportRow);
    mProgressEvent.setParameter(kMetadataImporterMatchedCountParameter, kEventParameterTypeUInt32,
                                sizeof(count), &count);
    mProgressEvent.setParameter(kMetadataImporterUnmatchedCountParameter, kEventParameterTypeUInt32,
                                sizeof(unmatched), &unmatched);
    if (mListener != nullptr)
        CEventHandler::sendEvent(mProgressEvent, mListener, force);
}

// Sets libraryText even when no library is found, so that the report can show what the row asked
// for. A null result makes the row unmatched, except with folder paths, where findRowAsset() does
// its own search.
CMediaAssetLibrary* CMetadataImporter::findRowLibrary(const TArray<CString>& row, CString& libraryText) const
{
    CMediaAssetLibrary* first = (mLibraries.getCount() > 0) ? mLibraries[0] : nullptr;
    // A row without a library cell falls back on the first library and is reported under that
    // library's name.
    if (!sHasCell(row, mLibraryColumn)) {
        libraryText = (first != nullptr) ? first->getDisplayName(false, false) : CString();
        return first;
    }
    libraryText = row[mLibraryColumn];
    switch (mLibraryMatchMethod) {
    // The cell's text is shown in the report but has no say in the choice.
    case kLibraryMatchFirst:
        return first;
    case kLibraryMatchNameOrTreePath:
        if (libraryText.isEmpty())
            return first;
        for (UInt32 i = 0; i < mLibraries.getCount(); i++)
            if (CMediaAssetLibrary* found =
                    mLibraries[i]->findChildByPathKey(libraryText, false, mTreePathSeparator))
                return found;
        return nullptr;
    case kLibraryMatchTreePath:
        for (UInt32 i = 0; i < mLibraries.getCount(); i++)
            if (CMediaAssetLibrary* found =
                    mLibraries[i]->findChildByPathKey(libraryText, true, mTreePathSeparator))
                return found;
        return nullptr;
    default:
        // Folder paths are matched together with the asset.
        return nullptr;
    }
}

// Besides searching, this adds the CD cells to the report row, so it must run once per row and
// after the library text has been added. The filename cell is added by doWork instead.
CMediaAsset* CMetadataImporter::findRowAsset(const TArray<CString>& row, CMediaAssetLibrary* library,
                                             const CString& libraryText)
{
    const CString filename = sCell(row, mFilenameColumn);
    // Compares the whole filenames text and takes the first asset that has it.
    auto findByFilename = [&filename](const CMediaAssetLibrary& inLibrary) -> CMediaAsset* {
        for (UInt32 i = 0; i < inLibrary.getNumMediaAssets(); i++) {
            CMediaAsset* asset = inLibrary.getMediaAssetAtIndex(i);
            if (asset->getFilenamesString() == filename)
                return asset;
        }
        return nullptr;
    };

    if (mLibraryMatchMethod == kLibraryMatchFolderPath) {
        if (!sHasCell(row, mLibraryColumn))
            return nullptr;
        // Several libraries may have the same folder path, so the search goes on when one of them
        // doesn't hold the file.
        for (UInt32 i = 0; i < mLibraries.getCount(); i++) {
            if (mLibraries[i]->getLocation().getURL().getFilesystemPath() != libraryText)
                continue;
            if (CMediaAsset* asset = findByFilename(*mLibraries[i]))
                return asset;
        }
        return nullptr;
    }

    switch (mAssetMatchMethod) {
    case kAssetMatchFilename:
        return (library != nullptr) ? findByFilename(*library) : nullptr;

    case kAssetMatchCDTrackIndex: {
        CString text = sCell(row, mCDTrackIndexColumn);
        // Added before the checks, so the report row gets its cell even when there is no library
        // or no match.
        mReportRow += text;
        if ((library == nullptr) || !sHasCell(row, mCDTrackIndexColumn))
            return nullptr;
        for (UInt32 i = 0; i < library->getNumMediaAssets(); i++) {
            CMediaAsset* asset = library->getMediaAssetAtIndex(i);
            if (asset->getString(kMediaAssetCDTrackIndexItemID) == text)
                return asset;
        }
        return nullptr;
    }

    default: {
        if (!sHasCell(row, mCDNameColumn) || !sHasCell(row, mTrackColumn) || !sHasCell(row, mIndexColumn)) {
            // Three empty cells stand in for name, track and index, or the metadata cells would
            // slide under the wrong titles.
            mReportRow += CString();
            mReportRow += CString();
            mReportRow += CString();
            return nullptr;
        }
        CString name = row[mCDNameColumn], track = row[mTrackColumn], index = row[mIndexColumn];
        mReportRow += name;
        mReportRow += track;
        mReportRow += index;
        if (library == nullptr)
            return nullptr;
        // Track and index are compared as numbers, so "02" in the file matches track 2, while the
        // CD name has to be equal as text.
        UInt16 trackNumber = track.getUInt16(10), indexNumber = index.getUInt16(10);
        for (UInt32 i = 0; i < library->getNumMediaAssets(); i++) {
            CMediaAsset* asset = library->getMediaAssetAtIndex(i);
            if ((asset->getString(kMediaAssetCDNameItemID) == name) &&
                (asset->getUInt16(kMediaAssetCDTrackItemID) == trackNumber) &&
                (asset->getUInt16(kMediaAssetCDIndexItemID) == indexNumber))
                return asset;
        }
        return nullptr;
    }
    }
}

void CMetadataImporter::doWork()
{
    // Must come before any lookup, as it also finds the column positions that the lookups use.
    if (mReportHeader.getCount() == 0)
        buildReportHeader();

    // The file stays open between calls, and its position is what makes each call read the next
    // row. If it can't be opened, the run ends with no progress event.
    if (!mInputFile.isOpen() && (mInputFile.open(CFileX::kOpenModeRead) != kNoError)) {
        finish();
        return;
    }

    mReportRow.removeAll();
    TArray<CString> row;
    // The end of the file arrives here as a failed read, just like a real error. The forced
    // progress event carries the final counts, with an empty report row.
    if (readDelimitedRow(mInputFile, mDelimiterKind, row) != kNoError) {
        sendProgress(true);
        finish();
        return;
    }

    CString libraryText;
    CMediaAssetLibrary* library = findRowLibrary(row, libraryText);
    mReportRow += libraryText;
    if (mAssetMatchMethod == kAssetMatchFilename)
        mReportRow += sCell(row, mFilenameColumn);

    CMediaAsset* asset = findRowAsset(row, library, libraryText);
    if (asset != nullptr) {
        // Two rows that match the same asset add it twice, so the array follows the rows and isn't
        // a set of distinct assets.
        if (mMatchedAssets != nullptr)
            mMatchedAssets->add(asset);
        mMatchedCount++;
    } else
        mUnmatchedCount++;

    for (UInt32 column = 0; column < mColumnKinds.size(); column++) {
        UInt32 kind = mColumnKinds[column];
        if (!sIsMetadataKind(kind))
            continue;
        // An empty cell that is present replaces the asset's value with an empty text; a row that
        // ends before this column leaves the value alone. Either way one cell goes into the
        // report, which keeps it in line with the titles.
        if ((asset != nullptr) && sHasCell(row, column)) {
            asset->setString(kind, row[column]);
            mReportRow += row[column];
        } else
            mReportRow += CString();
    }
    sendProgress(false);
}
