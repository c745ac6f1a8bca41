// Split-file extension sets as the preferences file stores them, and the file names they are matched with.
// The input is a property list (XML, as the preferences are written, or binary) whose
// "splitAudioFileExtensionSets" array the registry loads, optionally followed by "\nNAMES\n" and file names,
// one a line, each optionally after a channel count and a blank ("1 Rain.L.wav"; mono without one). The
// preferences file is the user's to edit, or another version's; the names are a folder's. Without names,
// the names a split of every layout of each set's channel count gives its files are used, so that the
// speaker suffixes and the grouping's match of another layout are reached from every set loaded.
// Every loaded set must hold one suffix per channel, the registry must be in channel-count order, the sets
// saved and loaded again must be the same sets with the same flags; a name separates into parts no longer
// than itself, and the grouping puts every file in one asset, a set's files in an asset of as many
// channels.
#include "FuzzSupport.h"

#include "jobs/importer/ImportGrouping.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/split/CSplitAudioFileRegistry.h"
#include "media/split/SplitChannelSuffixes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kFile = "splitsetsFuzzer.cpp";
constexpr char kNamesMarker[] = "\nNAMES\n";
// A folder's worth: enough for the sets' own layouts and the others they name, few enough for a fast run.
constexpr size_t kMostNames = 64;

struct SName
{
    CString mName;
    UInt16 mChannels;
};

// Each set as its map, suffixes and stored flag, in registry order; checks the invariants on the way.
std::vector<std::string> sContents()
{
    std::vector<std::string> contents;
    UInt32 count = CSplitAudioFileRegistry::getExtensionSetCount(0);
    UInt8 previousChannelCount = 0;
    for (UInt32 i = 0; i < count; i++) {
        bool isDefault = false;
        CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getExtensionSetAtIndex(i, &isDefault);
        fuzz::sCheck(set != nullptr, kFile, "a set within the count is missing");
        fuzz::sCheck(set->getChannelCount() >= previousChannelCount, kFile,
                     "the sets are not in channel-count order");
        previousChannelCount = set->getChannelCount();
        std::string entry = std::to_string(set->getChannelMap()) + (isDefault ? "*" : "");
        // Every channel has a suffix: past the count the getter stops the run.
        for (UInt32 channel = 0; channel < set->getChannelCount(); channel++)
            entry += "|" + set->getExtensionAtIndex(channel).getUTF8String();
        contents.push_back(entry);
        fuzz::sUse(CSplitAudioFileRegistry::isDefaultExtensionSet(set));
        fuzz::sUse(set->getDescription().getLength());
    }
    fuzz::sCheck(CSplitAudioFileRegistry::getExtensionSetAtIndex(count) == nullptr, kFile,
                 "a set past the count");
    return contents;
}

// The names of the input's lines.
std::vector<SName> sNamesOf(const uint8_t* bytes, size_t size)
{
    std::vector<SName> names;
    const uint8_t* end = bytes + size;
    while ((bytes < end) && (names.size() < kMostNames)) {
        const uint8_t* lineEnd = std::find(bytes, end, uint8_t('\n'));
        UInt16 channels = 1;
        const uint8_t* name = bytes;
        if ((lineEnd - bytes >= 2) && (bytes[0] >= '0') && (bytes[0] <= '9') && (bytes[1] == ' ')) {
            channels = UInt16(bytes[0] - '0');
            name += 2;
        }
        names.push_back({fuzz::sTextOf(fuzz::sDataOf(name, size_t(lineEnd - name))), channels});
        bytes = (lineEnd < end) ? lineEnd + 1 : end;
    }
    return names;
}

// The names a split gives the mono files of each set's own layout, and of each other layout of its channel
// count that the set's suffixes name with the program's (a 7.1 of side and rear pairs against the factory
// 7.1 of a front-centre pair): a base name for each, the separators taking turns.
std::vector<SName> sSplitNames()
{
    std::vector<SName> names;
    UInt32 setCount = CSplitAudioFileRegistry::getExtensionSetCount(0);
    for (UInt32 s = 0; s < setCount; s++) {
        const CSplitAudioFileExtensionSet& set = *CSplitAudioFileRegistry::getExtensionSetAtIndex(s);
        TPtrArray<const CString*> layouts =
            CAudioTrackMediaInfo::sGetChannelMapNames(set.getChannelCount(), false);
        for (UInt32 l = 0; l <= layouts.getCount(); l++) {
            bool own = (l == layouts.getCount());
            UInt16 layout =
                own ? set.getChannelMap() : CAudioTrackMediaInfo::sGetChannelMapForName(*layouts[l]);
            std::vector<CString> suffixes = splitsuffixes::getChannelSuffixes(set, layout);
            fuzz::sCheck(suffixes.size() == set.getChannelCount(), kFile, "a suffix short of a channel");
            if (!own && !splitsuffixes::namesSpeakersTheSetLacks(set, suffixes))
                continue;
            CString base = CString("Take ") + CString(s) + CString("-") + CString(l);
            CString separator((l % 2 == 0) ? "." : "_");
            for (const CString& suffix : suffixes)
                if (names.size() < kMostNames)
                    names.push_back({base + separator + suffix + CString(".wav"), 1});
        }
    }
    return names;
}

// Every name through the separation with a layout asked for, as the joining of a split asks: the stereo
// map, which sets of that very map answer, and a 7.1 of side and rear pairs, which the factory 7.1 set of
// a front-centre pair answers with the program's names of the speakers it lacks. (The grouping separates
// every name without a layout.)
void sSeparate(const std::vector<SName>& names)
{
    for (const SName& name : names)
        for (UInt16 filter : {UInt16(0x0002), UInt16(0x0308)}) {
            CString base, extension, suffix;
            CMediaFileRegistry::separateFilename(name.mName, &base, &extension, &suffix, filter);
            fuzz::sCheck(base.getLength() + extension.getLength() + suffix.getLength() <=
                             name.mName.getLength(),
                         kFile, "a name separates into more than it holds");
        }
}

// The names as one folder's files, grouped as the importer groups them.
void sGroup(const std::vector<SName>& names)
{
    CMediaAssetLibrary library(nullptr, CDictionaryX(), 0);
    {
        ImportLibraryRecord record(&library, 0);
        SImporterState state;
        for (const SName& name : names) {
            auto* info = new CFileMediaInfo(nullptr);
            info->setFilename(name.mName);
            info->addAudioTrackMediaInfo()->setChannelMap(name.mChannels);
            groupImportedFile(state, record, info, new CMediaFileMetadata());
        }
        groupImportedFile(state, record, nullptr, nullptr);
        fuzz::sCheck(record.mPendingFiles.empty(), kFile, "files left pending");
    }
    size_t files = 0;
    for (UInt32 i = 0; i < library.getNumMediaAssets(); i++) {
        const CMediaAsset& asset = *library.getMediaAssetAtIndex(i);
        UInt32 count = asset.getNumFileMediaInfos();
        files += count;
        fuzz::sCheck(count > 0, kFile, "an asset of no file");
        fuzz::sCheck((count == 1) || ((asset.getAudioChannelMap(0) & 0xFF) == count), kFile,
                     "a set's files in an asset of another channel count");
    }
    fuzz::sCheck(files == names.size(), kFile, "a file in no asset, or in two");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startupMediaLayer();
    CMediaFileRegistry::startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* marker =
        std::search(data, data + size, kNamesMarker, kNamesMarker + std::strlen(kNamesMarker));
    CDictionaryX preferences(fuzz::sDataOf(data, size_t(marker - data)));
    CSplitAudioFileRegistry::loadExtensionSets(preferences.getArray("splitAudioFileExtensionSets"));
    std::vector<std::string> loaded = sContents();

    // What savePreferences stores, loaded again.
    CArrayX saved;
    for (UInt32 i = 0; i < CSplitAudioFileRegistry::getExtensionSetCount(0); i++) {
        bool isDefault = false;
        CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getExtensionSetAtIndex(i, &isDefault);
        CDictionaryX entry;
        entry.setBool("isDefault", isDefault);
        entry.setDictionary("extensionSet", set->getDictionary());
        saved += entry;
    }
    CSplitAudioFileRegistry::loadExtensionSets(saved);
    fuzz::sCheck(sContents() == loaded, kFile, "the saved sets load as other sets");

    const size_t markerSize = std::strlen(kNamesMarker);
    std::vector<SName> names = (marker != data + size)
                                   ? sNamesOf(marker + markerSize, size_t(data + size - marker) - markerSize)
                                   : sSplitNames();
    sSeparate(names);
    sGroup(names);
    return 0;
}
