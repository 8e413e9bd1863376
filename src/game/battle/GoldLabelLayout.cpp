#include "game/battle/GoldLabelLayout.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "game/battle/Role.h"
#include "game/framework/GameCommon.h"

namespace {

struct Shown {
    engine::Ref<engine::GameObject> label;
    engine::Ref<Role> role;
    double value = 0.0;
    float time = 0.0f;
    float x = 0.0f;  // where the label stands on the ground: the fighter's spot plus the offset
    float z = 0.0f;
};

// Sideways starts tried in order, in ground units.
constexpr std::array<float, 5> kOffsets = {0.0f, 1.6f, -1.6f, 3.2f, -3.2f};

std::vector<Shown>& Recent() {
    static std::vector<Shown> recent;
    return recent;
}

void SetLabelText(engine::GameObject& label, const std::string& text) {
    if (auto* t = label.GetComponent<engine::ui::Text>()) {
        t->SetText(text);
    } else if (auto* child = label.GetComponentInChildren<engine::ui::Text>(true)) {
        child->SetText(text);
    }
}

}  // namespace

bool GoldLabelLayout::Arrange(Role& role, engine::GameObject& label, double value) {
    const float now = engine::Time::time();
    std::vector<Shown>& recent = Recent();
    std::erase_if(recent, [now](const Shown& s) {
        return !s.label || !s.role || now - s.time > kFreshSeconds || now < s.time;
    });

    for (Shown& shown : recent) {
        if (shown.role.Get() != &role || now - shown.time > kMergeSeconds) continue;
        shown.value += value;
        SetLabelText(*shown.label, "$" + GameCommon::GetShowStr(shown.value));
        return false;
    }

    const engine::Vector3 at = role.gameObject()->transform().position();
    float best = kOffsets[0];
    int fewest = -1;
    for (float offset : kOffsets) {
        int covered = 0;
        for (const Shown& shown : recent)
            if (std::fabs(shown.z - at.z) < 2.5f && std::fabs(shown.x - (at.x + offset)) < kLabelWidth)
                ++covered;
        if (fewest < 0 || covered < fewest) {
            fewest = covered;
            best = offset;
        }
        if (covered == 0) break;
    }
    if (best != 0.0f) {
        // Ground units into the canvas's own: its scale, and its x axis may point either way (enemies
        // are turned round).
        engine::Transform* canvas = label.transform().parent();
        if (canvas != nullptr) {
            const engine::Vector3 right = canvas->right();
            const float scale = std::max(canvas->lossyScale().x, 1e-6f);
            const float sign = right.x >= 0.0f ? 1.0f : -1.0f;
            engine::Vector3 p = label.transform().localPosition();
            p.x += sign * best / scale;
            label.transform().SetLocalPosition(p);
        }
    }
    recent.push_back({&label, &role, value, now, at.x + best, at.z});
    return true;
}

MUSTER_REGISTER_RESET("GoldLabelLayout", Game, &GoldLabelLayout::ResetForTests);

void GoldLabelLayout::ResetForTests() {
    Recent().clear();
}
