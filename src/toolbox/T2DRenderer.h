// The abstract drawing interface: colours, and lines stroked between points of the coordinate type T.
#pragma once

#include "toolbox/Geometry.h"
#include "toolbox/Types.h"

class CColor;

template <typename T> class T2DRenderer
{
public:
    virtual ~T2DRenderer() = default;

    virtual void setFillColor(const CColor& color) = 0;
    virtual void setStrokeColor(const CColor& color) = 0;
    virtual void strokeLine(const T2DPoint<T>& from, const T2DPoint<T>& to, bool antialias, T lineWidth) = 0;
    // Connected segments through at least 2 points.
    virtual void strokeLines(const T2DPoint<T>* points, UInt32 pointCount, bool antialias, T lineWidth) = 0;
};
