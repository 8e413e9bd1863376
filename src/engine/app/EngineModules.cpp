/*
 * Wires the engine's subsystems together at start-up: component types are registered, rendering,
 * UI and input are installed, and the event system and script runner get callbacks that answer
 * their questions about the UI. App::Init calls it before the scene loader is installed.
 */
#include "engine/app/EngineModules.h"

#include "engine/anim/RegisterAnimComponents.h"
#include "engine/app/ScriptRunner.h"
#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/components/RenderComponents.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void InstallEngineModules() {
    RegisterAnimComponents();
    RegisterPhysicsComponents();
    RegisterRenderComponents();
    RegisterUiComponents();
    InstallRenderComponents();
    ui::UiSystem::Install();
    Input::Install();

    EventSystem::SetUiRaycaster([](glm::vec2 point) -> GameObject* {
        ui::Graphic* hit = ui::UiRaycast(point);
        return hit ? hit->gameObject() : nullptr;
    });
    // On a screen canvas world coordinates are window pixels, origin bottom-left.
    ScriptRunner::SetScreenPointResolver([](GameObject& object) -> std::optional<glm::vec2> {
        // An object without a rect, or not under an overlay canvas, gives no point, because its
        // world coordinates need not be pixels.
        auto* rect = object.GetComponent<ui::RectTransform>();
        if (!rect) return std::nullopt;
        auto* canvas = object.GetComponentInParent<ui::Canvas>();
        if (!canvas || canvas->renderMode != ui::RenderMode::ScreenSpaceOverlay) return std::nullopt;
        // Headless frames skip the render phase, so layout is brought up to date before the
        // corners are read.
        ui::UiSystem::UpdateLayout();
        // Corners 0 and 2 are opposite, so their midpoint is the centre: (100, 200) and (300, 260)
        // give (200, 230).
        auto corners = rect->GetWorldCorners();
        return glm::vec2((corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f);
    });
    ScriptRunner::SetTextReader([](GameObject& object) -> std::optional<std::string> {
        if (auto* text = object.GetComponent<ui::Text>()) return text->text();
        return std::nullopt;
    });
}

}  // namespace engine
