// Math types and helpers: conventions (row vectors, D3DX product orders, Pre/Post), conversions, clamps,
// the zero-length rules, the rectangle edge rule and the per-thread random sequence.
#include "base/qxMath.h"
#include "base/qxRandom.h"
#include "base/qxUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <thread>

namespace
{

// A quarter turn carries one axis onto another, which lets most expected values be written as
// whole numbers.
constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
// An absolute tolerance. It is needed even for quarter turns, because the cosine of the float
// nearest to pi / 2 is about -4e-8, not 0.
constexpr float kTolerance = 1e-5f;
const qxVector3 kAxisX{1.0f, 0.0f, 0.0f};
const qxVector3 kAxisY{0.0f, 1.0f, 0.0f};
const qxVector3 kAxisZ{0.0f, 0.0f, 1.0f};

void ExpectNear(const qxVector3& actual, const qxVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// Compares signed components, so q and -q count as different although they are the same rotation.
// A caller that may get either must settle the sign first.
void ExpectNear(const qxQuaternion& actual, const qxQuaternion& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
    EXPECT_NEAR(actual.w, expected.w, kTolerance);
}

// Covers all 16 elements, including the translation row and the last column, and names the row and
// column that differ.
void ExpectNear(const qxMatrix& actual, const qxMatrix& expected)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_NEAR(actual.m[row][column], expected.m[row][column], kTolerance) << row << "," << column;
        }
    }
}

// A default quaternion is the identity, so turning it once leaves exactly the requested rotation.
// Callers pass an axis of unit length.
qxQuaternion AxisAngle(const qxVector3& axis, float angle)
{
    qxQuaternion q;
    q.RotateAxisPost(axis, angle);
    return q;
}

// Starts from the identity, so the result moves points without turning them.
qxMatrix Translation(const qxVector3& offset)
{
    qxMatrix m;
    m.Translate(offset);
    return m;
}

} // namespace

TEST(qxVector3, NormalizeGivesUnitLengthAndZeroBecomesPlusZ)
{
    struct Case
    {
        qxVector3 input, expected;
    };
    // 1e-30 squared is 1e-60, far below the smallest float, so such a vector counts as zero. It
    // becomes +Z whatever its direction was, as the tiny -Y input shows. For (3, 0, 4) the length
    // is 5, which gives (0.6, 0, 0.8).
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {{0.0f, 0.0f, 1e-30f}, {0.0f, 0.0f, 1.0f}}, // the squared length underflows to 0
        {{0.0f, -1e-30f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {{3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}},
        {{0.0f, -2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        // Normalize works in place, so each const input is copied first.
        qxVector3 v = c.input;
        v.Normalize();
        ExpectNear(v, c.expected);
    }
}

TEST(qxVector3, CrossTransformPointAndRotate)
{
    // X cross Y is +Z, and swapping the operands flips the sign.
    ExpectNear(kAxisX.Cross(kAxisY), kAxisZ);
    ExpectNear(kAxisY.Cross(kAxisX), kAxisZ.Negated());
    // 4 + 9 + 36 is 49, whose root is 7.
    EXPECT_FLOAT_EQ(qxVector3(2.0f, 3.0f, 6.0f).Length(), 7.0f);
    ExpectNear(qxVector3(2.0f, 4.0f, 6.0f) / 2.0f, {1.0f, 2.0f, 3.0f});

    // The turn is applied before the position: +Z becomes (1, 0, 0), and adding (10, 20, 30) gives
    // (11, 20, 30).
    const qxMatrix transform = qxMatrix::FromAxisAngleAndPosition(kAxisY, kHalfPi, {10.0f, 20.0f, 30.0f});
    ExpectNear(kAxisZ.TransformPoint(transform), {11.0f, 20.0f, 30.0f});
    qxMatrix3 rotation;
    rotation.SetQuaternion(AxisAngle(kAxisY, kHalfPi));
    ExpectNear(kAxisZ.Rotate(rotation), kAxisX); // no translation for a direction
}

TEST(qxQuaternion, NormalizeOfZeroIsIdentity)
{
    struct Case
    {
        qxQuaternion input, expected;
    };
    // A zero quaternion has no direction to keep and falls back to the identity. The last input
    // has length 2, so each component is halved.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {{0.0f, 0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {{1.0f, -1.0f, 1.0f, 1.0f}, {0.5f, -0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        qxQuaternion q = c.input;
        q.Normalize();
        ExpectNear(q, c.expected);
    }
}

TEST(qxQuaternion, ProductIsFirstRotationThenSecond)
{
    // Quarter turns about different axes do not commute, so a product taken in the wrong order
    // gives a clearly different point: -Y instead of +X.
    const qxQuaternion aboutY = AxisAngle(kAxisY, kHalfPi);
    const qxQuaternion aboutX = AxisAngle(kAxisX, kHalfPi);

    // +Z turns to +X about Y, and a turn about X then leaves it there.
    ExpectNear(kAxisZ.TransformPoint(aboutY.ToMatrix()), kAxisX);
    ExpectNear(kAxisZ.TransformPoint((aboutY * aboutX).ToMatrix()), kAxisX);
    // The other order goes +Z -> -Y about X, which Y keeps.
    ExpectNear(kAxisZ.TransformPoint((aboutX * aboutY).ToMatrix()), kAxisY.Negated());

    // The same order as the matrix product.
    ExpectNear((aboutY * aboutX).ToMatrix(), aboutY.ToMatrix() * aboutX.ToMatrix());
    // The compound form multiplies on the right, so the rotation passed in is applied last.
    qxQuaternion combined = aboutY;
    combined *= aboutX;
    ExpectNear(combined, aboutY * aboutX);
}

TEST(qxQuaternion, PreAndPostAndFixedAxes)
{
    // Post puts the new turn on the right of the product, to be applied after the existing one.
    // Pre puts it on the left, to be applied first.
    qxQuaternion post = AxisAngle(kAxisY, kHalfPi);
    post.RotateAxisPost(kAxisX, kHalfPi);
    ExpectNear(post, AxisAngle(kAxisY, kHalfPi) * AxisAngle(kAxisX, kHalfPi));

    qxQuaternion pre = AxisAngle(kAxisY, kHalfPi);
    pre.RotateAxisPre(kAxisX, kHalfPi);
    ExpectNear(pre, AxisAngle(kAxisX, kHalfPi) * AxisAngle(kAxisY, kHalfPi));

    qxQuaternion turnY;
    turnY.RotateYPost(0.3f);
    ExpectNear(turnY, AxisAngle(kAxisY, 0.3f));
    qxQuaternion turnZ;
    turnZ.SetRotationZ(0.4f);
    ExpectNear(turnZ, AxisAngle(kAxisZ, 0.4f));
    // A negative quarter turn about X takes +Y to -Z. Its conjugate is the opposite turn, which is
    // the positive one.
    qxQuaternion turnNegX;
    turnNegX.SetRotationNegX(kHalfPi);
    ExpectNear(kAxisY.TransformPoint(turnNegX.ToMatrix()), kAxisZ.Negated());
    ExpectNear(turnNegX.Conjugate(), AxisAngle(kAxisX, kHalfPi));
}

TEST(qxMatrix3, SetQuaternionUsesTheLeftHandedRowVectorForm)
{
    qxMatrix3 m;
    m.SetQuaternion(AxisAngle(kAxisY, kHalfPi));
    // D3DXMatrixRotationY(pi / 2).
    const qxMatrix3 expected(0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    // Each row has a fourth element, and the inner loop checks it too: SetQuaternion must leave it
    // as the nine-value constructor does.
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_NEAR(m.m[row][column], expected.m[row][column], kTolerance);
        }
    }

    // Into a 4x4 matrix: the upper rows are replaced, the translation row is kept.
    qxMatrix transform(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // The start values 1 to 16 all differ, so an element wrongly kept or overwritten shows. The 4,
    // 8 and 12 in the last column become 0, while 13 to 16 survive.
    qxMatrix3::SetQuaternion(transform, AxisAngle(kAxisY, kHalfPi));
    ExpectNear(transform, qxMatrix(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 13, 14, 15, 16));
}

TEST(qxQuaternion, MatrixRoundTripOnEveryBranch)
{
    // Built by a lambda so that it can be const although Normalize works in place. All three
    // components are non-zero, so a mix-up between axes cannot hide behind zeros.
    const qxVector3 oblique = [] {
        qxVector3 v(0.2f, 1.0f, 0.3f);
        v.Normalize();
        return v;
    }();
    struct Case
    {
        const char* name;
        qxQuaternion rotation;
        int branch; // -1: trace >= 0; 0, 1, 2: the largest diagonal element
    };
    // The trace of a rotation is 1 + 2 cos(angle). At 0.5 radians it is about 2.76, at 2.8 about
    // -0.88 and at 3.0 about -0.98, so turns beyond 120 degrees reach the negative-trace branches.
    // Among those, the largest component of the axis gives the largest diagonal element: Y for the
    // oblique axis.
    const Case cases[] = {
        {"small turn", AxisAngle(oblique, 0.5f), -1},        {"half turn about X", AxisAngle(kAxisX, 3.0f), 0},
        {"half turn about Y", AxisAngle(kAxisY, 3.0f), 1},   {"half turn about Z", AxisAngle(kAxisZ, 3.0f), 2},
        {"large oblique turn", AxisAngle(oblique, 2.8f), 1}, {"negative w", AxisAngle(kAxisZ, -3.0f), 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qxMatrix3 m;
        m.SetQuaternion(c.rotation);
        // Checks first that the row really has the trace and diagonal its branch number claims.
        // Otherwise an edited angle could leave a branch untested while the test still passed.
        const float diagonal[3] = {m.m[0][0], m.m[1][1], m.m[2][2]};
        const float trace = diagonal[0] + diagonal[1] + diagonal[2];
        if (c.branch < 0)
        {
            ASSERT_GE(trace, 0.0f);
        }
        else
        {
            ASSERT_LT(trace, 0.0f);
            for (int i = 0; i < 3; ++i)
            {
                ASSERT_GE(diagonal[c.branch], diagonal[i]);
            }
        }

        qxQuaternion back;
        back.SetMatrix3(m);
        // q and -q are the same rotation; compare with the sign that makes w agree.
        const float sign =
            (back.w * c.rotation.w + back.x * c.rotation.x + back.y * c.rotation.y + back.z * c.rotation.z) < 0.0f
                ? -1.0f
                : 1.0f;
        // The sign comes from the dot product over all four components. Near a half turn w alone
        // is a weak guide: at 3.0 radians it is only cos(1.5), about 0.07.
        ExpectNear(back, {sign * c.rotation.x, sign * c.rotation.y, sign * c.rotation.z, sign * c.rotation.w});

        // The same rotation inside a 4x4 matrix with a position must give the same quaternion, so
        // the translation row may not leak in.
        qxQuaternion fromFull;
        fromFull.SetMatrix3(qxMatrix(m, {5.0f, 6.0f, 7.0f}));
        ExpectNear(fromFull, back);
        // No sign correction is needed here, since q and -q produce the same matrix.
        ExpectNear(back.ToMatrix(), qxMatrix(m, {}));
    }
}

TEST(qxMatrix, ProductOrderMatchesHandComputedCases)
{
    // Two shears that do not commute, so the position of the 7 tells the operand order.
    const qxMatrix a(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const qxMatrix b(1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // Row 0 of a times column 0 of b: 1 * 1 + 2 * 3 = 7.
    ExpectNear(a * b, qxMatrix(7, 2, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    // Swapped, the 7 moves to row 1, column 1: 3 * 2 + 1 * 1.
    ExpectNear(b * a, qxMatrix(1, 2, 0, 0, 3, 7, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));

    // Translation then scale: the translation row is scaled too.
    qxMatrix translateThenScale = Translation({1.0f, 2.0f, 3.0f});
    translateThenScale.Scale({2.0f, 3.0f, 4.0f});
    ExpectNear(translateThenScale, qxMatrix(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1));
    // The point moves to (2, 3, 4) first and is then scaled by (2, 3, 4), giving (4, 9, 16).
    ExpectNear(qxVector3(1.0f, 1.0f, 1.0f).TransformPoint(translateThenScale), {4.0f, 9.0f, 16.0f});

    qxMatrix product = a;
    product *= b;
    ExpectNear(product, a * b);
    ExpectNear(a.Transposed(), qxMatrix(1, 0, 0, 0, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
}

TEST(qxMatrix, PostAppliesAfterAndPreAlongTheObjectsAxes)
{
    const qxVector3 offset{5.0f, 0.0f, 0.0f};

    // Post: move to (5, 0, 1), then turn about the world's Y axis.
    qxMatrix post = Translation(offset);
    // +Z has moved to (5, 0, 1) by the time the turn comes. The turn takes x to -z and z to x,
    // which gives (1, 0, -5).
    post.RotateAxisPost(kAxisY, kHalfPi);
    ExpectNear(kAxisZ.TransformPoint(post), {1.0f, 0.0f, -5.0f});

    // Pre: turn first (+Z to +X), then move.
    qxMatrix pre = Translation(offset);
    pre.RotateAxisPre(kAxisY, kHalfPi);
    ExpectNear(kAxisZ.TransformPoint(pre), {6.0f, 0.0f, 0.0f});

    // Translations after and before a turn.
    qxMatrix turned = AxisAngle(kAxisY, kHalfPi).ToMatrix();
    // Copied because both translate calls change the matrix in place, and each has to start from
    // the bare turn.
    qxMatrix translatedAfter = turned;
    translatedAfter.Translate(offset);
    // The turn gives (1, 0, 0), and the offset is added along the world's X axis, untouched by the
    // turn.
    ExpectNear(kAxisZ.TransformPoint(translatedAfter), {6.0f, 0.0f, 0.0f});
    qxMatrix translatedBefore = turned;
    translatedBefore.TranslatePre(offset);
    // Here the offset comes first, so it is turned together with the point: (5, 0, 1) ends at (1,
    // 0, -5).
    ExpectNear(kAxisZ.TransformPoint(translatedBefore), {1.0f, 0.0f, -5.0f});

    qxMatrix3 rotation;
    rotation.SetQuaternion(AxisAngle(kAxisY, kHalfPi));
    // The 3x3 type must use the same order as the quaternion product: the turn about X comes after
    // the one about Y.
    rotation.RotateAxisPost(kAxisX, kHalfPi);
    ExpectNear(qxMatrix(rotation, {}), (AxisAngle(kAxisY, kHalfPi) * AxisAngle(kAxisX, kHalfPi)).ToMatrix());
}

TEST(qxMatrix, ConstructorsAgree)
{
    const qxQuaternion rotation = AxisAngle(kAxisZ, 0.7f);
    const qxVector3 position{1.0f, -2.0f, 3.0f};
    qxMatrix3 rotation3;
    rotation3.SetQuaternion(rotation);
    // The reference for the other three routes: from a 3x3 matrix, from axis and angle, and by
    // translating a finished rotation. A translation applied after a turn leaves the rotation rows
    // alone, so all of them agree.
    const qxMatrix expected = qxMatrix(rotation, position);
    ExpectNear(qxMatrix(rotation3, position), expected);
    ExpectNear(qxMatrix::FromAxisAngleAndPosition(kAxisZ, 0.7f, position), expected);
    qxMatrix rebuilt = rotation.ToMatrix();
    rebuilt.Translate(position);
    ExpectNear(rebuilt, expected);
}

TEST(qxMatrix, InverseRigidUndoesTheTransform)
{
    qxVector3 axis(1.0f, 2.0f, -0.5f);
    axis.Normalize();
    // Only a turn and a move, without scale, which is what lets a transposed rotation serve as its
    // inverse.
    const qxMatrix transform = qxMatrix::FromAxisAngleAndPosition(axis, 1.1f, {3.0f, -4.0f, 12.0f});
    const qxMatrix inverse = transform.InverseRigid();
    // Both orders are checked, so the translation of the inverse has to be right as well as its
    // rotation.
    ExpectNear(inverse * transform, qxMatrix());
    ExpectNear(transform * inverse, qxMatrix());

    qxMatrix3 rotation;
    rotation.SetQuaternion(AxisAngle(axis, 1.1f));
    // Transpose works in place, so the original is kept for the product. A pure rotation times its
    // transpose is the identity.
    qxMatrix3 transposed = rotation;
    transposed.Transpose();
    ExpectNear(qxMatrix(rotation * transposed, {}), qxMatrix());
}

TEST(MathHelpers, TransformBoxOfA45DegreeTurn)
{
    // At 45 degrees sine and cosine are equal, so this one value, about 0.707, stands for both.
    const float c = std::cos(std::numbers::pi_v<float> / 4.0f);
    const qxMatrix transform =
        qxMatrix::FromAxisAngleAndPosition(kAxisY, std::numbers::pi_v<float> / 4.0f, {10.0f, 0.0f, 0.0f});
    const qxBox box{{1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 2.0f}};
    const qxBox result = TransformBox(box, transform);
    // The centre (1, 0, 0) turns to (c, 0, -c), and the offset of 10 is then added to x.
    ExpectNear(result.centre, {10.0f + c, 0.0f, -c});
    // The box stays aligned to the axes and grows to enclose the turned one. Each new half extent
    // sums the absolute shares of the old ones: 1 * c + 2 * c = 3c for x and for z, while y keeps
    // its 1.
    ExpectNear(result.halfExtents, {3.0f * c, 1.0f, 3.0f * c});
}

TEST(MathHelpers, ScalarHelpers)
{
    struct LerpCase
    {
        float a, b, t, expected;
    };
    // The factor is clamped to 0..1, so 1.5 gives b and -1 gives a. Inside the range, 2 + 0.25 * 2
    // is 2.5, and a may be larger than b.
    const LerpCase lerps[] = {{2, 4, 1.5f, 4}, {2, 4, -1, 2}, {2, 4, 0.25f, 2.5f}, {4, 2, 0.5f, 3}};
    for (const LerpCase& c : lerps)
    {
        EXPECT_FLOAT_EQ(Lerp(c.a, c.b, c.t), c.expected) << c.t;
    }
    // The vector form clamps in the same way: a factor of 2 stops at the end point.
    ExpectNear(LerpVector3({0, 0, 0}, {2, 4, 8}, 2.0f), {2, 4, 8});
    ExpectNear(LerpVector3({0, 0, 0}, {2, 4, 8}, 0.5f), {1, 2, 4});

    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-5, 0, 3), 0);
    EXPECT_FLOAT_EQ(Clamp(0.5f, 0.0f, 1.0f), 0.5f);
    // Zero has a sign of its own, 0, so the result has three possible values here. They are
    // compared exactly.
    EXPECT_EQ(FloatSign(-0.1f), -1.0f);
    EXPECT_EQ(FloatSign(0.0f), 0.0f);
    EXPECT_EQ(FloatSign(7.0f), 1.0f);
}

TEST(MathHelpers, DistanceSqPointSegment)
{
    struct Case
    {
        qxVector3 point;
        float expectedT, expectedDistanceSq;
    };
    // Segment from (1, 0, 0) along (4, 0, 0).
    const Case cases[] = {
        {{-1.0f, 2.0f, 0.0f}, 0.0f, 8.0f}, // before the start
        {{3.0f, 0.0f, 3.0f}, 0.5f, 9.0f},  // beside the middle
        {{9.0f, 0.0f, 0.0f}, 1.0f, 16.0f}, // beyond the end
        {{5.0f, 1.0f, 0.0f}, 1.0f, 1.0f},  // projection exactly the squared length
    };
    // The third segment argument is a direction and not an end point, so this segment ends at (5,
    // 0, 0). For (3, 0, 3) the offset from the start is (2, 0, 3); its dot product with (4, 0, 0)
    // is 8, and 8 / 16 gives t = 0.5. The nearest point is then (3, 0, 0), at a squared distance
    // of 9.
    for (const Case& c : cases)
    {
        // Starts at a value outside 0..1, so a t that was never written is noticed.
        float t = -1.0f;
        EXPECT_FLOAT_EQ(DistanceSqPointSegment(c.point, {1.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, t),
                        c.expectedDistanceSq);
        EXPECT_FLOAT_EQ(t, c.expectedT);
    }
    float t = -1.0f;
    // A segment of zero length has no direction to divide by. It counts as its start point with t
    // = 0, and the squared distance is 9 + 16 = 25.
    EXPECT_FLOAT_EQ(DistanceSqPointSegment({0, 3, 4}, {}, {}, t), 25.0f);
    EXPECT_EQ(t, 0.0f);
}

TEST(MathHelpers, SlerpTakesTheShorterArc)
{
    const qxQuaternion start;
    const qxQuaternion end = AxisAngle(kAxisY, kHalfPi);
    ExpectNear(SlerpQuaternion(start, end, 0.0f), start);
    ExpectNear(SlerpQuaternion(start, end, 1.0f), end);
    // Halfway through a quarter turn is 45 degrees about the same axis.
    ExpectNear(SlerpQuaternion(start, end, 0.5f), AxisAngle(kAxisY, kHalfPi / 2.0f));

    // The same rotation as end with every sign flipped. Blending towards it directly would go the
    // long way round, so the result must match the one for end itself.
    const qxQuaternion endNegated{-end.x, -end.y, -end.z, -end.w};
    ExpectNear(SlerpQuaternion(start, endNegated, 0.5f), AxisAngle(kAxisY, kHalfPi / 2.0f));

    // Nearly equal rotations blend linearly instead of dividing by a vanishing sine.
    const qxQuaternion close = AxisAngle(kAxisY, 1e-4f);
    const qxQuaternion blended = SlerpQuaternion(start, close, 0.5f);
    EXPECT_FALSE(std::isnan(blended.w));
    // The expected value is the plain average of the two quaternions: the identity's w of 1
    // averaged with close.w, and half of close.y.
    ExpectNear(blended, {0.0f, 0.5f * close.y, 0.0f, 0.5f * (1.0f + close.w)});
}

TEST(qxRect, HalfOpenEdgeRule)
{
    struct Case
    {
        float x, y;
        bool inside;
    };
    // The arguments are left, top, right and bottom. The left and top edges belong to the
    // rectangle and the right and bottom edges do not, so rectangles that share an edge never both
    // contain a point on it.
    const qxRect rect(10.0f, 20.0f, 30.0f, 40.0f);
    const qxIntRect intRect(10, 20, 30, 40);
    const Case cases[] = {
        {10.0f, 20.0f, true},  {10.0f, 39.0f, true}, {29.0f, 20.0f, true},  {30.0f, 25.0f, false},
        {15.0f, 40.0f, false}, {9.0f, 25.0f, false}, {15.0f, 19.0f, false}, {30.0f, 40.0f, false},
    };
    for (const Case& c : cases)
    {
        // The coordinates in the table are whole numbers, so the casts lose nothing and both
        // rectangle types must agree.
        EXPECT_EQ(rect.Contains({c.x, c.y}), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(intRect.Contains({static_cast<int32_t>(c.x), static_cast<int32_t>(c.y)}), c.inside);
    }
    EXPECT_TRUE(rect.Contains({29.999f, 39.999f}));

    // Takes a position and a size, so right is 10 + 20 and bottom is 20 + 20.
    const qxRect made = MakeRect({10.0f, 20.0f}, {20.0f, 20.0f});
    EXPECT_EQ(made.right, 30.0f);
    EXPECT_EQ(made.bottom, 40.0f);
}

TEST(MathConversions, FloatsTruncateTowardZero)
{
    // Toward zero, not down: -1.7 becomes -1, where rounding down would give -2.
    const qxIntPoint point = qxPoint(-1.7f, 2.9f).ToIntPoint();
    EXPECT_EQ(point.x, -1);
    EXPECT_EQ(point.y, 2);
    const qxIntRect rect = qxRect(-0.5f, 1.5f, 99.99f, -3.2f).ToIntRect();
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 1);
    EXPECT_EQ(rect.right, 99);
    EXPECT_EQ(rect.bottom, -3);
    // Casting NaN or an out-of-range float to int is undefined in C++, so TruncateToInt has to
    // settle these inputs itself: they give INT32_MIN.
    EXPECT_EQ(TruncateToInt(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
    EXPECT_EQ(TruncateToInt(3e9f), INT32_MIN);
    // This float is exactly INT32_MIN and converts normally, so a caller cannot tell this result
    // from the one for bad input.
    EXPECT_EQ(TruncateToInt(-2147483648.0f), INT32_MIN);

    const qxRect widened = qxIntRect(-2, 3, 4, 5).ToRect();
    EXPECT_EQ(widened.left, -2.0f);
    EXPECT_EQ(widened.bottom, 5.0f);

    // The integer channels are divided by 255, so 51 becomes 0.2. Alpha is already a float and is
    // taken as it is.
    const qxColor color(255, 0, 51, 0.5f);
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    EXPECT_FLOAT_EQ(color.g, 0.0f);
    EXPECT_FLOAT_EQ(color.b, 0.2f);
    EXPECT_FLOAT_EQ(color.a, 0.5f);
}

TEST(Random, EveryThreadStartsTheSameSequence)
{
    // The main thread's state is fresh only when this test runs first in its process, as CTest runs it.
    const float first = 41.0f / 32767.0f;
    // The first raw value, 41, is divided by 32767 to reach the range 0..1.
    EXPECT_FLOAT_EQ(RandomFloat(0.0f, 1.0f), first);

    float threadFirst[2] = {};
    int32_t threadSequence[2][4] = {};
    for (int i = 0; i < 2; ++i)
    {
        // Each thread is joined before the next starts, so the arrays are filled before they are
        // read below and need no lock. The index is captured by value.
        std::thread([&, i] {
            // This call uses up the first raw value, 41, so the integers drawn next start at the
            // second.
            threadFirst[i] = RandomFloat(0.0f, 1.0f);
            for (int32_t& value : threadSequence[i])
            {
                value = RandomInt15();
            }
        }).join();
    }
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ(threadFirst[i], first);
        // The same four numbers in both threads show that the second did not carry on from where
        // the first had stopped.
        EXPECT_EQ(threadSequence[i][0], 18467);
        EXPECT_EQ(threadSequence[i][1], 6334);
        EXPECT_EQ(threadSequence[i][2], 26500);
        EXPECT_EQ(threadSequence[i][3], 19169);
    }
}

TEST(Random, FloatScalesToTheRange)
{
    // Runs on a new thread so that the first draw is the known 41, however many numbers the main
    // thread has taken already.
    std::thread([] {
        // The range of 20 is spread over 32767 steps: 41 of them add about 0.025 to -10.
        EXPECT_FLOAT_EQ(RandomFloat(-10.0f, 10.0f), -10.0f + 41.0f * (20.0f / 32767.0f));
        for (int i = 0; i < 1000; ++i)
        {
            const float value = RandomFloat(2.0f, 3.0f);
            // Both ends of the range are allowed, so the upper bound is checked with "less or
            // equal".
            EXPECT_GE(value, 2.0f);
            EXPECT_LE(value, 3.0f);
        }
    }).join();
}

TEST(DeleteAndNull, DeletesThroughTheBaseAndClears)
{
    struct Base
    {
        // Must be virtual: the object is deleted through a Base pointer, and ~Derived would not
        // run reliably otherwise.
        virtual ~Base() = default;
    };
    struct Derived : Base
    {
        explicit Derived(bool& flag) : destroyed(flag) {}
        ~Derived() override { destroyed = true; }
        // Refers to a flag owned by the test, which outlives the object and can still be read
        // after the deletion.
        bool& destroyed;
    };
    bool destroyed = false;
    Base* object = new Derived(destroyed);
    // Clears the caller's own pointer as well as deleting the object, which is what makes the
    // second call below harmless.
    DeleteAndNull(object);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(object, nullptr);
    DeleteAndNull(object); // null stays null, nothing deleted twice
    EXPECT_EQ(object, nullptr);
}
