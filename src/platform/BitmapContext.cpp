/*
 * Draws into caller-owned 4-byte pixels. The setters and path calls only record values in SState;
 * the drawing calls return at once when the context isn't valid, and otherwise pass a lambda to
 * draw(). That wraps the pixels, or a working copy, in a QImage, sets up a new QPainter from the
 * recorded state and runs the lambda. No painter outlives a call, so SState is the only thing that
 * carries over from one call to the next. The pixel memory has to stay in place for as long as
 * drawing calls are made.
 */
#include "platform/BitmapContext.h"

#include "platform/ImageInternals.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPen>
#include <QtGui/QTransform>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// saveState() copies this struct whole and restoreState() puts it back whole, so a setting added
// here is saved and restored without further code.
struct SGraphicsState
{
    QColor mFillColor = QColor(0, 0, 0, 255);
    QColor mStrokeColor = QColor(0, 0, 0, 255);
    bool mAntialias = true;
    double mLineWidth = 1.0;
    // In the context's coordinates; none until a clip is set.
    bool mClipped = false;
    // Has a meaning only while mClipped is set. The flag is separate because two rectangles that
    // don't meet intersect to a null rectangle, which must not be taken for "no clip".
    QRectF mClip;
    QString mFontFamily;
    double mFontSize = 12.0;
};

} // namespace

// The path sits beside the graphics state, not inside it, so that restoring leaves it alone.
struct CBitmapContext::SState
{
    unsigned char* mBytes = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    size_t mRowBytes = 0;
    Layout mLayout = kLayoutUnsupported;

    SGraphicsState mGraphics;
    std::vector<SGraphicsState> mSavedGraphics;
    QPainterPath mPath;
};

// Components outside 0-1 (and NaN) are clamped, as a device colour would be.
static double sClamp(double component)
{
    // The negated test catches NaN, for which every comparison is false. Written as component <=
    // 0.0 it would let NaN through to the last line, which would turn it into 1.0.
    if (!(component > 0.0))
        return 0.0;
    return (component < 1.0) ? component : 1.0;
}

// Clamping comes first because QColor doesn't take components outside 0-1 as ordinary RGB colours.
// The colour isn't premultiplied; QPainter does that when it draws.
static QColor sColor(double red, double green, double blue, double alpha)
{
    return QColor::fromRgbF(float(sClamp(red)), float(sClamp(green)), float(sClamp(blue)),
                            float(sClamp(alpha)));
}

// The first order with a move is used on the way into the working copy, the other on the way back.
enum ECopyOrder { kCopyUnchanged, kCopyAlphaFirstToLast, kCopyAlphaLastToFirst };

// Copies the pixels between row layouts, moving the alpha byte of every pixel behind the other three
// (a, r, g, b to r, g, b, a) or back in front when asked.
static void sCopyPixels(const unsigned char* source, size_t sourceRowBytes, unsigned char* destination,
                        size_t destinationRowBytes, int width, int height, ECopyOrder order)
{
    for (int y = 0; y < height; y++) {
        // Each side steps by its own row size and only width * 4 bytes of a row are written, so
        // padding at the end of the destination rows keeps its contents.
        const unsigned char* from = source + size_t(y) * sourceRowBytes;
        unsigned char* to = destination + size_t(y) * destinationRowBytes;
        if (order == kCopyUnchanged) {
            std::memcpy(to, from, size_t(width) * 4);
            continue;
        }
        // Bytes 80 10 20 30 become 10 20 30 80 with kCopyAlphaFirstToLast, and the other order
        // undoes that. The target is written while the source is still being read, so the buffers
        // must not overlap.
        for (int x = 0; x < width; x++, from += 4, to += 4) {
            if (order == kCopyAlphaFirstToLast) {
                to[0] = from[1], to[1] = from[2], to[2] = from[3], to[3] = from[0];
            } else {
                to[0] = from[3], to[1] = from[0], to[2] = from[1], to[3] = from[2];
            }
        }
    }
}

// Runs one drawing operation on a painter whose coordinates have their origin at the bottom-left corner.
// QtGui draws in place into red, green, blue, alpha pixels whose rows are 32-bit aligned. Other pixels
// (alpha first, or rows at odd addresses) are drawn in a working copy that is then copied back.
template <typename Paint> void CBitmapContext::draw(Paint paint)
{
    const SState& state = *mState;
    bool alphaFirst = (state.mLayout == kLayoutARGBPremultiplied);
    // A 3-pixel row stored in 14 bytes is valid (14 >= 12), but 14 % 4 is 2, so it goes through
    // the working copy.
    bool inPlace = !alphaFirst && ((reinterpret_cast<std::uintptr_t>(state.mBytes) % 4) == 0) &&
                   ((state.mRowBytes % 4) == 0);
    QImage image;
    // Built over a writable buffer, the QImage draws straight into the caller's memory and doesn't
    // take ownership of it.
    if (inPlace)
        image = QImage(state.mBytes, state.mWidth, state.mHeight, qsizetype(state.mRowBytes),
                       QImage::Format_RGBA8888_Premultiplied);
    else {
        image = QImage(state.mWidth, state.mHeight, QImage::Format_RGBA8888_Premultiplied);
        // The image is null when its memory can't be allocated; the caller's pixels then stay as
        // they were.
        if (image.isNull())
            return;
        // The old pixels are needed even for a small shape: drawing blends with them, and the
        // whole image is copied back afterwards, which would otherwise overwrite the rest with
        // uninitialised pixels.
        sCopyPixels(state.mBytes, state.mRowBytes, image.bits(), size_t(image.bytesPerLine()), state.mWidth,
                    state.mHeight, alphaFirst ? kCopyAlphaFirstToLast : kCopyUnchanged);
    }

    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are copied back.
        QPainter painter(&image);
        // Maps y to height - y. With a height of 100, y = 0 is the lower edge of the last row and
        // y = 100 the upper edge of the first.
        painter.setTransform(QTransform(1.0, 0.0, 0.0, -1.0, 0.0, double(state.mHeight)));
        painter.setRenderHint(QPainter::Antialiasing, state.mGraphics.mAntialias);
        painter.setRenderHint(QPainter::TextAntialiasing, state.mGraphics.mAntialias);
        // Comes after the transform because Qt reads the rectangle in the coordinates in force at
        // that moment.
        if (state.mGraphics.mClipped)
            painter.setClipRect(state.mGraphics.mClip);
        // The operation may change the transform, pen or composition mode without undoing it,
        // since the painter is discarded afterwards.
        paint(painter);
    }

    if (!inPlace)
        sCopyPixels(image.constBits(), size_t(image.bytesPerLine()), state.mBytes, state.mRowBytes,
                    state.mWidth, state.mHeight, alphaFirst ? kCopyAlphaLastToFirst : kCopyUnchanged);
}

CBitmapContext::CBitmapContext(void* bytes, int width, int height, size_t rowBytes, Layout layout)
    : mValid(false), mState(new SState)
{
    mState->mBytes = static_cast<unsigned char*>(bytes);
    mState->mWidth = width;
    mState->mHeight = height;
    mState->mRowBytes = rowBytes;
    mState->mLayout = layout;
    // The width is known to be positive before it is converted to size_t, so a negative one can't
    // turn into a huge row size.
    mValid = (bytes != nullptr) && (width > 0) && (height > 0) && (rowBytes >= size_t(width) * 4) &&
             (layout != kLayoutUnsupported);
}

CBitmapContext::~CBitmapContext()
{
    // Frees only the state; the pixels stay with their owner.
    delete mState;
}

void CBitmapContext::saveState()
{
    mState->mSavedGraphics.push_back(mState->mGraphics);
}

void CBitmapContext::restoreState()
{
    if (mState->mSavedGraphics.empty())
        return;
    mState->mGraphics = mState->mSavedGraphics.back();
    mState->mSavedGraphics.pop_back();
}

// Can only narrow the clip, so a wider one comes back only through restoreState().
void CBitmapContext::clipToRect(double x, double y, double width, double height)
{
    SGraphicsState& graphics = mState->mGraphics;
    QRectF rect = QRectF(x, y, width, height).normalized();
    // A clip from x = 0 to 10 followed by one from 5 to 20 leaves 5 to 10.
    graphics.mClip = graphics.mClipped ? graphics.mClip.intersected(rect) : rect;
    graphics.mClipped = true;
}

void CBitmapContext::setFillColor(double red, double green, double blue, double alpha)
{
    mState->mGraphics.mFillColor = sColor(red, green, blue, alpha);
}

void CBitmapContext::setStrokeColor(double red, double green, double blue, double alpha)
{
    mState->mGraphics.mStrokeColor = sColor(red, green, blue, alpha);
}

void CBitmapContext::setShouldAntialias(bool antialias)
{
    mState->mGraphics.mAntialias = antialias;
}

void CBitmapContext::setLineWidth(double width)
{
    mState->mGraphics.mLineWidth = width;
}

static QPen sPen(const SGraphicsState& graphics)
{
    // Flat caps end a line exactly at its end points, and miter joins keep corners sharp. Qt draws
    // a width of 0 as a one-pixel line.
    return QPen(graphics.mStrokeColor, graphics.mLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

void CBitmapContext::clearRect(double x, double y, double width, double height)
{
    if (!mValid)
        return;
    draw([&](QPainter& painter) {
        // Clear mode is what erases: transparent drawn with the default blending would leave the
        // pixels unchanged.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(QRectF(x, y, width, height).normalized(), Qt::transparent);
    });
}

void CBitmapContext::fillRect(double x, double y, double width, double height)
{
    if (!mValid)
        return;
    draw([&](QPainter& painter) {
        painter.fillRect(QRectF(x, y, width, height).normalized(), mState->mGraphics.mFillColor);
    });
}

void CBitmapContext::strokeRect(double x, double y, double width, double height)
{
    if (!mValid)
        return;
    draw([&](QPainter& painter) {
        // The pen is centred on the outline, so a width of 2 covers one pixel inside the rectangle
        // and one outside.
        painter.setPen(sPen(mState->mGraphics));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(x, y, width, height).normalized());
    });
}

void CBitmapContext::drawLinearGradient(const SPoint& start, const SPoint& end, const double startColor[4],
                                        const double endColor[4])
{
    if (!mValid)
        return;
    QLinearGradient gradient(start.mX, start.mY, end.mX, end.mY);
    gradient.setSpread(QGradient::PadSpread);
    gradient.setColorAt(0.0, sColor(startColor[0], startColor[1], startColor[2], startColor[3]));
    gradient.setColorAt(1.0, sColor(endColor[0], endColor[1], endColor[2], endColor[3]));
    draw([&](QPainter& painter) {
        // Covers the whole bitmap; the clip set in draw() limits it.
        painter.fillRect(QRectF(0.0, 0.0, double(mState->mWidth), double(mState->mHeight)), gradient);
    });
}

void CBitmapContext::drawImage(const SImage& image, double x, double y, double width, double height)
{
    if (!mValid || image.mPixels.isNull())
        return;
    QRectF rect = QRectF(x, y, width, height).normalized();
    draw([&](QPainter& painter) {
        // The image's first row goes to the top of the rectangle: drawn in coordinates turned upright.
        painter.translate(rect.left(), rect.bottom());
        // Cancels the flip made in draw(). For y = 10 and height = 20, rect.bottom() is 30, the
        // upper edge in these coordinates, so the first row lands at 30 and the last ends at 10.
        painter.scale(1.0, -1.0);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(0.0, 0.0, rect.width(), rect.height()), image.mPixels);
    });
}

void CBitmapContext::setFont(const std::string& family, double size)
{
    mState->mGraphics.mFontFamily = QString::fromStdString(family);
    mState->mGraphics.mFontSize = size;
}

void CBitmapContext::showTextAtPoint(double x, double y, const char16_t* text, size_t count)
{
    // The cast also fails for a plain QCoreApplication, not just when there is no application.
    if (!mValid || (text == nullptr) || (count == 0) ||
        (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr))
        return;
    const SGraphicsState& graphics = mState->mGraphics;
    QString string = QString::fromUtf16(text, qsizetype(count));
    draw([&](QPainter& painter) {
        // A size of 24 at 96 dots per inch becomes 24 * 72 / 96 = 18 points, which Qt renders 24
        // pixels high. Without a family or a positive size, Qt's defaults stay.
        QFont font;
        if (!graphics.mFontFamily.isEmpty())
            font.setFamily(graphics.mFontFamily);
        // The size is in pixels, points being 1/72 inch of the image's resolution.
        if (graphics.mFontSize > 0.0)
            font.setPointSizeF(graphics.mFontSize * 72.0 / painter.device()->logicalDpiY());
        // Puts the origin at the start of the baseline and turns y downward again, as otherwise
        // the glyphs would be upside down.
        painter.translate(x, y);
        painter.scale(1.0, -1.0);
        painter.setFont(font);
        painter.setPen(graphics.mFillColor);
        painter.drawText(QPointF(0.0, 0.0), string);
    });
}

void CBitmapContext::beginPath()
{
    mState->mPath = QPainterPath();
}

void CBitmapContext::moveToPoint(double x, double y)
{
    mState->mPath.moveTo(x, y);
}

// On an empty path Qt starts the line at (0, 0), so any other start needs a moveToPoint() first.
void CBitmapContext::addLineToPoint(double x, double y)
{
    mState->mPath.lineTo(x, y);
}

// Adds to the current path without emptying it. The array must hold 2 * pointCount values; a
// single point adds only a move.
void CBitmapContext::addLines(const double* coordinates, size_t pointCount)
{
    if ((coordinates == nullptr) || (pointCount == 0))
        return;
    mState->mPath.moveTo(coordinates[0], coordinates[1]);
    for (size_t i = 1; i < pointCount; i++)
        mState->mPath.lineTo(coordinates[2 * i], coordinates[2 * i + 1]);
}

void CBitmapContext::addPath(const CPath& path)
{
    for (const CPath::SElement& element : path.getElements()) {
        // Moves and lines use one point, quadratic curves a control point and the end, cubic
        // curves two control points and the end.
        const SPoint* points = element.mPoints;
        switch (element.mKind) {
        case CPath::kElementMoveTo:
            mState->mPath.moveTo(points[0].mX, points[0].mY);
            break;
        case CPath::kElementLineTo:
            mState->mPath.lineTo(points[0].mX, points[0].mY);
            break;
        case CPath::kElementQuadCurveTo:
            mState->mPath.quadTo(points[0].mX, points[0].mY, points[1].mX, points[1].mY);
            break;
        case CPath::kElementCurveTo:
            mState->mPath.cubicTo(points[0].mX, points[0].mY, points[1].mX, points[1].mY, points[2].mX,
                                  points[2].mY);
            break;
        }
    }
}

void CBitmapContext::strokePath()
{
    // Qt also calls a path empty when it holds nothing but one move, so that draws nothing. The
    // path is emptied below in every case, even when the context isn't valid.
    if (mValid && !mState->mPath.isEmpty())
        draw([&](QPainter& painter) { painter.strokePath(mState->mPath, sPen(mState->mGraphics)); });
    mState->mPath = QPainterPath();
}

} // namespace platform
