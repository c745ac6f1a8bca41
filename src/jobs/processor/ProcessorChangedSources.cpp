#include "jobs/processor/ProcessorChangedSources.h"

#include "framework/CFileX.h"
#include "jobs/importer/ImportFileIdentification.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/StoredTrackValues.h"
#include "processing/units/RecordedSources.h"
#include "toolbox/CLogFile.h"

#include <cmath>

namespace {

// Dates are kept as seconds in a double: a date read again from the same file compares equal, but one kept
// through a store of less precision need not to the last bit. A replacement's differ by far more.
constexpr Float64 kDateTolerance = 0.001;

// What of the file's size and times differs from its record: "its size (… recorded, … now)", "its
// modification time", "its creation time", joined; empty when nothing the record holds differs. An item the
// record lacks (an older library) is not compared.
CString sChangesSinceImport(const CFileMediaInfo& record, const CFileX& file)
{
    CString changes;
    auto add = [&changes](const CString& change) {
        changes += (changes.isEmpty() ? CString() : CString(", ")) + change;
    };
    if (record.hasValue(kImportDataForkSizeItemID)) {
        const UInt64 recorded = record.getUInt64(kImportDataForkSizeItemID);
        const UInt64 now = file.getSize();
        if (now != recorded)
            add(CString("its size (") + CString(recorded) + CString(" bytes at its import, ") + CString(now) +
                CString(" now)"));
    }
    if (record.hasValue(kImportModificationDateItemID) &&
        (std::fabs(file.getModificationDate() - record.getFloat64(kImportModificationDateItemID)) >
         kDateTolerance))
        add(CString("its modification time"));
    if (record.hasValue(kImportCreationDateItemID) &&
        (std::fabs(file.getCreationDate() - record.getFloat64(kImportCreationDateItemID)) > kDateTolerance))
        add(CString("its creation time"));
    return changes;
}

} // namespace

SChangedSource findSourceNotAsRecorded(const CMediaAsset& asset, const TPtrArray<CFileX*>& files)
{
    const CString head("Media Asset Processor - ");
    for (UInt32 i = 0; (i < files.getCount()) && (i < asset.getNumFileMediaInfos()); i++) {
        const CFileMediaInfo& record = *asset.getFileMediaInfoAtIndex(i);
        CFileX file(*files[i]);
        const CString changes = sChangesSinceImport(record, file);
        const CString name = record.getFilename();
        const SRecordedSource now = readRecordedSource(record, file);
        if (changes.isEmpty() && (now.mOutcome == SRecordedSource::EOutcome::kAsRecorded))
            continue;
        SChangedSource refused;
        refused.mName = name;
        refused.mChangedSinceImport = !changes.isEmpty();
        const CString changed = name + CString(" changed since it was imported (") + changes + CString(")");
        if (now.mOutcome == SRecordedSource::EOutcome::kUnreadable) {
            // A file as it was imported that no reader identifies is damaged, not its record: its reading
            // fails as the conversion begins, and that says so.
            if (!refused.mChangedSinceImport)
                continue;
            refused.mReason = CString("the file changed since it was imported and is no longer one the "
                                      "program can read");
            logMessage(head + changed + CString(" and can no longer be read; it is not converted"));
            return refused;
        }
        const CString recorded = describeRecordedAudio(record);
        const CString holds = describeRecordedAudio(*now.mFile);
        if (now.mOutcome == SRecordedSource::EOutcome::kAsRecorded) {
            logMessage(head + changed + CString("; its audio is still ") + recorded +
                       CString(", and it is read as it is now"));
            continue;
        }
        if (refused.mChangedSinceImport) {
            refused.mReason = CString("the file changed since it was imported: it is now ") + holds +
                              CString(", where its library recorded ") + recorded +
                              CString("; Update Library reads it again");
            logMessage(head + changed + CString(": it is now ") + holds +
                       CString(", where its library recorded ") + recorded +
                       CString("; it is not converted"));
        } else {
            // The file as it was imported, and a record of other audio: the record is wrong, not the file.
            refused.mReason = CString("the library's record of the file is damaged: it records ") + recorded +
                              CString(", where the file holds ") + holds +
                              CString("; Update Library reads it again");
            logMessage(head + CString("the library's record of ") + name + CString(" (") + recorded +
                       CString(") is not the file's audio (") + holds + CString("); it is not converted"));
        }
        return refused;
    }
    return {};
}
