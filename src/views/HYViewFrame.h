// Frames as the layout descriptions give them: origin at the bottom left of the superview, y growing
// upward. Qt places widgets from the top left, y growing downward. Every conversion between the two goes
// through here, so the constraint rules of the views read in the descriptions' own terms.
#pragma once

#include <QRect>

class QWidget;

struct SViewFrame
{
    double mX = 0;
    double mY = 0;
    double mWidth = 0;
    double mHeight = 0;

    double getMaxY() const { return mY + mHeight; }
    bool operator==(const SViewFrame&) const = default;
};

namespace ViewFrame {

// The frame of a widget in a container of that height, and back. Positions are whole pixels in Qt, so
// the frame's values are rounded.
QRect toQtRect(const SViewFrame& frame, int containerHeight);
SViewFrame fromQtRect(const QRect& rect, int containerHeight);

// The height a widget's frame is measured against: its parent's, or 0 for a window (whose frame is then
// simply mirrored around the top of its screen space).
int getContainerHeight(const QWidget* widget);

// The widget's frame in its parent, and setting it.
SViewFrame getFrame(const QWidget* widget);
void setFrame(QWidget* widget, const SViewFrame& frame);

} // namespace ViewFrame
