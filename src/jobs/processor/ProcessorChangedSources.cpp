/*
 * Pairs an asset's files with their library records and reads each file again, stopping at the
 * first whose audio is not what was recorded. A match lets the loop go on, in one case after the
 * record is updated. A mismatch is logged and returned with its reason, and an empty result means
 * that nothing was refused.
 */
#include "jobs/processor/ProcessorChangedSources.h"

#include "framework/CFileX.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/StoredTrackValues.h"
#include "processing/units/RecordedSources.h"
#include "toolbox/CLogFile.h"

SChangedSource findSourceNotAsRecorded(CMediaAsset& asset, const TPtrArray<CFileX*>& files,
                                       bool logReadAsItIs, CIdentifiedSources* identified)
{
    const CString head("Media Asset Processor - ");
    // Files and records are paired by index, so both lists must be in the same order. The shorter
    // one ends the loop.
    for (UInt32 i = 0; (i < files.getCount()) && (i < asset.getNumFileMediaInfos()); i++) {
        const CFileMediaInfo& record = *asset.getFileMediaInfoAtIndex(i);
        const SRecordedSource now = readRecordedSource(record, *files[i], identified);
        const CString& changes = now.mChangesSinceImport;
        const CString name = record.getFilename();
        const CString changed = name + CString(" changed since it was imported (") + changes + CString(")");
        const CString reason = describeSourceRefusal(record, now);
        if ((now.mOutcome == SRecordedSource::EOutcome::kAsRecorded) ||
            (now.mOutcome == SRecordedSource::EOutcome::kReadBetterNow)) {
            // Logged before the update below, since record refers to the asset's own entry and the
            // text needs the audio as it was recorded.
            if (logReadAsItIs && !changes.isEmpty())
                logMessage(head + changed + CString("; its audio is still ") + describeRecordedAudio(record) +
                           CString(", and it is read as it is now"));
            if (now.mOutcome == SRecordedSource::EOutcome::kReadBetterNow)
                bringRecordUpToDate(asset, i, *now.mFile);
            continue;
        }
        // A file as it was imported that no reader identifies is damaged, not its record: its reading
        // fails as the conversion begins, and that says so.
        if (reason.isEmpty())
            continue;
        // The first refusal ends the check: later files are not read, while records updated
        // earlier in the loop stay updated.
        SChangedSource refused;
        refused.mName = name;
        refused.mChangedSinceImport = !changes.isEmpty();
        refused.mReason = reason;
        // Returns before now.mFile is dereferenced below, so this outcome needs no description of
        // the file's present audio.
        if (now.mOutcome == SRecordedSource::EOutcome::kUnreadable) {
            logMessage(head + changed + CString(" and can no longer be read; it is not converted"));
            return refused;
        }
        const CString recorded = describeRecordedAudio(record);
        const CString holds = describeRecordedAudio(*now.mFile);
        if (refused.mChangedSinceImport)
            logMessage(head + changed + CString(": it is now ") + holds +
                       CString(", where its library recorded ") + recorded +
                       CString("; it is not converted"));
        else
            logMessage(head + CString("the library's record of ") + name + CString(" (") + recorded +
                       CString(") is not the file's audio (") + holds + CString("); it is not converted"));
        return refused;
    }
    return {};
}
