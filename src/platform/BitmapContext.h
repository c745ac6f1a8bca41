// A drawing context over pixel bytes that someone else owns, drawn with QtGui. Coordinates are pixels with
// the origin at the bottom-left corner of the image (the last row in memory) and y growing upward.
//
// Only 4-byte pixels with premultiplied alpha can be drawn: red, green, blue, alpha in memory order, or
// alpha, red, green, blue. For any other layout the context is not valid and drawing does nothing.
#pragma once

#include <cstddef>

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

    // The current path: started anew by beginPath and emptied by strokePath.
    void beginPath();
    void moveToPoint(double x, double y);
    void addLineToPoint(double x, double y);
    // Connected segments through the points (x, y pairs): a move to the first and lines to the others.
    void addLines(const double* coordinates, size_t pointCount);
    void strokePath();

private:
    struct SState;

    template <typename Paint> void draw(Paint paint);

    bool mValid;
    SState* mState;
};

} // namespace platform
