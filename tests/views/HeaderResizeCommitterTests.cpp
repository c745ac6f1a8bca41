// A column's width is committed once a drag of its edge ends, and at once when no drag resizes it.
#include "../WidgetTestSupport.h"
#include "HeaderDrag.h"

#include "views/HeaderResizeCommitter.h"

#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

class HeaderResizeCommitterTests : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mView.setModel(&mModel);
        mView.header()->setStretchLastSection(false);
        for (int column = 0; column < 3; column++)
            mView.header()->resizeSection(column, 80);
        mCommitter = new HeaderResizeCommitter(mView.header(), [this] {
            mCommits++;
            mCommittedWidth = mView.header()->sectionSize(0);
        });
        QObject::connect(mView.header(), &QHeaderView::sectionResized, mView.header(),
                         [this] { mCommitter->resized(); });
        mView.resize(400, 200);
        mView.show();
    }

    QStandardItemModel mModel{3, 3};
    QTreeView mView;
    HeaderResizeCommitter* mCommitter = nullptr;
    int mCommits = 0;
    int mCommittedWidth = 0;
};

TEST_F(HeaderResizeCommitterTests, ADragCommitsOnceWhenItEnds)
{
    int steps = 0;
    headerdrag::dragColumnEdge(mView.header(), 0, {5, 10, 20, 30, 40}, [&] {
        steps++;
        // Every step resizes the column; nothing is committed while the button is down.
        EXPECT_EQ(mCommits, 0) << "step " << steps;
        EXPECT_TRUE(mCommitter->isPending());
    });
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(mView.header()->sectionSize(0), 120);
    EXPECT_EQ(mCommits, 1);
    EXPECT_EQ(mCommittedWidth, 120);
    EXPECT_FALSE(mCommitter->isPending());

    // A click on a title that resizes nothing commits nothing.
    headerdrag::sendMouse(mView.header(), QEvent::MouseButtonPress, 150, Qt::LeftButton);
    headerdrag::sendMouse(mView.header(), QEvent::MouseButtonRelease, 150, Qt::NoButton);
    EXPECT_EQ(mCommits, 1);
}

TEST_F(HeaderResizeCommitterTests, AResizeWithoutADragCommitsAtOnce)
{
    mView.header()->resizeSection(0, 150);
    EXPECT_EQ(mCommits, 1);
    EXPECT_EQ(mCommittedWidth, 150);

    // A header hidden in the middle of a drag gets no release: the width is committed as it hides.
    const int edge = mView.header()->sectionViewportPosition(0) + mView.header()->sectionSize(0) - 1;
    headerdrag::sendMouse(mView.header(), QEvent::MouseButtonPress, edge, Qt::LeftButton);
    headerdrag::sendMouse(mView.header(), QEvent::MouseMove, edge - 30, Qt::LeftButton);
    EXPECT_EQ(mCommits, 1);
    mView.setHeaderHidden(true);
    EXPECT_EQ(mCommits, 2);
    EXPECT_EQ(mCommittedWidth, 120);
}

} // namespace
