/*
 * Owns the program-wide list of suffix sets, each with a default flag. Most operations reach it
 * through sRegistry(), which creates and loads it on first use; saving and re-placing a set look
 * at the holder directly, so that they never cause a load. Which set is a count's default follows
 * from the flags together with the order, so additions and moves go through a stable sort. Edits
 * stay in memory until savePreferences writes them out.
 */
#include "media/split/CSplitAudioFileRegistry.h"

#include "framework/AppPreferences.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

constexpr SPref kSplitAudioFileExtensionSetsPref = {"splitAudioFileExtensionSets"};
constexpr char kIsDefaultKey[] = "isDefault";
constexpr char kExtensionSetKey[] = "extensionSet";
// The map of a stored set without one.
constexpr UInt16 kStoredSetDefaultChannelMap = 0x0002;

// The set is held by pointer, so sorting, rotating or growing the vector moves entries but not
// sets. Pointers handed out therefore survive these operations.
struct SSplitAudioFileExtensionSetEntry
{
    bool mIsDefault = false;
    std::unique_ptr<CSplitAudioFileExtensionSet> mSet;
};

// sLoad writes the suffixes by index, so there must be no more of them than the low byte of the
// map says.
struct SFactorySet
{
    UInt16 mChannelMap;
    std::initializer_list<const char*> mExtensions;
};

// Every one flagged as its count's default; of two sets of one count the first is the effective one.
// The low-frequency channel is spelled differently in each layout, as users of earlier versions know it.
const SFactorySet kFactorySets[] = {
    {0x0001, {"M"}},
    {0x0002, {"L", "R"}},
    {0x0002, {"1", "2"}},
    {0x0306, {"L", "C", "R", "Ls", "Rs", "Lf"}},
    {0x0106, {"1", "2", "3", "4", "5", "6"}},
    {0x0307, {"L", "C", "R", "Ls", "Cs", "Rs", "LF"}},
    {0x0107, {"1", "2", "3", "4", "5", "6", "7"}},
    {0x0608, {"L", "Lc", "C", "Rc", "R", "Ls", "Rs", "LFE"}},
    {0x0108, {"1", "2", "3", "4", "5", "6", "7", "8"}},
};

// The program-wide registry: absent until the first operation, freed at exit (a function-local made after
// every static of the lower layers, so destroyed before any of them).
struct SRegistry
{
    std::vector<SSplitAudioFileExtensionSetEntry> mEntries;
};

// Kept apart from sRegistry() so that a caller can ask whether a registry exists without creating
// one.
std::unique_ptr<SRegistry>& sRegistryHolder()
{
    static std::unique_ptr<SRegistry> sRegistry;
    return sRegistry;
}

// Stable, so that sets of one channel count keep their order and with it which one is the default.
void sSort(SRegistry& registry)
{
    std::stable_sort(
        registry.mEntries.begin(), registry.mEntries.end(),
        [](const SSplitAudioFileExtensionSetEntry& entry1, const SSplitAudioFileExtensionSetEntry& entry2) {
            // The layout variant plays no part: 0x0306 and 0x0106 both count 6 and keep the order
            // they had in the list.
            return entry1.mSet->getChannelCount() < entry2.mSet->getChannelCount();
        });
}

// Destroys the sets already in the registry, so pointers to them must not be used afterwards.
void sLoad(SRegistry& registry, const CArrayX& storedSets)
{
    registry.mEntries.clear();
    UInt32 count = storedSets.getCount();
    for (UInt32 i = 0; i < count; i++) {
        // An item that is no dictionary reads as an empty one: a numbered stereo set, unflagged.
        CDictionaryX stored = storedSets.getStoredDictionaryAtIndex(i);
        SSplitAudioFileExtensionSetEntry entry;
        entry.mIsDefault = stored.getBool(kIsDefaultKey, false);
        entry.mSet = CSplitAudioFileExtensionSet::createFromDictionary(stored.getDictionary(kExtensionSetKey),
                                                                       kStoredSetDefaultChannelMap);
        registry.mEntries.push_back(std::move(entry));
    }
    // Decided by the number of stored items, not by whether they could be read: one unusable item
    // is enough to keep the factory sets out. An empty list counts as none.
    if (count == 0) {
        for (const SFactorySet& factorySet : kFactorySets) {
            SSplitAudioFileExtensionSetEntry entry;
            entry.mIsDefault = true;
            // The new set starts with numbers, which the loop below overwrites one by one.
            entry.mSet = std::make_unique<CSplitAudioFileExtensionSet>(factorySet.mChannelMap);
            UInt32 index = 0;
            for (const char* extension : factorySet.mExtensions)
                entry.mSet->setExtensionAtIndex(index++, CString(extension));
            registry.mEntries.push_back(std::move(entry));
        }
    }
    // A stored list may come in any order; the other operations rely on the sets being grouped by
    // count.
    sSort(registry);
}

SRegistry& sRegistry()
{
    std::unique_ptr<SRegistry>& holder = sRegistryHolder();
    if (!holder) {
        // The holder is filled before the load starts, so a call that came back here meanwhile
        // would get this registry and not start a second load.
        holder = std::make_unique<SRegistry>();
        sLoad(*holder, getAppArrayValue(kSplitAudioFileExtensionSetsPref));
    }
    return *holder;
}

std::vector<SSplitAudioFileExtensionSetEntry>::iterator sFind(SRegistry& registry,
                                                              const CSplitAudioFileExtensionSet* set)
{
    // Compares addresses without looking into the set, so null or a set owned by someone else is
    // just not found.
    return std::find_if(
        registry.mEntries.begin(), registry.mEntries.end(),
        [set](const SSplitAudioFileExtensionSetEntry& entry) { return entry.mSet.get() == set; });
}

} // namespace

void CSplitAudioFileRegistry::createDefaultExtensionSets()
{
    loadExtensionSets(getAppArrayValue(kSplitAudioFileExtensionSetsPref));
}

void CSplitAudioFileRegistry::loadExtensionSets(const CArrayX& storedSets)
{
    // Goes to the holder and not through sRegistry(), which would first load the preference only
    // for it to be replaced.
    std::unique_ptr<SRegistry>& holder = sRegistryHolder();
    if (!holder)
        holder = std::make_unique<SRegistry>();
    sLoad(*holder, storedSets);
}

UInt32 CSplitAudioFileRegistry::getExtensionSetCount(UInt16 channelCount)
{
    const SRegistry& registry = sRegistry();
    if (channelCount == 0)
        return UInt32(registry.mEntries.size());
    return UInt32(std::count_if(registry.mEntries.begin(), registry.mEntries.end(),
                                [channelCount](const SSplitAudioFileExtensionSetEntry& entry) {
                                    return entry.mSet->getChannelCount() == channelCount;
                                }));
}

CSplitAudioFileExtensionSet* CSplitAudioFileRegistry::getExtensionSetAtIndex(UInt32 index, bool* isDefault,
                                                                             UInt32 channelCount)
{
    UInt32 position = 0;
    for (const SSplitAudioFileExtensionSetEntry& entry : sRegistry().mEntries) {
        if ((channelCount != 0) && (entry.mSet->getChannelCount() != channelCount))
            continue;
        // Only sets that passed the filter are counted. With the factory sets, index 1 of channel
        // count 2 skips "M", passes "L R" as position 0 and returns "1 2". When nothing is found,
        // isDefault is left as it was.
        if (position++ == index) {
            if (isDefault != nullptr)
                *isDefault = entry.mIsDefault;
            return entry.mSet.get();
        }
    }
    return nullptr;
}

// Here 0 is not a wildcard as in the two functions above: it looks for a set without channels.
CSplitAudioFileExtensionSet* CSplitAudioFileRegistry::getDefaultExtensionSet(UInt16 channelCount)
{
    for (const SSplitAudioFileExtensionSetEntry& entry : sRegistry().mEntries)
        if (entry.mIsDefault && (entry.mSet->getChannelCount() == channelCount))
            return entry.mSet.get();
    return nullptr;
}

bool CSplitAudioFileRegistry::isDefaultExtensionSet(const CSplitAudioFileExtensionSet* set)
{
    // The set is read for its count before it is compared, so it must still exist. A flagged set
    // that comes second in its count gives false.
    return (set != nullptr) && (getDefaultExtensionSet(set->getChannelCount()) == set);
}

void CSplitAudioFileRegistry::setDefaultExtensionSet(const CSplitAudioFileExtensionSet* set)
{
    SRegistry& registry = sRegistry();
    // A set of nobody's would otherwise leave its channel count without a default.
    if ((set == nullptr) || (sFind(registry, set) == registry.mEntries.end()))
        return;
    // Sets of other counts keep their flags. Choosing "1 2" in the factory list clears the flag of
    // "L R" and leaves the six-channel sets alone.
    for (SSplitAudioFileExtensionSetEntry& entry : registry.mEntries)
        if (entry.mSet->getChannelCount() == set->getChannelCount())
            entry.mIsDefault = (entry.mSet.get() == set);
}

CSplitAudioFileExtensionSet* CSplitAudioFileRegistry::addExtensionSet(UInt16 channelMap)
{
    SRegistry& registry = sRegistry();
    SSplitAudioFileExtensionSetEntry entry;
    entry.mSet = std::make_unique<CSplitAudioFileExtensionSet>(channelMap);
    // Taken before the move below, which leaves the entry without its set.
    CSplitAudioFileExtensionSet* set = entry.mSet.get();
    // Appended last, so the stable sort puts it behind the existing sets of its count. As it is
    // unflagged, the first set of a new count is not that count's default until
    // setDefaultExtensionSet is called.
    registry.mEntries.push_back(std::move(entry));
    sSort(registry);
    return set;
}

void CSplitAudioFileRegistry::removeExtensionSet(CSplitAudioFileExtensionSet* set)
{
    SRegistry& registry = sRegistry();
    auto found = sFind(registry, set);
    if (found == registry.mEntries.end())
        return;
    // The flag is passed on before the erase, since the loop still reads the channel count of the
    // set that the erase destroys. The first other set of the count in registry order receives it,
    // which may also stand before the removed one.
    if (found->mIsDefault) {
        for (SSplitAudioFileExtensionSetEntry& entry : registry.mEntries)
            if ((entry.mSet.get() != set) && (entry.mSet->getChannelCount() == set->getChannelCount())) {
                entry.mIsDefault = true;
                break;
            }
    }
    registry.mEntries.erase(found);
}

void CSplitAudioFileRegistry::savePreferences()
{
    const std::unique_ptr<SRegistry>& holder = sRegistryHolder();
    if (!holder)
        return;
    CArrayX storedSets;
    // The order is stored along with the flags, because among several flagged sets of a count the
    // first one wins after the next load.
    for (const SSplitAudioFileExtensionSetEntry& entry : holder->mEntries) {
        CDictionaryX stored;
        stored.setBool(kIsDefaultKey, entry.mIsDefault);
        stored.setDictionary(kExtensionSetKey, entry.mSet->getDictionary());
        storedSets += stored;
    }
    setAppArrayValue(kSplitAudioFileExtensionSetsPref, storedSets);
}

void CSplitAudioFileRegistry::placeChangedSet(const CSplitAudioFileExtensionSet* set,
                                              UInt8 previousChannelCount)
{
    const std::unique_ptr<SRegistry>& holder = sRegistryHolder();
    if (!holder)
        return;
    SRegistry& registry = *holder;
    auto found = sFind(registry, set);
    // Moves the set to the end so that the stable sort places it last in its new count. With
    // counts 1, 2a, 2b, 6, changing 2a to six channels gives 1, 2b, 6, 2a. Without the rotation it
    // would land before the old six-channel set and, if flagged, take over as default. A change of
    // variant alone keeps the set's place.
    if ((found != registry.mEntries.end()) && (set->getChannelCount() != previousChannelCount))
        std::rotate(found, found + 1, registry.mEntries.end());
    sSort(registry);
}
