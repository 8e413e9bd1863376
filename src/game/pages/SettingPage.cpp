/*
 * Shows three stored on/off settings as sliding switches and writes each flip back. Opening goes
 * from the stored value to the switch, its knob and its icons without raising a change event; a
 * flip starts at the toggle's event and leads to a slide, a store and an icon swap. The knob and
 * the track are children of each toggle, found by name. The music handler also resumes or pauses
 * the music, and the effect handler announces its new value.
 */
#include "game/pages/SettingPage.h"

#include <string>

#include "engine/anim/Tween.h"
#include "engine/app/Platform.h"
#include "engine/core/Ref.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/RectTransform.h"
#include "game/data/DataManager.h"
#include "game/data/SettingType.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/EventManager.h"
#include "game/framework/UIManager.h"
#include "game/framework/UserEventType.h"
#include "game/services/AnalyticsController.h"

namespace {

void PlaySound(const char* path) {
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) service->PlayEffect(path);
}

// Only a stored 1 counts as on; any other number reads as off. Store keeps to the same rule by
// writing 1 or 0.
bool IsOn(SettingType type) {
    return DataManager::GetSettingByType(static_cast<int32_t>(type)) == 1;
}

void Store(SettingType type, bool value) {
    DataManager::SetSettingByType(static_cast<int32_t>(type), value ? 1 : 0);
}

// Gives null when the child or its RectTransform is missing, so callers must test the result. The
// toggle itself must not be null; both callers check it first.
engine::ui::RectTransform* Knob(engine::ui::Toggle* toggle) {
    engine::GameObject* knob = toggle->gameObject()->FindChild("Checkmark");
    return knob ? knob->GetComponent<engine::ui::RectTransform>() : nullptr;
}

void ShowTrack(engine::ui::Toggle* toggle, bool on) {
    if (engine::GameObject* track = toggle->gameObject()->FindChild("Background")) track->SetActive(on);
}

}  // namespace

UIPageFields SettingPage::BindableFields() {
    return {PageField("closeBtn", &SettingPage::closeBtn),
            PageField("musicToggle", &SettingPage::musicToggle),
            PageField("effectToggle", &SettingPage::effectToggle),
            PageField("vibrateToggle", &SettingPage::vibrateToggle),
            PageField("musicon", &SettingPage::musicon),
            PageField("musicoff", &SettingPage::musicoff),
            PageField("soundon", &SettingPage::soundon),
            PageField("soundoff", &SettingPage::soundoff),
            PageField("shakeon", &SettingPage::shakeon),
            PageField("shakeoff", &SettingPage::shakeoff),
            PageField("privacyBtn", &SettingPage::privacyBtn)};
}

// Read again at each press, so a newly stored address is used the next time without reopening the
// page.
std::string SettingPage::PrivacyUrl() {
    return engine::StoredSettings::GetString(kPrivacyUrlKey, kDefaultPrivacyUrl);
}

void SettingPage::Start() {
    // The switches are set before their handlers are attached, so opening stores nothing.
    initCheckBoxState();
    // Each listener id is kept so that OnDestroy removes this page's own listener and no other.
    if (closeBtn) closeListener = closeBtn->onClick.AddListener([this] { onCloseBtnClicked(); });
    if (privacyBtn) privacyListener = privacyBtn->onClick.AddListener([this] { onPrivacyClicked(); });
    if (musicToggle)
        musicListener = musicToggle->onValueChanged.AddListener([this](bool v) { OnValueChangedMusic(v); });
    if (effectToggle)
        effectListener =
            effectToggle->onValueChanged.AddListener([this](bool v) { OnValueChangedEffect(v); });
    if (vibrateToggle)
        vibrateListener =
            vibrateToggle->onValueChanged.AddListener([this](bool v) { OnValueChangedVibrate(v); });
    AnalyticsController::Event("ui_open", AnalyticsParams{{"ui_name", std::string("set")}});
}

void SettingPage::OnDestroy() {
    if (closeBtn) closeBtn->onClick.RemoveListener(closeListener);
    if (privacyBtn) privacyBtn->onClick.RemoveListener(privacyListener);
    if (musicToggle) musicToggle->onValueChanged.RemoveListener(musicListener);
    if (effectToggle) effectToggle->onValueChanged.RemoveListener(effectListener);
    if (vibrateToggle) vibrateToggle->onValueChanged.RemoveListener(vibrateListener);
}

void SettingPage::initCheckBoxState() {
    struct Row {
        SettingType type;
        engine::ui::Toggle* toggle;
        engine::GameObject* on;
        engine::GameObject* off;
    };
    // The names cross here: the music switch is stored under SettingType::Sound, while the soundon
    // and soundoff icons belong to the effect switch. The change handlers use the same pairing,
    // and the two must stay in step.
    const Row rows[] = {{SettingType::Sound, musicToggle, musicon, musicoff},
                        {SettingType::Effect, effectToggle, soundon, soundoff},
                        {SettingType::Vibrate, vibrateToggle, shakeon, shakeoff}};
    for (const Row& row : rows) {
        const bool on = IsOn(row.type);
        if (row.toggle) {
            // Setting the value without notifying keeps this method free of clicks and stores even
            // if it is called again after Start has attached the handlers.
            row.toggle->SetIsOnWithoutNotify(on);
            SetToggleState(row.toggle);
        }
        // Outside the toggle test, so the icons show the stored value even when the switch is not
        // bound.
        ShowIcons(row.on, row.off, on);
    }
}

void SettingPage::SetToggleState(engine::ui::Toggle* toggle) {
    if (toggle == nullptr) return;
    const bool on = toggle->isOn();
    if (engine::ui::RectTransform* knob = Knob(toggle)) {
        // The position is read first and only x replaced, which keeps the knob's height from the
        // layout.
        engine::Vector2 pos = knob->anchoredPosition();
        pos.x = on ? rightPos : leftPos;
        knob->SetAnchoredPosition(pos);
    }
    ShowTrack(toggle, on);
}

void SettingPage::SetToggleAnimation(engine::ui::Toggle* toggle) {
    if (toggle == nullptr) return;
    const bool on = toggle->isOn();
    engine::ui::RectTransform* knob = Knob(toggle);
    if (knob == nullptr) {
        // With no knob there is no slide whose end could update the track, so it changes at once.
        ShowTrack(toggle, on);
        return;
    }
    // The end x is a fixed position, not an offset from the current one, so a flip made halfway
    // through a slide still lands exactly on leftPos or rightPos.
    engine::Vector2 end = knob->anchoredPosition();
    end.x = on ? rightPos : leftPos;
    // A quick second flip replaces the running slide instead of fighting it.
    engine::Tweens::KillAll(knob);
    // The slide can outlast the toggle, so the callback holds a Ref and tests it. It also asks
    // isOn() when the slide ends, so the track matches the switch at that moment and not at the
    // start.
    engine::Ref<engine::ui::Toggle> target(toggle);
    engine::Tweens::AnchorPos(*knob, &engine::ui::RectTransform::anchoredPosition,
                              &engine::ui::RectTransform::SetAnchoredPosition, end, kSlideSeconds)
        .OnComplete([target] {
            if (engine::ui::Toggle* t = target.Get()) ShowTrack(t, t->isOn());
        });
}

void SettingPage::OnValueChangedMusic(bool value) {
    SetToggleAnimation(musicToggle);
    PlaySound("Audio/click.wav");
    Store(SettingType::Sound, value);
    // Without the service the setting is still stored and the icons still change; only the playing
    // music is left alone.
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) {
        if (value)
            service->ResumeMusic(AlwaysAdHere::kMusicPath);
        else
            service->PauseMusic();
    }
    ShowIcons(musicon, musicoff, value);
}

void SettingPage::OnValueChangedEffect(bool value) {
    SetToggleAnimation(effectToggle);
    // Clicked before storing: switching effects off still clicks, switching them on is silent.
    PlaySound("Audio/click.wav");
    Store(SettingType::Effect, value);
    // Sent after the store, so a listener that reads the setting back finds the new value. The
    // argument is an int32_t of 1 or 0, not a bool.
    EventManager::GetInstance().TriggerEvent(std::string(EnumMemberName(UserEventType::EffectSettingChange)),
                                             static_cast<int32_t>(value ? 1 : 0));
    ShowIcons(soundon, soundoff, value);
}

void SettingPage::OnValueChangedVibrate(bool value) {
    PlaySound("Audio/click.wav");
    SetToggleAnimation(vibrateToggle);
    Store(SettingType::Vibrate, value);
    ShowIcons(shakeon, shakeoff, value);
}

void SettingPage::onPrivacyClicked() {
    PlaySound("Audio/click.wav");
    engine::Platform::OpenURL(PrivacyUrl());
}

void SettingPage::onCloseBtnClicked() {
    PlaySound("Audio/click.wav");
    UIManager::GetInstance().PopPage();
}

// The two icons are opposites: one is shown exactly when the other is hidden. Either may be null,
// and the other is still set.
void SettingPage::ShowIcons(engine::GameObject* on, engine::GameObject* off, bool value) {
    if (on) on->SetActive(value);
    if (off) off->SetActive(!value);
}
