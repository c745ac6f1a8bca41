/*
 * Loads images and does the geometry, hit testing and text drawing for controls whose parts are
 * placed from the bottom edge. Positions pass through fromBottom, which turns them into Qt's
 * top-down coordinates.
 */
#include "views/PlaybackControlDrawing.h"

#include "platform/ApplicationBundle.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace playbackcontrol {

QImage loadImage(const QString& name)
{
    std::string path = platform::findResource(name.toStdString() + ".png");
    return path.empty() ? QImage() : QImage(QString::fromStdString(path));
}

bool hitsImage(int height, int x, const QImage& image, const QPointF& point)
{
    QRect area = fromBottom(height, x, 0, image.width(), image.height());
    // The right and bottom edges are exclusive: an image 10 wide at x = 5 is hit from 5 up to, but
    // not including, 15.
    return (point.x() >= area.left()) && (point.x() < area.left() + area.width()) &&
           (point.y() >= area.top()) && (point.y() < area.top() + area.height());
}

int imageXAtRatio(double ratio, int imageWidth)
{
    // A ratio of 0.5 with an image 10 wide gives 63 + 83 − 5 = 141.
    return int(std::round(ratio * 126.0 + 83.0 - imageWidth / 2.0));
}

int controlHeight(const QImage& background)
{
    return std::max(background.height(), 13);
}

QRect fromBottom(int height, int x, int y, int width, int rectHeight)
{
    // In a control 20 high, y = 1 and a height of 12 give a top of 7.
    return QRect(x, height - y - rectHeight, width, rectHeight);
}

void fillPanel(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, QColor(40, 42, 48));
}

QFont textFont(const QFont& widgetFont)
{
    QFont font = widgetFont;
    font.setPixelSize(9);
    return font;
}

void drawText(QPainter& painter, int height, const QString& text, int width)
{
    painter.setFont(textFont(painter.font()));
    painter.setPen(Qt::white);
    painter.drawText(fromBottom(height, 0, 1, width, 12), Qt::AlignRight | Qt::AlignVCenter, text);
}

} // namespace playbackcontrol
