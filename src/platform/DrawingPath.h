// The drawing layer's own geometry: points, rectangles, affine transforms and paths of move, line,
// quadratic and cubic elements. Coordinates are doubles; y grows upward, as in a bitmap context.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace platform {

struct SPoint
{
    double mX;
    double mY;
};

struct SSize
{
    double mWidth;
    double mHeight;
};

struct SRect
{
    SPoint mOrigin;
    SSize mSize;
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct SAffineTransform
{
    double mA, mB, mC, mD, mTX, mTY;

    SPoint apply(const SPoint& point) const
    {
        return SPoint{mA * point.mX + mC * point.mY + mTX, mB * point.mX + mD * point.mY + mTY};
    }
    // This transform applied after other: the result maps p to this(other(p)).
    SAffineTransform concatenatedAfter(const SAffineTransform& other) const;
    // The transform that first does what the scaling, rotation or translation does, then this one.
    SAffineTransform translated(double tx, double ty) const;
    SAffineTransform rotated(double angle) const;
    SAffineTransform scaled(double sx, double sy) const;
};

constexpr SAffineTransform kIdentityTransform = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

// A path of subpaths, each begun by a move. Points are stored transformed by the transform given with
// each element.
class CPath
{
public:
    enum EElementKind {
        kElementMoveTo,
        kElementLineTo,
        kElementQuadCurveTo, // control point, end point
        kElementCurveTo,     // two control points, end point
    };

    struct SElement
    {
        EElementKind mKind;
        SPoint mPoints[3]; // the points the kind uses, the end point last
        size_t mPointCount;

        const SPoint& getEndPoint() const { return mPoints[mPointCount - 1]; }
    };

    bool isEmpty() const { return mElements.empty(); }
    const std::vector<SElement>& getElements() const { return mElements; }
    // The end point of the last element; (0, 0) for an empty path.
    SPoint getCurrentPoint() const;

    void moveToPoint(const SAffineTransform& transform, double x, double y);
    // In an empty path, the line and curves begin a subpath at their end point instead.
    void addLineToPoint(const SAffineTransform& transform, double x, double y);
    void addQuadCurveToPoint(const SAffineTransform& transform, double controlX, double controlY, double x,
                             double y);
    void addCurveToPoint(const SAffineTransform& transform, double control1X, double control1Y,
                         double control2X, double control2Y, double x, double y);
    // An arc of the circle around (x, y) from the start angle to the end angle (radians, counted from the
    // x axis toward the y axis), counter-clockwise (angles growing) or clockwise (angles shrinking); the
    // way round is taken modulo one turn. A path with a current point first gets a line to the arc's
    // start, an empty path a move. The arc is made of cubic curves of at most a quarter turn each.
    void addArc(const SAffineTransform& transform, double x, double y, double radius, double startAngle,
                double endAngle, bool clockwise);

private:
    void add(EElementKind kind, const SAffineTransform& transform, std::initializer_list<SPoint> points);

    std::vector<SElement> mElements;
};

} // namespace platform
