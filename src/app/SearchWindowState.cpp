/*
 * Reads a search window's saved sort settings and starting tab from a dictionary, without changing
 * it. Sort values fall back to the caller's preference; the tab is looked up under the current key
 * first, then under the two older ones, newest first, and the first key present decides alone.
 */
#include "app/SearchWindowState.h"

namespace SearchWindowState {

namespace {

CString sKey(const char* key)
{
    return CString(key);
}

UInt32 sStoredOrPreference(const CDictionaryX& state, const char* key, UInt32 preferenceValue)
{
    // Reading with a default of 0 makes an absent key and a stored 0 look alike: with preference
    // 5, a stored 3 gives 3, and a stored 0 gives 5.
    UInt32 value = state.getUInt32(sKey(key), 0);
    return (value == 0) ? preferenceValue : value;
}

} // namespace

UInt32 sortType(const CDictionaryX& state, UInt32 preferenceValue)
{
    return sStoredOrPreference(state, kSortPropertyKey, preferenceValue);
}

UInt32 sortOrder(const CDictionaryX& state, UInt32 preferenceValue)
{
    return sStoredOrPreference(state, kSortOrderKey, preferenceValue);
}

QString startingTab(const CDictionaryX& state)
{
    if (state.containsKey(sKey(kTabSelectedKey))) {
        QString stored =
            QString::fromStdString(state.getString(sKey(kTabSelectedKey), CString()).getUTF8String());
        // The video preview is gone: its sessions open on the asset information.
        if ((stored == kAssetInfoTab) || (stored == kVideoPreviewTab))
            return kAssetInfoTab;
        // Text that matches no known tab ends on the process tab, whereas unknown numbers below
        // end on the asset information.
        return (stored == kCopyTab) ? kCopyTab : kProcessTab;
    }
    // Older versions numbered the tabs, and renumbered them once.
    if (state.containsKey(sKey(kOlderTabDisplayed2Key))) {
        switch (state.getUInt32(sKey(kOlderTabDisplayed2Key), 0)) {
        case 3:
            return kProcessTab;
        case 2:
            return kCopyTab;
        default:
            return kAssetInfoTab;
        }
    }
    if (state.containsKey(sKey(kOlderTabDisplayedKey))) {
        // The two numberings must stay apart: 2 means the copy tab above but the asset information
        // here, where copy is 4.
        switch (state.getUInt32(sKey(kOlderTabDisplayedKey), 0)) {
        case 3:
        case 5:
            return kProcessTab;
        case 4:
            return kCopyTab;
        default:
            return kAssetInfoTab;
        }
    }
    return kAssetInfoTab;
}

} // namespace SearchWindowState
