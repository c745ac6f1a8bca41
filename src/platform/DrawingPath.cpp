/*
 * Composes affine transforms and builds paths whose points are stored already transformed. Every
 * adding method ends in add, the one place that appends to mElements, so the rule that a path
 * starts with a move is kept there. addArc uses both halves: it composes a transform from the unit
 * circle to the wanted circle, then sends unit-circle points through the line and curve methods.
 */
#include "platform/DrawingPath.h"

#include <cmath>

namespace platform {

// Transforms

SAffineTransform SAffineTransform::concatenatedAfter(const SAffineTransform& other) const
{
    // Puts the other's x' and y' into this transform's equations. Order matters: scaling by 2
    // after moving by (3, 0) gives mTX = 2 · 3 = 6, the reverse order 3.
    return SAffineTransform{mA * other.mA + mC * other.mB,         mB * other.mA + mD * other.mB,
                            mA * other.mC + mC * other.mD,         mB * other.mC + mD * other.mD,
                            mA * other.mTX + mC * other.mTY + mTX, mB * other.mTX + mD * other.mTY + mTY};
}

SAffineTransform SAffineTransform::translated(double tx, double ty) const
{
    return concatenatedAfter(SAffineTransform{1.0, 0.0, 0.0, 1.0, tx, ty});
}

SAffineTransform SAffineTransform::rotated(double angle) const
{
    double cosine = std::cos(angle), sine = std::sin(angle);
    return concatenatedAfter(SAffineTransform{cosine, sine, -sine, cosine, 0.0, 0.0});
}

SAffineTransform SAffineTransform::scaled(double sx, double sy) const
{
    return concatenatedAfter(SAffineTransform{sx, 0.0, 0.0, sy, 0.0, 0.0});
}

// Paths

SPoint CPath::getCurrentPoint() const
{
    return mElements.empty() ? SPoint{0.0, 0.0} : mElements.back().getEndPoint();
}

void CPath::add(EElementKind kind, const SAffineTransform& transform, std::initializer_list<SPoint> points)
{
    SElement element{kind, {}, 0};
    for (const SPoint& point : points)
        element.mPoints[element.mPointCount++] = transform.apply(point);
    // Without a current point there is nothing to draw from: the element's end begins a subpath.
    if (mElements.empty() && (kind != kElementMoveTo))
        element = SElement{kElementMoveTo, {element.getEndPoint()}, 1};
    mElements.push_back(element);
}

void CPath::moveToPoint(const SAffineTransform& transform, double x, double y)
{
    add(kElementMoveTo, transform, {SPoint{x, y}});
}

void CPath::addLineToPoint(const SAffineTransform& transform, double x, double y)
{
    add(kElementLineTo, transform, {SPoint{x, y}});
}

void CPath::addQuadCurveToPoint(const SAffineTransform& transform, double controlX, double controlY, double x,
                                double y)
{
    add(kElementQuadCurveTo, transform, {SPoint{controlX, controlY}, SPoint{x, y}});
}

void CPath::addCurveToPoint(const SAffineTransform& transform, double control1X, double control1Y,
                            double control2X, double control2Y, double x, double y)
{
    add(kElementCurveTo, transform,
        {SPoint{control1X, control1Y}, SPoint{control2X, control2Y}, SPoint{x, y}});
}

void CPath::addArc(const SAffineTransform& transform, double x, double y, double radius, double startAngle,
                   double endAngle, bool clockwise)
{
    constexpr double kTurn = 2.0 * M_PI;
    double sweep = endAngle - startAngle;
    // With an infinite or NaN sweep no piece count could be worked out, so the path stays as it
    // was.
    if (!std::isfinite(sweep) || !std::isfinite(radius))
        return;
    // Only a sweep against the asked direction is changed: 0 to -π/2 counter-clockwise becomes
    // 3π/2, drawn as three pieces.
    if (!clockwise && (sweep < 0.0))
        sweep = std::fmod(sweep, kTurn) + kTurn;
    else if (clockwise && (sweep > 0.0))
        sweep = std::fmod(sweep, kTurn) - kTurn;

    // Scales first, then moves: with radius 2 around (10, 5), the unit point (1, 0) lands on (12,
    // 5) before the caller's transform.
    SAffineTransform circle = transform.translated(x, y).scaled(radius, radius);
    SPoint start{std::cos(startAngle), std::sin(startAngle)};
    if (mElements.empty())
        moveToPoint(circle, start.mX, start.mY);
    else
        addLineToPoint(circle, start.mX, start.mY);

    // Each piece of at most a quarter turn is one cubic curve whose control points lie on the tangents at
    // its ends, at 4/3 · tan(angle / 4) of the radius from them.
    int pieceCount = int(std::ceil(std::fabs(sweep) / (M_PI / 2.0) - 1e-9));
    // A zero sweep has no pieces, so the division is avoided and only the start point is added.
    // The 1e-9 above keeps rounding from splitting an exact quarter turn in two.
    double pieceAngle = (pieceCount > 0) ? (sweep / pieceCount) : 0.0;
    // Negative for a clockwise piece, so that the same control point formulas serve both
    // directions.
    double handle = 4.0 / 3.0 * std::tan(pieceAngle / 4.0);
    double angle = startAngle;
    for (int piece = 0; piece < pieceCount; piece++) {
        // The last piece ends on the whole sweep, free of the rounding that builds up in angle.
        double nextAngle = (piece == pieceCount - 1) ? (startAngle + sweep) : (angle + pieceAngle);
        double cos0 = std::cos(angle), sin0 = std::sin(angle);
        double cos1 = std::cos(nextAngle), sin1 = std::sin(nextAngle);
        addCurveToPoint(circle, cos0 - handle * sin0, sin0 + handle * cos0, cos1 + handle * sin1,
                        sin1 - handle * cos1, cos1, sin1);
        angle = nextAngle;
    }
}

} // namespace platform
