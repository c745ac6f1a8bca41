#include "jobs/importer/ImportGrouping.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "library/UnnamedChannelMaps.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/split/CSplitAudioFileRegistry.h"
#include "media/split/SplitChannelSuffixes.h"
#include "media/wave/WAVEFormatChunk.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <string>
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
// reports it. A channel map of 0 leaves the asset's map alone (a single file); a mask goes with a map that
// names no speakers.
void sMakeAsset(SImporterState& state, ImportLibraryRecord& record, FileRecords& files, UInt16 channelMap,
                UInt32 channelMask = 0)
{
    CMediaAsset* asset = new CMediaAsset(*record.mLibrary);
    record.mAssetsCreated++;
    state.mImportedAssets.add(asset);

    // Before the files go in: the map of a set that has one channel could not be set on one file.
    if (channelMap != 0)
        asset->setAudioChannelMap(0, channelMap, channelMask);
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

// Whether each suffix has a pending file of its own, as sTakeMatches would take them: a layout that matches
// in part moves no file, so that the pending files stay in the order the sets' own matches leave them.
bool sAllPending(const FileRecords& pending, const std::vector<CString>& suffixes)
{
    std::vector<bool> taken(pending.size(), false);
    for (const CString& suffix : suffixes) {
        bool found = false;
        for (size_t i = 0; !found && (i < pending.size()); i++)
            if (!taken[i] && pending[i]->mChannelSuffix.equals(suffix, CString::kCompareFlagsSearch))
                taken[i] = found = true;
        if (!found)
            return false;
    }
    return true;
}

// The order in which a set's other layouts are tried. Of layouts of the same speakers in other orders the
// one WAVE names by a mask comes first, as every output takes it as it is ("7 - L R C Ls Rs Rls Rrs" before
// "7 - L R Ls Rs C Rls Rrs"); and of a surround pair at the back and one at the side the back one: a split
// names its one surround pair "Ls Rs" wherever it was, and joins it as the back pair, as the factory 5.1
// and 6.1 sets' own layouts do.
int sLayoutPreference(UInt16 layout)
{
    const UInt32 mask = getWAVEChannelMaskForChannelMap(layout);
    if (mask == 0)
        return 2;
    return (((mask & 0x600) != 0) && ((mask & 0x30) == 0)) ? 1 : 0;
}

// A complete match of the set as a split of another layout of its channel count names it: the set's
// suffixes for the speakers both name, the program's for those the set lacks (the side pair of a 7.1 of
// side and rear pairs, the back centre of a hexagon, the centre and LFE of "Stereo - C LFE"). Empty, with
// the pending files as they were, when no such layout matches whole.
FileRecords sTakeLayoutMatches(FileRecords& pending, const CSplitAudioFileExtensionSet& set, UInt16& layout)
{
    TPtrArray<const CString*> names = CAudioTrackMediaInfo::sGetChannelMapNames(set.getChannelCount(), false);
    std::vector<UInt16> candidates;
    for (UInt32 i = 0; i < names.getCount(); i++)
        candidates.push_back(CAudioTrackMediaInfo::sGetChannelMapForName(*names[i]));
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](UInt16 a, UInt16 b) { return sLayoutPreference(a) < sLayoutPreference(b); });
    for (UInt16 candidate : candidates) {
        std::vector<CString> suffixes = splitsuffixes::getChannelSuffixes(set, candidate);
        if (!splitsuffixes::namesSpeakersTheSetLacks(set, suffixes) || !sAllPending(pending, suffixes))
            continue;
        layout = candidate;
        return sTakeMatches(pending, suffixes);
    }
    return {};
}

// A split of speakers no layout has names its files by WAVE's names of them ("Rain.FL.wav",
// "Rain.FC.wav"), which no set has: the first pending files of as many such speakers as the set has
// channels join under the map their mask reads as, in the order of WAVE's bits, the mask going with a map
// that names no speakers. Empty, with the pending files as they were, when there are not that many.
FileRecords sTakeSpeakerMatches(FileRecords& pending, UInt32 count, UInt16& layout, UInt32& mask)
{
    std::vector<std::pair<UInt32, size_t>> speakers;
    UInt32 all = 0;
    for (size_t i = 0; (i < pending.size()) && (speakers.size() < count); i++) {
        const UInt32 bit = splitsuffixes::getSpeakerBitOfWAVEName(pending[i]->mChannelSuffix);
        if ((bit == 0) || ((all & bit) != 0))
            continue;
        all |= bit;
        speakers.push_back({bit, i});
    }
    if (speakers.size() != count)
        return {};

    std::sort(speakers.begin(), speakers.end());
    FileRecords matched;
    for (const auto& [bit, index] : speakers)
        matched.push_back(std::move(pending[index]));
    std::erase(pending, nullptr);
    layout = getWAVEChannelMapOfMask(all, UInt16(count), nullptr);
    mask = isUnnamedChannelMap(layout) ? all : 0;
    return matched;
}

// A set found among the pending files of one base name, before its asset is made.
struct SFoundSet
{
    FileRecords mFiles;
    UInt16 mLayout = 0;
    UInt32 mMask = 0;
};

// Takes from the pending files the first set, from the last in the registry's order, whose files are
// pending whole: by the set's suffixes, as another layout of its count that it names, or as speakers no
// layout has. False when there is none.
bool sTakeFirstCompleteSet(FileRecords& pending, SFoundSet& found)
{
    for (UInt32 setIndex = CSplitAudioFileRegistry::getExtensionSetCount(0); setIndex > 0;) {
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
        UInt32 mask = 0;
        FileRecords matched = sTakeMatches(pending, suffixes);
        if (matched.size() != channelCount) {
            for (std::unique_ptr<ImportFileRecord>& file : matched)
                pending.push_back(std::move(file));
            matched = sTakeLayoutMatches(pending, *set, layout);
        }
        // One file is an asset of its own whatever its name says.
        if (matched.empty() && (channelCount >= 2))
            matched = sTakeSpeakerMatches(pending, channelCount, layout, mask);
        if (matched.empty())
            continue;
        found = {std::move(matched), layout, mask};
        return true;
    }
    return false;
}

// The file name's extension as spelled, "" for none: the files of one base name and extension are one
// recording's, where a base name's files of two extensions may be two copies of one.
CString sExtensionOf(const ImportFileRecord& file)
{
    const std::string name = file.mFileMediaInfo->getFilename().getUTF8String();
    const size_t dot = name.rfind('.');
    return CString((dot == std::string::npos) ? std::string() : name.substr(dot + 1));
}

bool sSameExtension(const ImportFileRecord& file, const CString& extension)
{
    return sExtensionOf(file).equals(extension, CString::kCompareFlagsSearch);
}

// Sets of one base name and extension that would be a part of one recording each: two sets of several
// files (the front pair and the surround pair of a 7.0 lacking its right side file, which would give two
// outputs one name), or one beside files of channel suffixes that joined no set (a 5.1 lacking its right
// surround, whose front pair would pass for a stereo recording). Their files go back to the rest, each to
// be an asset of its own, and the log names them.
void sReturnPartialSets(std::vector<SFoundSet>& sets, FileRecords& rest)
{
    std::vector<CString> extensions;
    for (const SFoundSet& set : sets)
        if ((set.mFiles.size() >= 2) &&
            std::none_of(extensions.begin(), extensions.end(),
                         [&](const CString& e) { return sSameExtension(*set.mFiles.front(), e); }))
            extensions.push_back(sExtensionOf(*set.mFiles.front()));

    for (const CString& extension : extensions) {
        size_t joined = 0;
        for (const SFoundSet& set : sets)
            joined += ((set.mFiles.size() >= 2) && sSameExtension(*set.mFiles.front(), extension)) ? 1 : 0;
        const bool unjoined =
            std::any_of(rest.begin(), rest.end(), [&](const std::unique_ptr<ImportFileRecord>& f) {
                return !f->mChannelSuffix.isEmpty() && sSameExtension(*f, extension);
            });
        if ((joined < 2) && !unjoined)
            continue;

        // Named in order, so that the user finds them together in a listing of the folder.
        std::vector<std::string> sorted;
        auto addName = [&sorted](const ImportFileRecord& file) {
            sorted.push_back(file.mFileMediaInfo->getFilename().getUTF8String());
        };
        for (const std::unique_ptr<ImportFileRecord>& file : rest)
            if (!file->mChannelSuffix.isEmpty() && sSameExtension(*file, extension))
                addName(*file);
        for (auto it = sets.begin(); it != sets.end();) {
            if ((it->mFiles.size() < 2) || !sSameExtension(*it->mFiles.front(), extension)) {
                ++it;
                continue;
            }
            for (std::unique_ptr<ImportFileRecord>& file : it->mFiles) {
                addName(*file);
                rest.push_back(std::move(file));
            }
            it = sets.erase(it);
        }
        std::sort(sorted.begin(), sorted.end());
        CString names;
        for (const std::string& name : sorted)
            names += (names.isEmpty() ? CString() : CString(", ")) + CString(name);
        LogWarning(CString("The files ") + names +
                       CString(" are parts of a split set that lacks files, not a whole set: each is "
                               "imported as an asset of its own"),
                   CString("grouping split files"));
    }
}

void sFlush(SImporterState& state, ImportLibraryRecord& record)
{
    FileRecords& pending = record.mPendingFiles;
    if (pending.empty())
        return;

    // A complete set may leave the files of another behind: each search starts again from the last set.
    std::vector<SFoundSet> sets;
    for (SFoundSet found; !pending.empty() && sTakeFirstCompleteSet(pending, found);)
        sets.push_back(std::move(found));

    // Moved out first, so that the list is empty by the time listeners hear of the assets.
    FileRecords rest;
    rest.swap(pending);
    sReturnPartialSets(sets, rest);
    for (SFoundSet& set : sets)
        sMakeAsset(state, record, set.mFiles, set.mLayout, set.mMask);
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
