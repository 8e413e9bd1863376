/*
 * Checks how a transform's local position, rotation and scale combine with those of its parents
 * into world values, and how world writes turn back into local ones. The fixture builds a turned,
 * stretched parent with a plain child, and the tests hang a grandchild below or move objects
 * between parents. Expected values are worked out by hand or multiplied afresh from local
 * rotations, so a stale cached value shows as a mismatch. Several tests read a world value before
 * a change on purpose, to have something cached that could go stale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "engine/math/Rotation.h"

using namespace engine;
using namespace coretest;

namespace {

// Angles are compared as plain numbers, so an expected -45 would not match a getter that answers
// 315.
void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class Transforms : public CoreTest {
  protected:
    // parent at (1, 2, 3), turned 90 degrees about y, scaled (2, 1, 3)
    void SetUp() override {
        CoreTest::SetUp();
        parent = GameObject::Create("parent");
        parent->transform().SetLocalPosition({1, 2, 3});
        // This yaw takes (x, y, z) to (z, y, -x), which is the rule behind the hand-worked numbers
        // below.
        parent->transform().SetLocalEulerAngles({0, 90, 0});
        parent->transform().SetLocalScale({2, 1, 3});
        // The child keeps its default local values, so until a test writes to it, its world values
        // are the parent's.
        child = GameObject::Create("child", parent);
    }
    GameObject* parent = nullptr;
    GameObject* child = nullptr;
};

TEST_F(Transforms, WorldValuesUnderARotatedScaledParentAreScaleThenRotateThenMove) {
    // Local (1, 0, 1): scaled to (2, 0, 3), turned (+z toward +x): (3, 0, -2), moved.
    child->transform().SetLocalPosition({1, 0, 1});
    ExpectNear(child->transform().position(), {4, 2, 1}, "position");
    ExpectNear(child->transform().forward(), {1, 0, 0}, "forward follows the parent's yaw");
    // Seen from the parent the point is (1, 1, 1): scaled (2, 1, 3), turned (3, 1, -2), moved (4,
    // 3, 1).
    ExpectNear(child->transform().TransformPoint({0, 1, 0}), {4, 3, 1}, "a point one unit above");
    ExpectNear(child->transform().lossyScale(), {2, 1, 3}, "scale");
    ExpectNear(child->transform().eulerAngles(), {0, 90, 0}, "rotation");
}

TEST_F(Transforms, SettingWorldValuesUnderAScaledRotatedParentRoundTrips) {
    // For the origin, the offset (-1, -2, -3) turned back is (3, -2, -1), and divided by the scale
    // it gives a local (1.5, -2, -1/3). The third target is the parent's own position, where the
    // local one must be zero.
    const std::vector<Vector3> targets = {{0, 0, 0}, {5, -1, 7}, {1, 2, 3}, {-3, 4, 0.5f}};
    for (const Vector3& target : targets) {
        child->transform().SetPosition(target);
        ExpectNear(child->transform().position(), target, "world position");
        // Going through the parent's matrix proves the stored local value, which a getter that
        // merely echoed the written target would not.
        ExpectNear(parent->transform().TransformPoint(child->transform().localPosition()), target,
                   "local position maps back");
    }
    Quaternion wanted = EulerToQuaternion({30, 45, 0});
    child->transform().SetRotation(wanted);
    ExpectNear(child->transform().eulerAngles(), {30, 45, 0}, "world rotation");
    // 45 - 90 = -45 degrees of yaw, reported as 315; the pitch is untouched because yaw is applied
    // outside it.
    ExpectNear(child->transform().localEulerAngles(), {30, 315, 0}, "local rotation undoes the parent's yaw");
}

TEST_F(Transforms, CachedWorldMatricesFollowChangesUpTheChain) {
    GameObject* grandchild = GameObject::Create("grandchild", child);
    grandchild->transform().SetLocalPosition({0, 1, 0});
    ExpectNear(grandchild->transform().position(), {1, 3, 3}, "before");
    parent->transform().SetLocalPosition({0, 0, 0});
    ExpectNear(grandchild->transform().position(), {0, 1, 0}, "after the grandparent moved");
    child->transform().SetLocalEulerAngles({0, 0, 90});
    // The roll takes the offset (0, 1, 0) to (-1, 0, 0), the parent's scale makes it (-2, 0, 0)
    // and its yaw (0, 0, 2).
    ExpectNear(grandchild->transform().position(), {0, 0, 2}, "after the parent rolled");
}

// A write of the value already held is let through without staling anything, so every setter must
// still tell a real change (however small, -0 against 0 included) from none, down the whole chain.
TEST_F(Transforms, EverySetterPassesARealChangeDownTheChainAndAWriteOfTheSameValueChangesNothing) {
    GameObject* grandchild = GameObject::Create("grandchild", child);
    grandchild->transform().SetLocalPosition({0, 1, 0});
    struct Case {
        const char* setter;
        std::function<void(Transform&, float)> write;  // writes a value made from the number given
    };
    const std::vector<Case> cases = {
        {"SetLocalPosition",
         [](Transform& t, float v) {
             t.SetLocalPosition({v, 2, 3});
         }},
        {"SetLocalEulerAngles",
         [](Transform& t, float v) {
             t.SetLocalEulerAngles({v, 90, 0});
         }},
        {"SetLocalScale",
         [](Transform& t, float v) {
             // Adding to 3 keeps the scale away from zero for the numbers used: 3, 4 and 4.001.
             t.SetLocalScale({2, 1, 3 + v});
         }},
        {"SetLocalRotation",
         [](Transform& t, float v) {
             t.SetLocalRotation(EulerToQuaternion({0, 90 + v, 0}));
         }},
        {"SetLocalPositionAndRotation",
         [](Transform& t, float v) {
             t.SetLocalPositionAndRotation({1, 2, 3}, {0, 90, v});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setter);
        Transform& t = child->transform();
        // The first write sets the baseline, so the second one really repeats a held value. The
        // matrices are compared exactly, since a tolerance could swallow the 0.001 step.
        c.write(t, 1.0f);
        const Matrix4x4 before = grandchild->transform().localToWorldMatrix();
        c.write(t, 1.0f);
        EXPECT_EQ(grandchild->transform().localToWorldMatrix(), before) << "the same value moved something";
        c.write(t, 1.0f + 1e-3f);
        EXPECT_NE(grandchild->transform().localToWorldMatrix(), before) << "a change did not reach below";
        c.write(t, 0.0f);
    }
    // -0 and 0 compare equal but are different values: the one written is the one kept.
    child->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
    child->transform().SetLocalPosition({-0.0f, 0.0f, 0.0f});
    // An equality check would pass for either zero, so the sign bit is read instead.
    EXPECT_TRUE(std::signbit(child->transform().localPosition().x));
}

// World rotations are kept between changes: each change anywhere up the chain, or a move to another
// parent, shows in every object below, whichever of them was asked (and in what order) before.
TEST_F(Transforms, CachedRotationsFollowChangesUpTheChainInAnyOrderOfAsking) {
    GameObject* grandchild = GameObject::Create("grandchild", child);
    GameObject* other = GameObject::Create("other");
    other->transform().SetLocalEulerAngles({0, 0, 45});
    grandchild->transform().SetLocalEulerAngles({30, 0, 0});
    // Rebuilds the world rotation from local ones, each ancestor multiplied on the left: parent *
    // child * grandchild. It never asks for a world rotation, so it cannot pick up a stale one.
    auto fresh = [](const GameObject& o) {
        Quaternion q = o.transform().localRotation();
        for (const GameObject* p = o.parent(); p != nullptr; p = p->parent())
            q = p->transform().localRotation() * q;
        return q;
    };
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // The steps build on each other and must run in this order.
    const std::vector<Step> steps = {
        {"the parent turned",
         [&] {
             parent->transform().SetLocalEulerAngles({0, 45, 10});
         }},
        {"the middle turned",
         [&] {
             child->transform().SetLocalEulerAngles({5, 0, 0});
         }},
        // A move or a scale leaves the rotations below cached; a turn right after one still reaches them.
        {"the parent moved and grew",
         [&] {
             parent->transform().SetLocalPosition({4, 0, -1});
             parent->transform().SetLocalScale({1, 2, 1});
         }},
        {"the middle moved, then turned",
         [&] {
             child->transform().SetLocalPosition({0, 1, 0});
             child->transform().SetLocalEulerAngles({0, 30, 0});
         }},
        {"the parent turned again",
         [&] { parent->transform().SetLocalRotation(other->transform().rotation()); }},
        {"the middle moved under another", [&] { child->SetParent(other, false); }},
        {"the new parent turned",
         [&] {
             other->transform().SetLocalEulerAngles({0, 0, -20});
         }},
        {"the world rotation set",
         [&] { grandchild->transform().SetRotation(parent->transform().rotation()); }},
    };
    // The second pass starts from the state the first one left, with the middle object already
    // under the other parent.
    for (const bool bottomFirst : {true, false}) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.name) +
                         (bottomFirst ? ", bottom asked first" : ", middle asked first"));
            // Only some are asked before the change: the rest stay as they were cached or not.
            if (bottomFirst) {
                (void)grandchild->transform().rotation();
            } else {
                (void)child->transform().rotation();
            }
            step.change();
            for (const GameObject* o : {child, grandchild}) {
                const Quaternion got = o->transform().rotation();
                const Quaternion want = fresh(*o);
                // q and -q are the same rotation, so the sign of the dot product is dropped; 1
                // means equal for unit quaternions.
                EXPECT_NEAR(std::abs(glm::dot(got, want)), 1.0f, 1e-5f) << o->name();
            }
        }
    }
}

TEST_F(Transforms, ReparentingKeepsWorldValuesOrLocalValuesAsAsked) {
    GameObject* mover = GameObject::Create("mover");
    mover->transform().SetLocalPosition({5, 0, 0});
    mover->transform().SetLocalEulerAngles({0, 30, 0});
    mover->transform().SetLocalScale({2, 2, 2});

    mover->SetParent(parent, true);
    ExpectNear(mover->transform().position(), {5, 0, 0}, "world position kept");
    ExpectNear(mover->transform().eulerAngles(), {0, 30, 0}, "world rotation kept");
    ExpectNear(mover->transform().localEulerAngles(), {0, 300, 0}, "local rotation relative to the parent");

    // Now (1.5, -2, 4/3): the offset (4, -2, -3) turned back to (3, -2, 4), then divided by (2, 1,
    // 3).
    Vector3 local = mover->transform().localPosition();
    mover->SetParent(nullptr, false);
    ExpectNear(mover->transform().localPosition(), local, "local values kept");
    ExpectNear(mover->transform().position(), local, "and they are now world values");
}

TEST_F(Transforms, EulerAnglesAreKeptAsWritten) {
    child->transform().SetLocalEulerAngles({0, 720, 0});
    // Two full turns are no turn as a quaternion, so 720 can come back only if the written angles
    // are kept beside the rotation.
    EXPECT_EQ(child->transform().localEulerAngles(), Vector3(0, 720, 0));
    ExpectNear(child->transform().forward(), {1, 0, 0}, "same as the parent alone");
}

TEST_F(Transforms, LookAtTurnsForwardToThePoint) {
    GameObject* viewer = GameObject::Create("viewer");
    viewer->transform().SetPosition({0, 10, -10});
    // The position has to be set first, as the direction runs from it to the target: (0, -10, 10),
    // a 45 degree pitch.
    viewer->transform().LookAt({0, 0, 0});
    ExpectNear(viewer->transform().forward(), glm::normalize(Vector3(0, -1, 1)), "forward");
    ExpectNear(viewer->transform().eulerAngles(), {45, 0, 0}, "a pitch down, no yaw or roll");
}

}  // namespace
