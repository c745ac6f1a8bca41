#include "jobs/importer/ImportGrouping.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/split/CSplitAudioFileRegistry.h"
#include "media/split/SplitChannelSuffixes.h"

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

// Moves to the match list, for each suffix in order, the first pending file of that suffix. Suffixes match
// whatever their case: the stored sets keep mixed-case suffixes ("Ls", "LF") that the file names were
// recognised by in any case, and the 6.1 set's "LF" must take the file a 5.1 set's "Lf" recognised.
FileRecords sTakeMatches(FileRecords& pending, const std::vector<CString>& suffixes)
{
    FileRecords matched;
    for (const CString& suffix : suffixes) {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if ((*it)->mChannelSuffix.equals(suffix, CString::kCompareFlagsSearch)) {
                matched.push_back(std::move(*it));
                pending.erase(it);
                break;
            }
        }
    }
    return matched;
}

// A complete match of the set as a split of another layout of its channel count names it: the set's
// suffixes for the speakers both name, the program's for those the set lacks (the side pair of a 7.1 of
// side and rear pairs). Empty, with the pending files as they were, when no such layout matches whole.
FileRecords sTakeLayoutMatches(FileRecords& pending, const CSplitAudioFileExtensionSet& set, UInt16& layout)
{
    TPtrArray<const CString*> names = CAudioTrackMediaInfo::sGetChannelMapNames(set.getChannelCount(), false);
    for (UInt32 i = 0; i < names.getCount(); i++) {
        UInt16 candidate = CAudioTrackMediaInfo::sGetChannelMapForName(*names[i]);
        std::vector<CString> suffixes = splitsuffixes::getChannelSuffixes(set, candidate);
        if (!splitsuffixes::namesSpeakersTheSetLacks(set, suffixes))
            continue;
        FileRecords matched = sTakeMatches(pending, suffixes);
        if (matched.size() == suffixes.size()) {
            layout = candidate;
            return matched;
        }
        for (std::unique_ptr<ImportFileRecord>& file : matched)
            pending.push_back(std::move(file));
    }
    return {};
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

        std::vector<CString> suffixes;
        for (UInt32 channel = 0; channel < channelCount; channel++)
            suffixes.push_back(set->getExtensionAtIndex(channel));
        UInt16 layout = set->getChannelMap();
        FileRecords matched = sTakeMatches(pending, suffixes);
        if ((matched.size() != channelCount) && !matched.empty()) {
            for (std::unique_ptr<ImportFileRecord>& file : matched)
                pending.push_back(std::move(file));
            matched = sTakeLayoutMatches(pending, *set, layout);
        }
        if (matched.empty())
            continue;
        if (matched.size() == channelCount) {
            sMakeAsset(state, record, matched, layout);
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
