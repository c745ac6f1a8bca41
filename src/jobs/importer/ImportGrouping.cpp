#include "jobs/importer/ImportGrouping.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/split/CSplitAudioFileRegistry.h"

#include <vector>

namespace {

using FileRecords = std::vector<std::unique_ptr<ImportFileRecord>>;

bool sIsMono(const CFileMediaInfo& fileMediaInfo)
{
    return (fileMediaInfo.getNumAudioTrackMediaInfos() == 1) &&
           (fileMediaInfo.getNumVideoTrackMediaInfos() == 0) &&
           (fileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getChannels() == 1);
}

// Makes the asset of the files (in order) in the record's library, hands it to the importer's list and
// reports it. A channel map of 0 leaves the asset's map alone (a single file).
void sMakeAsset(SImporterState& state, ImportLibraryRecord& record, FileRecords& files, UInt16 channelMap)
{
    CMediaAsset* asset = new CMediaAsset(*record.mLibrary);
    record.mAssetsCreated++;
    state.mImportedAssets.add(asset);

    // Before the files go in: the map of a set that has one channel could not be set on one file.
    if (channelMap != 0)
        asset->setAudioChannelMap(0, channelMap);
    for (std::unique_ptr<ImportFileRecord>& file : files) {
        asset->addFileMediaInfo(file->mFileMediaInfo);
        file->mFileMediaInfo = nullptr;
    }
    asset->getMediaFileMetadata() = *files.front()->mMetadata;
    asset->updateAvailability();

    state.mProgressEvent.setObjectParameter(kImporterAssetParameter, asset);
    if (state.mListener != nullptr)
        CEventHandler::sendEvent(state.mProgressEvent, state.mListener, true);
}

void sMakeSingleAsset(SImporterState& state, ImportLibraryRecord& record,
                      std::unique_ptr<ImportFileRecord> file)
{
    FileRecords files;
    files.push_back(std::move(file));
    sMakeAsset(state, record, files, 0);
}

void sFlush(SImporterState& state, ImportLibraryRecord& record)
{
    FileRecords& pending = record.mPendingFiles;
    if (pending.empty())
        return;

    UInt32 setIndex = CSplitAudioFileRegistry::getExtensionSetCount(0);
    while (setIndex > 0) {
        CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getExtensionSetAtIndex(--setIndex);
        if (set == nullptr)
            continue;
        UInt32 channelCount = set->getChannelCount();
        if ((channelCount == 0) || (pending.size() < channelCount))
            continue;

        FileRecords matched;
        for (UInt32 channel = 0; channel < channelCount; channel++) {
            CString extension = set->getExtensionAtIndex(channel);
            for (auto it = pending.begin(); it != pending.end(); ++it) {
                if ((*it)->mChannelSuffix.equals(extension, CString::kCompareFlagsDefault)) {
                    matched.push_back(std::move(*it));
                    pending.erase(it);
                    break;
                }
            }
        }
        if (matched.empty())
            continue;
        if (matched.size() == channelCount) {
            sMakeAsset(state, record, matched, set->getChannelMap());
            // A complete set may leave the files of another behind: start again from the last set.
            setIndex = CSplitAudioFileRegistry::getExtensionSetCount(0);
        } else {
            for (std::unique_ptr<ImportFileRecord>& file : matched)
                pending.push_back(std::move(file));
        }
    }

    // Moved out first, so that the list is empty by the time listeners hear of the assets.
    FileRecords rest;
    rest.swap(pending);
    for (std::unique_ptr<ImportFileRecord>& file : rest)
        sMakeSingleAsset(state, record, std::move(file));
}

} // namespace

ImportFileRecord::ImportFileRecord(CFileMediaInfo* fileMediaInfo, CMediaFileMetadata* metadata)
    : mFileMediaInfo(fileMediaInfo), mMetadata(metadata)
{
    CMediaFileRegistry::separateFilename(fileMediaInfo->getFilename(), &mBaseName, nullptr, &mChannelSuffix,
                                         0xFFFF);
}

ImportFileRecord::~ImportFileRecord()
{
    delete mFileMediaInfo;
}

void groupImportedFile(SImporterState& state, ImportLibraryRecord& record, CFileMediaInfo* fileMediaInfo,
                       CMediaFileMetadata* metadata)
{
    if (fileMediaInfo == nullptr) {
        delete metadata;
        sFlush(state, record);
        return;
    }
    if (metadata == nullptr)
        metadata = new CMediaFileMetadata();

    auto file = std::make_unique<ImportFileRecord>(fileMediaInfo, metadata);
    if (file->mBaseName.equals(record.mCurrentBaseName, CString::kCompareFlagsDefault)) {
        if (sIsMono(*fileMediaInfo)) {
            record.mCurrentBaseName = file->mBaseName;
            record.mPendingFiles.push_back(std::move(file));
        } else
            // Files pending under the same base name stay pending.
            sMakeSingleAsset(state, record, std::move(file));
        return;
    }

    sFlush(state, record);
    record.mCurrentBaseName = file->mBaseName;
    record.mPendingFiles.push_back(std::move(file));
}
