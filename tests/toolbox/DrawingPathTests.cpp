/*
 * Checks the byte stream behind drawing paths and the walk that turns it back into calls. An
 * element is a 4-byte opcode followed by operands without a stored length, so iterate relies on
 * the size each handler returns to find the next opcode. CRecordingPath tests that walk with
 * handlers that just log and claim a fixed size. The float path is tested through sWalk, which
 * installs callbacks and compares the elements they receive. There, iterating with flag 0 reports
 * elements, and with flag 1 it appends transformed ones to the same path.
 */
#include "toolbox/C2DPath.h"
#include "toolbox/T2DPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Records each element handed to a handler and consumes a fixed operand size.
class CRecordingPath : public C2DPath
{
public:
    struct SCall
    {
        UInt32 mOpcode;
        UInt8 mFlag;
        // Bytes from the end of the opcode to the end of the stream, which can cover later
        // elements too.
        UInt32 mRemaining;
    };

    // Eight bytes are one point of two Float32 values, which fits moves and lines; tests with
    // other operands pass their own size.
    explicit CRecordingPath(UInt32 operandSize = 8) : mOperandSize(operandSize) {}

    // Lets tests write opcodes that have no add method, such as 9 and 200.
    void appendElement(UInt32 opcode, const CData& operands) { addElement(opcode, operands); }

    std::vector<SCall> mCalls;

protected:
    // The returned size is claimed whatever the data holds, so a test can make a handler ask for
    // more than is left.
    UInt32 record(UInt32 opcode, UInt8 flag, const CData& operands)
    {
        mCalls.push_back({opcode, flag, operands.getLength()});
        return mOperandSize;
    }
    UInt32 handleMoveTo(UInt8 flag, const CData& operands) override { return record(0, flag, operands); }
    UInt32 handleLineTo(UInt8 flag, const CData& operands) override { return record(1, flag, operands); }
    UInt32 handleQuadCurveTo(UInt8 flag, const CData& operands) override { return record(2, flag, operands); }
    UInt32 handleCurveTo(UInt8 flag, const CData& operands) override { return record(3, flag, operands); }
    UInt32 handleArc(UInt8 flag, const CData& operands) override { return record(4, flag, operands); }
    // The three arc variants carry their flags in the opcode: 5 has the second flag, 6 the first
    // and 7 both.
    UInt32 handleArcSecondFlag(UInt8 flag, const CData& operands) override
    {
        return record(5, flag, operands);
    }
    UInt32 handleArcFirstFlag(UInt8 flag, const CData& operands) override
    {
        return record(6, flag, operands);
    }
    UInt32 handleArcBothFlags(UInt8 flag, const CData& operands) override
    {
        return record(7, flag, operands);
    }

private:
    UInt32 mOperandSize;
};

CData sFloats(std::initializer_list<Float32> values)
{
    return CData(values.begin(), UInt32(values.size() * sizeof(Float32)));
}

// The offset is in bytes and the count in floats. Nothing is checked here, so callers first assert
// the length of the data. Copying with memcpy avoids any demand on alignment.
std::vector<Float32> sFloatsOf(const CData& data, UInt32 offset, UInt32 count)
{
    std::vector<Float32> values(count);
    std::memcpy(values.data(), static_cast<const UInt8*>(data.getBytePtr()) + offset,
                count * sizeof(Float32));
    return values;
}

// An unknown opcode has no handler to give its size, so the walk moves on by the opcode's 4 bytes
// alone. In the mixed stream, 200 takes bytes 0 to 3 and the line's opcode is then found at byte
// 4.
TEST(DrawingPath, ShortAndUnknownStreamsCallNoHandler)
{
    CRecordingPath empty;
    empty.iterate(1);
    EXPECT_TRUE(empty.mCalls.empty());
    EXPECT_TRUE(empty.getDataAfterFirstOpcode().isEmpty());

    // Opcode 9 alone: skipped, and the walk ends with the stream.
    CRecordingPath unknown;
    unknown.appendElement(9, CData());
    unknown.iterate(0);
    EXPECT_TRUE(unknown.mCalls.empty());
    EXPECT_EQ(unknown.getData().getLength(), 4u);

    // An unknown opcode before a known one skips only its own 4 bytes.
    CRecordingPath mixed;
    mixed.appendElement(200, CData());
    mixed.addLineTo(sFloats({3, 4}));
    mixed.iterate(5);
    ASSERT_EQ(mixed.mCalls.size(), 1u);
    EXPECT_EQ(mixed.mCalls[0].mOpcode, 1u);
    EXPECT_EQ(mixed.mCalls[0].mRemaining, 8u);
}

TEST(DrawingPath, MoveAndLineMakeTheTwentyFourByteStream)
{
    CRecordingPath path;
    path.addMoveTo(sFloats({1, 2}));
    path.addLineTo(sFloats({3, 4}));

    const CData& data = path.getData();
    ASSERT_EQ(data.getLength(), 24u);
    UInt32 opcodes[2];
    std::memcpy(&opcodes[0], data.getBytePtr(), 4);
    std::memcpy(&opcodes[1], static_cast<const UInt8*>(data.getBytePtr()) + 12, 4);
    EXPECT_EQ(opcodes[0], 0u);
    EXPECT_EQ(opcodes[1], 1u);
    EXPECT_EQ(sFloatsOf(data, 4, 2), (std::vector<Float32>{1, 2}));
    EXPECT_EQ(sFloatsOf(data, 16, 2), (std::vector<Float32>{3, 4}));

    path.iterate(7);
    ASSERT_EQ(path.mCalls.size(), 2u);
    EXPECT_EQ(path.mCalls[0].mOpcode, 0u);
    EXPECT_EQ(path.mCalls[0].mFlag, 7);
    EXPECT_EQ(path.mCalls[0].mRemaining, 20u); // a view to the end of the stream
    EXPECT_EQ(path.mCalls[1].mOpcode, 1u);
    EXPECT_EQ(path.mCalls[1].mFlag, 7);
    EXPECT_EQ(path.mCalls[1].mRemaining, 8u);

    CData tail = path.getDataAfterFirstOpcode();
    ASSERT_EQ(tail.getLength(), 20u);
    EXPECT_EQ(sFloatsOf(tail, 0, 2), (std::vector<Float32>{1, 2}));
}

TEST(DrawingPath, EveryOpcodeReachesItsHandler)
{
    // The elements are bare opcodes, so the handlers must claim no operands; with the default of 8
    // the walk would step over two opcodes after each call.
    CRecordingPath path(0);
    path.addMoveTo(CData());
    path.addLineTo(CData());
    path.addQuadCurveTo(CData());
    path.addCurveTo(CData());
    path.addArc(CData());
    path.addArcSecondFlag(CData());
    path.addArcFirstFlag(CData());
    path.addArcBothFlags(CData());
    path.iterate(0);
    ASSERT_EQ(path.mCalls.size(), 8u);
    for (UInt32 i = 0; i < 8; i++)
        EXPECT_EQ(path.mCalls[i].mOpcode, i);
}

TEST(DrawingPath, TruncatedLastElementEndsTheWalk)
{
    // A line whose operands are cut to 4 bytes: the handler claims 8, more than is left, which must not
    // carry the walk past the stream.
    CRecordingPath truncated(8);
    // The cast picks the constructor that takes a length, giving 4 bytes of operands and a stream
    // of 8.
    truncated.addLineTo(CData(UInt32(4)));
    truncated.iterate(0);
    ASSERT_EQ(truncated.mCalls.size(), 1u);
    EXPECT_EQ(truncated.mCalls[0].mRemaining, 4u);

    // A 3-byte fragment after a whole element is ignored.
    CRecordingPath withFragment(8);
    // The stream is 15 bytes long. After the line's 12 the 3 left are too few for an opcode, so
    // the walk stops.
    withFragment.addLineTo(CData(UInt32(8 + 3)));
    withFragment.iterate(0);
    EXPECT_EQ(withFragment.mCalls.size(), 1u);
}

// The appended line must go into storage of the copy's own, leaving the original at 12 bytes while
// the copy reaches 24.
TEST(DrawingPath, CopiesShareUntilOneGrows)
{
    CRecordingPath original;
    original.addMoveTo(sFloats({1, 2}));
    CRecordingPath copy(original);
    copy.addLineTo(sFloats({3, 4}));
    EXPECT_EQ(original.getData().getLength(), 12u);
    EXPECT_EQ(copy.getData().getLength(), 24u);
}

struct SRecorded
{
    std::vector<std::vector<Float32>> mElements; // opcode, then the values handed over
};

// The callbacks are plain functions, so the recorder comes in as the context pointer. The leading
// number marks the kind of element in the expected lists.
void sMove(void* context, const T2DPath<float>::Point& p)
{
    static_cast<SRecorded*>(context)->mElements.push_back({0, p.mX, p.mY});
}
void sLine(void* context, const T2DPath<float>::Point& p)
{
    static_cast<SRecorded*>(context)->mElements.push_back({1, p.mX, p.mY});
}
void sQuad(void* context, const T2DPath<float>::Point& c, const T2DPath<float>::Point& e)
{
    static_cast<SRecorded*>(context)->mElements.push_back({2, c.mX, c.mY, e.mX, e.mY});
}
void sCurve(void* context, const T2DPath<float>::Point& c1, const T2DPath<float>::Point& c2,
            const T2DPath<float>::Point& e)
{
    static_cast<SRecorded*>(context)->mElements.push_back({3, c1.mX, c1.mY, c2.mX, c2.mY, e.mX, e.mY});
}
// Any arc is logged as 4, whatever its opcode in the stream. The flags go to positions 6 and 7 as
// 0 or 1, where the tests read them.
void sArc(void* context, const T2DPath<float>::Point& e, float rx, float ry, float rotation, bool large,
          bool sweep)
{
    static_cast<SRecorded*>(context)->mElements.push_back(
        {4, e.mX, e.mY, rx, ry, rotation, float(large), float(sweep)});
}

// The recorder is local to this call, so the callbacks are installed anew for each walk, and the
// path must not be walked with flag 0 in between.
SRecorded sWalk(T2DPath<float>& path)
{
    SRecorded recorded;
    path.setCallbacks({sMove, sLine, sQuad, sCurve, sArc}, &recorded);
    path.iterate(0);
    return recorded;
}

// One element of each kind, with coordinates counting up from 1 so that a swapped or skipped value
// shows at once.
T2DPath<float> sSamplePath()
{
    T2DPath<float> path({1, 2});
    path.addLineTo({3, 4});
    path.addQuadCurveTo({5, 6}, {7, 8});
    path.addCurveTo({9, 10}, {11, 12}, {13, 14});
    path.addArc({15, 16}, 2, 3, 0.5f, true, false);
    return path;
}

TEST(FloatPath, ElementsReachTheCallbacksInOrder)
{
    T2DPath<float> path = sSamplePath();
    EXPECT_EQ(path.getCurrentPoint(), (T2DPoint<float>{15, 16}));
    // 4 + 8, 4 + 8, 4 + 16, 4 + 24 and 4 + 20 bytes.
    EXPECT_EQ(path.getData().getLength(), 96u);

    SRecorded recorded = sWalk(path);
    std::vector<std::vector<Float32>> expected = {
        {0, 1, 2}, {1, 3, 4}, {2, 5, 6, 7, 8}, {3, 9, 10, 11, 12, 13, 14}, {4, 15, 16, 2, 3, 0.5f, 1, 0}};
    EXPECT_EQ(recorded.mElements, expected);
}

// The flags take no operand bytes, so they have to survive the way into the opcode and back. Large
// alone gives 6 and sweep alone gives 5.
TEST(FloatPath, ArcFlagsChooseTheOpcode)
{
    struct SCase
    {
        bool mLarge, mSweep;
        UInt32 mOpcode;
    } cases[] = {{false, false, 4}, {false, true, 5}, {true, false, 6}, {true, true, 7}};
    for (const SCase& c : cases) {
        T2DPath<float> path({0, 0});
        path.addArc({1, 1}, 1, 1, 0, c.mLarge, c.mSweep);
        UInt32 opcode;
        // The leading move takes 12 bytes, so the arc's opcode starts there.
        std::memcpy(&opcode, static_cast<const UInt8*>(path.getData().getBytePtr()) + 12, 4);
        EXPECT_EQ(opcode, c.mOpcode);
        SRecorded recorded = sWalk(path);
        ASSERT_EQ(recorded.mElements.size(), 2u);
        EXPECT_EQ(recorded.mElements[1][6], float(c.mLarge));
        EXPECT_EQ(recorded.mElements[1][7], float(c.mSweep));
    }
}

TEST(FloatPath, TransformingAppendsTransformedElements)
{
    // Identity: the appended elements repeat the same points.
    T2DPath<float> identity = sSamplePath();
    // No transform has been set, so the default has to be the identity. The result has ten
    // elements, not more: the walk handles the five it started with and doesn't go on into those
    // it appends.
    identity.iterate(1);
    SRecorded twice = sWalk(identity);
    ASSERT_EQ(twice.mElements.size(), 10u);
    for (UInt32 i = 0; i < 5; i++)
        EXPECT_EQ(twice.mElements[i + 5], twice.mElements[i]) << i;

    // Scale x by 2, y by 3, then move by (10, 20); radii scale with the axes, the rotation stays.
    T2DPath<float> scaled = sSamplePath();
    // A point becomes (2x + 10, 3y + 20), so (1, 2) turns into (12, 26) and the arc's end (15, 16)
    // into (40, 68). Its radii 2 and 3 become 4 and 9, because moving doesn't affect lengths.
    scaled.setTransform({2, 0, 0, 3, 10, 20});
    scaled.iterate(1);
    EXPECT_EQ(scaled.getCurrentPoint(), (T2DPoint<float>{40, 68}));
    SRecorded recorded = sWalk(scaled);
    ASSERT_EQ(recorded.mElements.size(), 10u);
    std::vector<std::vector<Float32>> expected = {{0, 12, 26},
                                                  {1, 16, 32},
                                                  {2, 20, 38, 24, 44},
                                                  {3, 28, 50, 32, 56, 36, 62},
                                                  {4, 40, 68, 4, 9, 0.5f, 1, 0}};
    // The first five elements are the untouched originals, so the comparison starts after them.
    EXPECT_EQ(std::vector<std::vector<Float32>>(recorded.mElements.begin() + 5, recorded.mElements.end()),
              expected);
}

TEST(FloatPath, TruncatedOperandsAreNotRead)
{
    // A line with only one Float32 of operands: nothing is handed over and the current point stays.
    struct CCutPath : T2DPath<float>
    {
        // The line gets 4 of the 8 bytes it needs. Deriving from the path gives the test access to
        // addElement and the opcode.
        CCutPath() : T2DPath<float>({1, 2}) { addElement(kOpcodeLineTo, CData(sFloats({9}))); }
    } path;
    SRecorded recorded = sWalk(path);
    // The one element is the move from the constructor.
    ASSERT_EQ(recorded.mElements.size(), 1u);
    EXPECT_EQ(path.getCurrentPoint(), (T2DPoint<float>{1, 2}));
}

} // namespace
