// The keeper of a window's keyboard order, in a small window built as the application's windows are: a
// field on top, a tab widget whose pages are filled after the window is built, a bar of buttons at the
// bottom. Tab and Shift+Tab are pressed as a person would, and the widgets reached are named.
#include "../KeyboardWalk.h"
#include "../WidgetTestSupport.h"
#include "views/FocusChainOrder.h"
#include "views/HYPathControl.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

namespace {

template <class TWidget> TWidget* sNamed(TWidget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// A page whose controls are made apart from the window and put in later, as a view controller's view is.
QWidget* sPageView(const char* first, const char* second)
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(sNamed(new QLineEdit, first));
    layout->addWidget(sNamed(new QPushButton("Set"), second));
    return view;
}

class FocusChainOrderTest : public uitest::WidgetTest
{
protected:
    // The field, the tab widget with its first page, what the test puts in that page before the bar is
    // made, then the bar.
    void build(const std::function<void(QWidget* page)>& fillBeforeBar = nullptr)
    {
        auto* layout = new QVBoxLayout(&mWindow);
        mTop = sNamed(new QLineEdit, "top");
        layout->addWidget(mTop);
        mTabs = sNamed(new QTabWidget, "tabs");
        mTabs->tabBar()->setObjectName("tabBar");
        mFirstPage = sNamed(new QWidget, "firstPage");
        new QVBoxLayout(mFirstPage);
        mTabs->addTab(mFirstPage, "First");
        layout->addWidget(mTabs, 1);
        if (fillBeforeBar)
            fillBeforeBar(mFirstPage);
        mBar = sNamed(new QWidget, "bar");
        auto* barLayout = new QHBoxLayout(mBar);
        barLayout->addWidget(sNamed(new QPushButton("Cancel"), "cancel"));
        barLayout->addWidget(sNamed(new QPushButton("OK"), "ok"));
        layout->addWidget(mBar);
        mWindow.resize(400, 300);
    }
    void show()
    {
        mWindow.show();
        mWindow.activateWindow();
        uitest::pumpFor(0.02);
    }

    QWidget mWindow;
    QLineEdit* mTop = nullptr;
    QTabWidget* mTabs = nullptr;
    QWidget* mFirstPage = nullptr;
    QWidget* mBar = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(FocusChainOrderTest, PagesFilledAndControlsMadeLaterKeepTheirPlaceBeforeTheBottomBar)
{
    // The bar is made before the pages are filled: left alone, Qt puts the pages' controls after it.
    build();
    mFirstPage->layout()->addWidget(sPageView("firstField", "firstButton"));
    show();
    ASSERT_EQ(uitest::keyboardWalk(mTop, Qt::Key_Tab),
              (Names{"top", "tabBar", "cancel", "ok", "firstField", "firstButton"}));

    new FocusChainOrder(&mWindow, {mTop, mTabs, mBar});
    const Names built{"top", "tabBar", "firstField", "firstButton", "cancel", "ok"};
    EXPECT_EQ(uitest::keyboardWalk(mTop, Qt::Key_Tab), built);
    EXPECT_EQ(uitest::keyboardWalk(mTop, Qt::Key_Backtab), uitest::backwards(built));
    uitest::saveGrab(&mWindow, "built");

    struct SChange
    {
        const char* mName;
        std::function<void()> mChange;
        Names mExpected;
    };
    QWidget* second = nullptr;
    const SChange changes[] = {
        {"a page added and shown",
         [&] {
             second = sPageView("secondField", "secondButton");
             mTabs->setCurrentIndex(mTabs->addTab(second, "Second"));
         },
         {"top", "tabBar", "secondField", "secondButton", "cancel", "ok"}},
        {"a control made in the shown page",
         [&] { second->layout()->addWidget(sNamed(new QPushButton("More", second), "secondMore")); },
         {"top", "tabBar", "secondField", "secondButton", "secondMore", "cancel", "ok"}},
        {"the page taken out and put back",
         [&] {
             mTabs->removeTab(mTabs->indexOf(second));
             mTabs->setCurrentIndex(mTabs->insertTab(0, second, "Second"));
         },
         {"top", "tabBar", "secondField", "secondButton", "secondMore", "cancel", "ok"}},
        {"the first page shown again", [&] { mTabs->setCurrentWidget(mFirstPage); }, built},
        {"the first page's view made again",
         [&] {
             delete mFirstPage->findChild<QLineEdit*>("firstField")->parentWidget();
             mFirstPage->layout()->addWidget(sPageView("newField", "newButton"));
         },
         {"top", "tabBar", "newField", "newButton", "cancel", "ok"}},
    };
    for (const SChange& change : changes) {
        SCOPED_TRACE(change.mName);
        change.mChange();
        uitest::pumpFor(0.02);
        EXPECT_EQ(uitest::keyboardWalk(mTop, Qt::Key_Tab), change.mExpected);
        EXPECT_EQ(uitest::keyboardWalk(mTop, Qt::Key_Backtab), uitest::backwards(change.mExpected));
    }
    uitest::saveGrab(&mWindow, "changed");
}

TEST_F(FocusChainOrderTest, ASectionOutOfTheWindowIsSkippedUntilItIsBack)
{
    build();
    auto* middle = sNamed(new QLineEdit, "middle");
    auto* layout = static_cast<QVBoxLayout*>(mWindow.layout());
    mFirstPage->layout()->addWidget(sNamed(new QPushButton("Page"), "pageButton"));
    show();
    // The middle field is taken out before the keeper is made and comes back later, below the tabs.
    new FocusChainOrder(&mWindow, {mTop, middle, mTabs, mBar});
    EXPECT_EQ(uitest::keyboardWalk(mTop, Qt::Key_Tab),
              (Names{"top", "tabBar", "pageButton", "cancel", "ok"}));

    layout->insertWidget(1, middle);
    middle->show();
    uitest::pumpFor(0.02);
    const Names back{"top", "middle", "tabBar", "pageButton", "cancel", "ok"};
    EXPECT_EQ(uitest::keyboardWalk(mTop, Qt::Key_Tab), back);
    EXPECT_EQ(uitest::keyboardWalk(mTop, Qt::Key_Backtab), uitest::backwards(back));
    uitest::saveGrab(&mWindow, "back");
}

TEST_F(FocusChainOrderTest, APathControlsRebuiltComponentsStayBeforeItsChooseButton)
{
    // No keeper here: the control itself puts the buttons it makes again in its own place.
    HYPathControl* control = nullptr;
    build([&](QWidget* page) {
        control = sNamed(new HYPathControl, "path");
        control->chooseButton()->setObjectName("choose");
        page->layout()->addWidget(control);
    });
    show();
    struct SCase
    {
        const char* mPath;
        Names mComponents;
    };
    const SCase cases[] = {
        {"/", {"/"}},
        {"/usr/lib", {"/", "usr", "lib"}},
        {"/usr", {"/", "usr"}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mPath);
        control->setURL(QUrl::fromLocalFile(test.mPath));
        // The layout shows the new buttons on the next turn of the loop.
        uitest::pumpFor(0.02);
        for (QToolButton* component : control->componentButtons())
            component->setObjectName(component->text());
        Names expected{"top", "tabBar"};
        expected.insert(expected.end(), test.mComponents.begin(), test.mComponents.end());
        expected.insert(expected.end(), {"choose", "cancel", "ok"});
        EXPECT_EQ(uitest::keyboardWalk(mTop, Qt::Key_Tab), expected);
        EXPECT_EQ(uitest::keyboardWalk(mTop, Qt::Key_Backtab), uitest::backwards(expected));
    }
    uitest::saveGrab(&mWindow, "path");
}

} // namespace
