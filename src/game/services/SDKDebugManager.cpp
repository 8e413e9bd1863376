#include "game/services/SDKDebugManager.h"

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PrefabLink.h"
#include "engine/core/ResetRegistry.h"
#include "game/data/DataManager.h"
#include "game/framework/DeviceUtils.h"
#include "game/framework/EventCenter.h"
#include "game/framework/NativeController.h"
#include "game/framework/SystemLanguage.h"
#include "game/services/AdsController.h"
#include "game/services/SDKInitType.h"

namespace {

MUSTER_REGISTER_RESET("SDKDebugManager.crashReporterInitialized", Game,
                      [] { SDKDebugManager::crashReporterInitialized = nullptr; });

// Fixes the component name passed to ReadPrefabLink, so that each line in RegisterComponent gives
// just the key and the field to fill.
template <class T>
void ReadLink(const nlohmann::json& fields, const char* key, engine::PrefabReadContext& context,
              engine::Ref<T>& out) {
    engine::ReadPrefabLink(fields, key, context, out, "SDKDebugManager");
}

// Has no default label, so a compiler that checks switches over enums can point out an enumerator
// added later. The return after the switch covers a value that matches no enumerator.
const char* SystemLanguageName(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::Afrikaans:
            return "Afrikaans";
        case SystemLanguage::Arabic:
            return "Arabic";
        case SystemLanguage::Basque:
            return "Basque";
        case SystemLanguage::Belarusian:
            return "Belarusian";
        case SystemLanguage::Bulgarian:
            return "Bulgarian";
        case SystemLanguage::Catalan:
            return "Catalan";
        case SystemLanguage::Chinese:
            return "Chinese";
        case SystemLanguage::Czech:
            return "Czech";
        case SystemLanguage::Danish:
            return "Danish";
        case SystemLanguage::Dutch:
            return "Dutch";
        case SystemLanguage::English:
            return "English";
        case SystemLanguage::Estonian:
            return "Estonian";
        case SystemLanguage::Faroese:
            return "Faroese";
        case SystemLanguage::Finnish:
            return "Finnish";
        case SystemLanguage::French:
            return "French";
        case SystemLanguage::German:
            return "German";
        case SystemLanguage::Greek:
            return "Greek";
        case SystemLanguage::Hebrew:
            return "Hebrew";
        case SystemLanguage::Hungarian:
            return "Hungarian";
        case SystemLanguage::Icelandic:
            return "Icelandic";
        case SystemLanguage::Indonesian:
            return "Indonesian";
        case SystemLanguage::Italian:
            return "Italian";
        case SystemLanguage::Japanese:
            return "Japanese";
        case SystemLanguage::Korean:
            return "Korean";
        case SystemLanguage::Latvian:
            return "Latvian";
        case SystemLanguage::Lithuanian:
            return "Lithuanian";
        case SystemLanguage::Norwegian:
            return "Norwegian";
        case SystemLanguage::Polish:
            return "Polish";
        case SystemLanguage::Portuguese:
            return "Portuguese";
        case SystemLanguage::Romanian:
            return "Romanian";
        case SystemLanguage::Russian:
            return "Russian";
        case SystemLanguage::SerboCroatian:
            return "SerboCroatian";
        case SystemLanguage::Slovak:
            return "Slovak";
        case SystemLanguage::Slovenian:
            return "Slovenian";
        case SystemLanguage::Spanish:
            return "Spanish";
        case SystemLanguage::Swedish:
            return "Swedish";
        case SystemLanguage::Thai:
            return "Thai";
        case SystemLanguage::Turkish:
            return "Turkish";
        case SystemLanguage::Ukrainian:
            return "Ukrainian";
        case SystemLanguage::Vietnamese:
            return "Vietnamese";
        case SystemLanguage::ChineseSimplified:
            return "ChineseSimplified";
        case SystemLanguage::ChineseTraditional:
            return "ChineseTraditional";
        case SystemLanguage::Unknown:
            return "Unknown";
    }
    return "Unknown";
}

}  // namespace

// The lambda fills one panel from its template's JSON, with each key spelled like its field. A new
// link field needs a line here, one in the copy constructor and an entry in RemapRefs; the state
// flags are not read from the template.
void SDKDebugManager::RegisterComponent() {
    engine::ComponentRegistry::Register<SDKDebugManager>(
        [](SDKDebugManager& m, const nlohmann::json& f, engine::PrefabReadContext& c) {
            ReadLink(f, "crashReporterStateText", c, m.crashReporterStateText);
            ReadLink(f, "afStateText", c, m.afStateText);
            ReadLink(f, "analyticsSdkStateText", c, m.analyticsSdkStateText);
            ReadLink(f, "velkStateText", c, m.velkStateText);
            ReadLink(f, "tpStateText", c, m.tpStateText);
            ReadLink(f, "rewardAdStateText", c, m.rewardAdStateText);
            ReadLink(f, "insertAdStateText", c, m.insertAdStateText);
            ReadLink(f, "bannerStateText", c, m.bannerStateText);
            ReadLink(f, "shortVibrateBtn", c, m.shortVibrateBtn);
            ReadLink(f, "midVibrateBtn", c, m.midVibrateBtn);
            ReadLink(f, "longVibrateBtn", c, m.longVibrateBtn);
            ReadLink(f, "insertAdBtn", c, m.insertAdBtn);
            ReadLink(f, "rewardAdBtn", c, m.rewardAdBtn);
            ReadLink(f, "networkBtn", c, m.networkBtn);
            ReadLink(f, "closeBtn", c, m.closeBtn);
        });
}

// Copies the links alone. The state flags and listening fall back to their header defaults of
// false, so a clone does not pass for subscribed before its own Start has run. The copied links
// still refer to the source's texts and buttons until RemapRefs translates them.
SDKDebugManager::SDKDebugManager(const SDKDebugManager& other)
    : Component(other),
      crashReporterStateText(other.crashReporterStateText),
      afStateText(other.afStateText),
      analyticsSdkStateText(other.analyticsSdkStateText),
      velkStateText(other.velkStateText),
      tpStateText(other.tpStateText),
      rewardAdStateText(other.rewardAdStateText),
      insertAdStateText(other.insertAdStateText),
      bannerStateText(other.bannerStateText),
      shortVibrateBtn(other.shortVibrateBtn),
      midVibrateBtn(other.midVibrateBtn),
      longVibrateBtn(other.longVibrateBtn),
      insertAdBtn(other.insertAdBtn),
      rewardAdBtn(other.rewardAdBtn),
      networkBtn(other.networkBtn),
      closeBtn(other.closeBtn) {}

// The lists hold addresses of the members, so each assignment writes the remapped link back into
// this object. Texts and buttons need separate loops because one braced list deduces a single
// pointer type. A link left out here would keep the value copied from the source panel.
void SDKDebugManager::RemapRefs(const engine::CloneMap& map) {
    for (auto* text : {&crashReporterStateText, &afStateText, &analyticsSdkStateText, &velkStateText,
                       &tpStateText, &rewardAdStateText, &insertAdStateText, &bannerStateText})
        *text = map.Remap(*text);
    for (auto* button : {&shortVibrateBtn, &midVibrateBtn, &longVibrateBtn, &insertAdBtn, &rewardAdBtn,
                         &networkBtn, &closeBtn})
        *button = map.Remap(*button);
}

// Subscribes first and asks the adapter afterwards, which leaves no gap between the two. A unit
// that is reported both ways does no harm, since SetSDKState merely sets the same flags to true
// again.
void SDKDebugManager::Start() {
    analyticsSdkState = true;
    velkState = true;
    EventCenter::AddListener(SDKInitType::InitSuccess, this, &SDKDebugManager::SetSDKState);
    // Tells OnDestroy that there is a subscription to remove.
    listening = true;
    // Units that loaded before the panel was opened announced it to nobody: ask the adapter.
    if (AdsPlatformBase* ads = AdsController::adsInstance.get()) {
        // Goes through SetSDKState rather than setting rewardAdState directly, so that tpState is
        // raised along with it, exactly as a broadcast would do.
        if (ads->IsRewardAdReady()) SetSDKState(SDKInitSuccessType::RewardInitSuccess);
        if (ads->IsInsertAdReady()) SetSDKState(SDKInitSuccessType::InsertInitSuccess);
        if (ads->IsBannerReady()) SetSDKState(SDKInitSuccessType::BannerInitSuccess);
    }
    Connect(shortVibrateBtn, &SDKDebugManager::OnClickPlayShortVibrateButton);
    Connect(midVibrateBtn, &SDKDebugManager::OnClickPlayMidVibrateButton);
    Connect(longVibrateBtn, &SDKDebugManager::OnClickPlayLongVibrateButton);
    Connect(insertAdBtn, &SDKDebugManager::OnClickPlayInsertAdButton);
    Connect(rewardAdBtn, &SDKDebugManager::OnClickPlayRewardAdButton);
    Connect(networkBtn, &SDKDebugManager::OnClickGetNetworkButton);
    // Closing destroys the whole panel object, not just this component, so it has its own listener
    // instead of going through Connect.
    if (closeBtn) {
        engine::Ref<SDKDebugManager> self(this);
        closeBtn->onClick.AddListener([self] {
            if (SDKDebugManager* m = self.Get()) Destroy(m->gameObject());
        });
    }
    DebugDeviceInfos();
}

// Binds one button to one member function, and skips a button that the template did not link. The
// listener captures a Ref instead of a raw this and resolves it at the click, so a click that
// finds no component does nothing.
void SDKDebugManager::Connect(const engine::Ref<engine::ui::Button>& button,
                              void (SDKDebugManager::*action)()) {
    if (!button) return;
    engine::Ref<SDKDebugManager> self(this);
    button->onClick.AddListener([self, action] {
        if (SDKDebugManager* m = self.Get()) (m->*action)();
    });
}

// Repaints from the flags every frame, so a flag changed since the last frame needs no further
// notice to reach its label.
void SDKDebugManager::Update(float) {
    // The order of the tests matters: once the state is true the function is not asked again, and
    // an unset std::function is never called, which would throw std::bad_function_call.
    if (!crashReporterState && crashReporterInitialized) crashReporterState = crashReporterInitialized();
    SetTextState(crashReporterStateText.Get(), crashReporterState);
    SetTextState(afStateText.Get(), afState);
    SetTextState(analyticsSdkStateText.Get(), analyticsSdkState);
    SetTextState(velkStateText.Get(), velkState);
    SetTextState(tpStateText.Get(), tpState);
    SetTextState(rewardAdStateText.Get(), rewardAdState);
    SetTextState(insertAdStateText.Get(), insertAdState);
    SetTextState(bannerStateText.Get(), bannerState);
}

// May run on a panel whose Start never did; listening is then false and there is nothing to
// remove. Clearing the flag first makes a repeated call do nothing.
void SDKDebugManager::OnDestroy() {
    if (!listening) return;
    listening = false;
    EventCenter::RemoveListener(SDKInitType::InitSuccess, this, &SDKDebugManager::SetSDKState);
}

// Each of the three ad kinds also raises tpState, which has no value of its own in the enum.
// InsertInitSuccess, for example, sets tpState and insertAdState and leaves rewardAdState and
// bannerState as they were.
void SDKDebugManager::SetSDKState(SDKInitSuccessType adType) {
    switch (adType) {
        case SDKInitSuccessType::AfInitSuccess:
            afState = true;
            break;
        case SDKInitSuccessType::RewardInitSuccess:
            tpState = true;
            rewardAdState = true;
            break;
        case SDKInitSuccessType::InsertInitSuccess:
            tpState = true;
            insertAdState = true;
            break;
        case SDKInitSuccessType::BannerInitSuccess:
            tpState = true;
            bannerState = true;
            break;
    }
}

// Accepts null, so Update can pass unlinked labels without checking them.
void SDKDebugManager::SetTextState(engine::ui::Text* comp, bool state) {
    if (comp == nullptr) return;
    const char* text = state ? "成功" : "失败";
    // Runs every frame for each label, so the text is set only when it differs; the colour is set
    // on each call.
    if (comp->text() != text) comp->SetText(text);
    comp->SetColor(state ? engine::Vector4(0.12f, 0.65f, 0.05f, 1.0f)
                         : engine::Vector4(0.65f, 0.05f, 0.07f, 1.0f));
}

void SDKDebugManager::OnClickPlayShortVibrateButton() {
    NativeController::PlayVibrate(VibrateType::Short);
}
void SDKDebugManager::OnClickPlayMidVibrateButton() {
    NativeController::PlayVibrate(VibrateType::Medium);
}
void SDKDebugManager::OnClickPlayLongVibrateButton() {
    NativeController::PlayVibrate(VibrateType::Long);
}
void SDKDebugManager::OnClickPlayInsertAdButton() {
    AdsController::PlayInsertAd("");
}
// The callback handed over is an empty lambda, so running it changes nothing in the game.
void SDKDebugManager::OnClickPlayRewardAdButton() {
    AdsController::PlayRewardAd([] {}, "");
}
// The result goes to the log; no label on the panel shows it.
void SDKDebugManager::OnClickGetNetworkButton() {
    engine::Log::Info(NativeController::GetNetwork());
}

// Needs no panel state, hence static; Start calls it once, as its last step.
void SDKDebugManager::DebugDeviceInfos() {
    using engine::Log;
    Log::Info("设备ID：" + NativeController::GetDeviceId());
    Log::Info("设备制造商：" + NativeController::GetDeviceManu());
    Log::Info("设备品牌：" + NativeController::GetPhoneBrand());
    Log::Info("设备处理器：" + NativeController::GetDeviceBoard());
    Log::Info("设备型号：" + NativeController::GetPhoneModel());
    Log::Info("国家：" + NativeController::GetCountry());
    // The std::string wrapper is required: both operands would otherwise be character pointers,
    // which cannot be added.
    Log::Info(std::string("是否是平板：") + (NativeController::GetIsTablet() ? "True" : "False"));
    Log::Info("当前网络类型：" + NativeController::GetNetwork());
    Log::Info("服务提供商：" + NativeController::GetProvider());
    Log::Info("设备内存：" + std::to_string(DeviceUtils::GetDeviceMemory()));
    // A fixed text, unlike the neighbouring lines, which query their values.
    Log::Info("项目发行渠道：Google");
    Log::Info(std::string("系统语言：") + SystemLanguageName(DataManager::GetInstance().GetNowLanguage()));
}
