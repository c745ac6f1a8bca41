#include "processing/units/RecordedSources.h"

#include "framework/CFileX.h"
#include "library/CMediaAsset.h"
#include "library/CMediaFileMetadata.h"
#include "library/StoredTrackValues.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/units/EarlierReadings.h"
#include "processing/units/IdentifiedSources.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// What the importer recorded of the file: the size of its data ("Data Fork Size") and its times.
constexpr UInt32 kImportedDataForkSizeItemID = 'FIda';
constexpr UInt32 kImportedCreationDateItemID = 'FlCD';
constexpr UInt32 kImportedModificationDateItemID = 'FlMD';

// Dates are kept as seconds in a double: a date read again from the same file compares equal, but one kept
// through a store of less precision need not to the last bit. A replacement's differ by far more.
constexpr Float64 kDateTolerance = 0.001;

} // namespace

CString describeChangesSinceImport(const CFileMediaInfo& record, const CFileX& file)
{
    CString changes;
    auto add = [&changes](const CString& change) {
        changes += (changes.isEmpty() ? CString() : CString(", ")) + change;
    };
    if (record.hasValue(kImportedDataForkSizeItemID)) {
        const UInt64 recorded = record.getUInt64(kImportedDataForkSizeItemID);
        const UInt64 now = file.getSize();
        if (now != recorded)
            add(CString("its size (") + CString(recorded) + CString(" bytes at its import, ") + CString(now) +
                CString(" now)"));
    }
    if (record.hasValue(kImportedModificationDateItemID) &&
        (std::fabs(file.getModificationDate() - record.getFloat64(kImportedModificationDateItemID)) >
         kDateTolerance))
        add(CString("its modification time"));
    if (record.hasValue(kImportedCreationDateItemID) &&
        (std::fabs(file.getCreationDate() - record.getFloat64(kImportedCreationDateItemID)) > kDateTolerance))
        add(CString("its creation time"));
    return changes;
}

namespace {

// A length the record gives where the file states a shorter one, though the file is as large as its
// import recorded: the record's is damaged (2^62 frames of a two-second file), and a reader held to it
// would tell the whole file as cut short. Without a recorded size (an older library's record) a shorter
// file may be one cut short since, which the reader tells.
bool sRecordedLengthIsBeyondFile(bool sizeRecorded, const CAudioTrackMediaInfo& record,
                                 const CAudioTrackMediaInfo& now)
{
    const SInt64 stated = now.getDuration().getSampleCount();
    return sizeRecorded && (stated > 0) && (record.getDuration().getSampleCount() > stated);
}

} // namespace

SRecordedSource readRecordedSource(const CFileMediaInfo& record, const CFileX& file,
                                   CIdentifiedSources* identified)
{
    static std::once_flag sRegistered;
    std::call_once(sRegistered, [] {
        registerErrorDescription(kSourceNotAsRecordedError, CString("Source Not As Its Library Recorded"));
    });
    SRecordedSource source;
    source.mChangesSinceImport = describeChangesSinceImport(record, file);
    std::unique_ptr<CFileMediaInfo> now = (identified != nullptr) ? identified->find(file) : nullptr;
    if (!now) {
        // The file as it is before it is identified: what is found is kept only if it is still that file.
        SFileIdentity before;
        const bool known = file.getOpenIdentity(before);
        CFileX identifying(file);
        now = std::make_unique<CFileMediaInfo>(nullptr);
        CMediaFileMetadata metadata;
        if (!CMediaFileRegistry::canIDFile(&identifying, now.get(), &metadata))
            return source;
        if (known && (identified != nullptr))
            identified->keep(file, before, *now);
    }
    now->setFilename(record.getFilename());
    if (isRecordedAudioOfFile(record, *now))
        source.mOutcome = SRecordedSource::EOutcome::kAsRecorded;
    else if (isEarlierReadingOfFile(record, *now))
        source.mOutcome = SRecordedSource::EOutcome::kReadBetterNow;
    else
        source.mOutcome = SRecordedSource::EOutcome::kOtherAudio;
    source.mFile = std::move(now);
    return source;
}

CString describeSourceRefusal(const CFileMediaInfo& record, const SRecordedSource& source)
{
    const bool changed = !source.mChangesSinceImport.isEmpty();
    switch (source.mOutcome) {
    case SRecordedSource::EOutcome::kAsRecorded:
    case SRecordedSource::EOutcome::kReadBetterNow:
        return CString();
    case SRecordedSource::EOutcome::kUnreadable:
        // A file as it was imported that no reader identifies is damaged, not its record: reading it
        // fails, and says so.
        return changed
                   ? CString("the file changed since it was imported and is no longer one the program can "
                             "read")
                   : CString();
    case SRecordedSource::EOutcome::kOtherAudio:
        break;
    }
    const CString recorded = describeRecordedAudio(record);
    const CString holds = describeRecordedAudio(*source.mFile);
    if (changed)
        return CString("the file changed since it was imported: it is now ") + holds +
               CString(", where its library recorded ") + recorded +
               CString("; Update Library reads it again");
    // The file as it was imported, and a record of other audio: the record is wrong, not the file.
    return CString("the library's record of the file is damaged: it records ") + recorded +
           CString(", where the file holds ") + holds + CString("; Update Library reads it again");
}

void bringRecordUpToDate(CMediaAsset& asset, UInt32 index, const CFileMediaInfo& now)
{
    CFileMediaInfo* record = asset.getFileMediaInfoAtIndex(index);
    if ((record == nullptr) || (record->getNumAudioTrackMediaInfos() != now.getNumAudioTrackMediaInfos()))
        return;
    const CString before = describeRecordedAudio(*record);
    for (UInt32 t = 0; t < now.getNumAudioTrackMediaInfos(); t++) {
        CAudioTrackMediaInfo& track = *record->getAudioTrackMediaInfoAtIndex(t);
        track.setChannelMap(now.getAudioTrackMediaInfoAtIndex(t)->getChannelMap());
        track.setChannelMask(now.getAudioTrackMediaInfoAtIndex(t)->getChannelMask());
    }
    asset.filesChanged();
    asset.getKeptSearchTexts().forget();
    asset.setLibraryModified();
    logMessage(CString("The library's record of \"") + record->getFilename() + CString("\" (") + before +
               CString(") is the file as an earlier version read it; it is read as it is now, ") +
               describeRecordedAudio(now) + CString(", and the record brought up to date"));
}

ResultCode readRecordedSources(CMediaAsset& asset, const TPtrArray<CFileX*>& files,
                               std::vector<std::unique_ptr<CFileMediaInfo>>* current, CString* reason,
                               CIdentifiedSources* identified)
{
    const UInt32 count = std::min(files.getCount(), asset.getNumFileMediaInfos());
    for (UInt32 i = 0; i < count; i++) {
        const CFileMediaInfo& record = *asset.getFileMediaInfoAtIndex(i);
        SRecordedSource source = readRecordedSource(record, *files[i], identified);
        const CString refusal = describeSourceRefusal(record, source);
        if (source.mOutcome == SRecordedSource::EOutcome::kUnreadable) {
            // A file that can't be opened says why; one that opens holds no audio a reader finds any more.
            CFileX file(*files[i]);
            const ResultCode opened = file.open(CFileX::kOpenModeRead);
            if (opened == kNoError)
                (void)file.close();
            LogError(CString("\"") + record.getFilename() + CString("\" can no longer be identified"),
                     CString("reading a file of ") + asset.getFilenamesString());
            if (reason != nullptr)
                *reason = refusal;
            return (opened != kNoError) ? opened : kMediaFileCouldNotReadAudioTrackError;
        }
        if (source.mOutcome == SRecordedSource::EOutcome::kOtherAudio) {
            LogError(CString("\"") + record.getFilename() + CString("\" is not read: ") + refusal,
                     CString("reading a file of ") + asset.getFilenamesString());
            if (reason != nullptr)
                *reason = refusal;
            return kSourceNotAsRecordedError;
        }
        if (source.mOutcome == SRecordedSource::EOutcome::kReadBetterNow)
            bringRecordUpToDate(asset, i, *source.mFile);
        // A file as large as it was imported is the file its record's length was read from: a reader
        // that finds less of it (a copy cut short) says how much is missing. One of another size is read
        // to its own end, as the file it is now.
        CFileX file(*files[i]);
        const bool sizeRecorded = record.hasValue(kImportedDataForkSizeItemID);
        if (!sizeRecorded || (record.getUInt64(kImportedDataForkSizeItemID) == file.getSize())) {
            for (UInt32 t = 0; t < record.getNumAudioTrackMediaInfos(); t++) {
                const CAudioTrackMediaInfo& recorded = *record.getAudioTrackMediaInfoAtIndex(t);
                CAudioTrackMediaInfo& now = *source.mFile->getAudioTrackMediaInfoAtIndex(t);
                if (!sRecordedLengthIsBeyondFile(sizeRecorded, recorded, now)) {
                    now.getDuration() = recorded.getDuration();
                    continue;
                }
                LogWarning(CString("The library's record of \"") + record.getFilename() +
                               CString("\" is damaged: it records a length of ") +
                               CString(recorded.getDuration().getSampleCount()) +
                               CString(" sample frames, where the file states ") +
                               CString(now.getDuration().getSampleCount()) +
                               CString("; the file's own length is read; Update Library reads it again"),
                           CString("reading a file of ") + asset.getFilenamesString());
            }
        } else if ((record.getNumAudioTrackMediaInfos() > 0) &&
                   (source.mFile->getNumAudioTrackMediaInfos() > 0)) {
            // Changed after the run looked at it (the check before a run tells the others): the log says
            // so, and how long the file is now against its record.
            LogWarning(
                CString("\"") + record.getFilename() + CString("\" changed since it was imported (") +
                    CString(record.getUInt64(kImportedDataForkSizeItemID)) + CString(" bytes then, ") +
                    CString(file.getSize()) + CString(" now): it is read as it is now, ") +
                    CString(source.mFile->getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount()) +
                    CString(" sample frames, where its library recorded ") +
                    CString(record.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount()),
                CString("reading a file of ") + asset.getFilenamesString());
        }
        if (current != nullptr)
            current->push_back(std::move(source.mFile));
    }
    return kNoError;
}
