// How the convert window's state lives in its session file: the keys it writes, the keys older versions
// wrote (read once and then replaced), and the rules that turn either into a sort column, a sort order and
// a starting tab. Kept apart from the window so that the rules can be checked without one.
#pragma once

#include "framework/CDictionaryX.h"
#include "toolbox/Types.h"

#include <QString>

#include <vector>

namespace AudioConvertWindowState {

constexpr const char* kSortPropertyKey = "mediaFileBrowserSortProperty";
constexpr const char* kSortOrderKey = "mediaFileBrowserSortOrder";
constexpr const char* kExpandedItemsKey = "mediaFileBrowserExpandedItems2";
constexpr const char* kSelectedKey = "mediaFileBrowserSelected";
constexpr const char* kTabSelectedKey = "infoProcessingTabSelected";
constexpr const char* kMediaInfoViewSettingsKey = "mediaInfoViewSettings";
constexpr const char* kProcessSettingsViewSettingsKey = "proConvertSettingsViewSettings";
// Read, never written.
constexpr const char* kOlderSortPropertyKey = "File Data Browser Sort Property";
constexpr const char* kOlderSortOrderKey = "File Data Browser Sort Order";
constexpr const char* kOlderExpandedItemsKey = "mediaFileBrowserExpandedItems";
constexpr const char* kOlderSelectedKey = "File List Selected";
constexpr const char* kOlderTabDisplayedKey = "infoProcessingTabDisplayed";
constexpr const char* kOldestTabDisplayedKey = "Info Processing Tab Displayed";

// The identifiers of the lower pane's tabs.
constexpr const char* kAssetInfoTab = "assetInfo";
constexpr const char* kVideoPreviewTab = "videoPreview";
constexpr const char* kProcessTab = "process";

// Every key of the window's state, newer and older: a save drops them all before writing its own.
const std::vector<const char*>& allKeys();

// An older sort code (three blanks and a digit or letter) as the metadata item it meant; any other value
// unchanged.
UInt32 translatedSortType(UInt32 sortType);
// The newer key, else the older one, else the preference's value; the sort column translated.
UInt32 sortType(const CDictionaryX& state, UInt32 preferenceValue);
UInt32 sortOrder(const CDictionaryX& state, UInt32 preferenceValue);
// The tab the window opens on: kAssetInfoTab or kProcessTab.
QString startingTab(const CDictionaryX& state);
// What a save stores for the selected tab's identifier.
QString storedTab(const QString& identifier);

} // namespace AudioConvertWindowState
