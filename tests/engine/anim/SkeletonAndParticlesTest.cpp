// The UI skeleton player (setup pose, one-shot "animation", completion) and particle bursts
// (count, lifetime, gravity, determinism, drawing through the null renderer, play by name).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/IColorTarget.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/anim/RegisterAnimComponents.h"
#include "engine/anim/SkeletonGraphic.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

class ParticleTint : public Component, public IColorTarget {
    MUSTER_COMPONENT(ParticleTint)

  public:
    Vector4 color{1.0f};
    Vector4 GetColor() const override { return color; }
    void SetColor(const Vector4& c) override { color = c; }
};

class AnimFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        Runtime::ResetForTests();
        render::RenderSystem::ResetForTests();
        SceneManager::CreateScene("Main");
        RegisterAnimComponents();
        ComponentRegistry::Register<ParticleTint>();
    }
    void TearDown() override {
        Runtime::ResetForTests();
        render::RenderSystem::SetRenderer(nullptr);
        render::RenderSystem::ResetForTests();
    }
    static void Frames(int count, float dt) {
        for (int i = 0; i < count; ++i) Runtime::Tick(dt);
    }
};

// A start banner: a "sword" bone that swings in, and a "flash" slot that fades out and hides.
const char* kSkeletonTemplate = R"({"name": "startSkeleton", "children": [
    {"name": "sword", "components": [{"type": "ParticleTint"}]}, {"name": "flash", "components": [{"type": "ParticleTint"}]}],
  "components": [{"type": "SkeletonGraphic",
    "bones": [{"path": "sword", "position": [0, -100, 0], "rotation": [0, 0, 30], "scale": [0.5, 0.5, 1]}],
    "slots": [{"path": "flash", "color": [1, 1, 1, 1], "active": true}],
    "animations": [{"name": "animation", "length": 1.0, "tracks": [
      {"path": "sword", "property": "position", "keys": [{"time": 0, "value": [0, -100, 0]}, {"time": 1, "value": [0, 0, 0]}]},
      {"path": "flash", "property": "alpha", "keys": [{"time": 0, "value": 1}, {"time": 1, "value": 0}]},
      {"path": "flash", "property": "active", "keys": [{"time": 0, "value": true}, {"time": 0.9, "value": false}]}]}]}]})";

using SkeletonGraphicTest = AnimFixture;

TEST_F(SkeletonGraphicTest, ResetsToSetupPoseAndPlaysItsAnimationOnce) {
    auto prefab = Prefab::FromJson(kSkeletonTemplate, "skeleton.json");
    ASSERT_NE(prefab, nullptr);
    GameObject* root = prefab->Instantiate();
    auto* skeleton = root->GetComponent<SkeletonGraphic>();
    ASSERT_NE(skeleton, nullptr);
    GameObject* sword = root->FindChild("sword");
    GameObject* flash = root->FindChild("flash");
    // Left over from an earlier play.
    sword->transform().SetLocalPosition({5, 5, 5});
    flash->SetActive(false);
    flash->GetComponent<ParticleTint>()->color.a = 0.0f;

    skeleton->Skeleton().SetToSetupPose();
    EXPECT_EQ(sword->transform().localPosition(), Vector3(0, -100, 0));
    EXPECT_EQ(sword->transform().localEulerAngles(), Vector3(0, 0, 30));
    EXPECT_EQ(sword->transform().localScale(), Vector3(0.5f, 0.5f, 1));
    EXPECT_TRUE(flash->activeSelf());
    EXPECT_EQ(flash->GetComponent<ParticleTint>()->color.a, 1.0f);

    int completions = 0;
    skeleton->AnimationState().AddCompleteListener([&](std::string_view name) {
        EXPECT_EQ(name, "animation");
        ++completions;
    });
    ASSERT_TRUE(skeleton->AnimationState().SetAnimation(0, "animation", false));
    Runtime::Tick(0.5f);
    EXPECT_NEAR(sword->transform().localPosition().y, -50.0f, 1e-4f);
    EXPECT_NEAR(flash->GetComponent<ParticleTint>()->color.a, 0.5f, 1e-5f);
    EXPECT_FALSE(skeleton->AnimationState().IsComplete());
    Frames(3, 0.3f);
    EXPECT_TRUE(skeleton->AnimationState().IsComplete());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(sword->transform().localPosition(), Vector3(0.0f));
    EXPECT_FALSE(flash->activeSelf());

    // Played again from the setup pose, it completes once more.
    skeleton->Skeleton().SetToSetupPose();
    skeleton->AnimationState().SetAnimation(0, "animation", false);
    EXPECT_FALSE(skeleton->AnimationState().IsComplete());
    Frames(2, 0.6f);
    EXPECT_EQ(completions, 2);

    LogCapture log;
    EXPECT_FALSE(skeleton->AnimationState().SetAnimation(0, "missing", false));
    EXPECT_FALSE(skeleton->AnimationState().SetAnimation(1, "animation", false));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no animation named 'missing'"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "only track 0"));
}

class ParticleTest : public AnimFixture {
  protected:
    // Returns a configured system that has not been played yet; the scene object owns it, so
    // callers must not delete it. The fixed seed makes bursts repeatable, and the name is what
    // PlayByName looks up.
    ParticleSystem* MakeSystem(const char* name = "win") {
        GameObject* object = GameObject::Create(name);
        object->transform().SetPosition({0, 10, 0});
        auto* system = object->AddComponent<ParticleSystem>();
        system->count = 12;
        system->lifetime = 1.0f;
        system->startSpeed = 4.0f;
        system->spreadAngle = 40.0f;
        system->gravity = 10.0f;
        system->seed = 7;
        return system;
    }
};

TEST_F(ParticleTest, BurstSpawnsCountParticlesThatFallAndDieAfterTheirLifetime) {
    ParticleSystem* system = MakeSystem();
    system->Play();
    EXPECT_EQ(system->particleCount(), 12);
    EXPECT_TRUE(system->IsPlaying());
    // spreadAngle is the full opening of the cone, so a velocity may lean at most 20 degrees from
    // up. Its cosine must therefore be at least cos(20°), about 0.94, less a little rounding
    // slack.
    for (const auto& p : system->Particles()) {
        // Inside a 40 degree cone around up.
        float cosine = glm::dot(glm::normalize(p.velocity), Vector3(0, 1, 0));
        EXPECT_GE(cosine, std::cos(20.0f * kDeg2Rad) - 1e-4f);
    }
    // Read before the first tick, because gravity changes the velocity from then on.
    float firstY = system->Particles()[0].velocity.y;
    Frames(5, 0.1f);
    EXPECT_NEAR(system->Particles()[0].velocity.y, firstY - 5.0f, 1e-4f);  // gravity 10 for 0.5 s
    // Now at 0.9 s, just short of the 1 s lifetime, so the whole burst is still alive. The next
    // two frames reach 1.1 s, clearly past it, which keeps rounding in the summed steps from
    // deciding the result.
    Frames(4, 0.1f);
    EXPECT_EQ(system->particleCount(), 12);
    Frames(2, 0.1f);
    EXPECT_EQ(system->particleCount(), 0);
    EXPECT_FALSE(system->IsPlaying());
}

TEST_F(ParticleTest, SameSeedGivesTheSameBurstAndSeveralBurstsSpreadOverTheDuration) {
    ParticleSystem* a = MakeSystem("a");
    ParticleSystem* b = MakeSystem("b");
    a->shape = b->shape = ParticleShape::Sphere;
    a->Play();
    b->Play();
    // An assertion rather than an expectation, because the loop indexes both lists by the count of
    // the first.
    ASSERT_EQ(a->particleCount(), b->particleCount());
    for (int i = 0; i < a->particleCount(); ++i) {
        EXPECT_EQ(a->Particles()[i].velocity, b->Particles()[i].velocity);
        EXPECT_EQ(a->Particles()[i].position, b->Particles()[i].position);
    }

    ParticleSystem* shower = MakeSystem("shower");
    shower->bursts = 3;
    shower->duration = 1.0f;
    // Longer than the 2.5 s this part runs, so no particle dies and the count shows how many
    // bursts have fired: 12 on Play, 24 by 0.5 s and 36 by 1.0 s.
    shower->lifetime = 5.0f;
    shower->Play();
    EXPECT_EQ(shower->particleCount(), 12);
    Runtime::Tick(0.5f);
    EXPECT_EQ(shower->particleCount(), 24);
    Runtime::Tick(0.5f);
    EXPECT_EQ(shower->particleCount(), 36);
    Frames(3, 0.5f);
    EXPECT_EQ(shower->particleCount(), 36);
    // The particles still have half their life left, yet Stop ends playing immediately.
    shower->Stop();
    EXPECT_FALSE(shower->IsPlaying());
}

TEST_F(ParticleTest, LiveParticlesReachTheRendererAsSoftCameraFacingQuads) {
    render::NullRenderer renderer;
    render::RenderSystem::SetRenderer(&renderer);
    // The camera sits level with the system at height 10 and looks along +z, so a quad facing it
    // has a normal parallel to z.
    render::RenderSystem::SetMainCamera(render::Camera::LookingAt({0, 10, -20}, {0, 10, 0}));
    ParticleSystem* system = MakeSystem();
    system->startSize = 2.0f;
    system->endSize = 0.0f;
    system->Play();
    Runtime::Tick(0.5f);
    render::RenderSystem::RenderFrame({540, 960});
    EXPECT_EQ(renderer.LastFrameStats().worldQuads, 12);
    ASSERT_EQ(renderer.LastFrame().quads.size(), 12u);
    const auto& quad = renderer.LastFrame().quads[0];
    // Compared by address: the quad must use the shared dot texture itself, not a copy with equal
    // pixels.
    EXPECT_EQ(quad.texture, &ParticleSystem::SoftDotTexture());
    // Half its life: size 1, and the quad's normal points along the view.
    EXPECT_NEAR(glm::length(Vector3(quad.model[0])), 1.0f, 1e-4f);
    // Column 0 of the model matrix carries the quad's width and column 2 its normal. With size
    // going from 2 to 0 over 1 s, the width at 0.5 s is 1.
    EXPECT_NEAR(glm::dot(glm::normalize(Vector3(quad.model[2])), Vector3(0, 0, 1)), 1.0f, 1e-4f);
    const auto& dot = ParticleSystem::SoftDotTexture().image;
    // The dot is nearly opaque in its centre and fully transparent in its corner, which gives the
    // soft edge.
    EXPECT_GT(dot.At(dot.width / 2, dot.height / 2).a, 200);
    EXPECT_EQ(dot.At(0, 0).a, 0);

    // Only 0.6 s of the 1 s lifetime has passed by the next render, so the quads vanish because
    // the object was destroyed and not because the particles died.
    Object::Destroy(system->gameObject());
    Runtime::Tick(0.1f);
    render::RenderSystem::RenderFrame({540, 960});
    EXPECT_EQ(renderer.LastFrameStats().worldQuads, 0);
}

TEST_F(ParticleTest, PlayedAndStoppedByTheNameOfItsObject) {
    GameObject* actorNode = GameObject::Create("actorNode");
    ParticleSystem* system = MakeSystem("win");
    system->gameObject()->SetParent(actorNode);
    // A bare name finds the object even though it is nested; StopByName below is given the
    // parent/child path instead. Stopping by name also removes the live particles at once.
    EXPECT_TRUE(ParticleSystem::PlayByName("win"));
    EXPECT_EQ(system->particleCount(), 12);
    EXPECT_TRUE(ParticleSystem::StopByName("actorNode/win"));
    EXPECT_EQ(system->particleCount(), 0);
    LogCapture log;
    EXPECT_FALSE(ParticleSystem::PlayByName("nothing"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "'nothing'"));
}

TEST_F(ParticleTest, TemplateFieldsAreReadAndBadOnesWarned) {
    // Capturing starts before the template is parsed, so a warning from either parsing or
    // instantiating is caught.
    LogCapture log;
    auto prefab = Prefab::FromJson(R"({"name": "fx", "components": [{"type": "ParticleSystem", "count": 5,
        "lifetime": 0.5, "gravity": 0, "shape": "sphere", "space": "local", "startColor": [1, 0, 0, 1],
        "playOnAwake": true, "seed": 3, "bursts": "many"}]})",
                                   "fx.json");
    ASSERT_NE(prefab, nullptr);
    GameObject* fx = prefab->Instantiate();
    auto* system = fx->GetComponent<ParticleSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->particleCount(), 5);  // played on becoming active
    EXPECT_EQ(system->shape, ParticleShape::Sphere);
    EXPECT_EQ(system->space, ParticleSpace::Local);
    EXPECT_EQ(system->startColor, Vector4(1, 0, 0, 1));
    // "many" is not a number, so the field keeps its default of 1 and a warning names it. The
    // other fields are still applied.
    EXPECT_EQ(system->bursts, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "bursts"));
}

}  // namespace
}  // namespace engine
