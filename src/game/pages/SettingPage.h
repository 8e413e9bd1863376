// SettingPage: the settings page: sliding switches for music, sound effects and vibration, each with
// an on and an off icon, and the privacy policy link. Not where the switches are kept (DataManager's
// stored settings) nor what they gate (AlwaysAdHere).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "game/framework/UIPage.h"

class SettingPage : public UIPage {
    MUSTER_COMPONENT(SettingPage)
  public:
    // The stored setting that may name another privacy policy address; the built one otherwise.
    static constexpr const char* kPrivacyUrlKey = "PRIVACY_URL";
    static constexpr const char* kDefaultPrivacyUrl = "https://www.mustergames.com/policy.html";
    static constexpr float kSlideSeconds = 0.2f;

    static std::string GetPrefabPath() { return "Prefab/SettingPage"; }
    static UIPageFields BindableFields();
    std::string GetPageName() const override { return "SettingPage"; }
    // The address the privacy button opens.
    static std::string PrivacyUrl();

    // Sets each switch from its stored setting, knob and icons included; stores nothing.
    void initCheckBoxState();
    // Knob at its end at once, track shown only when on.
    void SetToggleState(engine::ui::Toggle* toggle);
    // Knob slides to its end; the track follows when the slide is done.
    void SetToggleAnimation(engine::ui::Toggle* toggle);
    void OnValueChangedMusic(bool value);
    void OnValueChangedEffect(bool value);
    void OnValueChangedVibrate(bool value);
    void onPrivacyClicked();
    void onCloseBtnClicked();

    engine::ui::Button* closeBtn = nullptr;
    engine::ui::Toggle* musicToggle = nullptr;
    engine::ui::Toggle* effectToggle = nullptr;
    engine::ui::Toggle* vibrateToggle = nullptr;
    engine::GameObject* musicon = nullptr;
    engine::GameObject* musicoff = nullptr;
    engine::GameObject* soundon = nullptr;
    engine::GameObject* soundoff = nullptr;
    engine::GameObject* shakeon = nullptr;
    engine::GameObject* shakeoff = nullptr;
    engine::ui::Button* privacyBtn = nullptr;
    int32_t currentSelect = 0;
    float leftPos = -129.4f;  // knob x when off
    float rightPos = -10.2f;  // knob x when on

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    static void ShowIcons(engine::GameObject* on, engine::GameObject* off, bool value);

    int closeListener = -1;
    int privacyListener = -1;
    int musicListener = -1;
    int effectListener = -1;
    int vibrateListener = -1;
};
