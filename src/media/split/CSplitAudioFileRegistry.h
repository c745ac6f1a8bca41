// The program-wide list of split-file extension sets: the suffix lists by which the mono files of one
// multichannel recording are recognised as one asset and by which a split conversion names its outputs.
// One set of each channel count is that count's default. The list persists in the application preference
// "splitAudioFileExtensionSets" and is read from it on the first call of any operation here; without a
// stored list the factory sets are used (mono "M"; stereo "L R" and "1 2"; 5.1, 6.1 and 7.1 each by
// names and by numbers).
//
// The sets are kept sorted by channel count. The sort is stable: sets of one channel count keep the order
// they were loaded, added or moved to that count in, so the default of a count (the first flagged set of
// that count) stays the same from one launch to the next. The sets handed out are the registry's and stay
// valid until they are removed or the list is loaded again. Main thread only.
#pragma once

#include "framework/CArrayX.h"
#include "media/split/CSplitAudioFileExtensionSet.h"

class CSplitAudioFileRegistry
{
public:
    // Drops every set, also those handed out, and reads the preference again: the edits that were not
    // saved are gone.
    static void createDefaultExtensionSets();
    // Replaces every set by those of an array of the preference's form ({"isDefault", "extensionSet"}
    // dictionaries, in order), or by the factory sets when the array is empty. What
    // createDefaultExtensionSets does with the stored value, open to any array.
    static void loadExtensionSets(const CArrayX& storedSets);

    // With 0 the number of all sets, otherwise of the sets of that channel count.
    static UInt32 getExtensionSetCount(UInt16 channelCount);
    // The index-th set (from 0, in registry order) of all sets (channel count 0) or of the sets of the
    // channel count; null past the end. isDefault, when given, receives the set's stored flag, which may
    // differ from isDefaultExtensionSet when two sets of one count are flagged.
    static CSplitAudioFileExtensionSet* getExtensionSetAtIndex(UInt32 index, bool* isDefault = nullptr,
                                                               UInt32 channelCount = 0);
    // The first flagged set of the channel count in registry order; null when there is none.
    static CSplitAudioFileExtensionSet* getDefaultExtensionSet(UInt16 channelCount);
    static bool isDefaultExtensionSet(const CSplitAudioFileExtensionSet* set);
    // Flags the set and no other of its channel count. A set that is not in the registry changes nothing.
    static void setDefaultExtensionSet(const CSplitAudioFileExtensionSet* set);

    // A new unflagged set of the map, suffixes "1" up to the channel count, placed after the sets of its
    // channel count.
    static CSplitAudioFileExtensionSet* addExtensionSet(UInt16 channelMap);
    // Destroys the set. When it was flagged, the flag goes to the next set of its channel count, if there
    // is one. A set that is not in the registry is ignored (and not destroyed).
    static void removeExtensionSet(CSplitAudioFileExtensionSet* set);

    // Stores the sets, in registry order, in the preference. Nothing when the registry was never used.
    static void savePreferences();

private:
    friend class CSplitAudioFileExtensionSet;
    // Restores the channel-count order after a set's map changed. A set that changed its channel count
    // goes after the sets of its new count, as an added set does, so that it takes no other set's place
    // as the default. Nothing when the registry was never used.
    static void placeChangedSet(const CSplitAudioFileExtensionSet* set, UInt8 previousChannelCount);
};
