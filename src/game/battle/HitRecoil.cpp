#include "game/battle/HitRecoil.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"

void HitRecoil::Play(const engine::Vector3& fromWorld) {
    engine::Transform& root = gameObject()->transform();
    engine::Vector3 away = root.position() - fromWorld;
    away.y = 0.0f;
    const float length = std::sqrt(away.x * away.x + away.z * away.z);
    // Struck from where it stands: back along its own facing.
    const engine::Vector3 worldDirection = length > 1e-4f ? away / length : -root.forward();
    direction = root.InverseTransformDirection(worldDirection);
    direction.y = 0.0f;
    const float local = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    direction = local > 1e-4f ? direction / local : engine::Vector3(0.0f, 0.0f, -1.0f);
    timeLeft = kSeconds;
}

void HitRecoil::LateUpdate(float deltaTime) {
    // At rest (no jolt playing, none left in the figure) there is nothing to add or take out.
    if (!applied && !(timeLeft > 0.0f)) return;
    engine::GameObject* figure = model.Get();
    if (figure == nullptr || figure->parent() != gameObject() || figure->name() != "model") {
        figure = gameObject()->FindChild("model");
        model = figure;
    }
    if (figure == nullptr) return;
    engine::Transform& t = figure->transform();
    engine::Vector3 p = t.localPosition();
    // The animator poses the figure afresh each frame it plays; where it did not, last frame's jolt
    // is still in the position and comes out first.
    if (applied && p == lastWritten) p -= offset;
    applied = false;
    offset = engine::Vector3(0.0f);
    if (timeLeft > 0.0f) {
        timeLeft = std::max(0.0f, timeLeft - deltaTime);
        const float phase = 1.0f - timeLeft / kSeconds;  // 0..1 over the jolt
        offset = direction * (kDistance * std::sin(3.14159265f * phase));
        applied = timeLeft > 0.0f;
        if (!applied) offset = engine::Vector3(0.0f);
    }
    p += offset;
    t.SetLocalPosition(p);
    lastWritten = p;
}
