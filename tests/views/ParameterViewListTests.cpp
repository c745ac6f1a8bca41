/*
 * Checks in a real window that a list of rule rows keeps the window's height in step with the
 * number of rows while its top edge stays put. A row is 28 high, as is the list when empty, so n
 * rows make it (n + 1) * 28, and the title above adds 30. Rows come from the delegate after a
 * click on the plus button or from an array set by a test. Size changes may take time, so the
 * checks pump events until the height is right and no animation is left. A separate test covers
 * enabling the controls of a group box.
 */
#include "../WidgetTestSupport.h"
#include "views/BoxAdditions.h"
#include "views/ParameterViewListView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A rule row as the editors make them: a pop-up and a field within the row's bounds.
class RuleRow : public ParameterView
{
public:
    explicit RuleRow(const QString& text)
    {
        mField->addItems({"Title", "Artist", "Album"});
        mText->setText(text);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        ParameterView::resizeEvent(event);
        // The row's bounds() are 32 narrower than the row, which keeps these controls clear of the
        // minus button. With bounds 428 wide the area is 416: the pop-up takes 120, a gap of 6
        // follows, and the text field gets the remaining 290.
        QRect area = bounds().adjusted(6, 3, -6, -3);
        mField->setGeometry(area.x(), area.y(), 120, area.height());
        mText->setGeometry(area.x() + 126, area.y(), area.width() - 126, area.height());
    }

private:
    // Created before the text field, so Tab reaches it first, as Qt's default focus order follows
    // creation. Both are children of the row and are deleted with it.
    QComboBox* mField = new QComboBox(this);
    QLineEdit* mText = new QLineEdit(this);
};

class RowMaker : public ParameterViewListViewDelegate
{
public:
    ParameterView* parameterViewForNewRow(ParameterViewListView*) override
    {
        return new RuleRow(QString("rule %1").arg(++mMade));
    }
    int mMade = 0;
};

class ParameterViewListTest : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mWindow = new QWidget();
        // Closing the window deletes it together with the list and its rows, so the plain pointers
        // in this fixture must not be used after that.
        mWindow->setAttribute(Qt::WA_DeleteOnClose);
        QVBoxLayout* layout = new QVBoxLayout(mWindow);
        // Without margins and spacing the window is exactly as high as title plus list, which the
        // height checks count on.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        QLabel* title = new QLabel("Match all of the following rules:");
        title->setFixedHeight(30);
        layout->addWidget(title);
        mList = new ParameterViewListView();
        mList->setObjectName("mParameterViewListView");
        mList->setDelegate(&mRowMaker);
        layout->addWidget(mList);
        mWindow->setGeometry(100, 100, 460, 30 + 28);
        mWindow->show();
        ASSERT_TRUE(uitest::pumpUntil([&] { return mList->height() == 28; }));
        // Read only once the window is shown and laid out, since the platform may place it
        // somewhere other than requested.
        mTop = mWindow->geometry().top();
    }

    // Waits for the list to reach the height of that many rows, the window's top edge fixed.
    void expectRows(size_t count)
    {
        // Three rows, for example, give 4 * 28 = 112 for the list and 142 for the window.
        int height = int(count + 1) * 28;
        EXPECT_TRUE(uitest::pumpUntil([&] {
            // The height alone is not enough: it can be reached while an animation object still
            // exists and could disturb the next step.
            return mList->height() == height && mWindow->findChildren<QPropertyAnimation*>().isEmpty();
        })) << mList->height();
        EXPECT_EQ(mList->parameterViewsArray().size(), count);
        EXPECT_EQ(mWindow->geometry().top(), mTop);
        EXPECT_EQ(mWindow->height(), 30 + height);
    }

    std::vector<bool> removeEnabled() const
    {
        std::vector<bool> enabled;
        for (ParameterView* row : mList->parameterViewsArray())
            enabled.push_back(row->minusButton()->isEnabled());
        return enabled;
    }

    RowMaker mRowMaker;
    QWidget* mWindow = nullptr;
    ParameterViewListView* mList = nullptr;
    int mTop = 0;
};

TEST_F(ParameterViewListTest, RowsGrowAndShrinkTheWindow)
{
    QTest::mouseClick(mList->plusButton(), Qt::LeftButton);
    expectRows(1);
    // The only row cannot be removed, so its minus button is off; a second row turns both buttons
    // on.
    EXPECT_EQ(removeEnabled(), std::vector<bool>{false});
    QTest::mouseClick(mList->plusButton(), Qt::LeftButton);
    expectRows(2);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(removeEnabled(), (std::vector<bool>{true, true}));
    QTest::mouseClick(mList->plusButton(), Qt::LeftButton);
    expectRows(3);
    EXPECT_EQ(mList->height(), 112);
    std::vector<ParameterView*> rows = mList->parameterViewsArray();
    for (size_t index = 0; index < rows.size(); index++) {
        EXPECT_EQ(rows[index]->geometry(), QRect(0, int(index) * 28, mList->width(), 28)) << index;
        EXPECT_EQ(rows[index]->bounds().width(), mList->width() - 32);
    }
    // Rows in order, each row's controls before its minus button, the plus button last.
    mWindow->activateWindow();
    // Keyboard focus needs an active window; without one focusWidget() could be null and the key
    // presses below would have no target.
    ASSERT_TRUE(uitest::pumpUntil([&] { return mWindow->isActiveWindow(); }));
    rows[0]->minusButton()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->parentWidget(), rows[1]);
    EXPECT_NE(QApplication::focusWidget(), rows[1]->minusButton());
    rows[2]->minusButton()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), mList->plusButton());
    uitest::saveGrab(mWindow, "three-rows");

    // The middle one goes: the first stays at the top, the third at the bottom, then the window
    // closes the gap.
    QTest::mouseClick(rows[1]->minusButton(), Qt::LeftButton);
    EXPECT_EQ(rows[0]->geometry().top(), 0);
    // Read right after the click, before any events are pumped. The list is still 112 high and the
    // third row still spans 56 to 83, so 112 - 83 - 1 leaves the 28 of the plus button's strip.
    EXPECT_EQ(mList->height() - rows[2]->geometry().bottom() - 1, 28);
    expectRows(2);
    EXPECT_EQ(mList->parameterViewsArray(), (std::vector<ParameterView*>{rows[0], rows[2]}));
    EXPECT_EQ(rows[0]->geometry().top(), 0);
    EXPECT_EQ(rows[2]->geometry().top(), 28);
    uitest::saveGrab(mWindow, "middle-removed");

    QTest::mouseClick(rows[0]->minusButton(), Qt::LeftButton);
    expectRows(1);
    EXPECT_EQ(removeEnabled(), std::vector<bool>{false});
    EXPECT_EQ(rows[2]->geometry().top(), 0);
    // A disabled minus button removes nothing.
    QTest::mouseClick(rows[2]->minusButton(), Qt::LeftButton);
    // There is no change to wait for, so a fixed pause gives a wrong removal the time to show.
    uitest::pumpFor(0.3);
    EXPECT_EQ(mList->parameterViewsArray().size(), 1u);
}

TEST_F(ParameterViewListTest, ReplacingTheRowsNeverAnimates)
{
    std::vector<ParameterView*> five;
    for (int index = 0; index < 5; index++)
        five.push_back(new RuleRow(QString("five %1").arg(index)));
    mList->setParameterViewsArray(five);
    // Checked before any events run, so an animation started by the call could not have finished
    // unnoticed.
    EXPECT_TRUE(mWindow->findChildren<QPropertyAnimation*>().isEmpty());
    expectRows(5);
    EXPECT_EQ(removeEnabled(), std::vector<bool>(5, true));

    std::vector<ParameterView*> two{new RuleRow("two 0"), new RuleRow("two 1")};
    mList->setParameterViewsArray(two);
    EXPECT_TRUE(mWindow->findChildren<QPropertyAnimation*>().isEmpty());
    expectRows(2);
    EXPECT_EQ(mList->parameterViewsArray(), two);
    EXPECT_EQ(two[0]->geometry().top(), 0);
    EXPECT_EQ(two[1]->geometry().top(), 28);
    int rowChildren = 0;
    // Counts rows among the list's direct children, so leftovers of the five replaced rows would
    // show even if the array no longer named them. The plus button is no ParameterView and adds
    // nothing.
    for (QWidget* child : mList->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        rowChildren += (dynamic_cast<ParameterView*>(child) != nullptr) ? 1 : 0;
    EXPECT_EQ(rowChildren, 2);

    mList->setParameterViewsArray({new RuleRow("alone")});
    expectRows(1);
    EXPECT_EQ(removeEnabled(), std::vector<bool>{false});
}

TEST_F(ParameterViewListTest, BoxEnablesEveryControl)
{
    QGroupBox box("Normalize");
    QVBoxLayout* layout = new QVBoxLayout(&box);
    QCheckBox* check = new QCheckBox("Peak");
    QLineEdit* level = new QLineEdit("-1.0");
    QWidget* group = new QWidget();
    QLineEdit* nested = new QLineEdit(group);
    layout->addWidget(check);
    layout->addWidget(level);
    layout->addWidget(group);
    BoxAdditions::setEnabled(&box, false);
    // The box itself stays enabled, so the controls are off in their own right and not merely
    // because their parent is.
    EXPECT_TRUE(box.isEnabled());
    EXPECT_FALSE(check->isEnabled());
    EXPECT_FALSE(level->isEnabled());
    // The nested field sits one level deeper, inside a plain widget, so disabling must reach
    // beyond the controls placed directly in the box.
    EXPECT_FALSE(nested->isEnabled());
    BoxAdditions::setEnabled(&box, true);
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(nested->isEnabled());
}

} // namespace
