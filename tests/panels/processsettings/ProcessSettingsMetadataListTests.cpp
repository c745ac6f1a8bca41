// The metadata list on the panel's metadata page: it edits the host's record, the copy button takes the
// selected asset's tags, each edit and re-sort reaches the host with its code, and the list's view state
// is kept with the panel's.
#include "ProcessSettingsPanelTestSupport.h"
#include "library/CMediaAsset.h"
#include "library/CMetadataRegistry.h"
#include "library/CMultiFileMediaInfo.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "views/HYConstrainedViews.h"
#include "views/HYMetadataOutlineView.h"
#include "views/InterfaceAdditions.h"

#include <QHeaderView>
#include <QMenu>
#include <QPushButton>

using namespace processsettingstest;
using Panel = MediaAssetProcessSettingsViewController;
using ProcessSettingsMetadataList = ProcessSettingsPanelTest;

namespace {

// Chooses a top-level entry of the value's contextual menu.
void sChoose(HYMetadataOutlineView* list, UInt32 itemID, const QString& title)
{
    std::unique_ptr<QMenu> menu(
        list->menuForTableColumn(list->valueColumn(), list->indexOfMetadataItem(itemID)));
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
        if (action->text() == title)
            return action->trigger();
    FAIL() << title.toStdString();
}

} // namespace

TEST_F(ProcessSettingsMetadataList, TheListEditsTheHostsRecordAndTellsItsCodes)
{
    SHost host(1, 'AIFF', &CHYMetadataRegistry::getSharedRegistry());
    Panel& panel = host.panel();
    HYMetadataOutlineView* list = panel.metadataOutlineView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->parentWidget(), panel.metadataOutlineViewContainer());
    EXPECT_EQ(list->metadataSource(), &host.mSettings.mMetadataSource);
    EXPECT_EQ(list->metadataItemsCategories(), panel.metadataCategoryMask());
    EXPECT_TRUE(list->indexOfFamily(kID3TagFamilyID).isValid());
    EXPECT_TRUE(host.takeCodes().empty()) << "setting up is no change";
    panel.mMainTabView->setCurrentWidget(
        InterfaceAdditions::tabViewItemForIdentifier(panel.mMainTabView, "metadata"));
    host.takeCodes();

    // A source chosen in the menu is a settings change.
    list->expand(list->indexOfFamily(kID3TagFamilyID));
    sChoose(list, 'TIT2', "Exclude During Export");
    EXPECT_EQ(host.mSettings.mMetadataSource.getSourceMetadataItemID('TIT2'),
              CMetadataSource::kExcludedSourceMetadataItemID);
    EXPECT_EQ(host.takeCodes(), (std::vector<UInt32>{Panel::kSettingsChanged}));

    // The copy button takes the one selected asset's tags.
    CMultiFileMediaInfo mediaInfo;
    CMediaAsset asset(mediaInfo);
    asset.setString('TALB', CString("Harbour Lights"));
    CMediaAssetArray selection;
    selection.add(&asset);
    panel.setSelectedMediaAssets(&selection, &selection);
    ASSERT_TRUE(panel.mMetadataCopyFromSelectionButton->isEnabled());
    panel.mMetadataCopyFromSelectionButton->click();
    EXPECT_EQ(host.mSettings.mMetadataSource.getString('TALB').getUTF8String(), "Harbour Lights");
    EXPECT_EQ(host.takeCodes(), (std::vector<UInt32>{Panel::kSettingsChanged}));
    uitest::saveGrab(&host.mWindow, "metadata-page");

    // A re-sort is a display change, kept in the panel's view state; a new panel shows it again.
    list->header()->setSortIndicator(list->valueColumn(), Qt::DescendingOrder);
    EXPECT_EQ(host.takeCodes(), (std::vector<UInt32>{Panel::kDisplayChanged}));
    CDictionaryX state = panel.UISettings();
    CDictionaryX listState = state.getDictionary(CString("metadataOutlineView"));
    EXPECT_EQ(listState.getString(CString("sortKey"), CString()).getUTF8String(), "value");
    EXPECT_EQ(listState.getArray(CString("expandedCategoryIDs")).getCount(), 1U);

    SHost other(1, 'AIFF', &CHYMetadataRegistry::getSharedRegistry());
    other.panel().setUISettings(state);
    HYMetadataOutlineView* restored = other.panel().metadataOutlineView();
    EXPECT_EQ(restored->header()->sortIndicatorSection(), restored->valueColumn());
    EXPECT_EQ(restored->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_TRUE(restored->isExpanded(restored->indexOfFamily(kID3TagFamilyID)));
    panel.setSelectedMediaAssets(nullptr, nullptr);
}
