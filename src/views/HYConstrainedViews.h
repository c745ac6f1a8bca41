// A tab view and a plain view that keep panes from collapsing when their window shrinks.
//
// HYTabView keeps a minimum height and a lowest bottom edge (maximumY, in the superview's bottom-origin
// coordinates): the top edge stays where it was asked for, the bottom edge is lifted to maximumY as far as
// the minimum height allows, and a frame lower than the minimum reaches further down. A minimum of 0 or
// less switches the rules off. HYConstrainedView only keeps a minimum height (growing upward in bottom-
// origin terms); a negative minimum switches it off. Both also hand their minimum to Qt, so layouts that
// place them respect it too.
#pragma once

#include "views/HYViewFrame.h"

#include <QTabWidget>
#include <QWidget>

namespace ConstrainedViews {

// The frames the rules give for a proposed frame, all in bottom-origin terms.
SViewFrame constrainTabViewFrame(const SViewFrame& proposed, double minimumHeight, double maximumY);
SViewFrame constrainViewFrame(const SViewFrame& proposed, double minimumHeight);

} // namespace ConstrainedViews

class HYTabView : public QTabWidget
{
public:
    explicit HYTabView(QWidget* parent = nullptr);

    SViewFrame frame() const;
    // Applies the rules, then places the view.
    void setFrame(const SViewFrame& frame);

    double maximumY() const { return mMaximumY; }
    void setMaximumY(double maximumY) { mMaximumY = maximumY; }
    double minimumHeight() const { return mMinimumHeight; }
    void setMinimumHeight(double minimumHeight);

    // What the windows do once their contents are built: the current frame's bottom becomes the lowest
    // bottom edge and its height the minimum.
    void constrainToCurrentFrame();

private:
    double mMaximumY = 0;
    double mMinimumHeight = 0;
};

class HYConstrainedView : public QWidget
{
public:
    explicit HYConstrainedView(QWidget* parent = nullptr);

    SViewFrame frame() const;
    void setFrame(const SViewFrame& frame);

    // The name is spelled as the stored layouts spell their key.
    double mininmumHeight() const { return mMininmumHeight; }
    void setMininmumHeight(double minimumHeight);

private:
    double mMininmumHeight = -1.0;
};
