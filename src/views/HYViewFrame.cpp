/*
 * Flips rectangles between the two origins by measuring the far vertical edge from the container's
 * height, which makes each conversion the inverse of the other for whole-pixel frames.
 */
#include "views/HYViewFrame.h"

#include <QWidget>

#include <cmath>

namespace ViewFrame {

QRect toQtRect(const SViewFrame& frame, int containerHeight)
{
    // In a container 100 high, y 10 and height 20 give a top of 100 - 30 = 70; fromQtRect goes
    // back with 100 - 70 - 20 = 10.
    long top = std::lround(containerHeight - frame.getMaxY());
    return QRect(int(std::lround(frame.mX)), int(top), int(std::lround(frame.mWidth)),
                 int(std::lround(frame.mHeight)));
}

SViewFrame fromQtRect(const QRect& rect, int containerHeight)
{
    return SViewFrame{double(rect.x()), double(containerHeight - rect.y() - rect.height()),
                      double(rect.width()), double(rect.height())};
}

int getContainerHeight(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    return ((parent != nullptr) && !widget->isWindow()) ? parent->height() : 0;
}

SViewFrame getFrame(const QWidget* widget)
{
    return fromQtRect(widget->geometry(), getContainerHeight(widget));
}

void setFrame(QWidget* widget, const SViewFrame& frame)
{
    widget->setGeometry(toQtRect(frame, getContainerHeight(widget)));
}

} // namespace ViewFrame
