/*
 * Checks the rotation, angle, interpolation, plane and look-rotation helpers against values worked
 * out by hand. Angles are in degrees, with +y up, +z forward and +x to the right, and Euler
 * triples are ordered pitch, yaw, roll. Rotations are mostly judged by where they send an axis,
 * because different numbers can describe the same turn. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "engine/math/Math.h"
#include "engine/math/Ray.h"
#include "engine/math/Rotation.h"

using namespace engine;

namespace {

// Compares component by component with a tolerance, since the trigonometry leaves small rounding
// errors. The text in what tells which case of a loop failed.
void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST(EulerRotation, AppliesRollThenPitchThenYaw) {
    struct Case {
        Vector3 euler;
        Vector3 forward;  // image of +z
        Vector3 right;    // image of +x
    };
    // The last two rows fix the order. For {90, 90, 0}, pitch sends +z to -y and yaw leaves it
    // there; with yaw first, +z would go to +x and pitch would leave it on the ground. For {0, 90,
    // 90}, roll lifts +x to +y before yaw, which cannot move it any more.
    const std::vector<Case> cases = {
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},    // yaw turns +z toward +x
        {{90, 0, 0}, {0, -1, 0}, {1, 0, 0}},    // pitch looks down
        {{0, 0, 90}, {0, 0, 1}, {0, 1, 0}},     // roll lifts +x
        {{90, 90, 0}, {0, -1, 0}, {0, 0, -1}},  // yaw last: right stays on the ground
        {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},    // roll first: right points up
    };
    for (auto& c : cases) {
        Quaternion q = EulerToQuaternion(c.euler);
        std::string name = "euler " + std::to_string(c.euler.x) + "," + std::to_string(c.euler.y) + "," +
                           std::to_string(c.euler.z);
        ExpectNear(q * Vector3(0, 0, 1), c.forward, name + " forward");
        ExpectNear(q * Vector3(1, 0, 0), c.right, name + " right");
    }
}

TEST(EulerRotation, QuaternionToEulerInvertsOutsideThePoles) {
    const std::vector<Vector3> angles = {{0, 0, 0},    {10, 20, 30},  {350, 200, 10},
                                         {80, 359, 1}, {275, 45, 90}, {0, 180, 180}};
    for (const Vector3& a : angles) {
        Vector3 back = QuaternionToEuler(EulerToQuaternion(a));
        Quaternion q1 = EulerToQuaternion(a);
        Quaternion q2 = EulerToQuaternion(back);
        // q and -q are the same rotation, so the absolute value of the dot product must be 1,
        // whichever sign the round trip gives.
        EXPECT_NEAR(std::abs(glm::dot(q1, q2)), 1.0f, 1e-5f) << a.x << "," << a.y << "," << a.z;
        for (int i = 0; i < 3; ++i) {
            // Each angle comes back in the range from 0 up to but not including 360, so a pitch of
            // -10 is reported as 350.
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
    ExpectNear(QuaternionToEuler(EulerToQuaternion({10, 20, 30})), {10, 20, 30}, "exact angles");
    // At the pole only the combined turn is defined: roll is folded into yaw.
    Vector3 pole = QuaternionToEuler(EulerToQuaternion({90, 30, 20}));
    ExpectNear(EulerToQuaternion(pole) * Vector3(1, 0, 0), EulerToQuaternion({90, 30, 20}) * Vector3(1, 0, 0),
               "pole");
    EXPECT_NEAR(pole.z, 0.0f, 1e-4f);
}

TEST(YawHelpers, MeasureTheTurnFromForwardOnTheGround) {
    struct Case {
        Vector3 direction;
        float yaw;
    };
    // Height is ignored: {1, 5, 1} gives 45, just as {1, 0, 1} would. Straight back gives +180,
    // and a vertical direction, which has no heading, gives 0.
    const std::vector<Case> cases = {
        {{0, 0, 1}, 0},    {{1, 0, 0}, 90}, {{-1, 0, 0}, -90},
        {{0, 0, -1}, 180}, {{1, 5, 1}, 45}, {{0, 3, 0}, 0},
    };
    for (auto& c : cases) {
        EXPECT_NEAR(YawFromDirection(c.direction), c.yaw, 1e-4f);
        // A vertical direction is flat zero on the ground and cannot be normalized, so the way
        // back is not checked for it.
        if (c.direction.x != 0 || c.direction.z != 0) {
            ExpectNear(DirectionFromYaw(c.yaw), glm::normalize(Vector3(c.direction.x, 0, c.direction.z)),
                       "dir");
            ExpectNear(YawRotation(c.yaw) * Vector3(0, 0, 1), DirectionFromYaw(c.yaw), "rotation");
        }
    }
}

TEST(AngleHelpers, TakeTheShortWayAround) {
    EXPECT_FLOAT_EQ(NormalizeAngle180(540), 180);
    EXPECT_FLOAT_EQ(NormalizeAngle180(-190), 170);
    EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
    // The result is not wrapped: half of the 20 degree turn from 350 gives 360, not 0. Likewise
    // the last line stops at 370, which is the target 10 reached by the short way, although the
    // step allowed 50.
    EXPECT_FLOAT_EQ(LerpAngle(350, 10, 0.5f), 360);
    EXPECT_FLOAT_EQ(MoveTowardsAngle(350, 10, 5), 355);
    EXPECT_FLOAT_EQ(MoveTowardsAngle(350, 10, 50), 370);
}

TEST(ScalarHelpers, ClampAndNeverOvershoot) {
    // The factor 2 is clamped to 1, so Lerp stops at the end value 4; the unclamped form goes on
    // to 2 + 2 * 2 = 6.
    EXPECT_FLOAT_EQ(Lerp(2, 4, 2), 4);
    EXPECT_FLOAT_EQ(LerpUnclamped(2, 4, 2), 6);
    EXPECT_FLOAT_EQ(InverseLerp(2, 4, 3), 0.5f);
    // Equal ends would mean a division by zero; the answer is 0 instead.
    EXPECT_FLOAT_EQ(InverseLerp(2, 2, 3), 0);
    EXPECT_FLOAT_EQ(MoveTowards(0, 1, 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(MoveTowards(0, -1, 5), -1);
    // The way to (3, 4, 0) is 5 long, so a step of 2.5 covers half of it. The step of 9 below is
    // longer than the way and lands exactly on the target.
    EXPECT_EQ(MoveTowards(Vector3(0), Vector3(3, 4, 0), 2.5f), Vector3(1.5f, 2, 0));
    EXPECT_EQ(MoveTowards(Vector3(0), Vector3(3, 4, 0), 9), Vector3(3, 4, 0));
    EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Approximately(1.0f, 1.001f));
}

TEST(RayCasts, HitPlanesInFrontOnly) {
    Plane ground(Vector3(0, 1, 0), Vector3(0, 0, 0));
    float enter = 0;
    // The direction is given with length 2, yet enter is 10, the true distance to the ground. The
    // ray must therefore work with a unit direction, or the plane would be met at 5.
    Ray down(Vector3(1, 10, 2), Vector3(0, -2, 0));
    ASSERT_TRUE(ground.Raycast(down, enter));
    EXPECT_FLOAT_EQ(enter, 10);
    EXPECT_EQ(down.GetPoint(enter), Vector3(1, 0, 2));
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 10, 0), Vector3(0, 1, 0)), enter)) << "behind";
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 10, 0), Vector3(1, 0, 0)), enter)) << "parallel";
}

TEST(LookRotations, PointForwardAlongTheDirection) {
    // The direction (0, 1, 0) is the special case: it is parallel to the usual up vector, so up
    // cannot serve to find the right axis there.
    for (Vector3 dir : {Vector3(1, 0, 0), Vector3(0, -1, 1), Vector3(0, 1, 0), Vector3(-3, 2, -1)}) {
        ExpectNear(LookRotation(dir) * Vector3(0, 0, 1), glm::normalize(dir), "forward");
    }
    ExpectNear(LookRotation(Vector3(1, 0, 0)) * Vector3(0, 1, 0), {0, 1, 0}, "up kept");
}

}  // namespace
