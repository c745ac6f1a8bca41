// The split view every window divides its content with: QSplitter with the program's own dividers
// ("SeparatorHorizontal" and "SeparatorVertical" from the resources; the thickness is the width of
// "SeparatorHorizontal"), panes of its own (HYSplitSubview) around any other view that is added, panes
// whose contents are laid out again whenever their frame is set, collapsed panes that expand to their
// minimum or to their remembered share, and one operation that gives every pane the same size.
//
// A horizontal split view stacks its panes top to bottom (Qt::Vertical); a vertical one sets them side by
// side. Frames handed to the delegate are in the split view's coordinates (Qt's, from the top left).
//
// A divider beside a collapsed pane is drawn as a bar thick enough to see and take: a pane collapsed against
// the window's edge would otherwise leave one pixel to find it by.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSplitter>
#include <QSplitterHandle>

#include <functional>
#include <optional>

class HYSplitSubview;
class HYSplitView;

// What a split view tells or asks; an empty procedure is a callback the delegate doesn't answer.
struct SSplitViewDelegate
{
    // A pane's frame has really changed.
    std::function<void(HYSplitView* splitView, HYSplitSubview* pane, const QRect& oldFrame,
                       const QRect& newFrame)>
        mPaneFrameChanged;
    // The rectangle a divider's image is drawn in; the proposed one is the image centred on the divider.
    std::function<QRect(HYSplitView* splitView, const QRect& dividerRect, HYSplitSubview* leading,
                        HYSplitSubview* trailing, const QRect& proposedImageRect)>
        mWillDrawDivider;
    // A double click on the divider after the pane of that index.
    std::function<void(HYSplitView* splitView, int dividerIndex)> mDividerDoubleClicked;
};

// A pane. Its share of the split view (the fraction) is what it expands back to after a collapse.
class HYSplitSubview : public QWidget
{
public:
    explicit HYSplitSubview(QWidget* parent = nullptr);

    // The split view the pane is in, or null.
    HYSplitView* splitView() const;

    // Sets the frame and lays the contents out again even when it is the same frame; tells the delegate
    // (when notify is set and it answers) only when the frame differs from the one it heard last.
    void setFrame(QRect frame, double fraction, bool notify);
    // Expands a collapsed pane to its minimum size along the split, or to its fraction of the split
    // view's size without dividers (floored). Answers the new size, or 0 when the pane is not collapsed in
    // a split view.
    int expand(bool toMinimum);

    double fraction() const { return mFraction; }
    bool isCollapsed() const;
    // The minimum and maximum size along the split.
    int minimumSizeAlongSplit() const;

private:
    friend class HYSplitView;

    double mFraction = 0;
    QRect mPreviousFrame;
};

class HYSplitView : public QSplitter
{
public:
    explicit HYSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Adds a pane as it is, or any other view wrapped in a new pane at the view's frame, the view at
    // the pane's origin. Answers the pane.
    HYSplitSubview* addSubview(QWidget* view);
    HYSplitSubview* pane(int index) const;

    const SSplitViewDelegate& delegate() const { return mDelegate; }
    void setDelegate(SSplitViewDelegate delegate) { mDelegate = std::move(delegate); }

    // Dividers are filled with it when it is set.
    std::optional<QColor> backgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(std::optional<QColor> color);

    // "SeparatorHorizontal" for a split view stacking its panes, "SeparatorVertical" otherwise.
    QImage dividerImage() const;
    // The width of "SeparatorHorizontal" (1 when it can't be read).
    static int dividerThickness();

    // The size along the split without the dividers.
    int availableSize() const;

    // Every pane but the last the same whole size, the last what remains.
    void equalizeSubviews();

    // The panes' frames are set again, each with its share: after the splitter's own layout.
    void layOutPanes(bool notify);

    // The thickness of a divider beside a collapsed pane.
    static constexpr int kCollapsedDividerThickness = 7;
    // Marks the dividers beside collapsed panes and lays the splitter out again when that changed;
    // answers whether it did.
    bool markDividersBesideCollapsedPanes();

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class HYSplitViewHandle;
    void drawDivider(QPainter& painter, const QRect& dividerRect, int handleIndex);

    SSplitViewDelegate mDelegate;
    std::optional<QColor> mBackgroundColor;
};

// A divider: drawn with the split view's image, double clicks passed to the delegate.
class HYSplitViewHandle : public QSplitterHandle
{
public:
    HYSplitViewHandle(Qt::Orientation orientation, HYSplitView* parent);

    bool isBesideCollapsedPane() const { return mBesideCollapsedPane; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class HYSplitView;
    int handleIndex() const;

    bool mBesideCollapsedPane = false;
};
