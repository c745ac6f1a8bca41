// Split-file extension sets as the preferences file stores them: the whole input is read as a property
// list (XML, as the preferences are written, or binary) whose "splitAudioFileExtensionSets" array the
// registry loads. The preferences file is the user's to edit, or another version's. Every loaded set must
// hold one suffix per channel, the registry must be in channel-count order, and the sets saved and loaded
// again must be the same sets with the same flags.
#include "FuzzSupport.h"

#include "media/split/CSplitAudioFileRegistry.h"

#include <string>
#include <vector>

namespace {

// Each set as its map, suffixes and stored flag, in registry order; checks the invariants on the way.
std::vector<std::string> sContents()
{
    std::vector<std::string> contents;
    UInt32 count = CSplitAudioFileRegistry::getExtensionSetCount(0);
    UInt8 previousChannelCount = 0;
    for (UInt32 i = 0; i < count; i++) {
        bool isDefault = false;
        CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getExtensionSetAtIndex(i, &isDefault);
        fuzz::sCheck(set != nullptr, "splitsetsFuzzer.cpp", "a set within the count is missing");
        fuzz::sCheck(set->getChannelCount() >= previousChannelCount, "splitsetsFuzzer.cpp",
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
    fuzz::sCheck(CSplitAudioFileRegistry::getExtensionSetAtIndex(count) == nullptr, "splitsetsFuzzer.cpp",
                 "a set past the count");
    return contents;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDictionaryX preferences(fuzz::sDataOf(data, size));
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
    fuzz::sCheck(sContents() == loaded, "splitsetsFuzzer.cpp", "the saved sets load as other sets");
    return 0;
}
