/*
 * Copies a track's fields onto metadata items, driven by one table whose rows name the dictionary
 * key, the item to fill and the way to convert the value. The setter walks the same rows that the
 * getter hands out, so a change to the table reaches both.
 */
#include "jobs/itunes/ITunesTrackFields.h"

#include "library/CMetadataValueStorage.h"

#include <iterator>

namespace {

using enum EITunesTrackFieldKind;

// Each row needs an item ID of its own, or two fields would write to the same item. The keys have
// to match the library's spelling exactly.
const SITunesTrackField kFields[] = {
    {"Album", 'iTAl', kText},
    {"Album Artist", 'iTAA', kText},
    {"Album Rating", 'iTAR', kUInt32},
    {"Artist", 'iTAr', kText},
    {"BPM", 'iTBP', kUInt32},
    {"Comments", 'iTCo', kText},
    {"Composer", 'iTCp', kText},
    {"Date Added", 'iTDA', kText},
    {"Date Modified", 'iTDM', kText},
    {"Disc Count", 'iTDC', kUInt32},
    {"Disc Number", 'iTDN', kUInt32},
    {"Episode", 'iTEI', kText},
    {"Episode Order", 'iTEN', kUInt32},
    {"Equalizer", 'iTEQ', kText},
    {"Genre", 'iTGe', kText},
    {"Grouping", 'iTGr', kText},
    {"Name", 'iTNa', kText},
    {"Normalization", 'iTNr', kUInt32},
    {"Part Of Gapless Album", 'iTGA', kYesNo},
    {"Rating", 'iTRa', kUInt32},
    {"Season", 'iTSN', kUInt32},
    {"Series", 'iTSh', kText},
    {"Sort Album", 'iTS1', kText},
    {"Sort Album Artist", 'iTS2', kText},
    {"Sort Artist", 'iTS3', kText},
    {"Sort Composer", 'iTSC', kText},
    {"Sort Name", 'iTSn', kText},
    {"Sort Series", 'iTSS', kText},
    {"Track Count", 'iTTC', kUInt32},
    {"Track Number", 'iTTN', kUInt32},
    {"Year", 'iTYr', kUInt32},
};

// Libraries store this flag as a boolean; a number 1 means the same.
bool sIsOne(const CDictionaryX& track, const CString& key)
{
    if (track.getValueType(key) == kDictionaryValueTypeBool)
        return track.getBool(key);
    return track.getUInt32(key) == 1;
}

} // namespace

const SITunesTrackField* getITunesTrackFields(UInt32& count)
{
    // The table is static: the caller must not free it, and the pointer stays valid.
    count = UInt32(std::size(kFields));
    return kFields;
}

void setITunesTrackFields(const CDictionaryX& track, CMetadataValueStorage& storage)
{
    for (const SITunesTrackField& field : kFields) {
        CString key(field.mKey);
        // Skipping, rather than writing an empty text or 0, leaves a value the storage already has
        // as it is.
        if (!track.containsKey(key))
            continue;
        switch (field.mKind) {
        case kText:
            storage.setString(field.mItemID, track.getString(key));
            break;
        case kUInt32:
            storage.setUInt32(field.mItemID, track.getUInt32(key));
            break;
        case kYesNo:
            // Stored as text, not as a number. A flag that is present but not 1 gives "No", while
            // an absent one gives no item.
            storage.setString(field.mItemID, CString(sIsOne(track, key) ? "Yes" : "No"));
            break;
        }
    }
}
