#include "processing/units/RecordedSources.h"

#include "framework/CFileX.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMultiFileMediaInfo.h"
#include "library/StoredTrackValues.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <mutex>

namespace {

// The size of the file's data, as the importer recorded it ("Data Fork Size").
constexpr UInt32 kImportedDataForkSizeItemID = 'FIda';

} // namespace

SRecordedSource readRecordedSource(const CFileMediaInfo& record, const CFileX& file)
{
    static std::once_flag sRegistered;
    std::call_once(sRegistered, [] {
        registerErrorDescription(kSourceNotAsRecordedError, CString("Source Not As Its Library Recorded"));
    });
    SRecordedSource source;
    CFileX identified(file);
    auto now = std::make_unique<CFileMediaInfo>(nullptr);
    CMediaFileMetadata metadata;
    if (!CMediaFileRegistry::canIDFile(&identified, now.get(), &metadata))
        return source;
    now->setFilename(record.getFilename());
    source.mOutcome = isRecordedAudioOfFile(record, *now) ? SRecordedSource::EOutcome::kAsRecorded
                                                          : SRecordedSource::EOutcome::kOtherAudio;
    source.mFile = std::move(now);
    return source;
}

ResultCode readRecordedSources(const CMultiFileMediaInfo& media, const TPtrArray<CFileX*>& files,
                               std::vector<std::unique_ptr<CFileMediaInfo>>* current)
{
    const UInt32 count = std::min(files.getCount(), media.getNumFileMediaInfos());
    for (UInt32 i = 0; i < count; i++) {
        const CFileMediaInfo& record = *media.getFileMediaInfoAtIndex(i);
        SRecordedSource source = readRecordedSource(record, *files[i]);
        if (source.mOutcome == SRecordedSource::EOutcome::kUnreadable) {
            // A file that can't be opened says why; one that opens holds no audio a reader finds any more.
            CFileX file(*files[i]);
            const ResultCode opened = file.open(CFileX::kOpenModeRead);
            if (opened == kNoError)
                (void)file.close();
            LogError(CString("\"") + record.getFilename() + CString("\" can no longer be identified"),
                     CString("reading a file of ") + media.getFilenamesString());
            return (opened != kNoError) ? opened : kMediaFileCouldNotReadAudioTrackError;
        }
        if (source.mOutcome == SRecordedSource::EOutcome::kOtherAudio) {
            LogError(CString("The library's record of \"") + record.getFilename() +
                         CString("\" is not the file's audio: it records ") + describeRecordedAudio(record) +
                         CString(", where the file holds ") + describeRecordedAudio(*source.mFile) +
                         CString("; Update Library reads it again"),
                     CString("reading a file of ") + media.getFilenamesString());
            return kSourceNotAsRecordedError;
        }
        // A file as large as it was imported is the file its record's length was read from: a reader
        // that finds less of it (a copy cut short) says how much is missing. One of another size is read
        // to its own end, as the file it is now.
        CFileX file(*files[i]);
        if (!record.hasValue(kImportedDataForkSizeItemID) ||
            (record.getUInt64(kImportedDataForkSizeItemID) == file.getSize()))
            for (UInt32 t = 0; t < record.getNumAudioTrackMediaInfos(); t++)
                source.mFile->getAudioTrackMediaInfoAtIndex(t)->getDuration() =
                    record.getAudioTrackMediaInfoAtIndex(t)->getDuration();
        else if ((record.getNumAudioTrackMediaInfos() > 0) && (source.mFile->getNumAudioTrackMediaInfos() > 0)) {
            // Changed after the run looked at it (the check before a run tells the others): the log says
            // so, and how long the file is now against its record.
            LogWarning(CString("\"") + record.getFilename() + CString("\" changed since it was imported (") +
                           CString(record.getUInt64(kImportedDataForkSizeItemID)) + CString(" bytes then, ") +
                           CString(file.getSize()) + CString(" now): it is read as it is now, ") +
                           CString(source.mFile->getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount()) +
                           CString(" sample frames, where its library recorded ") +
                           CString(record.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount()),
                       CString("reading a file of ") + media.getFilenamesString());
        }
        if (current != nullptr)
            current->push_back(std::move(source.mFile));
    }
    return kNoError;
}
