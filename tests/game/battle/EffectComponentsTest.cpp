// The small self-running effect components on a headless scene built in code, driven by whole frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "../support/GameReset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneManager.h"
#include "engine/render/components/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/VertexHelper.h"
#include "game/battle/EffectComponents.h"
#include "harness/GameHarness.h"

namespace {

// Runs small self-driven effect components through whole frames and checks what they leave behind:
// fill amounts, rotations, object lifetimes and mesh vertices. SetUp gives a test reset
// singletons, a new harness and one scene with a canvas, held in raw fixture pointers that its
// helpers build on. Timed checks bracket a limit from both sides, so they don't depend on the
// exact frame on which something happens. Tests that loop over timed cases call TearDown and SetUp
// themselves, so pointers taken in an earlier pass are stale and objects must be created again
// inside the loop.
class EffectComponentsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game_test::ResetGameSingletons();
        harness = std::make_unique<harness::GameHarness>();
        scene = &engine::SceneManager::CreateScene("Effects");
        canvas = engine::GameObject::Create("Canvas", *scene);
        canvas->AddComponent<engine::ui::Canvas>();
    }
    void TearDown() override {
        // The harness goes before the reset, so whatever its destruction still touches in the
        // singletons is cleared as well.
        harness.reset();
        game_test::ResetGameSingletons();
    }

    // A countdown ring: the component's object with the ring image as its first child.
    CircleWork* Ring() {
        // The image child exists before CircleWork is added, so it is already there whenever the
        // component looks for it.
        engine::GameObject* root = engine::GameObject::Create("ring", canvas);
        ringImage = engine::GameObject::Create("cd", root)->AddComponent<engine::ui::Image>();
        ringImage->SetFillMethod(engine::ui::FillMethod::Radial360);
        return root->AddComponent<CircleWork>();
    }

    // The angle in degrees between two rotations.
    static float AngleBetween(const engine::Quaternion& a, const engine::Quaternion& b) {
        // The dot product of two unit quaternions is the cosine of half the angle between them,
        // hence the doubling below: rotations 90 degrees apart give 0.707, acos 45, result 90. The
        // absolute value is needed because q and -q are the same rotation, and the cap at 1 keeps
        // a rounding overshoot from turning acos into NaN. The result lies between 0 and 180.
        const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
        return glm::degrees(2.0f * std::acos(d));
    }

    std::unique_ptr<harness::GameHarness> harness;
    engine::Scene* scene = nullptr;
    engine::GameObject* canvas = nullptr;
    // Null until Ring() has run; a second call points it at the newer ring.
    engine::ui::Image* ringImage = nullptr;
};

engine::ui::UiVertex Vertex(float x, float y, std::uint8_t alpha = 255) {
    engine::ui::UiVertex v;
    v.position = {x, y};
    v.color = {255, 255, 255, alpha};
    return v;
}

}  // namespace

TEST_F(EffectComponentsTest, ACountdownRingEmptiesOverTwentySecondsHidesAndRestartsFullWhenShown) {
    CircleWork* ring = Ring();
    engine::GameObject* object = ring->gameObject();
    harness->Seconds(10.0);
    EXPECT_TRUE(object->activeSelf());
    EXPECT_NEAR(ringImage->fillAmount(), 0.5f, 0.01f);
    harness->Seconds(9.9);
    EXPECT_TRUE(object->activeSelf()) << "still counting at 19.9 s";
    // The total is now 20.1 s, just past the limit that the check at 19.9 s stayed under.
    harness->Seconds(0.2);
    EXPECT_FALSE(object->activeSelf()) << "hidden once the 20 s are up";
    EXPECT_EQ(ringImage->fillAmount(), 0.0f);

    // Shown again, it starts over from a full ring, not from where it stopped.
    object->SetActive(true);
    harness->Frames(1);
    // The frame just run has already drained a little, so the fill is close to 1, not equal to it;
    // 0.01 of the ring is 0.2 s.
    EXPECT_GT(ringImage->fillAmount(), 0.99f);
    harness->Seconds(19.9);
    EXPECT_TRUE(object->activeSelf());
    harness->Seconds(0.2);
    EXPECT_FALSE(object->activeSelf());
}

TEST_F(EffectComponentsTest, ARingHiddenHalfwayRestartsFromTwentySeconds) {
    CircleWork* ring = Ring();
    harness->Seconds(12.0);
    // No frame runs between hiding and showing, so the restart has to come from the activation
    // itself.
    ring->gameObject()->SetActive(false);
    ring->gameObject()->SetActive(true);
    // 15 of the new 20 s leave 5/20 = 0.25. Without the restart the total would be 27 s and the
    // ring long hidden.
    harness->Seconds(15.0);
    EXPECT_TRUE(ring->gameObject()->activeSelf()) << "a reshow gives the full 20 s again";
    EXPECT_NEAR(ringImage->fillAmount(), 0.25f, 0.01f);
}

TEST_F(EffectComponentsTest, SpinsAboutZAtTheirSpeedAndTheDefaultTurnsOnceEveryEightSeconds) {
    struct Case {
        float speed;  // < 0: the default
        double seconds;
        float expectedDegrees;
    };
    // The first three cases pin the default at 45 degrees a second: 2 s give 90, 5 s give 225, 8 s
    // give 360.
    for (Case c : {Case{-1.0f, 2.0, 90.0f}, Case{-1.0f, 8.0, 360.0f}, Case{-1.0f, 5.0, 225.0f},
                   Case{120.0f, 1.5, 180.0f}, Case{-30.0f, 1.0, -30.0f}}) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + " for " + std::to_string(c.seconds) + " s");
        TearDown();
        SetUp();
        engine::GameObject* spinner = engine::GameObject::Create("spinner", *scene);
        RotateSelf* rotate = spinner->AddComponent<RotateSelf>();
        // Exactly -1 keeps the default; another negative value, such as -30, is a real speed that
        // turns the other way.
        if (c.speed != -1.0f) rotate->speed = c.speed;
        harness->Seconds(c.seconds);
        // zValue is compared unwrapped, so a full turn must read 360, not 0. The quaternion check
        // below can't tell those two apart.
        EXPECT_NEAR(rotate->zValue, c.expectedDegrees, 0.5f);
        const engine::Quaternion expected =
            glm::angleAxis(glm::radians(c.expectedDegrees), engine::Vector3(0.0f, 0.0f, 1.0f));
        EXPECT_LT(AngleBetween(spinner->transform().localRotation(), expected), 0.5f);
    }
}

TEST_F(EffectComponentsTest, ABillboardTakesTheCameraRotationWhateverItsParentIsTurnedTo) {
    engine::GameObject* cameraObject = engine::GameObject::Create("Main Camera", *scene);
    cameraObject->AddComponent<engine::Camera>();
    cameraObject->transform().SetLocalEulerAngles({40.0f, 25.0f, 0.0f});
    engine::GameObject* parent = engine::GameObject::Create("fighter", *scene);
    parent->transform().SetLocalEulerAngles({0.0f, 180.0f, 10.0f});
    engine::GameObject* board = engine::GameObject::Create("label", parent);
    board->AddComponent<ChangeRotator>();
    harness->Frames(1);
    EXPECT_LT(AngleBetween(board->transform().rotation(), cameraObject->transform().rotation()), 0.1f);
    // It follows whatever turns: the camera, its parent, or something writing its own angles; and it
    // holds while nothing does.
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The steps build on each other: each starts from the pose the one before it left, so their
    // order matters. The last one returns to the starting angles.
    const std::vector<Change> changes = {
        {"the camera turns",
         [&] {
             cameraObject->transform().SetLocalEulerAngles({10.0f, -60.0f, 5.0f});
         }},
        {"nothing", [] {}},
        {"the parent turns",
         [&] {
             parent->transform().SetLocalEulerAngles({0.0f, 90.0f, -20.0f});
         }},
        {"its own angles are written",
         [&] {
             // Zero local angles leave the board with its parent's world rotation. Camera and
             // parent stay still here, so the component must correct a change made to its own
             // transform alone.
             board->transform().SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
         }},
        {"both turn back",
         [&] {
             cameraObject->transform().SetLocalEulerAngles({40.0f, 25.0f, 0.0f});
             parent->transform().SetLocalEulerAngles({0.0f, 180.0f, 10.0f});
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        harness->Frames(1);
        EXPECT_LT(AngleBetween(board->transform().rotation(), cameraObject->transform().rotation()), 0.1f);
    }
}

TEST_F(EffectComponentsTest, SelfDestructionComesAtItsLifeTimeNotBefore) {
    struct Case {
        float liveTime;  // < 0: the default
        double before, after;
    };
    // The default life must end between 2.9 and 3.1 s, the 0.5 s one between 0.4 and 0.6 s.
    for (Case c : {Case{-1.0f, 2.9, 0.2}, Case{0.5f, 0.4, 0.2}}) {
        SCOPED_TRACE(c.liveTime);
        TearDown();
        SetUp();
        // The time is read when the component wakes: set it while the object is still inactive.
        engine::GameObject* effect = engine::GameObject::Create("effect", *scene);
        effect->SetActive(false);
        DestroySelf* destroy = effect->AddComponent<DestroySelf>();
        if (c.liveTime >= 0.0f) destroy->liveTime = c.liveTime;
        effect->SetActive(true);
        // The Ref reads false once the object is destroyed, which the raw pointer can't show;
        // effect and destroy must not be used after that.
        engine::Ref<engine::GameObject> ref(effect);
        harness->Seconds(c.before);
        EXPECT_TRUE(ref) << "gone too early";
        harness->Seconds(c.after);
        EXPECT_FALSE(ref) << "still there after its time";
    }
}

TEST_F(EffectComponentsTest, AOneSidedOutlineAddsOneTintedOffsetCopyBehindOnlyWhileEnabled) {
    engine::GameObject* icon = engine::GameObject::Create("icon", canvas);
    icon->AddComponent<engine::ui::Image>();
    OutlineSub* outline = icon->AddComponent<OutlineSub>();
    outline->SetEffectColor({1.0f, 0.0f, 0.0f, 0.5f});
    outline->SetEffectDistance({3.0f, -2.0f});
    harness->Frames(1);

    auto quad = [] {
        engine::ui::VertexHelper vh;
        // One corner is half transparent, so a copy that ignored the vertex's own alpha would be
        // caught.
        vh.AddQuad(Vertex(0, 0), Vertex(0, 10), Vertex(10, 10, 128), Vertex(10, 0));
        return vh;
    };
    engine::ui::VertexHelper vh = quad();
    outline->ModifyMesh(vh);
    ASSERT_EQ(vh.currentVertCount(), 8);
    ASSERT_EQ(vh.currentIndexCount(), 12);
    const auto& v = vh.vertices();
    const auto& i = vh.indices();
    // vh already holds the outlined mesh, so the expected values come from a fresh quad.
    engine::ui::VertexHelper original = quad();
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // First the copy: offset and tinted, its alpha scaled by the vertex's own.
        EXPECT_EQ(v[k].position, original.vertices()[k].position + engine::Vector2(3.0f, -2.0f));
        EXPECT_EQ(v[k].color.r, 255);
        EXPECT_EQ(v[k].color.g, 0);
        // The effect's alpha of 0.5 turns 255 into 128, and the corner with 128 into 64.
        EXPECT_EQ(v[k].color.a, original.vertices()[k].color.a == 255 ? 128 : 64);
        // Then the element itself, untouched, drawn after (over) the copy.
        EXPECT_EQ(v[k + 4].position, original.vertices()[k].position);
        EXPECT_EQ(v[k + 4].color, original.vertices()[k].color);
    }
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(i[k], original.indices()[k]) << "the copy's triangles come first";
        // The element's vertices now start at 4, so its indices move by as much: 2 becomes 6.
        EXPECT_EQ(i[k + 6], original.indices()[k] + 4u);
    }

    // The scratch list goes back to the pool and is taken again: the pool does not grow per rebuild.
    const int pooled = engine::ui::ListPool<engine::ui::UiVertex>::FreeCount();
    EXPECT_GE(pooled, 1);
    for (int n = 0; n < 3; ++n) {
        engine::ui::VertexHelper again = quad();
        outline->ModifyMesh(again);
    }
    // A list that was never returned would lower the count, and a new one made for each rebuild
    // would raise it.
    EXPECT_EQ(engine::ui::ListPool<engine::ui::UiVertex>::FreeCount(), pooled);

    // Disabled, or on a hidden object, it leaves the mesh alone.
    for (bool disableComponent : {true, false}) {
        SCOPED_TRACE(disableComponent ? "disabled" : "hidden");
        // Each pass switches off one condition only: first the component is disabled on a visible
        // object, then it is enabled on a hidden one.
        outline->SetEnabled(!disableComponent);
        icon->SetActive(disableComponent);
        engine::ui::VertexHelper plain = quad();
        outline->ModifyMesh(plain);
        EXPECT_EQ(plain.currentVertCount(), 4);
        EXPECT_EQ(plain.currentIndexCount(), 6);
    }
}
