/*
 * Small self-contained behaviours for battle and UI objects: a countdown that drains an image and
 * hides its object, a steady spin, a turn to match the camera, a timed removal and an outline
 * drawn behind a graphic. They share no state and are driven by the engine's component callbacks.
 * Their settings come from template data through the readers registered at the end, so
 * registration has to precede loading a template that names them.
 */
#include "game/battle/EffectComponents.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/components/Camera.h"

void CircleWork::Start() {
    // An image already assigned is kept; otherwise the first child is tried. Without one cd stays
    // empty, and the countdown still runs and hides the object.
    if (!cd) {
        engine::GameObject* object = gameObject();
        if (object->childCount() > 0) cd = object->GetChild(0)->GetComponent<engine::ui::Image>();
    }
}

// Update hides the object when time runs out, so showing it again is what restarts the countdown.
void CircleWork::OnEnable() {
    // Always from 20, whatever liveTime a template sets.
    currentTime = kRestartTime;
}

void CircleWork::Update(float deltaTime) {
    currentTime -= deltaTime;
    if (currentTime >= 0.0f) {
        // With liveTime 20 and 5 left the image is a quarter full. A liveTime of 0 would divide by
        // zero, so the fill is then left alone.
        if (cd && liveTime > 0.0f) cd->SetFillAmount(currentTime / liveTime);
        return;
    }
    if (cd) cd->SetFillAmount(0.0f);
    gameObject()->SetActive(false);
}

void RotateSelf::Update(float deltaTime) {
    zValue += speed * deltaTime;
    // Writes all three angles, so a tilt about x or y set elsewhere is lost each frame.
    transform().SetLocalEulerAngles({0.0f, 0.0f, zValue});
}

namespace {
// Bit for bit, component by component.
template <class V>
bool Unchanged(const V& a, const V& b) {
    // Unlike ==, a NaN with the same bits counts as unchanged, while 0 and -0 count as different.
    for (int i = 0; i < V::length(); ++i)
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
    return true;
}
}  // namespace

void ChangeRotator::Update(float) {
    engine::Camera* camera = engine::Camera::main();
    if (camera == nullptr) return;
    engine::Transform& t = transform();
    const engine::Quaternion view = camera->transform().rotation();
    const engine::Transform* parent = t.parent();
    const engine::Quaternion above = parent != nullptr ? parent->rotation() : engine::Quaternion(1, 0, 0, 0);
    // The parent's rotation is part of the test because a turning parent carries this object with
    // it even when the camera is still. The object's own angles reveal a write by someone else.
    if (turned && hadParent == (parent != nullptr) && Unchanged(view, lastView) &&
        Unchanged(above, lastParent) && Unchanged(t.localEulerAngles(), lastWritten))
        return;
    t.SetRotation(view);
    lastView = view;
    lastParent = above;
    // Read back after the write, so the next comparison is with the angles the transform really
    // reports.
    lastWritten = t.localEulerAngles();
    hadParent = parent != nullptr;
    turned = true;
}

void DestroySelf::Awake() {
    // The delay is taken once, here, so changing liveTime later has no effect.
    engine::Object::Destroy(gameObject(), liveTime);
}

// A quad of 4 vertices and 6 indices leaves with 8 and 12: shifted, tinted copies at 0 to 3, the
// originals at 4 to 7.
void OutlineSub::ModifyMesh(engine::ui::VertexHelper& vh) {
    if (!IsActive()) return;
    auto& vertices = vh.vertices();
    auto& indices = vh.indices();
    const std::size_t count = vertices.size();
    if (count == 0) return;
    const glm::u8vec4 tint(glm::round(glm::clamp(effectColor(), 0.0f, 1.0f) * 255.0f));
    const engine::Vector2 offset = effectDistance();

    std::vector<engine::ui::UiVertex> list = engine::ui::ListPool<engine::ui::UiVertex>::Get();
    list.reserve(count * 5);
    for (const auto& original : vertices) {
        engine::ui::UiVertex v = original;
        v.position += offset;
        glm::u8vec4 color = tint;
        // Scales the outline by the vertex's own alpha, so it fades with the graphic: 128 and 128
        // give 64.
        if (useGraphicAlpha) color.a = static_cast<std::uint8_t>(tint.a * v.color.a / 255);
        v.color = color;
        list.push_back(v);
    }
    list.insert(list.end(), vertices.begin(), vertices.end());

    // The copy now sits first, so the old indices draw it; the element follows, drawn over it.
    const std::size_t indexCount = indices.size();
    indices.reserve(indexCount * 2);
    for (std::size_t i = 0; i < indexCount; ++i)
        indices.push_back(indices[i] + static_cast<std::uint32_t>(count));

    // After the swap list holds the old vertex storage, which goes back to the pool for reuse.
    vertices.swap(list);
    engine::ui::ListPool<engine::ui::UiVertex>::Release(std::move(list));
}

void RegisterBattleComponents() {
    using engine::ComponentRegistry;
    using engine::PrefabReadContext;
    // One name stands for the whole group, so a repeated call registers nothing twice.
    if (ComponentRegistry::IsRegistered("CircleWork")) return;
    ComponentRegistry::Register<CircleWork>(
        [](CircleWork& c, const nlohmann::json& f, PrefabReadContext& ctx) {
            ctx.Read(f, "liveTime", c.liveTime);
            ctx.Read(f, "currentTime", c.currentTime);
        });
    ComponentRegistry::Register<RotateSelf>(
        [](RotateSelf& c, const nlohmann::json& f, PrefabReadContext& ctx) {
            ctx.Read(f, "speed", c.speed);
            ctx.Read(f, "zValue", c.zValue);
        });
    ComponentRegistry::Register<ChangeRotator>();
    ComponentRegistry::Register<DestroySelf>(
        [](DestroySelf& c, const nlohmann::json& f, PrefabReadContext& ctx) {
            ctx.Read(f, "liveTime", c.liveTime);
        });
    ComponentRegistry::Register<OutlineSub>(
        [](OutlineSub& o, const nlohmann::json& f, PrefabReadContext& ctx) {
            engine::Vector4 color = o.effectColor();
            // The setter runs only when the read reports a value; otherwise the component's
            // default stays.
            if (ctx.Read(f, "effectColor", color)) o.SetEffectColor(color);
            engine::Vector2 distance = o.effectDistance();
            if (ctx.Read(f, "effectDistance", distance)) o.SetEffectDistance(distance);
            ctx.Read(f, "useGraphicAlpha", o.useGraphicAlpha);
        });
}
