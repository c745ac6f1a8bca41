// A drawing context over pixel bytes that someone else owns, drawn with QtGui. Coordinates are pixels with
// the origin at the bottom-left corner of the image (the last row in memory) and y growing upward.
//
// Only 4-byte pixels with premultiplied alpha can be drawn: red, green, blue, alpha in memory order, or
// alpha, red, green, blue. For any other layout the context is not valid and drawing does nothing.
//
// The graphics state (colours, antialiasing, line width, clip and font) can be saved and restored; the
// current path is not part of it.
#pragma once

#include "platform/DrawingPath.h"
#include "platform/Images.h"

#include <cstddef>
#include <string>

namespace platform {

class CBitmapContext
{
public:
    enum Layout {
        kLayoutRGBAPremultiplied, // bytes r, g, b, a
        kLayoutARGBPremultiplied, // bytes a, r, g, b
        kLayoutUnsupported,
    };

    CBitmapContext(void* bytes, int width, int height, size_t rowBytes, Layout layout);
    ~CBitmapContext();
    CBitmapContext(const CBitmapContext&) = delete;
    CBitmapContext& operator=(const CBitmapContext&) = delete;

    bool isValid() const { return mValid; }

    // Saves the graphics state; restoring takes back the last one saved (nothing when none is).
    void saveState();
    void restoreState();
    // Reduces the clip to its part inside the rectangle. Every drawing operation stays inside the clip.
    void clipToRect(double x, double y, double width, double height);

    // Colours are red, green, blue and alpha from 0 to 1 (others are clamped).
    void setFillColor(double red, double green, double blue, double alpha);
    void setStrokeColor(double red, double green, double blue, double alpha);
    // Stay set for later fills and strokes.
    void setShouldAntialias(bool antialias);
    void setLineWidth(double width);

    // Sets the rectangle to transparent black.
    void clearRect(double x, double y, double width, double height);
    // A negative width or height extends the rectangle to the left or downward.
    void fillRect(double x, double y, double width, double height);

    // Strokes the outline of the rectangle with the stroke colour and line width.
    void strokeRect(double x, double y, double width, double height);

    // Fills the clip (or the whole bitmap) with colours running from the start colour at the start point
    // to the end colour at the end point, interpolated linearly along the line between them, and carried
    // on unchanged beyond both. Colours are red, green, blue, alpha.
    void drawLinearGradient(const SPoint& start, const SPoint& end, const double startColor[4],
                            const double endColor[4]);

    // Draws the image scaled into the rectangle, upright (its first row at the top), without smoothing.
    void drawImage(const SImage& image, double x, double y, double width, double height);

    // The font of later text: a family name (empty for the default family) and a size in pixels.
    void setFont(const std::string& family, double size);
    // Draws the text with its baseline starting at the point, upright, in the fill colour. Text needs a
    // GUI application object (the font database); without one nothing is drawn.
    void showTextAtPoint(double x, double y, const char16_t* text, size_t count);

    // The current path: started anew by beginPath and emptied by strokePath.
    void beginPath();
    void moveToPoint(double x, double y);
    void addLineToPoint(double x, double y);
    // Connected segments through the points (x, y pairs): a move to the first and lines to the others.
    void addLines(const double* coordinates, size_t pointCount);
    // Appends the path's elements.
    void addPath(const CPath& path);
    void strokePath();

private:
    struct SState;

    template <typename Paint> void draw(Paint paint);

    bool mValid;
    SState* mState;
};

} // namespace platform
