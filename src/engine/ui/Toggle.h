// Toggle: an on/off UI element. A click flips isOn (unless its group keeps it on); onValueChanged
// gets the new value; the checkmark graphic is shown only while on. ToggleGroup: at most one of its
// toggles is on; with allowSwitchOff false, exactly one stays on. Not a button: see Button.
#pragma once

#include <vector>

#include "engine/ui/Button.h"

namespace engine::ui {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
    MUSTER_COMPONENT(Toggle)

  public:
    Toggle() = default;
    // Listeners are not copied; the group link is (RemapRefs points it into a cloned tree).
    Toggle(const Toggle& other);

    UiEvent<bool> onValueChanged;
    // Shown while on (its component enabled), hidden while off.
    Ref<Graphic> graphic;

    bool isOn() const { return on; }
    // Changes the value, tells the group and the listeners (only when it changed).
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);

    ToggleGroup* group() const { return groupRef.Get(); }
    void SetGroup(ToggleGroup* value);

    void OnPointerClick(const PointerEventData& data) override;
    void RemapRefs(const CloneMap& map) override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class ToggleGroup;
    void Set(bool value, bool notify);
    void ShowGraphic();

    bool on = true;
    Ref<ToggleGroup> groupRef;
};

class ToggleGroup : public Component {
    MUSTER_COMPONENT(ToggleGroup)

  public:
    bool allowSwitchOff = false;

    // Toggles that name this group and are enabled, in registration order.
    const std::vector<Ref<Toggle>>& toggles() const { return members; }
    bool AnyTogglesOn() const;
    // Turns every other toggle off (notifying them).
    void NotifyToggleOn(Toggle& toggle);
    // With allowSwitchOff false and none on, turns the first on.
    void EnsureValidState();

    ToggleGroup() = default;
    ToggleGroup(const ToggleGroup& other) : Component(other), allowSwitchOff(other.allowSwitchOff) {}

  protected:
    void Start() override { EnsureValidState(); }

  private:
    friend class Toggle;
    void Register(Toggle& toggle);
    void Unregister(Toggle& toggle);
    std::vector<Ref<Toggle>> members;
};

}  // namespace engine::ui
