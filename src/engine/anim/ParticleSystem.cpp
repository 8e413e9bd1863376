/*
 * Simulates and draws short particle bursts, with a process-wide list joining the enabled systems
 * to the renderer. Enabling a system puts it on the list and makes sure one shared submitter
 * exists; that submitter calls back into DrawAll, which draws the listed systems in turn. Play and
 * Update both create particles through Emit, and Update then ages and moves them and drops the
 * expired ones. Positions are kept in world or object space depending on `space`, and are
 * converted only when read through WorldPosition.
 */
#include "engine/anim/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// Shared by all systems: `live` holds non-owning pointers, entered in OnEnable and erased in
// OnDisable, and `submitter` is the one render registration they share, 0 while there is none.
struct Registry {
    std::vector<ParticleSystem*> live;
    int submitter = 0;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Two unit vectors perpendicular to `axis` and to each other.
void Basis(const Vector3& axis, Vector3& u, Vector3& v) {
    // The helper must not be nearly parallel to the axis, or the cross product would be close to
    // zero and could not be normalized. An upright axis (0, 1, 0) therefore uses X.
    Vector3 helper = std::abs(axis.y) < 0.99f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    u = glm::normalize(glm::cross(helper, axis));
    v = glm::cross(axis, u);
}

ParticleSystem* FindSystem(std::string_view name) {
    GameObject* object = GameObject::Find(name);
    ParticleSystem* system = object != nullptr ? object->GetComponentInChildren<ParticleSystem>() : nullptr;
    if (system == nullptr)
        Log::Warning("No particle system on an active object named '" + std::string(name) + "'");
    return system;
}

}  // namespace

// Copies the settings only. Particles, burst counters and the random state stay at their defaults,
// so a copy starts idle and is not on the draw list until its own OnEnable.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other),
      count(other.count),
      bursts(other.bursts),
      duration(other.duration),
      lifetime(other.lifetime),
      startSpeed(other.startSpeed),
      spreadAngle(other.spreadAngle),
      gravity(other.gravity),
      startSize(other.startSize),
      endSize(other.endSize),
      startColor(other.startColor),
      endColor(other.endColor),
      shape(other.shape),
      radius(other.radius),
      space(other.space),
      playOnAwake(other.playOnAwake),
      seed(other.seed) {}

void ParticleSystem::Play() {
    // Reseeding here makes each Play draw the same random sequence, not just the first one after
    // Awake.
    random.seed(seed);
    burstsLeft = std::max(bursts, 1);
    burstTimer = 0.0f;
    emitting = true;
    Emit(count);
    // With a single burst, emission is over already; IsPlaying then stays true only while
    // particles remain.
    if (--burstsLeft == 0) emitting = false;
}

void ParticleSystem::Stop(bool clear) {
    emitting = false;
    burstsLeft = 0;
    if (clear) particles.clear();
}

bool ParticleSystem::IsPlaying() const {
    return emitting || !particles.empty();
}

// Local particles follow the object as it moves, while world ones stay where they were emitted.
Vector3 ParticleSystem::WorldPosition(const Particle& particle) const {
    if (space == ParticleSpace::World || gameObject() == nullptr) return particle.position;
    return gameObject()->transform().TransformPoint(particle.position);
}

void ParticleSystem::Emit(int howMany) {
    if (howMany <= 0 || gameObject() == nullptr) return;
    const Transform& t = gameObject()->transform();
    Vector3 origin = space == ParticleSpace::World ? t.position() : Vector3(0.0f);
    // In local space the object's rotation is left out here, because WorldPosition applies the
    // whole transform later.
    Vector3 axis = space == ParticleSpace::World ? t.up() : Vector3(0, 1, 0);
    Vector3 u, v;
    Basis(axis, u, v);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // The angle is the full opening, so it is halved: 60 becomes 30 degrees and cosTheta runs from
    // about 0.866 to 1. At 360 the cone covers all directions.
    float halfCone = Clamp(spreadAngle, 0.0f, 360.0f) * 0.5f * kDeg2Rad;
    for (int i = 0; i < howMany; ++i) {
        // Uniform over the cone's cap: cos(theta) uniform between cos(halfCone) and 1.
        float cosTheta = 1.0f - unit(random) * (1.0f - std::cos(halfCone));
        // Rounding could push the difference slightly below zero, and the square root would then
        // be NaN.
        float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        float phi = unit(random) * 2.0f * kPi;
        Vector3 direction = axis * cosTheta + (u * std::cos(phi) + v * std::sin(phi)) * sinTheta;
        Particle p;
        p.position = origin;
        if (shape == ParticleShape::Sphere) {
            Vector3 offset;
            // Draws points in a cube and retries those outside the unit ball, which keeps the
            // density even throughout the sphere.
            do {
                offset = Vector3(unit(random), unit(random), unit(random)) * 2.0f - 1.0f;
            } while (glm::dot(offset, offset) > 1.0f);
            p.position += offset * radius;
        }
        p.velocity = direction * startSpeed;
        p.lifetime = lifetime > 0.0f ? lifetime : 0.0f;
        particles.push_back(p);
    }
}

void ParticleSystem::Update(float deltaTime) {
    if (emitting && burstsLeft > 0) {
        int total = std::max(bursts, 1);
        // Play has already emitted the first burst, so the duration is divided among the rest: 3
        // bursts over 1 second come at 0, 0.5 and 1. With a duration of 0 the rest all come in the
        // next Update.
        float interval = total > 1 ? duration / static_cast<float>(total - 1) : 0.0f;
        burstTimer += deltaTime;
        while (burstsLeft > 0 && burstTimer >= interval) {
            // Subtracting the interval instead of zeroing the timer keeps the remainder, so a long
            // frame emits each burst it covers and later ones stay on schedule.
            burstTimer -= interval;
            Emit(count);
            --burstsLeft;
        }
        if (burstsLeft == 0) emitting = false;
    }
    Vector3 down = Vector3(0.0f, -gravity, 0.0f);
    for (auto& p : particles) {
        p.age += deltaTime;
        // Velocity changes before position, so the move uses the new speed: 5 upward with gravity
        // 10 and a 0.1 step becomes 4, a move of 0.4.
        p.velocity += down * deltaTime;
        p.position += p.velocity * deltaTime;
    }
    // A particle with lifetime 0 goes at the first Update after its emission.
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleSystem::Awake() {
    random.seed(seed);
}

void ParticleSystem::OnEnable() {
    auto& registry = TheRegistry();
    registry.live.push_back(this);
    // A stored id is not enough: if RenderSystem no longer knows it, a new submitter is added.
    if (registry.submitter == 0 || !render::RenderSystem::HasSubmitter(registry.submitter))
        registry.submitter =
            render::RenderSystem::AddSubmitter(render::RenderSystem::kOrderEffects, &ParticleSystem::DrawAll);
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    // Clearing here means that a system enabled again starts without old particles.
    Stop(true);
    auto& registry = TheRegistry();
    std::erase(registry.live, this);
    if (registry.live.empty() && registry.submitter != 0) {
        render::RenderSystem::RemoveSubmitter(registry.submitter);
        registry.submitter = 0;
    }
}

bool ParticleSystem::PlayByName(std::string_view name) {
    ParticleSystem* system = FindSystem(name);
    if (system != nullptr) system->Play();
    return system != nullptr;
}

bool ParticleSystem::StopByName(std::string_view name) {
    ParticleSystem* system = FindSystem(name);
    if (system != nullptr) system->Stop();
    return system != nullptr;
}

void ParticleSystem::DrawAll(render::FrameContext& frame) {
    for (ParticleSystem* system : TheRegistry().live)
        if (system->isActiveAndEnabled()) system->Draw(frame);
}

void ParticleSystem::Draw(render::FrameContext& frame) const {
    const render::Texture& texture = SoftDotTexture();
    // The camera's rotation turns each quad to face the view; a particle has no rotation of its
    // own.
    glm::mat4 facing = glm::mat4_cast(frame.camera.rotation);
    for (const auto& p : particles) {
        // Avoids dividing by a zero lifetime; such a particle is drawn with its end size and
        // colour.
        float t = p.lifetime > 0.0f ? Clamp01(p.age / p.lifetime) : 1.0f;
        float size = startSize + (endSize - startSize) * t;
        render::WorldQuad quad;
        quad.model = glm::scale(glm::translate(glm::mat4(1.0f), WorldPosition(p)) * facing, Vector3(size));
        quad.color = startColor + (endColor - startColor) * t;
        quad.texture = &texture;
        frame.renderer.DrawWorldQuad(quad);
    }
}

const render::Texture& ParticleSystem::SoftDotTexture() {
    // Built on the first call, then shared by all systems, so quads can hold a plain pointer to
    // it.
    static const render::Texture texture = [] {
        constexpr int kSize = 32;
        render::Image image(kSize, kSize);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                float dx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
                float dy = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
                float falloff = Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
                // Smooths the linear falloff so that the dot has no hard centre or rim: 0.5 stays
                // 0.5, while 0.25 drops to about 0.16. Corners lie beyond distance 1 and become
                // fully transparent.
                float alpha = falloff * falloff * (3.0f - 2.0f * falloff);
                image.Set(x, y, glm::u8vec4(255, 255, 255, static_cast<std::uint8_t>(alpha * 255.0f + 0.5f)));
            }
        }
        return render::Texture(std::move(image));
    }();
    return texture;
}

}  // namespace engine
