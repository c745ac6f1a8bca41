// What the playhead slider and the volume control share: their artwork, the pixel rounding of the tab
// and the knob, where their text goes and how it is drawn.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

namespace playbackcontrol {

// The resource "<name>.png", or a null image.
QImage loadImage(const QString& name);
// Whether the point (widget coordinates) lies on an image drawn at x, standing on the bottom edge.
bool hitsImage(int height, int x, const QImage& image, const QPointF& point);
// round(ratio × 126 + 83 − width ÷ 2), halves away from zero.
int imageXAtRatio(double ratio, int imageWidth);
// The height both controls take: their background's, at least the text's 13 pixels.
int controlHeight(const QImage& background);
// A rectangle given from the bottom of a control of this height, in widget coordinates.
QRect fromBottom(int height, int x, int y, int width, int rectHeight);
// The dark panel the controls sit on, so that their white text reads in any window colour.
void fillPanel(QPainter& painter, const QRect& rect);
// The width the artwork leaves for the text, left of the background.
constexpr int kTextWidth = 58;
// The font of the text: the widget's, 9 pixels high.
QFont textFont(const QFont& widgetFont);
// White, small, right-aligned in {0, 1, width, 12}.
void drawText(QPainter& painter, int height, const QString& text, int width = kTextWidth);

} // namespace playbackcontrol
