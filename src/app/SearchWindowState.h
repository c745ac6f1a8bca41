// How the search window's state lives in its session file: the keys it writes, the keys older versions
// wrote (read, never written), and the rules that turn them into a sort column, a sort order and a
// starting tab. Kept apart from the window so that the rules can be checked without one.
#pragma once

#include "framework/CDictionaryX.h"
#include "toolbox/Types.h"

#include <QString>

namespace SearchWindowState {

constexpr const char* kMasterListSettingsKey = "masterListSettings";
constexpr const char* kSearchTextKey = "searchText";
constexpr const char* kSortPropertyKey = "mediaFileBrowserSortProperty";
constexpr const char* kSortOrderKey = "mediaFileBrowserSortOrder";
constexpr const char* kExpandedItemsKey = "mediaFileBrowserExpandedItems2";
constexpr const char* kSelectedKey = "mediaFileBrowserSelected";
constexpr const char* kTabSelectedKey = "infoProcessingTabSelected";
constexpr const char* kMediaInfoViewSettingsKey = "mediaInfoViewSettings";
constexpr const char* kWaveformViewSettingsKey = "mediaAssetAudioWaveformViewSettings";
constexpr const char* kProcessSettingsViewSettingsKey = "proConvertSettingsViewSettings";
// Read, never written.
constexpr const char* kOlderExpandedItemsKey = "mediaFileBrowserExpandedItems";
constexpr const char* kOlderTabDisplayed2Key = "infoProcessingTabDisplayed2";
constexpr const char* kOlderTabDisplayedKey = "infoProcessingTabDisplayed";

// The identifiers of the tab pane's tabs.
constexpr const char* kAssetInfoTab = "assetInfo";
constexpr const char* kVideoPreviewTab = "videoPreview";
constexpr const char* kCopyTab = "copy";
constexpr const char* kProcessTab = "process";

// The stored value, or the preference's when the key is absent or 0.
UInt32 sortType(const CDictionaryX& state, UInt32 preferenceValue);
UInt32 sortOrder(const CDictionaryX& state, UInt32 preferenceValue);
// The tab the window opens on: kAssetInfoTab, kCopyTab or kProcessTab.
QString startingTab(const CDictionaryX& state);

} // namespace SearchWindowState
