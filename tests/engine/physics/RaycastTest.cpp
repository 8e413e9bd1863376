// Ray casts against box and plane colliders: layer masks, nearest hit,
// inactive colliders, transformed boxes and template fields.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PlaneCollider.h"

using engine::BoxCollider;
using engine::GameObject;
using engine::LayerMask;
using engine::Physics;
using engine::PlaneCollider;
using engine::Ray;
using engine::RaycastHit;
using engine::Vector3;

namespace {

// Builds small scenes out of box and plane colliders, casts rays through them and compares the
// reported hits with distances worked out by hand. The fixture gives each test a reset runtime
// with one empty scene, so the colliders a ray can meet are those the test itself creates. Tests
// place objects, mostly through Box, and then either reduce a cast to an object name with HitName
// or read distance, point and normal from the RaycastHit. The same scene is often cast against
// again after an object is switched off, switched on or destroyed, so the order of statements
// inside a test matters.
class RaycastTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes before the scene is created, so the new scene starts from clean state.
        // The ColliderCount() check further down holds only if no collider survives from an
        // earlier test.
        engine::Runtime::ResetForTests();
        engine::SceneManager::CreateScene("Main");
    }
    void TearDown() override { engine::Runtime::ResetForTests(); }

    // The expected distances rely on the collider's default extent of one unit per side around the
    // object: at y 5 its top face is at 5.5.
    static GameObject* Box(const std::string& name, Vector3 position, int layer = 0) {
        GameObject* object = GameObject::Create(name);
        object->transform().SetLocalPosition(position);
        object->SetLayer(layer);
        object->AddComponent<BoxCollider>();
        return object;
    }

    // Reads the hit only after Raycast returned true. "none" stands for a miss, so no object in
    // these tests may carry that name.
    static std::string HitName(const Ray& ray, int mask, float maxDistance = Physics::kInfinity) {
        RaycastHit hit;
        if (!Physics::Raycast(ray, maxDistance, mask, hit)) return "none";
        return hit.gameObject->name();
    }
};

TEST_F(RaycastTest, LayerMasksPickTheGroundOrThePlane) {
    GameObject* ground = GameObject::Create("ground");
    ground->SetLayer(9);
    ground->AddComponent<PlaneCollider>();
    Box("airplane", {0, 5, 0}, 10);
    Ray down({0, 20, 0}, {0, -1, 0});

    struct Case {
        int mask;
        const char* expected;
        float distance;
    };
    // The ray starts at y 20. The plane lies at y 0, which gives 20, and the top of the airplane's
    // box is at 5.5, which gives 14.5. Where a mask admits both layers the nearer airplane must
    // win, and layers 0 and 3 hold no object here.
    const Case cases[] = {
        {LayerMask::GetMask(9), "ground", 20.0f},       {LayerMask::GetMask(10), "airplane", 14.5f},
        {LayerMask::GetMask(9, 10), "airplane", 14.5f}, {LayerMask::kEverything, "airplane", 14.5f},
        {LayerMask::GetMask(0, 3), "none", 0.0f},       {LayerMask::kNothing, "none", 0.0f},
    };
    // GetMask takes layer numbers and sets one bit for each: layer 9 becomes 1 << 9 = 512, layer
    // 10 becomes 1 << 10 = 1024.
    EXPECT_EQ(LayerMask::GetMask(9), 512);
    EXPECT_EQ(LayerMask::GetMask(10), 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE("mask " + std::to_string(c.mask));
        RaycastHit hit;
        bool found = Physics::Raycast(down, Physics::kInfinity, c.mask, hit);
        ASSERT_EQ(found, std::string(c.expected) != "none");
        if (!found) continue;
        EXPECT_EQ(hit.gameObject->name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        // The direction is straight down with length 1, so the hit height is the start height
        // minus the distance, for example 20 - 14.5 = 5.5.
        EXPECT_NEAR(hit.point.y, 20.0f - c.distance, 1e-4f);
        EXPECT_EQ(hit.collider->gameObject(), hit.gameObject);
    }
    // The same mask found the ground in the table above, so a miss now can only come from the
    // deactivation.
    ground->SetActive(false);
    EXPECT_EQ(HitName(down, LayerMask::GetMask(9)), "none");
}

TEST_F(RaycastTest, NearestActiveColliderWinsAndRaycastAllSortsByDistance) {
    // Created far to near, so list order alone would pick the wrong one.
    GameObject* far = Box("far", {0, 0, 15});
    GameObject* middle = Box("middle", {0, 0, 10});
    GameObject* near = Box("near", {0, 0, 5});
    Ray forward({0, 0, 0}, {0, 0, 1});

    EXPECT_EQ(HitName(forward, LayerMask::kEverything), "near");
    // The front face of the nearest box is at z 4.5, just past the limit of 4, although a part of
    // the ray's line does run through it.
    EXPECT_EQ(HitName(forward, LayerMask::kEverything, 4.0f), "none");  // beyond maxDistance
    // A negative limit means no hit; it is not read as unlimited.
    EXPECT_EQ(HitName(forward, LayerMask::kEverything, -1.0f), "none");

    auto all = Physics::RaycastAll(forward);
    // Asserted rather than expected, because the indexing below needs three entries.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].gameObject, near);
    EXPECT_EQ(all[1].gameObject, middle);
    EXPECT_EQ(all[2].gameObject, far);

    // Removes the front box by deactivating its object and the next by disabling only its
    // component; the ray must pass through both. The middle collider stays disabled for the rest
    // of the test.
    near->SetActive(false);
    EXPECT_EQ(HitName(forward, LayerMask::kEverything), "middle");
    middle->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(HitName(forward, LayerMask::kEverything), "far");
    near->SetActive(true);
    EXPECT_EQ(HitName(forward, LayerMask::kEverything), "near");

    // The pointer near must not be used after this. With middle still disabled the ray reaches
    // far, and the count of 1 shows that a disabled collider is not counted either.
    engine::Object::DestroyImmediate(near);
    EXPECT_EQ(HitName(forward, LayerMask::kEverything), "far");
    EXPECT_EQ(Physics::ColliderCount(), 1);
}

TEST_F(RaycastTest, BoxTurnsAndScalesWithItsObject) {
    // Four long along its own x, then turned 90 degrees: it now lies along world z.
    GameObject* bar = Box("bar", {0, 0, 0});
    // Scale applies before rotation: the box is 4 x 1 x 1 in its own axes, and after the turn it
    // covers x -0.5..0.5 and z -2..2 in the world.
    bar->transform().SetLocalScale({4, 1, 1});
    bar->transform().SetLocalEulerAngles({0, 90, 0});
    // A scaled parent and an offset centre: the box spans y 1..3 under a parent of scale 2.
    GameObject* parent = GameObject::Create("parent");
    parent->transform().SetLocalPosition({20, 0, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    GameObject* child = GameObject::Create("lifted", parent);
    auto* lifted = child->AddComponent<BoxCollider>();
    // The centre is in the object's local units, so the parent's scale of 2 moves it to world y 2
    // and doubles the half extent to 1.
    lifted->center = {0, 1, 0};

    struct Case {
        Ray ray;
        const char* expected;
        float distance;
        Vector3 normal;
    };
    // Distances run to the first face met: from x -10 to -0.5 is 9.5, from z -10 to -2 is 8, and
    // from y 10 down to 3 is 7. A ray that starts inside a box reports no hit with that box.
    const Case cases[] = {
        {Ray({-10, 0, 1.5f}, {1, 0, 0}), "bar", 9.5f, {-1, 0, 0}},  // within the turned length
        {Ray({-10, 0, 2.5f}, {1, 0, 0}), "none", 0.0f, {}},         // past its end
        {Ray({0, 0, -10}, {0, 0, 1}), "bar", 8.0f, {0, 0, -1}},     // along its length
        {Ray({20, 10, 0}, {0, -1, 0}), "lifted", 7.0f, {0, 1, 0}},
        {Ray({20, 0.5f, -10}, {0, 0, 1}), "none", 0.0f, {}},  // below the lifted box
        {Ray({0, 0, 0}, {1, 0, 0}), "none", 0.0f, {}},        // starts inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("expecting ") + c.expected);
        RaycastHit hit;
        bool found = Physics::Raycast(c.ray, hit);
        ASSERT_EQ(found, std::string(c.expected) != "none");
        if (!found) continue;
        EXPECT_EQ(hit.gameObject->name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        // Normals are expected in world space and at unit length, whatever the object's turn or
        // scale. The turned bar is struck on its local -Z face, yet the normal must read -X.
        EXPECT_NEAR(glm::length(hit.normal - c.normal), 0.0f, 1e-4f);
        Vector3 expectedPoint = c.ray.GetPoint(c.distance);
        EXPECT_NEAR(glm::length(hit.point - expectedPoint), 0.0f, 1e-4f);
    }
}

TEST_F(RaycastTest, BoundedPlaneIsHitInsideItsScaledRectangleFromEitherSide) {
    GameObject* floor = GameObject::Create("floor");
    floor->transform().SetLocalPosition({0, 1, 0});
    floor->transform().SetLocalScale({2, 1, 1});
    floor->AddComponent<PlaneCollider>()->size = {2, 2};  // x -2..2 (scaled), z -1..1

    struct Case {
        Ray ray;
        bool hits;
    };
    // The first two rows probe 0.1 to either side of the scaled edges at x 2 and z 1, which would
    // swap results if the scale were ignored or applied to the wrong axis.
    const Case cases[] = {
        {Ray({1.9f, 5, 0}, {0, -1, 0}), true}, {Ray({2.1f, 5, 0}, {0, -1, 0}), false},
        {Ray({0, 5, 0.9f}, {0, -1, 0}), true}, {Ray({0, 5, 1.1f}, {0, -1, 0}), false},
        {Ray({0, -5, 0}, {0, 1, 0}), true},  // from below
        {Ray({0, 5, 0}, {1, 0, 0}), false},  // parallel
        {Ray({0, 5, 0}, {0, 1, 0}), false},  // pointing away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "origin " << c.ray.origin.x << "," << c.ray.origin.y << "," << c.ray.origin.z);
        RaycastHit hit;
        ASSERT_EQ(Physics::Raycast(c.ray, hit), c.hits);
        if (c.hits) {
            // The plane sits at its object's height of 1, and the ray from below must report that
            // same height.
            EXPECT_NEAR(hit.point.y, 1.0f, 1e-5f);
        }
    }
}

TEST_F(RaycastTest, TemplatesReadColliderFields) {
    // The component types are registered before the JSON is parsed, since the template refers to
    // them by name.
    engine::RegisterPhysicsComponents();
    engine::RegisterPhysicsComponents();  // idempotent
    auto prefab = engine::Prefab::FromJson(R"({"name":"cell","layer":9,"components":[
        {"type":"BoxCollider","center":[0,0.5,0],"size":[3,1,4]},
        {"type":"PlaneCollider","center":[0,0,1],"size":[10,20]}]})",
                                           "cell.json");
    ASSERT_NE(prefab, nullptr);
    GameObject* cell = prefab->Instantiate();
    ASSERT_NE(cell, nullptr);
    auto* box = cell->GetComponent<BoxCollider>();
    auto* plane = cell->GetComponent<PlaneCollider>();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(box->center, Vector3(0, 0.5f, 0));
    EXPECT_EQ(box->size, Vector3(3, 1, 4));
    EXPECT_EQ(plane->center, Vector3(0, 0, 1));
    EXPECT_EQ(plane->size, engine::Vector2(10, 20));
    // Hitting through mask 9 shows that the layer was read from the template too. Both colliders
    // belong to the same object, so the name is the same whichever one is nearer, and it carries
    // the suffix given to instances.
    EXPECT_EQ(HitName(Ray({0, 5, 0}, {0, -1, 0}), LayerMask::GetMask(9)), "cell(Clone)");
}

}  // namespace
