// A 2D path with operands of the coordinate type T (the program uses T2DPath<float>): points are two T,
// x then y; an arc's operands are the x radius, the y radius, the rotation of the x axis and the end
// point. Walking the path (iterate) either hands each element to the installed element callbacks or,
// with a true flag, appends the element transformed by the path's affine transform to the path itself.
#pragma once

#include "toolbox/C2DPath.h"
#include "toolbox/Geometry.h"

#include <cstring>
#include <initializer_list>

// The add methods pack their operands into bytes, pass them to the base class and record the end
// point as the current point. The handle overrides do the reverse: they unpack the bytes, then
// call a callback or add the transformed element. Each handler returns the byte size of its
// element's operands, even when the data is too short to read. Operands are stored as raw copies
// of T, so T must be a type that can be copied bytewise.
template <typename T> class T2DPath : public C2DPath
{
public:
    using Point = T2DPoint<T>;

    // x' = a·x + c·y + tx, y' = b·x + d·y + ty.
    struct STransform
    {
        // The order matters: the constructor fills the fields by position, and 1, 0, 0, 1, 0, 0 is
        // the identity.
        T mA, mB, mC, mD, mTX, mTY;

        // With a = 2, d = 3, tx = 10 and the rest 0, the point (4, 5) becomes (18, 15).
        Point apply(const Point& point) const
        {
            return Point{mA * point.mX + mC * point.mY + mTX, mB * point.mX + mD * point.mY + mTY};
        }
    };

    // Receivers of the elements of a walk without the transform flag; any may be null.
    struct SCallbacks
    {
        void (*mMoveTo)(void* context, const Point& point);
        void (*mLineTo)(void* context, const Point& point);
        void (*mQuadCurveTo)(void* context, const Point& control, const Point& end);
        void (*mCurveTo)(void* context, const Point& control1, const Point& control2, const Point& end);
        // The end point comes first here, while in the stored operands it follows the radii and
        // the rotation.
        void (*mArc)(void* context, const Point& end, T radiusX, T radiusY, T rotation, bool largeArc,
                     bool sweep);
    };

    // A path that starts with a move to the point.
    explicit T2DPath(const Point& firstPoint)
        : mCurrentPoint(firstPoint), mTransform{1, 0, 0, 1, 0, 0}, mCallbacks{}, mCallbackContext(nullptr)
    {
        // Stores the opening move as an ordinary element, so a walk meets it like any other.
        addMoveTo(firstPoint);
    }
    // A copy also takes over the callbacks and the context pointer, so both paths report to the
    // same context until setCallbacks is called on one of them.
    T2DPath(const T2DPath<T>& other) = default;
    T2DPath<T>& operator=(const T2DPath<T>& other) = default;
    ~T2DPath() override = default;

    using C2DPath::addArc;
    using C2DPath::addCurveTo;
    using C2DPath::addLineTo;
    using C2DPath::addMoveTo;
    using C2DPath::addQuadCurveTo;

    void addMoveTo(const Point& point)
    {
        C2DPath::addMoveTo(sOperands({point.mX, point.mY}));
        mCurrentPoint = point;
    }
    void addLineTo(const Point& point)
    {
        C2DPath::addLineTo(sOperands({point.mX, point.mY}));
        mCurrentPoint = point;
    }
    void addQuadCurveTo(const Point& control, const Point& end)
    {
        // Control point before end point, the order in which handleQuadCurveTo reads them back;
        // for float this is 16 bytes.
        C2DPath::addQuadCurveTo(sOperands({control.mX, control.mY, end.mX, end.mY}));
        mCurrentPoint = end;
    }
    void addCurveTo(const Point& control1, const Point& control2, const Point& end)
    {
        C2DPath::addCurveTo(sOperands({control1.mX, control1.mY, control2.mX, control2.mY, end.mX, end.mY}));
        mCurrentPoint = end;
    }
    void addArc(const Point& end, T radiusX, T radiusY, T rotation, bool largeArc, bool sweep)
    {
        CData operands = sOperands({radiusX, radiusY, rotation, end.mX, end.mY});
        // The two flags take no operand bytes but are part of the opcode: a large arc without
        // sweep is kOpcodeArc + 2, one with both flags kOpcodeArc + 3.
        addElement(kOpcodeArc + (largeArc ? 2 : 0) + (sweep ? 1 : 0), operands);
        mCurrentPoint = end;
    }

    const Point& getCurrentPoint() const { return mCurrentPoint; }
    const STransform& getTransform() const { return mTransform; }
    // Changes no stored element; the transform is applied only when a handler runs with a non-zero
    // transform argument.
    void setTransform(const STransform& transform) { mTransform = transform; }
    // The table is copied, but the context is kept as a bare pointer, so it must stay valid for as
    // long as walks may call back.
    void setCallbacks(const SCallbacks& callbacks, void* context)
    {
        mCallbacks = callbacks;
        mCallbackContext = context;
    }

protected:
    UInt32 handleMoveTo(UInt8 transform, const CData& operands) override
    {
        T values[2];
        // Too few bytes: no callback, no new element, and the current point stays.
        if (!sRead(operands, values, 2))
            return sizeof(values);
        Point point{values[0], values[1]};
        if (transform != 0) {
            // The values were copied into locals first, so adding to the path while it is being
            // walked can't disturb them. addMoveTo also sets the current point, here to the
            // transformed one.
            addMoveTo(mTransform.apply(point));
            return sizeof(values);
        }
        if (mCallbacks.mMoveTo != nullptr)
            mCallbacks.mMoveTo(mCallbackContext, point);
        // Set after the callback, so a callback that asks for the current point still gets the end
        // of the previous element. It is set even when no callback is installed.
        mCurrentPoint = point;
        return sizeof(values);
    }
    UInt32 handleLineTo(UInt8 transform, const CData& operands) override
    {
        T values[2];
        if (!sRead(operands, values, 2))
            return sizeof(values);
        Point point{values[0], values[1]};
        if (transform != 0) {
            addLineTo(mTransform.apply(point));
            return sizeof(values);
        }
        if (mCallbacks.mLineTo != nullptr)
            mCallbacks.mLineTo(mCallbackContext, point);
        mCurrentPoint = point;
        return sizeof(values);
    }
    UInt32 handleQuadCurveTo(UInt8 transform, const CData& operands) override
    {
        T values[4];
        if (!sRead(operands, values, 4))
            return sizeof(values);
        Point control{values[0], values[1]}, end{values[2], values[3]};
        if (transform != 0) {
            // Transforming the control points and the end is enough: an affine map of a Bézier
            // curve is the curve of the mapped points.
            addQuadCurveTo(mTransform.apply(control), mTransform.apply(end));
            return sizeof(values);
        }
        if (mCallbacks.mQuadCurveTo != nullptr)
            mCallbacks.mQuadCurveTo(mCallbackContext, control, end);
        mCurrentPoint = end;
        return sizeof(values);
    }
    UInt32 handleCurveTo(UInt8 transform, const CData& operands) override
    {
        T values[6];
        if (!sRead(operands, values, 6))
            return sizeof(values);
        // Two points of control, then the end, matching the packing order in addCurveTo.
        Point control1{values[0], values[1]}, control2{values[2], values[3]}, end{values[4], values[5]};
        if (transform != 0) {
            addCurveTo(mTransform.apply(control1), mTransform.apply(control2), mTransform.apply(end));
            return sizeof(values);
        }
        if (mCallbacks.mCurveTo != nullptr)
            mCallbacks.mCurveTo(mCallbackContext, control1, control2, end);
        mCurrentPoint = end;
        return sizeof(values);
    }
    UInt32 handleArc(UInt8 transform, const CData& operands) override
    {
        return handleArcElement(transform, operands, false, false);
    }
    UInt32 handleArcSecondFlag(UInt8 transform, const CData& operands) override
    {
        // The second flag is sweep, the one that adds 1 to the opcode in addArc.
        return handleArcElement(transform, operands, false, true);
    }
    UInt32 handleArcFirstFlag(UInt8 transform, const CData& operands) override
    {
        // The first flag is the large arc, the one that adds 2.
        return handleArcElement(transform, operands, true, false);
    }
    UInt32 handleArcBothFlags(UInt8 transform, const CData& operands) override
    {
        return handleArcElement(transform, operands, true, true);
    }

private:
    // Shared body of the four arc handlers, which differ only in the flags they pass. The flags go
    // on unchanged, either to the callback or into the opcode of the added arc.
    UInt32 handleArcElement(UInt8 transform, const CData& operands, bool largeArc, bool sweep)
    {
        T values[5];
        if (!sRead(operands, values, 5))
            return sizeof(values);
        T radiusX = values[0], radiusY = values[1], rotation = values[2];
        Point end{values[3], values[4]};
        if (transform != 0) {
            addArc(mTransform.apply(end), mTransform.mA * radiusX + mTransform.mC * radiusY,
                   mTransform.mB * radiusX + mTransform.mD * radiusY, rotation, largeArc, sweep);
            return sizeof(values);
        }
        if (mCallbacks.mArc != nullptr)
            mCallbacks.mArc(mCallbackContext, end, radiusX, radiusY, rotation, largeArc, sweep);
        mCurrentPoint = end;
        return sizeof(values);
    }

    static CData sOperands(std::initializer_list<T> values)
    {
        // An initializer list is contiguous, so its values can be handed over as one block; the
        // five operands of a float arc make 20 bytes.
        return CData(values.begin(), UInt32(values.size() * sizeof(T)));
    }
    // False when the stream holds fewer bytes than the element's operands.
    static bool sRead(const CData& operands, T* values, UInt32 count)
    {
        // Longer data is accepted, and only the first count values are read from it.
        if (operands.getLength() < count * sizeof(T))
            return false;
        // Copied bytewise because the operands may start at an address that isn't aligned for T.
        std::memcpy(values, operands.getBytePtr(), count * sizeof(T));
        return true;
    }

    Point mCurrentPoint;
    STransform mTransform;
    SCallbacks mCallbacks;
    void* mCallbackContext;
};
