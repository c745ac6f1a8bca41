/*
 * Draws lines, rectangles, gradients, images and text into a bitmap context, and converts 2D paths
 * into the drawing layer's paths. The drawing overloads for float and double coordinates widen
 * their arguments through small static converters and forward to the platform-typed overload,
 * which checks the context and makes the drawing calls. Nothing is kept here between calls:
 * colours, line width and antialiasing live in the context, so a colour has to be set before the
 * stroke or fill that uses it. Path conversion walks the path with callbacks that share one
 * conversion record, and elliptical arcs are first reworked into a centre and angles.
 */
#include "framework/CCGUtils.h"

#include "framework/CImageX.h"
#include "platform/BitmapContext.h"
#include "toolbox/Assertion.h"
#include "toolbox/CColor.h"
#include "toolbox/CString.h"

#include <cmath>
#include <vector>

// Float and double coordinates both fit a double exactly, so one platform-typed implementation can
// serve both forms.
template <typename T> static platform::SPoint sPoint(const T2DPoint<T>& point)
{
    return platform::SPoint{double(point.mX), double(point.mY)};
}

template <typename T> static platform::SRect sRect(const T2DRect<T>& rect)
{
    return platform::SRect{{double(rect.mOrigin.mX), double(rect.mOrigin.mY)},
                           {double(rect.mSize.mWidth), double(rect.mSize.mHeight)}};
}

// Colours

void CCGUtils::setRGBFillColor(Context context, const CColor& color)
{
    if (AssertFailIfNil(context))
        return;
    // The colour stays in the context, so it applies to later fillRect and drawTextAtPoint calls
    // until it is replaced.
    context->setFillColor(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
}

void CCGUtils::setRGBStrokeColor(Context context, const CColor& color)
{
    if (AssertFailIfNil(context))
        return;
    // The stroke operations take no colour of their own; they draw in the one left here.
    context->setStrokeColor(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
}

// The straight-line distance by Pythagoras: (0, 0) and (3, 4) give dx = 3, dy = 4 and the result
// 5. Squaring makes the order of the points irrelevant.
Float64 CCGUtils::getDistance(const T2DPoint<Float64>& point1, const T2DPoint<Float64>& point2)
{
    Float64 dx = point2.mX - point1.mX, dy = point2.mY - point1.mY;
    return std::sqrt(dx * dx + dy * dy);
}

// Lines

void CCGUtils::strokeLine(Context context, const T2DPoint<Float64>& from, const T2DPoint<Float64>& to,
                          bool antialias, Float64 lineWidth)
{
    // The converted points select the platform::SPoint overload, so this forwards once and does
    // not call itself.
    strokeLine(context, sPoint(from), sPoint(to), antialias, lineWidth);
}

void CCGUtils::strokeLine(Context context, const T2DPoint<Float32>& from, const T2DPoint<Float32>& to,
                          bool antialias, Float64 lineWidth)
{
    strokeLine(context, sPoint(from), sPoint(to), antialias, lineWidth);
}

void CCGUtils::strokeLine(Context context, const platform::SPoint& from, const platform::SPoint& to,
                          bool antialias, Float64 lineWidth)
{
    if (AssertFailIfNil(context))
        return;
    // A new path is begun first, so that segments left in the context by earlier work are not
    // stroked along with this one.
    context->beginPath();
    context->moveToPoint(from.mX, from.mY);
    context->addLineToPoint(to.mX, to.mY);
    context->setShouldAntialias(antialias);
    context->setLineWidth(lineWidth);
    context->strokePath();
}

void CCGUtils::strokeLines(Context context, const platform::SPoint* points, UInt32 pointCount, bool antialias,
                           Float64 lineWidth)
{
    // The checks run left to right and stop at the first failure, so a null context is reported
    // without the points being looked at.
    if (AssertFailIfNil(context) || AssertFailIfNil(points) || AssertFailIf(pointCount < 2))
        return;
    std::vector<double> coordinates;
    // The points are flattened to x0, y0, x1, y1 and so on, so 3 points take 6 doubles. The count
    // is widened before it is doubled, which keeps a large 32-bit count from wrapping.
    coordinates.reserve(size_t(pointCount) * 2);
    for (UInt32 i = 0; i < pointCount; i++) {
        coordinates.push_back(points[i].mX);
        coordinates.push_back(points[i].mY);
    }
    context->beginPath();
    // addLines is given the number of points, not the number of doubles, which is twice as large.
    context->addLines(coordinates.data(), pointCount);
    context->setShouldAntialias(antialias);
    context->setLineWidth(lineWidth);
    context->strokePath();
}

// The points as the drawing layer's points; null for no points.
template <typename T>
static std::vector<platform::SPoint> sPoints(const T2DPoint<T>* points, UInt32 pointCount)
{
    std::vector<platform::SPoint> converted;
    if (points != nullptr)
        for (UInt32 i = 0; i < pointCount; i++)
            converted.push_back(sPoint(points[i]));
    return converted;
}

void CCGUtils::strokeLines(Context context, const T2DPoint<Float32>* points, UInt32 pointCount,
                           bool antialias, Float64 lineWidth)
{
    std::vector<platform::SPoint> converted = sPoints(points, pointCount);
    // A null pointer is passed on as null rather than as the data of an empty vector, whose value
    // is unspecified, so that the platform-typed form reports the missing points.
    strokeLines(context, (points != nullptr) ? converted.data() : nullptr, pointCount, antialias, lineWidth);
}

void CCGUtils::strokeLines(Context context, const T2DPoint<Float64>* points, UInt32 pointCount,
                           bool antialias, Float64 lineWidth)
{
    std::vector<platform::SPoint> converted = sPoints(points, pointCount);
    strokeLines(context, (points != nullptr) ? converted.data() : nullptr, pointCount, antialias, lineWidth);
}

// Rectangles

void CCGUtils::strokeRect(Context context, const T2DRect<Float64>& rect, bool antialias, Float64 lineWidth)
{
    strokeRect(context, sRect(rect), antialias, lineWidth);
}

void CCGUtils::strokeRect(Context context, const T2DRect<Float32>& rect, bool antialias, Float64 lineWidth)
{
    strokeRect(context, sRect(rect), antialias, lineWidth);
}

void CCGUtils::strokeRect(Context context, const platform::SRect& rect, bool antialias, Float64 lineWidth)
{
    if (AssertFailIfNil(context))
        return;
    // Width and antialiasing have to be in the context before the stroke, because strokeRect takes
    // only the rectangle.
    context->setLineWidth(lineWidth);
    context->setShouldAntialias(antialias);
    context->strokeRect(rect.mOrigin.mX, rect.mOrigin.mY, rect.mSize.mWidth, rect.mSize.mHeight);
}

void CCGUtils::fillRect(Context context, const T2DRect<Float64>& rect)
{
    fillRect(context, sRect(rect));
}

void CCGUtils::fillRect(Context context, const T2DRect<Float32>& rect)
{
    fillRect(context, sRect(rect));
}

void CCGUtils::fillRect(Context context, const platform::SRect& rect)
{
    if (AssertFailIfNil(context))
        return;
    // Unlike the stroke operations, this sets no antialiasing, so the setting last made on the
    // context stays in force.
    context->fillRect(rect.mOrigin.mX, rect.mOrigin.mY, rect.mSize.mWidth, rect.mSize.mHeight);
}

void CCGUtils::shadeRect(Context context, const T2DRect<Float64>& rect, const T2DPoint<Float64>& start,
                         const T2DPoint<Float64>& end, const CColor& startColor, const CColor& endColor)
{
    shadeRect(context, sRect(rect), sPoint(start), sPoint(end), startColor, endColor);
}

void CCGUtils::shadeRect(Context context, const T2DRect<Float32>& rect, const T2DPoint<Float32>& start,
                         const T2DPoint<Float32>& end, const CColor& startColor, const CColor& endColor)
{
    shadeRect(context, sRect(rect), sPoint(start), sPoint(end), startColor, endColor);
}

void CCGUtils::shadeRect(Context context, const platform::SRect& rect, const platform::SPoint& start,
                         const platform::SPoint& end, const CColor& startColor, const CColor& endColor)
{
    if (AssertFailIfNil(context))
        return;
    // The clip set below would otherwise limit everything drawn later; saving here and restoring
    // at the end confines it to this gradient.
    context->saveState();
    // The gradient itself knows nothing of the rectangle. Only the clip keeps the colours that run
    // on beyond the start and end points from covering the rest of the bitmap.
    context->clipToRect(rect.mOrigin.mX, rect.mOrigin.mY, rect.mSize.mWidth, rect.mSize.mHeight);
    // Each component i at t along the axis is (end_i − start_i) × t + start_i: a linear gradient.
    double startComponents[4] = {startColor.getRed(), startColor.getGreen(), startColor.getBlue(),
                                 startColor.getAlpha()};
    double endComponents[4] = {endColor.getRed(), endColor.getGreen(), endColor.getBlue(),
                               endColor.getAlpha()};
    context->drawLinearGradient(start, end, startComponents, endComponents);
    context->restoreState();
}

// Paths

namespace {

// What the element callbacks build on: the new path, the transform of its elements, and the last end point
// in the path's own coordinates, where an arc starts.
template <typename T> struct SPathConversion
{
    platform::CPath mPath;
    platform::SAffineTransform mTransform;
    T2DPoint<T> mCurrentPoint;
};

} // namespace

// The angle from u to v: the arc cosine of their normalised dot product, with the sign of their cross
// product; in single precision.
static Float32 sAngleBetween(Float32 ux, Float32 uy, Float32 vx, Float32 vy)
{
    // The product of the two lengths, by which the dot product is divided to give the cosine.
    Float32 lengths = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
    // A vector without length has no direction; taking the cosine as 1 makes the angle 0 and
    // avoids a division by zero.
    Float32 cosine = (lengths > 0.0f) ? (ux * vx + uy * vy) / lengths : 1.0f;
    // Rounding can push the quotient slightly past 1 or -1, where acos would answer NaN.
    cosine = std::fmax(-1.0f, std::fmin(1.0f, cosine));
    Float32 angle = std::acos(cosine);
    // acos answers only 0 to pi, so the cross product supplies the direction. From (1, 0) to (0,
    // -1) the cross product is -1 and the angle -pi/2; for opposite vectors it is 0 and the angle
    // is +pi.
    return ((ux * vy - uy * vx) < 0.0f) ? -angle : angle;
}

// An SVG elliptical arc from the current point to the end point (SVG 1.1, implementation notes F.6.5 and
// F.6.6), computed in T: the centre and angles of the arc, added as a unit circle arc under the transform
// that scales it by the radii, turns it by the rotation and moves it to the centre, all under the
// conversion's own transform.
template <typename T>
static void sAddArc(SPathConversion<T>& conversion, const T2DPoint<T>& end, T radiusX, T radiusY, T rotation,
                    bool largeArc, bool sweep)
{
    // The start has to be read before the next line moves the current point to the end of the arc.
    T x1 = conversion.mCurrentPoint.mX, y1 = conversion.mCurrentPoint.mY, x2 = end.mX, y2 = end.mY;
    // Set ahead of the early returns, so that the next element starts from the right place even
    // when this arc is left out or becomes a line.
    conversion.mCurrentPoint = end;
    // An arc to where it starts is no arc; one without extent in a direction is a straight line.
    if ((x1 == x2) && (y1 == y2))
        return;
    T rx = std::fabs(radiusX), ry = std::fabs(radiusY);
    // Zero radii would be divided by below, and infinite or NaN radii would spoil each value
    // derived from them.
    if ((rx == T(0)) || (ry == T(0)) || !std::isfinite(rx) || !std::isfinite(ry)) {
        conversion.mPath.addLineToPoint(conversion.mTransform, double(x2), double(y2));
        return;
    }

    // The rotation is in radians. Half the vector from end to start is turned back by it, so that
    // the ellipse's axes lie along the coordinate axes for the steps that follow.
    T cosine = std::cos(rotation), sine = std::sin(rotation);
    T halfDX = (x1 - x2) / T(2), halfDY = (y1 - y2) / T(2);
    T x1p = cosine * halfDX + sine * halfDY;
    T y1p = -sine * halfDX + cosine * halfDY;

    // Radii too small to reach the end point are scaled up until they just do.
    T lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // From (0, 0) to (4, 0) with radii of 1, x1p is -2 and lambda 4, so both radii are multiplied
    // by 2. The ellipse then just spans the two points and keeps its proportions.
    if (lambda > T(1)) {
        T scale = std::sqrt(lambda);
        rx *= scale;
        ry *= scale;
    }

    T rx2 = rx * rx, ry2 = ry * ry;
    // How far the centre lies from the middle of the chord. After the scaling above the numerator
    // is zero but for rounding, which may leave it slightly negative; fabs keeps the square root
    // from answering NaN.
    T k = std::sqrt(
        std::fabs((rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p) / (rx2 * y1p * y1p + ry2 * x1p * x1p)));
    // Two ellipses of these radii pass through both points, with centres on opposite sides of the
    // chord. The flags choose between them: equal flags take the negative root, different flags
    // the positive one.
    if (largeArc == sweep)
        k = -k;
    // The centre in the turned-back coordinates. From (0, 0) to (2, 0) with both radii the square
    // root of 2, k is 1; with sweep set and largeArc clear this gives cxp = 0 and cyp = 1.
    T cxp = k * rx * y1p / ry;
    T cyp = -k * ry * x1p / rx;
    // Turns the centre by the rotation again and adds the middle of the chord. In the example
    // above the centre becomes (1, 1).
    T cx = cosine * cxp - sine * cyp + (x1 + x2) / T(2);
    T cy = sine * cxp + cosine * cyp + (y1 + y2) / T(2);

    // The start (u) and end (v) as seen from the centre, divided by the radii, so that both lie on
    // the unit circle to which addArc's angles refer.
    Float32 ux = Float32((x1p - cxp) / rx), uy = Float32((y1p - cyp) / ry);
    Float32 vx = Float32((-x1p - cxp) / rx), vy = Float32((-y1p - cyp) / ry);
    Float32 startAngle = sAngleBetween(1.0f, 0.0f, ux, uy);
    Float32 sweepAngle = sAngleBetween(ux, uy, vx, vy);
    constexpr Float32 kTurn = Float32(2.0 * M_PI);
    // The angle found so far is the shorter way round. A full turn is added or taken off when its
    // sign disagrees with sweep: pi with sweep clear becomes -pi, and the arc takes the other
    // side.
    if (!sweep && (sweepAngle > 0.0f))
        sweepAngle -= kTurn;
    else if (sweep && (sweepAngle < 0.0f))
        sweepAngle += kTurn;

    platform::SAffineTransform arcTransform = conversion.mTransform.translated(double(cx), double(cy))
                                                  .rotated(double(rotation))
                                                  .scaled(double(rx), double(ry));
    // The circle has its centre at 0, 0 and radius 1, since arcTransform carries position,
    // rotation and radii. The last argument is set when the angle decreases from start to end.
    conversion.mPath.addArc(arcTransform, 0.0, 0.0, 1.0, double(startAngle), double(startAngle + sweepAngle),
                            !sweep);
}

template <typename T>
static platform::CPath sCreatePath(const T2DPath<T>& path, const platform::SAffineTransform& transform)
{
    using Point = typename T2DPath<T>::Point;
    // The current point begins at the origin, which is where an arc that comes before any other
    // element would start.
    SPathConversion<T> conversion{platform::CPath(), transform, Point{T(0), T(0)}};

    // The callbacks capture nothing and find the conversion through their context pointer. Each
    // one adds its element under the transform but records the end point untransformed, because
    // sAddArc computes in the path's own coordinates.
    typename T2DPath<T>::SCallbacks callbacks;
    callbacks.mMoveTo = [](void* context, const Point& point) {
        auto& conversion = *static_cast<SPathConversion<T>*>(context);
        conversion.mPath.moveToPoint(conversion.mTransform, double(point.mX), double(point.mY));
        conversion.mCurrentPoint = point;
    };
    callbacks.mLineTo = [](void* context, const Point& point) {
        auto& conversion = *static_cast<SPathConversion<T>*>(context);
        conversion.mPath.addLineToPoint(conversion.mTransform, double(point.mX), double(point.mY));
        conversion.mCurrentPoint = point;
    };
    callbacks.mQuadCurveTo = [](void* context, const Point& control, const Point& end) {
        auto& conversion = *static_cast<SPathConversion<T>*>(context);
        conversion.mPath.addQuadCurveToPoint(conversion.mTransform, double(control.mX), double(control.mY),
                                             double(end.mX), double(end.mY));
        conversion.mCurrentPoint = end;
    };
    callbacks.mCurveTo = [](void* context, const Point& control1, const Point& control2, const Point& end) {
        auto& conversion = *static_cast<SPathConversion<T>*>(context);
        conversion.mPath.addCurveToPoint(conversion.mTransform, double(control1.mX), double(control1.mY),
                                         double(control2.mX), double(control2.mY), double(end.mX),
                                         double(end.mY));
        conversion.mCurrentPoint = end;
    };
    callbacks.mArc = [](void* context, const Point& end, T radiusX, T radiusY, T rotation, bool largeArc,
                        bool sweep) {
        sAddArc(*static_cast<SPathConversion<T>*>(context), end, radiusX, radiusY, rotation, largeArc, sweep);
    };

    // The walk runs on a copy (which shares the elements), so the caller's path keeps its own callbacks.
    T2DPath<T> walker(path);
    // The callbacks are given the address of a local, so the walk has to finish before this
    // function returns.
    walker.setCallbacks(callbacks, &conversion);
    walker.iterate(0);
    return conversion.mPath;
}

platform::CPath CCGUtils::createCGPath(const T2DPath<Float32>& path,
                                       const T2DPath<Float32>::STransform& transform)
{
    // The float transform is widened member by member; the arc arithmetic in sCreatePath still
    // runs in single precision, as its type follows the path.
    return sCreatePath(path, platform::SAffineTransform{double(transform.mA), double(transform.mB),
                                                        double(transform.mC), double(transform.mD),
                                                        double(transform.mTX), double(transform.mTY)});
}

platform::CPath CCGUtils::createCGPath(const T2DPath<Float64>& path,
                                       const platform::SAffineTransform& transform)
{
    return sCreatePath(path, transform);
}

// Images

ResultCode CCGUtils::drawImage(Context context, const CImageX& image, const T2DRect<Float64>& rect)
{
    return drawImage(context, image, sRect(rect));
}

ResultCode CCGUtils::drawImage(Context context, const CImageX& image, const T2DRect<Float32>& rect)
{
    return drawImage(context, image, sRect(rect));
}

ResultCode CCGUtils::drawImage(Context context, const CImageX& image, const platform::SRect& rect)
{
    platform::ImageRef picture = image.getCGImageRef();
    // A null context is answered with an error code here, without an assertion, so callers have to
    // look at the result.
    if (!picture || (context == nullptr))
        return kParamError;
    context->drawImage(*picture, rect.mOrigin.mX, rect.mOrigin.mY, rect.mSize.mWidth, rect.mSize.mHeight);
    return kNoError;
}

// Text

void CCGUtils::drawTextAtPoint(Context context, const T2DPoint<Float64>& point, const CString& text,
                               UInt32 encoding)
{
    drawTextAtPoint(context, sPoint(point), text, encoding);
}

void CCGUtils::drawTextAtPoint(Context context, const T2DPoint<Float32>& point, const CString& text,
                               UInt32 encoding)
{
    drawTextAtPoint(context, sPoint(point), text, encoding);
}

void CCGUtils::drawTextAtPoint(Context context, const platform::SPoint& point, const CString& text,
                               UInt32 encoding)
{
    if (AssertFailIfNil(context))
        return;
    // The text goes through the encoding's bytes, so that what the encoding can't hold is not shown. The
    // length shown is that of what came through, not of the text given.
    CString::Encoding textEncoding = CString::Encoding(encoding);
    // The round trip through bytes replaces or drops characters that the encoding lacks, so this
    // string may differ from the given text in both content and length.
    CString shown(text.getData(textEncoding), textEncoding);
    // The characters belong to the local string, which lives until the call is over.
    context->showTextAtPoint(point.mX, point.mY, shown.getUnicodeChars(), shown.getLength());
}

// Alignments

UInt32 CCGUtils::getHorizontalAlignment(UInt32 alignment)
{
    // Values other than 1 and 2 are centred, so an unknown 7 gives 1 just as 0 does.
    switch (alignment) {
    case kAlignmentLeading:
        return 0;
    case kAlignmentTrailing:
        return 2;
    default:
        return 1;
    }
}

UInt32 CCGUtils::getVerticalAlignment(UInt32 alignment)
{
    // The reverse of the horizontal mapping, because the result counts upward: leading means top,
    // which is 2, and trailing means bottom, which is 0.
    switch (alignment) {
    case kAlignmentLeading:
        return 2;
    case kAlignmentTrailing:
        return 0;
    default:
        return 1;
    }
}
