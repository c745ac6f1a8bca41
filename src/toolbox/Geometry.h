// Plain two-dimensional points, sizes and rectangles of one coordinate type.
#pragma once

#include "toolbox/Types.h"

// No member has an initialiser: a local declared without braces holds indeterminate numbers, while
// {} zeroes them.
template <typename T> struct T2DPoint
{
    T mX;
    T mY;

    bool operator==(const T2DPoint<T>& other) const = default;
};

template <typename T> struct T2DSize
{
    T mWidth;
    T mHeight;

    bool operator==(const T2DSize<T>& other) const = default;
};

// Held as origin and extent, so changing mOrigin moves the rectangle without resizing it.
template <typename T> struct T2DRect
{
    T2DPoint<T> mOrigin;
    T2DSize<T> mSize;

    bool operator==(const T2DRect<T>& other) const = default;
};

using S2DPointSInt32 = T2DPoint<SInt32>;
using S2DSizeSInt32 = T2DSize<SInt32>;
using S2DRectSInt32 = T2DRect<SInt32>;
using S2DPointFloat64 = T2DPoint<Float64>;
