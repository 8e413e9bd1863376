/*
 * Shows a text, schedules the object's own destruction and fades it through two alpha tweens;
 * Awake only fills references that are still unset.
 */
#include "game/framework/Toast.h"

#include <algorithm>

#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

void Toast::Awake() {
    if (!canvasGroup) canvasGroup = GetComponent<engine::ui::CanvasGroup>();
    if (!text) text = GetComponentInChildren<engine::ui::Text>(true);
}

void Toast::RemapRefs(const engine::CloneMap& map) {
    canvasGroup = map.Remap(canvasGroup);
    text = map.Remap(text);
}

void Toast::Show(const std::string& msg, float time) {
    if (engine::ui::Text* label = text.Get())
        label->SetText(msg);
    else
        engine::Log::Error("Toast on " + gameObject()->Path() + " has no text label for \"" + msg + "\"");
    time = std::max(time, 0.0f);
    // Scheduled before the early return below, so a toast without a group, or with zero time,
    // still goes away.
    engine::Object::Destroy(gameObject(), time);

    engine::ui::CanvasGroup* group = canvasGroup.Get();
    if (group == nullptr || time <= 0.0f) return;
    // Fade in, hold, fade out just before the removal; the tweens die with the object.
    const float fade = std::min(kFadeSeconds, time / 2.0f);
    engine::Ref<engine::ui::CanvasGroup> handle = group;
    auto get = [handle] { return handle ? handle->alpha : 0.0f; };
    auto set = [handle](float value) {
        if (handle) handle->alpha = value;
    };
    group->alpha = 0.0f;
    engine::Tweens::To(get, set, 1.0f, fade, this);
    // With time 2 the fade is 0.2 and the fade-out starts at 1.8; with time 0.3 both fades take
    // 0.15 and meet.
    engine::Tweens::To(get, set, 0.0f, fade, this).SetDelay(time - fade);
}
