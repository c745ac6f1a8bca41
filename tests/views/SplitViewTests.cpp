/*
 * Drives a split view and its panes through a real window: wrapping views in panes, sharing the
 * height out, collapsing and expanding, and the callbacks of its delegate. Most tests start from
 * three stacked panes, 300 high, and then change sizes through the splitter or frames through a
 * pane. With two dividers of one pixel, 298 pixels are left for the panes, and the expected
 * heights follow from that. Delegate callbacks write into local lists, which a test clears when it
 * wants to see only the next step.
 */
#include "../WidgetTestSupport.h"
#include "views/HYSplitView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <vector>

namespace {

// Counts how often its pane lays it out.
class Content : public QLabel
{
public:
    using QLabel::QLabel;
    // Grows with each resize event, so a test can tell that a pane laid out its content even when
    // the size came out the same.
    int mResizes = 0;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        mResizes++;
    }
};

// One call of the delegate's mPaneFrameChanged, kept so that the pane and both frames can be
// compared later.
struct SFrameChange
{
    HYSplitSubview* mPane;
    QRect mOld;
    QRect mNew;
};

class SplitViewTest : public uitest::WidgetTest
{
protected:
    // A window whose content is a split view of three labelled panes stacked top to bottom, 300 high.
    void makeThreePanes(int height = 300)
    {
        mWindow = new QWidget();
        // Closing the window destroys it together with the split view, panes and contents, so the
        // pointers kept in the fixture must not be used after that.
        mWindow->setAttribute(Qt::WA_DeleteOnClose);
        QVBoxLayout* layout = new QVBoxLayout(mWindow);
        // Without margins the split view gets the whole height of the window, which the wait at
        // the end and all the pixel sums rely on.
        layout->setContentsMargins(0, 0, 0, 0);
        mSplit = new HYSplitView(Qt::Vertical);
        mSplit->setObjectName("mSplitView");
        // Lets setSizes push a pane down to 0, which the test of collapsed panes needs.
        mSplit->setChildrenCollapsible(true);
        layout->addWidget(mSplit);
        for (const char* name : {"Sources", "Settings", "Log"}) {
            Content* content = new Content(name);
            content->setAlignment(Qt::AlignCenter);
            content->setAutoFillBackground(true);
            mContents.push_back(content);
            // Each label is wrapped in a pane of its own, so mContents[i] is the content of
            // pane(i).
            mSplit->addSubview(content);
        }
        mWindow->resize(360, height);
        mWindow->show();
        // Showing a window doesn't settle its size at once. The panes have their final heights
        // only after the layout has passed the height on, so events are pumped until it has.
        ASSERT_TRUE(uitest::pumpUntil([&] { return mSplit->height() == height; }));
    }

    std::vector<int> paneHeights() const
    {
        std::vector<int> heights;
        for (int index = 0; index < mSplit->count(); index++)
            heights.push_back(mSplit->pane(index)->height());
        return heights;
    }

    QWidget* mWindow = nullptr;
    HYSplitView* mSplit = nullptr;
    std::vector<Content*> mContents;
};

TEST_F(SplitViewTest, PlainViewsAreWrappedInPanes)
{
    HYSplitView split(Qt::Horizontal);
    QLabel* plain = new QLabel("plain");
    // The offset of 20, 30 is there to be lost: inside its pane the label must start at 0, 0.
    plain->setGeometry(20, 30, 100, 50);
    HYSplitSubview* pane = split.addSubview(plain);
    EXPECT_EQ(plain->parentWidget(), pane);
    EXPECT_EQ(plain->pos(), QPoint(0, 0));
    EXPECT_EQ(split.pane(0), pane);
    // A pane goes in as it is.
    HYSplitSubview* own = new HYSplitSubview();
    EXPECT_EQ(split.addSubview(own), own);
    EXPECT_EQ(split.count(), 2);
    EXPECT_EQ(own->splitView(), &split);
    // The divider is as thick as the image is wide.
    EXPECT_EQ(HYSplitView::dividerThickness(), 1);
    EXPECT_EQ(split.handleWidth(), 1);
    EXPECT_EQ(split.dividerImage().size(), QSize(1, 1));
}

TEST_F(SplitViewTest, EqualizingGivesTheRestToTheLastPane)
{
    makeThreePanes();
    // 40 + 200 + 58 = 298, the full height less two dividers, and far from equal, so equalizing
    // has something to do.
    mSplit->setSizes({40, 200, 58});
    mSplit->pane(0)->setMinimumHeight(30);
    mSplit->pane(1)->setMaximumHeight(250);
    mSplit->equalizeSubviews();
    // floor((300 − 2 × 1) / 3) = 99.
    EXPECT_TRUE(uitest::pumpUntil([&] {
        // Two panes of 99 take 198 of the 298, and the last gets the remaining 100.
        return paneHeights() == std::vector<int>{99, 99, 100};
    })) << paneHeights()[0]
        << " " << paneHeights()[1] << " " << paneHeights()[2];
    // The limits come back afterwards.
    EXPECT_EQ(mSplit->pane(0)->minimumHeight(), 30);
    EXPECT_EQ(mSplit->pane(1)->maximumHeight(), 250);

    std::vector<QRect> proposed;
    SSplitViewDelegate delegate;
    delegate.mWillDrawDivider = [&](HYSplitView*, const QRect& divider, HYSplitSubview* leading,
                                    HYSplitSubview* trailing, const QRect& imageRect) {
        EXPECT_NE(leading, nullptr);
        EXPECT_NE(trailing, nullptr);
        // The proposed image place must lie within its divider. Returning it unchanged accepts the
        // proposal.
        EXPECT_TRUE(divider.contains(imageRect)) << divider.y() << " " << imageRect.y();
        proposed.push_back(imageRect);
        return imageRect;
    };
    mSplit->setDelegate(delegate);
    mSplit->setBackgroundColor(QColor(80, 80, 80));
    mSplit->equalizeSubviews();
    // Grabbing the window paints the dividers, and only painting calls the delegate, so the
    // picture is taken before the list is checked.
    uitest::saveGrab(mWindow, "three-panes");
    EXPECT_FALSE(proposed.empty());
    QImage picture = mWindow->grab().toImage();
    // The first divider lies under the first pane, in the background colour or the image's.
    QColor divider = picture.pixelColor(10, 99);
    EXPECT_EQ(divider, QColor(80, 80, 80)) << divider.name().toStdString();
}

TEST_F(SplitViewTest, SettingAFrameLaysOutAndTellsOnlyRealChanges)
{
    makeThreePanes();
    std::vector<SFrameChange> changes;
    SSplitViewDelegate delegate;
    delegate.mPaneFrameChanged = [&](HYSplitView* split, HYSplitSubview* pane, const QRect& oldFrame,
                                     const QRect& newFrame) {
        EXPECT_EQ(split, mSplit);
        changes.push_back({pane, oldFrame, newFrame});
    };
    mSplit->setDelegate(delegate);
    HYSplitSubview* pane = mSplit->pane(1);
    QRect frame = pane->geometry();
    // The first time the delegate hears of every pane.
    pane->setFrame(frame, 0.5, true);
    // The frame passed in is the one the pane already has, yet it is reported, because nothing had
    // been told of this pane before.
    ASSERT_EQ(changes.size(), 1u);

    int resizes = mContents[1]->mResizes;
    pane->setFrame(frame, 0.5, true);
    // Setting the same frame again still lays out the content, though the delegate hears nothing
    // this time.
    EXPECT_GT(mContents[1]->mResizes, resizes);
    EXPECT_EQ(mContents[1]->geometry(), QRect(QPoint(0, 0), frame.size()));
    EXPECT_EQ(changes.size(), 1u);

    QRect taller = frame.adjusted(0, 0, 0, 20);
    pane->setFrame(taller, 0.6, true);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes.back().mPane, pane);
    EXPECT_EQ(changes.back().mOld, frame);
    EXPECT_EQ(changes.back().mNew, taller);
    EXPECT_EQ(pane->fraction(), 0.6);
    // Not told: the next change is news again.
    pane->setFrame(taller, 0.6, false);
    // The frame equals the one last reported, but the untold call in between makes it count as a
    // change, giving the third report.
    pane->setFrame(taller, 0.6, true);
    EXPECT_EQ(changes.size(), 3u);

    // Dragging a divider tells of the panes on both sides.
    changes.clear();
    mSplit->setSizes({100, 99, 99});
    // Tells the starting sizes, so that the next call reports only what differs from them. The
    // list is cleared right after for the same reason.
    mSplit->layOutPanes(true);
    changes.clear();
    // Moves the first divider down by 20: 100 becomes 120 and 99 becomes 79. The third pane keeps
    // its size and place, hence two reports and not three.
    mSplit->setSizes({120, 79, 99});
    mSplit->layOutPanes(true);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].mPane, mSplit->pane(0));
    EXPECT_EQ(changes[1].mPane, mSplit->pane(1));
}

TEST_F(SplitViewTest, CollapsedPanesExpand)
{
    makeThreePanes();
    HYSplitSubview* pane = mSplit->pane(0);
    pane->setMinimumHeight(40);
    // An open pane has nothing to expand, and 0 says so.
    EXPECT_EQ(pane->expand(true), 0);
    mSplit->setSizes({0, 150, 148});
    ASSERT_TRUE(pane->isCollapsed());

    // The result is the height the pane was opened to, here its minimum of 40, and the splitter's
    // own sizes must agree.
    EXPECT_EQ(pane->expand(true), 40);
    EXPECT_EQ(mSplit->sizes()[0], 40);
    EXPECT_FALSE(pane->isCollapsed());

    // To its share: floor(0.3 × 298) = 89.
    pane->setFrame(pane->geometry(), 0.3, false);
    mSplit->setSizes({0, 150, 148});
    ASSERT_TRUE(pane->isCollapsed());
    EXPECT_EQ(pane->expand(false), 89);
    EXPECT_EQ(mSplit->sizes()[0], 89);

    // A pane outside any split view has no sizes to change, so it answers 0.
    HYSplitSubview loose;
    EXPECT_EQ(loose.expand(true), 0);
}

TEST_F(SplitViewTest, DividerDoubleClicksReachTheDelegate)
{
    makeThreePanes();
    std::vector<int> clicked;
    SSplitViewDelegate delegate;
    delegate.mDividerDoubleClicked = [&](HYSplitView*, int dividerIndex) { clicked.push_back(dividerIndex); };
    mSplit->setDelegate(delegate);
    // Qt counts handles from a hidden one at 0, so handle(2) is the second divider and is reported
    // as 1. Clicking them in reverse order shows that the index comes from the handle and not from
    // a count of clicks.
    QTest::mouseDClick(mSplit->handle(2), Qt::LeftButton);
    QTest::mouseDClick(mSplit->handle(1), Qt::LeftButton);
    EXPECT_EQ(clicked, (std::vector<int>{1, 0}));
}

} // namespace
