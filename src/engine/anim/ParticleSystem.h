// ParticleSystem: CPU particle bursts (a victory shower, a merge flash): Play() emits `count`
// particles at once, or `bursts` bursts spread over `duration`; each flies from the emitter in a cone
// around the object's up axis, falls with gravity, and changes size and colour over its life.
// Advanced in Update with the game delta; drawn at RenderSystem::kOrderEffects as camera-facing
// world quads with a soft round texture. A seeded random source makes every run the same.
// Not for long-lived emitters with thousands of particles: it is a small effect player.
//
// Template fields: "count", "bursts", "duration", "lifetime", "startSpeed", "spreadAngle" (degrees,
// the cone's full opening), "gravity" (units/s² downward), "startSize", "endSize", "startColor",
// "endColor" ([r,g,b,a]), "shape" ("point" | "sphere"), "radius", "space" ("world" | "local"),
// "playOnAwake", "seed".
#pragma once

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {
namespace render {
struct FrameContext;
class Texture;
}  // namespace render

enum class ParticleShape { Point, Sphere };
enum class ParticleSpace { World, Local };

class ParticleSystem : public Component {
    MUSTER_COMPONENT(ParticleSystem)

  public:
    struct Particle {
        Vector3 position{0.0f};  // world, or relative to the object in local space
        Vector3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
    };

    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem& other);

    int count = 30;
    int bursts = 1;
    float duration = 0.0f;
    float lifetime = 1.0f;
    float startSpeed = 5.0f;
    float spreadAngle = 60.0f;
    float gravity = 9.81f;
    float startSize = 0.3f;
    float endSize = 0.0f;
    Vector4 startColor{1.0f};
    Vector4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    ParticleShape shape = ParticleShape::Point;
    float radius = 0.5f;
    ParticleSpace space = ParticleSpace::World;
    bool playOnAwake = false;
    std::uint32_t seed = 1;

    // Emits the first burst now and the rest over `duration`; playing again restarts the bursts
    // (live particles stay).
    void Play();
    // Stops emitting; with clear, removes the live particles too.
    void Stop(bool clear = true);
    // Emitting, or particles alive.
    bool IsPlaying() const;
    int particleCount() const { return static_cast<int>(particles.size()); }
    const std::vector<Particle>& Particles() const { return particles; }
    // A particle's world position.
    Vector3 WorldPosition(const Particle& particle) const;

    // The system on the active object named `name` (GameObject::Find); false (logged) when absent.
    static bool PlayByName(std::string_view name);
    static bool StopByName(std::string_view name);

    // Submits every live particle of every enabled system as a world quad (the render submitter).
    static void DrawAll(render::FrameContext& frame);
    // The procedural soft round texture, made once.
    static const render::Texture& SoftDotTexture();

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update(float deltaTime) override;

  private:
    void Emit(int howMany);
    void Draw(render::FrameContext& frame) const;

    std::vector<Particle> particles;
    std::mt19937 random{1};
    int burstsLeft = 0;
    float burstTimer = 0.0f;
    bool emitting = false;
};

}  // namespace engine
