/*
 * Keeps each toggle's on flag, its graphic's enabled state and the rule of its group in agreement.
 * A click goes through SetIsOn to Set, which may refuse to switch off the group's last toggle, and
 * otherwise stores the value, has the group switch the others off, shows the graphic and fires the
 * event. Toggles join the group's member list when enabled and leave it when disabled, so the
 * group's checks cover enabled members.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine::ui {

Toggle::Toggle(const Toggle& other)
    : Selectable(other), graphic(other.graphic), on(other.on), groupRef(other.groupRef) {}

void Toggle::RemapRefs(const CloneMap& map) {
    Selectable::RemapRefs(map);
    graphic = map.Remap(graphic);
    groupRef = map.Remap(groupRef);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = groupRef.Get()) {
        g->Register(*this);
        // A toggle that comes on into a group that already has one on yields to it.
        if (on && !g->allowSwitchOff) {
            bool other = std::any_of(g->members.begin(), g->members.end(), [&](const Ref<Toggle>& t) {
                return t.Get() != this && t.Get() != nullptr && t->isOn();
            });
            // Written directly rather than through Set, so yielding fires no event.
            if (other) on = false;
        }
    }
    ShowGraphic();
}

void Toggle::OnDisable() {
    Selectable::OnDisable();
    // The on flag is kept while disabled, which is why OnEnable has to check for a conflict again.
    if (ToggleGroup* g = groupRef.Get()) g->Unregister(*this);
}

void Toggle::SetGroup(ToggleGroup* value) {
    if (ToggleGroup* old = groupRef.Get()) old->Unregister(*this);
    groupRef = value;
    if (value != nullptr && isActiveAndEnabled()) {
        value->Register(*this);
        // Joining while on switches the other members off, unlike OnEnable, where the newcomer
        // yields.
        if (on) value->NotifyToggleOn(*this);
    }
}

void Toggle::SetIsOn(bool value) {
    Set(value, true);
}
void Toggle::SetIsOnWithoutNotify(bool value) {
    Set(value, false);
}

void Toggle::Set(bool value, bool notify) {
    // An unchanged value fires no event and does not reach the group.
    if (on == value) return;
    ToggleGroup* g = groupRef.Get();
    // The group keeps its one toggle on.
    if (!value && g != nullptr && !g->allowSwitchOff && isActiveAndEnabled()) {
        bool otherOn = std::any_of(g->members.begin(), g->members.end(), [&](const Ref<Toggle>& t) {
            return t.Get() != this && t.Get() != nullptr && t->isOn();
        });
        if (!otherOn) return;
    }
    // Must be stored before the group is told: the others may switch off only because they find
    // this toggle already on in the check above.
    on = value;
    if (on && g != nullptr && isActiveAndEnabled()) g->NotifyToggleOn(*this);
    ShowGraphic();
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(on);
}

void Toggle::OnPointerClick(const PointerEventData& data) {
    if (ClickCompletesPress(data)) SetIsOn(!on);
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(members.begin(), members.end(),
                       [](const Ref<Toggle>& t) { return t.Get() != nullptr && t->isOn(); });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle) {
    // Switching a toggle off runs its listeners, which may register or unregister members;
    // iterating over a copy keeps the loop valid.
    auto snapshot = members;
    for (const Ref<Toggle>& t : snapshot) {
        Toggle* other = t.Get();
        if (other != nullptr && other != &toggle && other->isOn()) other->Set(false, true);
    }
}

void ToggleGroup::EnsureValidState() {
    // When a toggle is required and none is on, the first registered member is switched on, with
    // its event.
    if (allowSwitchOff || AnyTogglesOn() || members.empty()) return;
    if (Toggle* first = members.front().Get()) first->SetIsOn(true);
}

void ToggleGroup::Register(Toggle& toggle) {
    // Both OnEnable and SetGroup register, so a repeated call must not add a second entry.
    for (const Ref<Toggle>& t : members)
        if (t.Get() == &toggle) return;
    members.emplace_back(&toggle);
}

void ToggleGroup::Unregister(Toggle& toggle) {
    // Also clears out references that no longer resolve to a toggle.
    std::erase_if(members, [&](const Ref<Toggle>& t) { return t.Get() == &toggle || t.Get() == nullptr; });
}

}  // namespace engine::ui
