/*
 * Fits proposed frames to a stored minimum height and, for the tab view, to a lowest bottom edge
 * too. The free functions only compute a frame from the numbers given; each setFrame runs its
 * request through one of them before placing the widget. The minimum setters store the exact value
 * for that and pass Qt a whole-number version.
 */
#include "views/HYConstrainedViews.h"

#include <cmath>

namespace ConstrainedViews {

SViewFrame constrainTabViewFrame(const SViewFrame& proposed, double minimumHeight, double maximumY)
{
    if (minimumHeight <= 0)
        return proposed;
    SViewFrame frame = proposed;
    if (proposed.mHeight < minimumHeight) {
        // The top edge stays; the view reaches further down.
        frame.mY = proposed.mY - (minimumHeight - proposed.mHeight);
        frame.mHeight = minimumHeight;
    } else if ((proposed.mY < maximumY) && (proposed.mHeight > minimumHeight)) {
        // The top edge stays; the bottom edge is lifted to maximumY, or as far as the minimum allows.
        double lowestY = proposed.getMaxY() - minimumHeight;
        // With a minimum of 100 and maximumY 50, a frame at 20 and 200 high has its top at 220 and
        // lowestY 120, so it moves to 50 and is 170 high. At 20 and 110 high lowestY is 30, so the
        // bottom stops there, 100 high.
        if (lowestY > maximumY) {
            frame.mY = maximumY;
            frame.mHeight = proposed.getMaxY() - maximumY;
        } else {
            frame.mY = lowestY;
            frame.mHeight = minimumHeight;
        }
    }
    return frame;
}

SViewFrame constrainViewFrame(const SViewFrame& proposed, double minimumHeight)
{
    SViewFrame frame = proposed;
    if ((minimumHeight >= 0) && (proposed.mHeight <= minimumHeight))
        frame.mHeight = minimumHeight;
    return frame;
}

} // namespace ConstrainedViews

namespace {

int sQtMinimumHeight(double minimumHeight)
{
    // Rounded up so that Qt's minimum is not below the fractional one: 99.2 gives 100.
    return (minimumHeight > 0) ? int(std::ceil(minimumHeight)) : 0;
}

} // namespace

HYTabView::HYTabView(QWidget* parent) : QTabWidget(parent) {}

SViewFrame HYTabView::frame() const
{
    return ViewFrame::getFrame(this);
}

void HYTabView::setFrame(const SViewFrame& frame)
{
    ViewFrame::setFrame(this, ConstrainedViews::constrainTabViewFrame(frame, mMinimumHeight, mMaximumY));
}

void HYTabView::setMinimumHeight(double minimumHeight)
{
    mMinimumHeight = minimumHeight;
    QWidget::setMinimumHeight(sQtMinimumHeight(minimumHeight));
}

void HYTabView::constrainToCurrentFrame()
{
    // Read once before the setters, since Qt may resize the widget when its minimum rises.
    SViewFrame current = frame();
    setMaximumY(current.mY);
    setMinimumHeight(current.mHeight);
}

HYConstrainedView::HYConstrainedView(QWidget* parent) : QWidget(parent) {}

SViewFrame HYConstrainedView::frame() const
{
    return ViewFrame::getFrame(this);
}

void HYConstrainedView::setFrame(const SViewFrame& frame)
{
    SViewFrame constrained = ConstrainedViews::constrainViewFrame(frame, mMininmumHeight);
    // Growing upward in bottom-origin terms keeps the origin: convert the grown frame as a whole.
    ViewFrame::setFrame(this, constrained);
}

void HYConstrainedView::setMininmumHeight(double minimumHeight)
{
    mMininmumHeight = minimumHeight;
    QWidget::setMinimumHeight(sQtMinimumHeight(minimumHeight));
}
