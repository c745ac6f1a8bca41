// Draws into the pixels of a bitmap. Coordinates are pixels with the origin at the bottom-left corner of
// the image (the last row in memory), y upward. Only the 4-byte formats can be drawn into: for the others
// drawing has no effect.
#pragma once

#include "toolbox/T2DRenderer.h"

#include <memory>

class CBitmap;

namespace platform {
class CBitmapContext;
}

class CCoreGraphicsRenderer : public T2DRenderer<double>
{
public:
    // The bitmap must outlive the renderer. Drawing changes the bitmap and every copy sharing its pixels.
    explicit CCoreGraphicsRenderer(CBitmap& bitmap);
    ~CCoreGraphicsRenderer() override;
    CCoreGraphicsRenderer(const CCoreGraphicsRenderer&) = delete;
    CCoreGraphicsRenderer& operator=(const CCoreGraphicsRenderer&) = delete;

    void setFillColor(const CColor& color) override;
    void setStrokeColor(const CColor& color) override;
    // The antialiasing and the line width stay set for later drawing.
    void strokeLine(const T2DPoint<double>& from, const T2DPoint<double>& to, bool antialias,
                    double lineWidth) override;
    void strokeLines(const T2DPoint<double>* points, UInt32 pointCount, bool antialias,
                     double lineWidth) override;

private:
    std::unique_ptr<platform::CBitmapContext> mContext;
};
