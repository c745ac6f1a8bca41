/*
 * Checks the drawing helpers of CCGUtils: distance and alignment values, conversion of T2DPath to
 * platform paths, and shapes, images and text drawn into a bitmap. Path tests sample the converted
 * curves and compare the points with circles worked out by hand. Drawing tests go through a
 * bitmap's context and then read the pixels back with y counted upward, as the context counts it,
 * although the top row is first in memory. Many helpers take double, float and platform types, and
 * the tests compare these forms with each other. Rejected calls are checked both for their report
 * and for leaving the bitmap untouched.
 */
#include "framework/CCGUtils.h"

#include "DocumentTestSupport.h"
#include "DrawingTestSupport.h"

#include "framework/CBitmapX.h"
#include "framework/CImageX.h"
#include "platform/BitmapContext.h"
#include "toolbox/CColor.h"
#include "toolbox/CString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace drawingtest;

namespace {

const CColor kRed(CColor::kModelRGB, 1.0f, 0.0f, 0.0f, 1.0f);
const CColor kBlue(CColor::kModelRGB, 0.0f, 0.0f, 1.0f, 1.0f);
const CColor kBlack(CColor::kModelRGB, 0.0f, 0.0f, 0.0f, 1.0f);
const CColor kWhite(CColor::kModelRGB, 1.0f, 1.0f, 1.0f, 1.0f);

// The pixel at (x, y) in the context's coordinates (y upward from the bottom row).
Bytes sPixelAt(const CBitmapX& bitmap, SInt32 x, SInt32 y)
{
    // Flips the row, since pixelOf counts from the top: in a bitmap 8 high, y 0 reads row 7 and y
    // 7 reads row 0.
    return pixelOf(bitmap, x, bitmap.getSize().mHeight - 1 - y);
}

// The box around the pixels that are not transparent, in the context's coordinates: left, bottom, right,
// top (inclusive); all -1 when there are none.
std::vector<SInt32> sInkBox(const CBitmapX& bitmap)
{
    std::vector<SInt32> box = {-1, -1, -1, -1};
    S2DSizeSInt32 size = bitmap.getSize();
    for (SInt32 y = 0; y < size.mHeight; y++)
        for (SInt32 x = 0; x < size.mWidth; x++) {
            // Byte 3 is alpha only where alpha is stored last, so the box is meaningful for
            // RGBA8888 bitmaps, not for ARGB8888 ones.
            if (sPixelAt(bitmap, x, y)[3] == 0)
                continue;
            // The first inked pixel replaces the -1 markers outright. Otherwise std::min would
            // keep -1 as the left and bottom edges for good.
            if (box[0] < 0)
                box = {x, y, x, y};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        }
    return box;
}

// Points along every element of a path: the ends of moves and lines, and 16 steps along each curve.
std::vector<platform::SPoint> sPathSamples(const platform::CPath& path)
{
    std::vector<platform::SPoint> samples;
    platform::SPoint last{0, 0};
    for (const platform::CPath::SElement& element : path.getElements()) {
        const platform::SPoint* p = element.mPoints;
        // Steps begin at 1, not 0, because the start of an element is the end of the one before
        // and has already been sampled.
        for (int step = 1; step <= 16; step++) {
            double t = step / 16.0, s = 1 - t;
            switch (element.mKind) {
            case platform::CPath::kElementQuadCurveTo:
                // The quadratic Bézier formula, with the previous end point as start, p[0] as
                // control point and p[1] as end. At step 16, t is 1 and s is 0, so the last sample
                // is exactly the end point.
                samples.push_back({s * s * last.mX + 2 * s * t * p[0].mX + t * t * p[1].mX,
                                   s * s * last.mY + 2 * s * t * p[0].mY + t * t * p[1].mY});
                break;
            case platform::CPath::kElementCurveTo:
                // The cubic form of the same formula: p[0] and p[1] are the control points and
                // p[2] is the end.
                samples.push_back({s * s * s * last.mX + 3 * s * s * t * p[0].mX + 3 * s * t * t * p[1].mX +
                                       t * t * t * p[2].mX,
                                   s * s * s * last.mY + 3 * s * s * t * p[0].mY + 3 * s * t * t * p[1].mY +
                                       t * t * t * p[2].mY});
                break;
            default:
                // Moves and lines add one sample, on the last step only. Without this test their
                // end point would be pushed 16 times.
                if (step == 16)
                    samples.push_back(element.getEndPoint());
                break;
            }
        }
        // Must follow the steps: they still need the end of the previous element as the start of
        // their curve.
        last = element.getEndPoint();
    }
    return samples;
}

// The angle turned about the centre going through the samples.
double sTurned(const std::vector<platform::SPoint>& samples, const platform::SPoint& centre)
{
    double turned = 0;
    for (size_t i = 1; i < samples.size(); i++) {
        double a0 = std::atan2(samples[i - 1].mY - centre.mY, samples[i - 1].mX - centre.mX);
        double a1 = std::atan2(samples[i].mY - centre.mY, samples[i].mX - centre.mX);
        double step = a1 - a0;
        // std::atan2 jumps by a full turn at ±π, so each difference is brought back within half a
        // turn. Going from 3.1 to -3.1 gives -6.2, corrected to about +0.08. The sum itself is not
        // limited, so a turn of 3π/2 comes out whole. This requires neighbouring samples to lie
        // less than half a turn apart as seen from the centre.
        if (step > M_PI)
            step -= 2 * M_PI;
        if (step < -M_PI)
            step += 2 * M_PI;
        turned += step;
    }
    return turned;
}

platform::CPath sArcPath(bool doubleForm, float endX, float endY, float radius, bool largeArc, bool sweep)
{
    // Both branches describe the same arc from (0, 0) under an identity transform. They differ in
    // the coordinate type and in the transform type given to createCGPath, so both conversions are
    // covered.
    if (doubleForm) {
        T2DPath<Float64> path(T2DPoint<Float64>{0, 0});
        path.addArc(T2DPoint<Float64>{endX, endY}, radius, radius, 0, largeArc, sweep);
        return CCGUtils::createCGPath(path, platform::kIdentityTransform);
    }
    T2DPath<Float32> path(T2DPoint<Float32>{0, 0});
    path.addArc(T2DPoint<Float32>{endX, endY}, radius, radius, 0, largeArc, sweep);
    return CCGUtils::createCGPath(path, T2DPath<Float32>::STransform{1, 0, 0, 1, 0, 0});
}

} // namespace

TEST(CGUtils, Distance)
{
    EXPECT_EQ(CCGUtils::getDistance({0, 0}, {3, 4}), 5.0);
    EXPECT_EQ(CCGUtils::getDistance({-1, 2}, {-1, 2}), 0.0);
    // Differences of -3 and -4 give 5 as well, so the order of the points and the signs do not
    // matter.
    EXPECT_DOUBLE_EQ(CCGUtils::getDistance({1, 1}, {-2, -3}), 5.0);
}

TEST(CGUtils, Alignments)
{
    struct SCase
    {
        // Only 1 and 2 select something other than the middle row of results; 0, 3 and the largest
        // 32-bit value all give 1 in both directions.
        UInt32 mAlignment, mHorizontal, mVertical;
    } cases[] = {{0, 1, 1}, {1, 0, 2}, {2, 2, 0}, {3, 1, 1}, {0xFFFFFFFF, 1, 1}};
    for (const SCase& c : cases) {
        EXPECT_EQ(CCGUtils::getHorizontalAlignment(c.mAlignment), c.mHorizontal) << c.mAlignment;
        EXPECT_EQ(CCGUtils::getVerticalAlignment(c.mAlignment), c.mVertical) << c.mAlignment;
    }
}

// Arcs: every sample lies on the circle around the expected centre, and the arc turns the expected way
// and amount from (0, 0) to its end.
TEST(CGUtilsPaths, ArcsFollowTheEndpointConversion)
{
    struct SCase
    {
        const char* mName;
        float mEndX, mEndY, mRadius;
        bool mLargeArc, mSweep;
        // Worked out by hand. For the end (5, 5) and radius 5, two circles pass through both ends,
        // centred on (0, 5) and (5, 0). From (0, 5) the start lies at -90° and the end at 0°, so
        // the small arc with sweep turns +π/2. The large arc with sweep uses the other centre,
        // going from 180° to 450°, which is +3π/2.
        platform::SPoint mCentre;
        // The radius drawn can exceed the one requested: a circle of radius 1 cannot reach across
        // a chord of 10, so it is enlarged to 5, the smallest that can.
        double mRadiusDrawn, mTurned;
    } cases[] = {
        {"half circle", 10, 0, 5, false, true, {5, 0}, 5, M_PI},
        {"radius scaled up", 10, 0, 1, false, true, {5, 0}, 5, M_PI},
        {"half circle the other way", 10, 0, 5, false, false, {5, 0}, 5, -M_PI},
        {"small, sweep", 5, 5, 5, false, true, {0, 5}, 5, M_PI / 2},
        {"small, no sweep", 5, 5, 5, false, false, {5, 0}, 5, -M_PI / 2},
        {"large, sweep", 5, 5, 5, true, true, {5, 0}, 5, 3 * M_PI / 2},
        {"large, no sweep", 5, 5, 5, true, false, {0, 5}, 5, -3 * M_PI / 2},
    };
    for (bool doubleForm : {false, true})
        for (const SCase& c : cases) {
            std::string name = std::string(c.mName) + (doubleForm ? " (double)" : " (float)");
            std::vector<platform::SPoint> samples =
                sPathSamples(sArcPath(doubleForm, c.mEndX, c.mEndY, c.mRadius, c.mLargeArc, c.mSweep));
            // The opening move gives one sample and a curve gives 16, so more than 16 samples
            // means that a curve was really produced. It also keeps front() and back() below from
            // being called on an empty vector.
            ASSERT_GT(samples.size(), 16u) << name;
            // The tolerance allows for Bézier curves only approximating a circle.
            for (const platform::SPoint& point : samples)
                EXPECT_NEAR(std::hypot(point.mX - c.mCentre.mX, point.mY - c.mCentre.mY), c.mRadiusDrawn,
                            0.01)
                    << name;
            EXPECT_NEAR(samples.front().mX, 0, 1e-4) << name;
            EXPECT_NEAR(samples.front().mY, 0, 1e-4) << name;
            EXPECT_NEAR(samples.back().mX, c.mEndX, 1e-4) << name;
            EXPECT_NEAR(samples.back().mY, c.mEndY, 1e-4) << name;
            // Radius and end points cannot tell the two half circles apart, since they share
            // centre and ends. Only the sign of the turn does.
            EXPECT_NEAR(sTurned(samples, c.mCentre), c.mTurned, 1e-3) << name;
        }

    // The half circle with sweep passes below its centre (y grows upward).
    std::vector<platform::SPoint> half = sPathSamples(sArcPath(false, 10, 0, 5, false, true));
    double lowest = 0;
    for (const platform::SPoint& point : half)
        lowest = std::min(lowest, point.mY);
    EXPECT_NEAR(lowest, -5, 0.01);
}

TEST(CGUtilsPaths, DegenerateArcs)
{
    T2DPath<Float32> path(T2DPoint<Float32>{1, 1});
    path.addArc(T2DPoint<Float32>{1, 1}, 5, 5, 0, false, true); // to where it starts: left out
    path.addArc(T2DPoint<Float32>{4, 5}, 0, 5, 0, false, true); // no x radius: a line
    platform::CPath converted = CCGUtils::createCGPath(path, T2DPath<Float32>::STransform{1, 0, 0, 1, 0, 0});
    // One move and one line: the arc that ends where it starts adds no element at all, not even a
    // line of zero length.
    ASSERT_EQ(converted.getElements().size(), 2u);
    EXPECT_EQ(converted.getElements()[1].mKind, platform::CPath::kElementLineTo);
    EXPECT_EQ(converted.getElements()[1].getEndPoint().mX, 4);
    EXPECT_EQ(converted.getElements()[1].getEndPoint().mY, 5);
}

TEST(CGUtilsPaths, ElementsAreTransformed)
{
    // x' = x + 3y + 5, y' = 2x + 4y + 6.
    T2DPath<Float32> path(T2DPoint<Float32>{1, 0});
    path.addLineTo(T2DPoint<Float32>{0, 1});
    path.addQuadCurveTo(T2DPoint<Float32>{1, 1}, T2DPoint<Float32>{2, 0});
    path.addCurveTo(T2DPoint<Float32>{0, 2}, T2DPoint<Float32>{1, 2}, T2DPoint<Float32>{-1, -1});
    path.addMoveTo(T2DPoint<Float32>{0, 0});
    // Six different coefficients make any swap visible. The control point (1, 1) becomes (1 + 3 +
    // 5, 2 + 4 + 6) = (9, 12), as listed below. Small whole numbers are exact in single precision,
    // which is why the results are compared without a tolerance.
    platform::CPath converted = CCGUtils::createCGPath(path, T2DPath<Float32>::STransform{1, 2, 3, 4, 5, 6});

    using Kind = platform::CPath::EElementKind;
    struct SExpected
    {
        Kind mKind;
        // In the order the element stores them: control points first, the end point last.
        std::vector<std::pair<double, double>> mPoints;
    } expected[] = {
        {platform::CPath::kElementMoveTo, {{6, 8}}},
        {platform::CPath::kElementLineTo, {{8, 10}}},
        {platform::CPath::kElementQuadCurveTo, {{9, 12}, {7, 10}}},
        {platform::CPath::kElementCurveTo, {{11, 14}, {12, 16}, {1, 0}}},
        {platform::CPath::kElementMoveTo, {{5, 6}}},
    };
    const std::vector<platform::CPath::SElement>& elements = converted.getElements();
    // Stops the test on a mismatch, because the loop uses the same index for both lists. The point
    // counts are asserted inside the loop for the same reason.
    ASSERT_EQ(elements.size(), std::size(expected));
    for (size_t i = 0; i < elements.size(); i++) {
        EXPECT_EQ(elements[i].mKind, expected[i].mKind) << i;
        ASSERT_EQ(elements[i].mPointCount, expected[i].mPoints.size()) << i;
        for (size_t j = 0; j < elements[i].mPointCount; j++) {
            EXPECT_EQ(elements[i].mPoints[j].mX, expected[i].mPoints[j].first) << i << "." << j;
            EXPECT_EQ(elements[i].mPoints[j].mY, expected[i].mPoints[j].second) << i << "." << j;
        }
    }
}

TEST(CGUtilsPaths, ArcsFollowTheTransformToo)
{
    // A shear and a scale: the circle becomes an ellipse, which the inverse transform turns back.
    platform::SAffineTransform transform{1, 0, 0.5, 2, 100, 0};
    T2DPath<Float64> path(T2DPoint<Float64>{0, 0});
    path.addArc(T2DPoint<Float64>{10, 0}, 5, 5, 0, false, true);
    platform::CPath converted = CCGUtils::createCGPath(path, transform);
    std::vector<platform::SPoint> samples = sPathSamples(converted);
    for (const platform::SPoint& point : samples) {
        // The transform maps (x, y) to (x + 0.5y + 100, 2y). y has to be recovered first because
        // undoing the shear in x needs it. The lowest point (5, -5) is drawn at (102.5, -10) and
        // comes back as y = -5 and x = 102.5 - 100 + 2.5 = 5.
        double y = point.mY / 2, x = point.mX - 100 - 0.5 * y;
        EXPECT_NEAR(std::hypot(x - 5, y), 5, 0.01);
        // With sweep the arc stays below the chord. A mirrored arc would pass the distance check
        // but fail here.
        EXPECT_LE(y, 1e-4);
    }
    // The angles are found in single precision.
    EXPECT_NEAR(samples.back().mX, 110, 1e-4);
    EXPECT_NEAR(samples.back().mY, 0, 1e-4);
}

// Drawing

class CGUtilsDrawing : public testing::Test
{
protected:
    // A 12 × 8 transparent bitmap.
    CBitmapX mBitmap{S2DSizeSInt32{12, 8}};
    // Has to be declared after mBitmap: members are initialised in the order of declaration, and
    // this one is taken from the finished bitmap. GoogleTest builds a new fixture for each test,
    // so drawing does not carry over.
    CCGUtils::Context mContext = mBitmap.getCGContext();
};

TEST_F(CGUtilsDrawing, ShadeRectFillsOnlyTheRectangle)
{
    // Red all over; the gradient runs from y 5 to y 15 in a rectangle from y 2 to y 17.
    CBitmapX bitmap(S2DSizeSInt32{4, 20});
    bitmap.setPixels(S2DRectSInt32{{0, 0}, {4, 20}}, kRed);
    CCGUtils::Context context = bitmap.getCGContext();
    // The gradient is 10 long and the rectangle 16 high, so the rows from 2 to 4 are beyond its
    // start and the rows from 15 to 17 beyond its end. They must be filled with the plain end
    // colours, not left red.
    CCGUtils::shadeRect(context, T2DRect<Float64>{{1, 2}, {2, 16}}, T2DPoint<Float64>{0, 5},
                        T2DPoint<Float64>{0, 15}, kBlack, kWhite);
    for (SInt32 y = 0; y < 20; y++)
        for (SInt32 x = 0; x < 4; x++) {
            Bytes pixel = sPixelAt(bitmap, x, y);
            if ((x == 0) || (x == 3) || (y < 2) || (y >= 18)) {
                EXPECT_EQ(pixel, Bytes({0xFF, 0, 0, 0xFF})) << x << ", " << y;
                continue;
            }
            // Pixel centres are half a pixel up: the grey of t = (y + 0.5 − 5) / 10, solid beyond both ends.
            double t = std::clamp((y + 0.5 - 5) / 10, 0.0, 1.0);
            // For y 7, t = (7.5 - 5) / 10 = 0.25 and the expected grey is 63.75. The margin of 2
            // absorbs rounding in the gradient.
            EXPECT_NEAR(pixel[0], 255 * t, 2) << x << ", " << y;
            EXPECT_EQ(pixel[0], pixel[1]) << x << ", " << y;
            EXPECT_EQ(pixel[0], pixel[2]) << x << ", " << y;
            EXPECT_EQ(pixel[3], 0xFF) << x << ", " << y;
        }
    // Mid grey half-way, at y 10, between the rows below and above it.
    EXPECT_NEAR((sPixelAt(bitmap, 1, 9)[0] + sPixelAt(bitmap, 1, 10)[0]) / 2.0, 127.5, 2);

    // The clip ends with the operation.
    CCGUtils::setRGBFillColor(context, kBlue);
    CCGUtils::fillRect(context, T2DRect<Float64>{{0, 0}, {4, 20}});
    // This corner lies outside the shaded rectangle. It would still be red if the clip set for the
    // gradient had stayed in force.
    EXPECT_EQ(sPixelAt(bitmap, 0, 0), Bytes({0, 0, 0xFF, 0xFF}));
}

TEST_F(CGUtilsDrawing, TheThreeFormsDrawAlike)
{
    using Draw = std::function<void(CCGUtils::Context, int form)>;
    // Each entry draws one shape from the same numbers; form 0 uses Float64 types, form 1 Float32
    // types and form 2 platform types. The coordinates are whole or end in .5, hence exact in
    // single precision, so the results can be expected to agree byte for byte.
    struct SCase
    {
        const char* mName;
        Draw mDraw;
    } cases[] = {
        {"strokeLine",
         [](CCGUtils::Context context, int form) {
             if (form == 0)
                 CCGUtils::strokeLine(context, T2DPoint<Float64>{1, 1.5}, T2DPoint<Float64>{10, 6.5}, true,
                                      2);
             else if (form == 1)
                 CCGUtils::strokeLine(context, T2DPoint<Float32>{1, 1.5}, T2DPoint<Float32>{10, 6.5}, true,
                                      2);
             else
                 CCGUtils::strokeLine(context, platform::SPoint{1, 1.5}, platform::SPoint{10, 6.5}, true, 2);
         }},
        {"strokeLines",
         [](CCGUtils::Context context, int form) {
             T2DPoint<Float64> doubles[] = {{1, 1}, {6, 7}, {11, 1}};
             T2DPoint<Float32> floats[] = {{1, 1}, {6, 7}, {11, 1}};
             platform::SPoint points[] = {{1, 1}, {6, 7}, {11, 1}};
             if (form == 0)
                 CCGUtils::strokeLines(context, doubles, 3, false, 1);
             else if (form == 1)
                 CCGUtils::strokeLines(context, floats, 3, false, 1);
             else
                 CCGUtils::strokeLines(context, points, 3, false, 1);
         }},
        {"strokeRect",
         [](CCGUtils::Context context, int form) {
             if (form == 0)
                 CCGUtils::strokeRect(context, T2DRect<Float64>{{2, 2}, {6, 4}}, false, 1);
             else if (form == 1)
                 CCGUtils::strokeRect(context, T2DRect<Float32>{{2, 2}, {6, 4}}, false, 1);
             else
                 CCGUtils::strokeRect(context, platform::SRect{{2, 2}, {6, 4}}, false, 1);
         }},
        {"fillRect",
         [](CCGUtils::Context context, int form) {
             if (form == 0)
                 CCGUtils::fillRect(context, T2DRect<Float64>{{2, 1}, {3, 2}});
             else if (form == 1)
                 CCGUtils::fillRect(context, T2DRect<Float32>{{2, 1}, {3, 2}});
             else
                 CCGUtils::fillRect(context, platform::SRect{{2, 1}, {3, 2}});
         }},
        {"shadeRect",
         [](CCGUtils::Context context, int form) {
             if (form == 0)
                 CCGUtils::shadeRect(context, T2DRect<Float64>{{1, 1}, {10, 6}}, T2DPoint<Float64>{1, 0},
                                     T2DPoint<Float64>{11, 0}, kRed, kBlue);
             else if (form == 1)
                 CCGUtils::shadeRect(context, T2DRect<Float32>{{1, 1}, {10, 6}}, T2DPoint<Float32>{1, 0},
                                     T2DPoint<Float32>{11, 0}, kRed, kBlue);
             else
                 CCGUtils::shadeRect(context, platform::SRect{{1, 1}, {10, 6}}, platform::SPoint{1, 0},
                                     platform::SPoint{11, 0}, kRed, kBlue);
         }},
        {"drawImage",
         [](CCGUtils::Context context, int form) {
             // Two pixels on a diagonal leave the other two transparent, so the drawing has gaps
             // that must also fall in the same places for all three forms.
             CImageX image(makeSparsePicture(2, 2, {{0, 0}, {1, 1}}));
             ResultCode result =
                 (form == 0)   ? CCGUtils::drawImage(context, image, T2DRect<Float64>{{2, 2}, {4, 4}})
                 : (form == 1) ? CCGUtils::drawImage(context, image, T2DRect<Float32>{{2, 2}, {4, 4}})
                               : CCGUtils::drawImage(context, image, platform::SRect{{2, 2}, {4, 4}});
             EXPECT_EQ(result, kNoError);
         }},
    };
    for (const SCase& c : cases) {
        std::vector<Bytes> drawn;
        for (int form = 0; form < 3; form++) {
            // A new bitmap for each form, since leftovers from the form before could hide a
            // missing stroke or fill.
            CBitmapX bitmap(S2DSizeSInt32{12, 8});
            CCGUtils::setRGBFillColor(bitmap.getCGContext(), kRed);
            CCGUtils::setRGBStrokeColor(bitmap.getCGContext(), kBlue);
            c.mDraw(bitmap.getCGContext(), form);
            drawn.push_back(bytesOf(bitmap));
        }
        // Three blank bitmaps would also be equal, so the first drawing must have left something
        // behind.
        EXPECT_NE(drawn[0], Bytes(drawn[0].size(), 0)) << c.mName;
        EXPECT_EQ(drawn[1], drawn[0]) << c.mName;
        EXPECT_EQ(drawn[2], drawn[0]) << c.mName;
    }
}

TEST_F(CGUtilsDrawing, RectanglesAndImagesLandWhereTheySay)
{
    CCGUtils::setRGBFillColor(mContext, kRed);
    CCGUtils::fillRect(mContext, T2DRect<Float64>{{2, 1}, {3, 2}});
    // The box is inclusive: x from 2 to 2 + 3 - 1 = 4 and y from 1 to 1 + 2 - 1 = 2. Any smoothing
    // spilling over an edge would enlarge it.
    EXPECT_EQ(sInkBox(mBitmap), std::vector<SInt32>({2, 1, 4, 2}));
    EXPECT_EQ(sPixelAt(mBitmap, 2, 1), Bytes({0xFF, 0, 0, 0xFF}));

    // An image goes in upright: its first row at the top of the rectangle, scaled without smoothing.
    mBitmap.clearPixels();
    CImageX image(makeSparsePicture(2, 2, {{0, 0}}));
    EXPECT_EQ(CCGUtils::drawImage(mContext, image, T2DRect<Float64>{{6, 2}, {4, 4}}), kNoError);
    // Doubled in size, the single coloured pixel covers 2 × 2. Being in the image's first row it
    // takes the upper half of the rectangle, y 4 and 5. An image drawn upside down would give y 2
    // and 3.
    EXPECT_EQ(sInkBox(mBitmap), std::vector<SInt32>({6, 4, 7, 5}));
    // The inner corner of the enlarged pixel is still solid red; smoothing would have blended it
    // with its transparent neighbours.
    EXPECT_EQ(sPixelAt(mBitmap, 7, 4), Bytes({0xFF, 0, 0, 0xFF}));

    testing::internal::CaptureStdout();
    CImageX empty(CData(), 0);
    testing::internal::GetCapturedStdout();
    // drawImage answers an image without content, and a null context too, with a result code
    // instead of a failed assertion. Callers therefore have to look at the result.
    EXPECT_EQ(CCGUtils::drawImage(mContext, empty, T2DRect<Float64>{{0, 0}, {4, 4}}), kParamError);
    EXPECT_EQ(CCGUtils::drawImage(nullptr, image, T2DRect<Float64>{{0, 0}, {4, 4}}), kParamError);
    EXPECT_EQ(sInkBox(mBitmap), std::vector<SInt32>({6, 4, 7, 5}));
}

TEST_F(CGUtilsDrawing, StrokeLinesNeedsTwoPoints)
{
    // A visible colour is set so that a stroke drawn by mistake would show up in the check for an
    // untouched bitmap.
    CCGUtils::setRGBStrokeColor(mContext, kRed);
    T2DPoint<Float64> doubles[] = {{1, 1}};
    T2DPoint<Float32> floats[] = {{1, 1}};
    platform::SPoint points[] = {{1, 1}};
    // The null case passes a count of 2, so the count is acceptable and only the pointer can be at
    // fault, which gives a different code. Its cast selects the Float64 overload, as a bare
    // nullptr would fit more than one.
    struct SCase
    {
        const char* mName;
        std::function<void()> mStroke;
        const char* mCode;
    } cases[] = {
        {"one double point", [&] { CCGUtils::strokeLines(mContext, doubles, 1, true, 4); }, "ASRT"},
        {"one float point", [&] { CCGUtils::strokeLines(mContext, floats, 1, true, 4); }, "ASRT"},
        {"one point", [&] { CCGUtils::strokeLines(mContext, points, 1, true, 4); }, "ASRT"},
        {"no points",
         [&] { CCGUtils::strokeLines(mContext, static_cast<const T2DPoint<Float64>*>(nullptr), 2, true, 4); },
         "nil!"},
    };
    for (const SCase& c : cases) {
        std::string report = sRunSurvivingAssertions(c.mStroke);
        EXPECT_TRUE(sReportsAssertion(report, c.mCode, "strokeLines")) << c.mName;
    }
    EXPECT_EQ(bytesOf(mBitmap), Bytes(bytesOf(mBitmap).size(), 0));
    EXPECT_DEATH(CCGUtils::strokeLines(mContext, points, 1, true, 4), "'ASRT'");
}

TEST_F(CGUtilsDrawing, ANullContextIsAFailedAssertion)
{
    CCGUtils::Context none = nullptr;
    struct SCase
    {
        // Serves as the name expected in the report as well as the label of the case, so it must
        // match the function called beside it.
        const char* mFunction;
        std::function<void()> mCall;
    } cases[] = {
        {"setRGBFillColor", [&] { CCGUtils::setRGBFillColor(none, kRed); }},
        {"setRGBStrokeColor", [&] { CCGUtils::setRGBStrokeColor(none, kRed); }},
        {"strokeLine",
         [&] {
             CCGUtils::strokeLine(none, T2DPoint<Float32>{0, 0}, T2DPoint<Float32>{1, 1}, true, 1);
         }},
        {"strokeLines",
         [&] {
             // Two valid points, so that the check on the number of points cannot be the one that
             // fails.
             platform::SPoint points[] = {{0, 0}, {1, 1}};
             CCGUtils::strokeLines(none, points, 2, true, 1);
         }},
        {"strokeRect",
         [&] {
             CCGUtils::strokeRect(none, T2DRect<Float64>{{0, 0}, {1, 1}}, true, 1);
         }},
        {"fillRect",
         [&] {
             CCGUtils::fillRect(none, T2DRect<Float32>{{0, 0}, {1, 1}});
         }},
        {"shadeRect",
         [&] {
             CCGUtils::shadeRect(none, platform::SRect{{0, 0}, {1, 1}}, platform::SPoint{0, 0},
                                 platform::SPoint{1, 1}, kRed, kBlue);
         }},
        {"drawTextAtPoint",
         [&] {
             CCGUtils::drawTextAtPoint(none, T2DPoint<Float64>{0, 0}, CString("x"), CString::kEncodingUTF8);
         }},
    };
    for (const SCase& c : cases) {
        std::string report = sRunSurvivingAssertions(c.mCall);
        EXPECT_TRUE(sReportsAssertion(report, "nil!", c.mFunction)) << c.mFunction;
    }
}

// Text needs a font; the framework tests run a GUI application, and the DejaVu fonts are installed.
TEST(CGUtilsText, TextIsDrawnWithTheContextsFont)
{
    auto inkOf = [](double size, const CString& text, UInt32 encoding) {
        CBitmapX bitmap(S2DSizeSInt32{80, 40});
        platform::CBitmapContext* context = bitmap.getCGContext();
        // The font belongs to the context and has to be set before drawing, because
        // drawTextAtPoint takes only position, text and encoding.
        context->setFont("DejaVu Sans", size);
        CCGUtils::setRGBFillColor(context, kRed);
        CCGUtils::drawTextAtPoint(context, T2DPoint<Float64>{4, 10}, text, encoding);
        return bitmap;
    };

    CBitmapX small = inkOf(10, CString("H"), CString::kEncodingUTF8);
    CBitmapX large = inkOf(20, CString("H"), CString::kEncodingUTF8);
    std::vector<SInt32> smallBox = sInkBox(small), largeBox = sInkBox(large);
    // sInkBox gives -1 when nothing was drawn. Stopping here avoids measuring glyph heights from
    // markers.
    ASSERT_GE(smallBox[0], 0);
    // Upright glyphs standing on the baseline at y 10, taller in the larger font.
    EXPECT_NEAR(smallBox[1], 10, 1);
    EXPECT_NEAR(largeBox[1], 10, 1);
    // Both edges are inclusive, hence the + 1: rows 10 to 17 are 8 rows.
    SInt32 smallHeight = smallBox[3] - smallBox[1] + 1, largeHeight = largeBox[3] - largeBox[1] + 1;
    EXPECT_NEAR(smallHeight, 8, 2);
    // The multiplication comes first because this is integer arithmetic: 8 * 17 / 10 is 13,
    // whereas 17 / 10 alone would be 1 and demand almost nothing. The factor stays below 2 to
    // leave room for rounding to whole pixels.
    EXPECT_GT(largeHeight, smallHeight * 17 / 10);
    // Drawn in the fill colour: premultiplied red only.
    for (SInt32 y = 0; y < 40; y++)
        for (SInt32 x = 0; x < 80; x++) {
            // Smoothed edges are partly transparent, and with premultiplied colour their red
            // equals their alpha, as in (0x80, 0, 0, 0x80). Empty pixels pass too, being all zero.
            Bytes pixel = sPixelAt(large, x, y);
            EXPECT_TRUE((pixel[1] == 0) && (pixel[2] == 0) && (pixel[0] == pixel[3])) << x << ", " << y;
        }
}

TEST(CGUtilsText, TheWholeTextIsShownWhateverItsByteCount)
{
    auto draw = [](const CString& text, UInt32 encoding) {
        CBitmapX bitmap(S2DSizeSInt32{80, 30});
        platform::CBitmapContext* context = bitmap.getCGContext();
        context->setFont("DejaVu Sans", 14);
        CCGUtils::drawTextAtPoint(context, T2DPoint<Float32>{2, 8}, text, encoding);
        return bytesOf(bitmap);
    };
    // Two bytes a character in UTF-8, one in Mac OS Roman: the same three characters either way.
    CString umlauts("\xC3\x84\xC3\x96\xC3\x9C");
    Bytes utf8 = draw(umlauts, CString::kEncodingUTF8);
    // The text takes 6 bytes in UTF-8 but 3 in Mac OS Roman. If a byte count taken in one encoding
    // cut text held in the other, letters would be missing and the bitmaps would differ.
    EXPECT_EQ(draw(umlauts, CString::kEncodingMacRoman), utf8);
    // Guards the comparison above: two letters must look different from three, which shows that
    // the third letter is really drawn and lies within the bitmap.
    EXPECT_NE(draw(CString("\xC3\x84\xC3\x96"), CString::kEncodingUTF8), utf8);
}
