/*
 * Passes colours and line strokes on to a platform bitmap context made over the bitmap's pixels.
 * The context is the only state: a colour set here applies to later drawing until it is replaced.
 * Each stroke call starts a new path, adds its points, sets antialiasing and line width, and
 * strokes last, so that the settings apply to that stroke.
 */
#include "toolbox/CCoreGraphicsRenderer.h"

#include "platform/BitmapContext.h"
#include "toolbox/Assertion.h"
#include "toolbox/BitmapDrawing.h"
#include "toolbox/CColor.h"

#include <vector>

CCoreGraphicsRenderer::CCoreGraphicsRenderer(CBitmap& bitmap) : mContext(makeBitmapContext(bitmap)) {}

// Defined here because destroying the unique_ptr needs the complete context type, which the header
// only declares.
CCoreGraphicsRenderer::~CCoreGraphicsRenderer() = default;

void CCoreGraphicsRenderer::setFillColor(const CColor& color)
{
    mContext->setFillColor(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
}

void CCoreGraphicsRenderer::setStrokeColor(const CColor& color)
{
    mContext->setStrokeColor(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
}

void CCoreGraphicsRenderer::strokeLine(const T2DPoint<double>& from, const T2DPoint<double>& to,
                                       bool antialias, double lineWidth)
{
    mContext->beginPath();
    mContext->moveToPoint(from.mX, from.mY);
    mContext->addLineToPoint(to.mX, to.mY);
    mContext->setShouldAntialias(antialias);
    mContext->setLineWidth(lineWidth);
    mContext->strokePath();
}

void CCoreGraphicsRenderer::strokeLines(const T2DPoint<double>* points, UInt32 pointCount, bool antialias,
                                        double lineWidth)
{
    if (AssertFailIfNil(points))
        return;
    if (AssertFailIf(pointCount < 2))
        return;

    // The context takes a flat run of x, y pairs: (1, 2), (3, 4) becomes 1, 2, 3, 4.
    std::vector<double> coordinates;
    coordinates.reserve(size_t(pointCount) * 2);
    for (UInt32 i = 0; i < pointCount; i++) {
        coordinates.push_back(points[i].mX);
        coordinates.push_back(points[i].mY);
    }
    mContext->beginPath();
    mContext->addLines(coordinates.data(), pointCount);
    mContext->setShouldAntialias(antialias);
    mContext->setLineWidth(lineWidth);
    mContext->strokePath();
}
