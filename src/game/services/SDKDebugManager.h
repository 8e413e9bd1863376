// SDKDebugManager: the developer panel of the SDKs. It shows, for each outside SDK and each ad kind,
// whether it has started ("成功" in green, "失败" in red), writes the device's details to the log, and
// offers test buttons: three vibrations, an interstitial, a rewarded video (under the normal policy,
// paying nothing) and the network type. It sits on the built-in panel template kTemplatePath, opened
// from the developer log panel and from the debug console; nothing in the game depends on it.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/services/SDKInitSuccessType.h"

class SDKDebugManager : public engine::Component {
    MUSTER_COMPONENT(SDKDebugManager)

  public:
    static constexpr const char* kTemplatePath = "Prefab/SDKDebugPanel";

    // Makes the type known to templates (its fields are paths from its own object). Safe to repeat.
    static void RegisterComponent();
    // Whether the crash reporter says it is initialized; read every frame until true. Unset, the
    // panel has no crash reporter to ask and shows it as not started.
    static inline std::function<bool()> crashReporterInitialized;

    SDKDebugManager() = default;
    SDKDebugManager(const SDKDebugManager& other);

    engine::Ref<engine::ui::Text> crashReporterStateText;
    engine::Ref<engine::ui::Text> afStateText;
    engine::Ref<engine::ui::Text> analyticsSdkStateText;
    engine::Ref<engine::ui::Text> velkStateText;
    engine::Ref<engine::ui::Text> tpStateText;
    engine::Ref<engine::ui::Text> rewardAdStateText;
    engine::Ref<engine::ui::Text> insertAdStateText;
    engine::Ref<engine::ui::Text> bannerStateText;
    bool crashReporterState = false;
    bool afState = false;
    bool analyticsSdkState = false;
    bool velkState = false;
    bool tpState = false;
    bool rewardAdState = false;
    bool insertAdState = false;
    bool bannerState = false;

    // The panel's buttons (scene content): the six tests, and closing the panel.
    engine::Ref<engine::ui::Button> shortVibrateBtn;
    engine::Ref<engine::ui::Button> midVibrateBtn;
    engine::Ref<engine::ui::Button> longVibrateBtn;
    engine::Ref<engine::ui::Button> insertAdBtn;
    engine::Ref<engine::ui::Button> rewardAdBtn;
    engine::Ref<engine::ui::Button> networkBtn;
    engine::Ref<engine::ui::Button> closeBtn;

    void SetSDKState(SDKInitSuccessType adType);
    static void SetTextState(engine::ui::Text* comp, bool state);

    void OnClickPlayShortVibrateButton();
    void OnClickPlayMidVibrateButton();
    void OnClickPlayLongVibrateButton();
    void OnClickPlayInsertAdButton();
    void OnClickPlayRewardAdButton();
    void OnClickGetNetworkButton();
    static void DebugDeviceInfos();

    void RemapRefs(const engine::CloneMap& map) override;

  protected:
    void Start() override;
    void Update(float deltaTime) override;
    void OnDestroy() override;

  private:
    void Connect(const engine::Ref<engine::ui::Button>& button, void (SDKDebugManager::*action)());
    bool listening = false;
};
