// The search field's recents menu: built from its template by tags, the recent texts newest first and
// each once, the title and the clear item only while there are texts, and a chosen text put in the field.
#include "../WidgetTestSupport.h"

#include "views/HYSearchField.h"
#include "views/MenuAdditions.h"

#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class SearchFieldTests : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        auto* menuTemplate = new QMenu;
        MenuAdditions::setTag(menuTemplate->addAction("Clear"), HYSearchField::kClearRecentsMenuItemTag);
        MenuAdditions::setTag(menuTemplate->addSeparator(), HYSearchField::kRecentsTitleMenuItemTag);
        MenuAdditions::setTag(menuTemplate->addAction("Recent"), HYSearchField::kRecentsTitleMenuItemTag);
        MenuAdditions::setTag(menuTemplate->addAction("place"), HYSearchField::kRecentsMenuItemTag);
        mField.setSearchMenuTemplate(menuTemplate);
    }

    // The menu as it opens now: each item's text (a separator as "--") and tag.
    std::vector<std::pair<std::string, qint64>> menuItems()
    {
        std::unique_ptr<QMenu> menu(mField.makeRecentsMenu(nullptr));
        std::vector<std::pair<std::string, qint64>> items;
        for (QAction* item : menu->actions())
            items.emplace_back(item->isSeparator() ? "--" : item->text().toStdString(),
                               MenuAdditions::tag(item));
        return items;
    }

    HYSearchField mField;
};

TEST_F(SearchFieldTests, TheMenuShowsTheRecentTextsNewestFirstAndOnlyThenItsTitleAndClearItem)
{
    // Nothing remembered: neither the title nor the clear item.
    EXPECT_TRUE(menuItems().empty());

    for (const char* text : {"kick", "snare", "", "kick", "pad"})
        mField.addRecentSearch(text);
    EXPECT_EQ(mField.recentSearches(), (QStringList{"pad", "kick", "snare"}));
    using SItems = std::vector<std::pair<std::string, qint64>>;
    EXPECT_EQ(menuItems(), (SItems{{"Clear", 1002},
                                   {"--", 1000},
                                   {"Recent", 1000},
                                   {"pad", 1001},
                                   {"kick", 1001},
                                   {"snare", 1001}}));

    // Only the newest are kept.
    for (int index = 0; index < HYSearchField::kMaximumRecents + 3; index++)
        mField.addRecentSearch(QString("text %1").arg(index));
    EXPECT_EQ(mField.recentSearches().size(), HYSearchField::kMaximumRecents);
    EXPECT_EQ(mField.recentSearches().first(), QString("text %1").arg(HYSearchField::kMaximumRecents + 2));
}

TEST_F(SearchFieldTests, ChoosingARecentTextPutsItInTheFieldAndClearingForgetsThemAll)
{
    mField.setRecentSearches({"kick", "snare"});
    QSignalSpy chosen(&mField, &HYSearchField::recentSearchChosen);
    std::unique_ptr<QMenu> menu(mField.makeRecentsMenu(nullptr));
    for (QAction* item : menu->actions())
        if (item->text() == "snare")
            item->trigger();
    EXPECT_EQ(mField.text(), "snare");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), "snare");

    for (QAction* item : menu->actions())
        if (MenuAdditions::tag(item) == HYSearchField::kClearRecentsMenuItemTag)
            item->trigger();
    EXPECT_TRUE(mField.recentSearches().isEmpty());
    EXPECT_EQ(mField.text(), "snare");
}

} // namespace
