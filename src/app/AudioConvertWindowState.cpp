/*
 * Turns the values stored in a session into a sort column, a sort order and a starting tab, and
 * lists the keys those values may live under. Reading tries the current key first, then the older
 * ones, and only then a fallback, so sessions in either format open alike. No state is kept
 * between calls.
 */
#include "app/AudioConvertWindowState.h"

namespace AudioConvertWindowState {

namespace {

CString sKey(const char* key)
{
    return CString(key);
}

// Older versions numbered the sortable columns; the list now sorts by metadata item.
struct SOlderSortType
{
    UInt32 mOlder;
    UInt32 mItem;
};
// The older codes are right-aligned in four characters, so the three blanks are part of the value
// to match: '   3' becomes 'Dura'.
constexpr SOlderSortType kOlderSortTypes[] = {
    {'   0', 'ARte'}, {'   1', 'AChn'}, {'   2', 'ABts'}, {'   3', 'Dura'}, {'   4', 'BtRt'},
    {'   5', 'FlTy'}, {'   6', 'ACdc'}, {'   B', 'FlNm'}, {'   V', 'APek'}, {'   W', 'ARMS'},
};

// The older tab numbers: 3 was the process tab, every other one the asset information.
QString sTabOfNumber(UInt32 number)
{
    return (number == 3) ? kProcessTab : kAssetInfoTab;
}

} // namespace

const std::vector<const char*>& allKeys()
{
    static const std::vector<const char*> keys = {
        kSortPropertyKey,
        kSortOrderKey,
        kExpandedItemsKey,
        kSelectedKey,
        kTabSelectedKey,
        kMediaInfoViewSettingsKey,
        kProcessSettingsViewSettingsKey,
        kOlderSortPropertyKey,
        kOlderSortOrderKey,
        kOlderExpandedItemsKey,
        kOlderSelectedKey,
        kOlderTabDisplayedKey,
        kOldestTabDisplayedKey,
    };
    return keys;
}

UInt32 translatedSortType(UInt32 sortType)
{
    for (const SOlderSortType& older : kOlderSortTypes)
        if (older.mOlder == sortType)
            return older.mItem;
    // A value already in the newer form matches no older code, so translating it again changes
    // nothing.
    return sortType;
}

UInt32 sortType(const CDictionaryX& state, UInt32 preferenceValue)
{
    UInt32 value = state.getUInt32(sKey(kSortPropertyKey), 0);
    // 0 counts as not stored, both here and for the older key.
    if (value == 0)
        value = state.getUInt32(sKey(kOlderSortPropertyKey), 0);
    if (value == 0)
        value = preferenceValue;
    // The preference passes through the translation too, since it may still hold an older code.
    return translatedSortType(value);
}

UInt32 sortOrder(const CDictionaryX& state, UInt32 preferenceValue)
{
    UInt32 value = state.getUInt32(sKey(kSortOrderKey), 0);
    if (value == 0)
        value = state.getUInt32(sKey(kOlderSortOrderKey), 0);
    return (value == 0) ? preferenceValue : value;
}

QString startingTab(const CDictionaryX& state)
{
    if (state.containsKey(sKey(kTabSelectedKey))) {
        QString stored =
            QString::fromStdString(state.getString(sKey(kTabSelectedKey), CString()).getUTF8String());
        // The video preview is gone: its sessions open on the asset information.
        if ((QString::localeAwareCompare(stored, kAssetInfoTab) == 0) ||
            (QString::localeAwareCompare(stored, kVideoPreviewTab) == 0))
            return kAssetInfoTab;
        // Any other stored text, even an unknown one, opens the process tab, and the older keys
        // are not consulted.
        return kProcessTab;
    }
    // Presence decides here, not the value: a stored 0 still counts and gives the asset
    // information.
    for (const char* key : {kOlderTabDisplayedKey, kOldestTabDisplayedKey})
        if (state.containsKey(sKey(key)))
            return sTabOfNumber(state.getUInt32(sKey(key), 0));
    return kAssetInfoTab;
}

QString storedTab(const QString& identifier)
{
    if ((identifier == kAssetInfoTab) || (identifier == kVideoPreviewTab))
        return identifier;
    return kProcessTab;
}

} // namespace AudioConvertWindowState
