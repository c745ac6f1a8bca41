// Stateless drawing helpers over a bitmap drawing context: colours from CColor values, lines, polylines
// and rectangles, a two-colour linear gradient, images and text, and the conversion of 2D paths into the
// drawing layer's paths. Most operations come in three forms that differ only in the coordinate type:
// doubles, floats, or the drawing layer's own points and rectangles. Coordinates are the context's
// (origin at the bottom-left corner, y upward).
//
// A null context is a failed assertion ('Core' 'nil!') in each operation that takes one, which then does
// nothing.
#pragma once

#include "platform/DrawingPath.h"
#include "toolbox/Geometry.h"
#include "toolbox/T2DPath.h"
#include "toolbox/Types.h"

class CColor;
class CImageX;
class CString;

namespace platform {
class CBitmapContext;
}

class CCGUtils
{
public:
    using Context = platform::CBitmapContext*;

    // Alignments as the interface gives them: 1 leading (left or top), 2 trailing (right or bottom), any
    // other value centred.
    enum EAlignment : UInt32 {
        kAlignmentCentered = 0,
        kAlignmentLeading = 1,
        kAlignmentTrailing = 2,
    };

    static void setRGBFillColor(Context context, const CColor& color);
    static void setRGBStrokeColor(Context context, const CColor& color);

    static Float64 getDistance(const T2DPoint<Float64>& point1, const T2DPoint<Float64>& point2);

    // The line between the points, with the antialiasing and line width given (which stay set).
    static void strokeLine(Context context, const T2DPoint<Float64>& from, const T2DPoint<Float64>& to,
                           bool antialias, Float64 lineWidth);
    static void strokeLine(Context context, const T2DPoint<Float32>& from, const T2DPoint<Float32>& to,
                           bool antialias, Float64 lineWidth);
    static void strokeLine(Context context, const platform::SPoint& from, const platform::SPoint& to,
                           bool antialias, Float64 lineWidth);

    // The connected segments through at least 2 points (fewer, or no points, are failed assertions).
    static void strokeLines(Context context, const platform::SPoint* points, UInt32 pointCount,
                            bool antialias, Float64 lineWidth);
    static void strokeLines(Context context, const T2DPoint<Float32>* points, UInt32 pointCount,
                            bool antialias, Float64 lineWidth);
    static void strokeLines(Context context, const T2DPoint<Float64>* points, UInt32 pointCount,
                            bool antialias, Float64 lineWidth);

    static void strokeRect(Context context, const T2DRect<Float64>& rect, bool antialias, Float64 lineWidth);
    static void strokeRect(Context context, const T2DRect<Float32>& rect, bool antialias, Float64 lineWidth);
    static void strokeRect(Context context, const platform::SRect& rect, bool antialias, Float64 lineWidth);

    // Fills with the fill colour.
    static void fillRect(Context context, const T2DRect<Float64>& rect);
    static void fillRect(Context context, const T2DRect<Float32>& rect);
    static void fillRect(Context context, const platform::SRect& rect);

    // Fills the rectangle with colours running linearly from the start colour at the start point to the end
    // colour at the end point, and unchanged beyond both. Nothing outside the rectangle changes.
    static void shadeRect(Context context, const T2DRect<Float64>& rect, const T2DPoint<Float64>& start,
                          const T2DPoint<Float64>& end, const CColor& startColor, const CColor& endColor);
    static void shadeRect(Context context, const T2DRect<Float32>& rect, const T2DPoint<Float32>& start,
                          const T2DPoint<Float32>& end, const CColor& startColor, const CColor& endColor);
    static void shadeRect(Context context, const platform::SRect& rect, const platform::SPoint& start,
                          const platform::SPoint& end, const CColor& startColor, const CColor& endColor);

    // The path's elements under the transform (x' = a·x + c·y + tx, y' = b·x + d·y + ty). Elliptical arcs
    // become circle arcs under a transform of their own, found by the SVG endpoint-to-centre conversion in
    // the path's coordinates: an arc to the point it starts from is left out, and one with a zero radius
    // is a line. The float form finds the centre in single precision, the double form in double.
    static platform::CPath createCGPath(const T2DPath<Float32>& path,
                                        const T2DPath<Float32>::STransform& transform);
    static platform::CPath createCGPath(const T2DPath<Float64>& path,
                                        const platform::SAffineTransform& transform);

    // Draws the image's picture scaled into the rectangle and answers 0; an image without a picture (or a
    // null context) answers 'Core' 'Parm' and draws nothing.
    [[nodiscard]] static ResultCode drawImage(Context context, const CImageX& image,
                                              const T2DRect<Float64>& rect);
    [[nodiscard]] static ResultCode drawImage(Context context, const CImageX& image,
                                              const T2DRect<Float32>& rect);
    [[nodiscard]] static ResultCode drawImage(Context context, const CImageX& image,
                                              const platform::SRect& rect);

    // Shows the text, as it comes through the encoding (a CString encoding index), with its baseline
    // starting at the point, in the context's current font and fill colour.
    static void drawTextAtPoint(Context context, const T2DPoint<Float64>& point, const CString& text,
                                UInt32 encoding);
    static void drawTextAtPoint(Context context, const T2DPoint<Float32>& point, const CString& text,
                                UInt32 encoding);
    static void drawTextAtPoint(Context context, const platform::SPoint& point, const CString& text,
                                UInt32 encoding);

    // The drawing layer's horizontal alignment (0 left, 1 centred, 2 right) of an alignment.
    static UInt32 getHorizontalAlignment(UInt32 alignment);
    // Its vertical alignment, counted upward (0 bottom, 1 centred, 2 top), of an alignment.
    static UInt32 getVerticalAlignment(UInt32 alignment);
};
