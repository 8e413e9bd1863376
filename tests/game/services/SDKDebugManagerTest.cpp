// The SDK diagnostics panel from its real template: the state labels, the device lines, the test
// buttons under the normal policy, and the two ways in (the log panel and the debug console).
#include "game/services/SDKDebugManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/GameReset.h"
#include "../support/RecordingAnalytics.h"
#include "engine/app/Platform.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/GameMain.h"
#include "game/data/GameConfig.h"
#include "game/framework/DebugNode.h"
#include "game/framework/EventCenter.h"
#include "game/framework/NativeController.h"
#include "game/services/AdsController.h"
#include "game/services/SDKInitType.h"
#include "game/services/VelkController.h"
#include "harness/GameHarness.h"
#include "host/HostEnvironment.h"
#include "sdk/console/DebugConsole.h"

namespace {

// Overrides nothing, so every question about a loaded ad gets the base class's answer.
class NeverReady : public AdsPlatformBase {};
// Reports a loaded interstitial and leaves the other ad kinds at the base class's answer.
class InterstitialReady : public AdsPlatformBase {
  public:
    bool IsInsertAdReady() override { return true; }
};

// Each test gets a running "Main" scene with recorded analytics, opens the panel through the
// console's own entry point, and reads the labels by object name. Much of the state is static, so
// TearDown() has to undo whatever a test sets.
class SDKDebugManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game_test::ResetGameSingletons();
        // The component types must be registered before a scene or template that uses them is
        // built, and the asset root must be set before the first built-in asset is loaded.
        RegisterGameComponents();
        harness = std::make_unique<harness::GameHarness>();
        engine::Assets::SetBuiltinRoot(std::filesystem::path(MUSTER_BUILD_DIR) / "builtin");
        analytics = std::make_shared<RecordingAnalytics>();
        // Put in place before the scene is created, so the reports of the launch go to the
        // recorder as well; a test that counts events clears them first.
        VelkController::platform = analytics;
        engine::SceneManager::CreateScene("Main");
        // Gives the launch time to settle, so what a test sees afterwards comes from its own
        // actions.
        harness->Seconds(3.0);
    }
    void TearDown() override {
        harness.reset();
        game_test::ResetGameSingletons();
        // A test may install a lambda that refers to its own local variable, so the hook must not
        // outlive that test.
        SDKDebugManager::crashReporterInitialized = nullptr;
        engine::Assets::SetBuiltinRoot({});
        engine::Platform::ResetForTests();
        DebugNode::SetDevelopmentRunForTests(std::nullopt);
    }
    SDKDebugManager& Open() {
        engine::GameObject* panel = sdk::DebugConsole::OpenSDKPanel();
        // Throws instead of using ASSERT, because a fatal assertion can only be used in a function
        // that returns void.
        if (panel == nullptr) throw std::runtime_error("no panel");
        // The panel's components start on the next frame; before that the labels are not filled in
        // and the device lines are not logged.
        harness->Frames(1);
        return *panel->GetComponent<SDKDebugManager>();
    }
    std::string Label(const char* field) {
        auto text = harness->Text(std::string("//") + field);
        // A label that is not found reads "(none)", which the state string below shows as "?"
        // rather than as a failure.
        return text ? *text : "(none)";
    }

    engine::LogCapture quiet;  // the panel's device lines stay off the console
    std::unique_ptr<harness::GameHarness> harness;
    std::shared_ptr<RecordingAnalytics> analytics;
};

}  // namespace

TEST_F(SDKDebugManagerTest, EachLabelTurnsGreenWhenItsSdkReportsAndTheAdKindsLightTheMediation) {
    bool crashReady = false;
    SDKDebugManager::crashReporterInitialized = [&] { return crashReady; };
    SDKDebugManager& panel = Open();
    // This order fixes the positions in the state string: crash reporter, af, analytics, velk, tp,
    // then the reward, insert and banner ads.
    const std::vector<const char*> fields = {
        "crashReporterStateText", "afStateText",    "analyticsSdkStateText",
        "velkStateText",          "tpStateText",    "rewardAdStateText",
        "insertAdStateText",      "bannerStateText"};
    auto states = [&] {
        std::string out;
        // One character for each label: 1 for success, 0 for failure, and ? for any other text or
        // a missing label.
        for (const char* f : fields) out += Label(f) == "成功" ? '1' : Label(f) == "失败" ? '0' : '?';
        return out;
    };
    EXPECT_EQ(states(), "00110000") << "only the two analytics parts are up at once";
    EXPECT_EQ(panel.tpStateText->color(), engine::Vector4(0.65f, 0.05f, 0.07f, 1.0f));

    EventCenter::Broadcast(SDKInitType::InitSuccess, SDKInitSuccessType::RewardInitSuccess);
    harness->Frames(1);
    // One event lights two labels: the reward ad in position six and, because an ad kind has
    // reported, tp in position five.
    EXPECT_EQ(states(), "00111100");
    EXPECT_EQ(panel.rewardAdStateText->color(), engine::Vector4(0.12f, 0.65f, 0.05f, 1.0f));
    EventCenter::Broadcast(SDKInitType::InitSuccess, SDKInitSuccessType::BannerInitSuccess);
    EventCenter::Broadcast(SDKInitType::InitSuccess, SDKInitSuccessType::AfInitSuccess);
    // No event is sent for the crash reporter. Its label changes because the panel asks the hook
    // again while it is open.
    crashReady = true;
    harness->Frames(1);
    // The crash reporter, af and the banner have joined; the 0 in position seven is the
    // interstitial, the last one to report.
    EXPECT_EQ(states(), "11111101");
    EventCenter::Broadcast(SDKInitType::InitSuccess, SDKInitSuccessType::InsertInitSuccess);
    harness->Frames(1);
    EXPECT_EQ(states(), "11111111");

    // Closed: the panel and its listener are gone.
    ASSERT_TRUE(harness->Tap("SDKDebugPanel/panel/closeBtn")) << harness->LastFailure();
    harness->Frames(1);
    EXPECT_EQ(harness->Find("SDKDebugPanel"), nullptr);
    // A listener left behind would be called by the next broadcast for a panel that is gone.
    EXPECT_EQ(EventCenter::ListenerCount(SDKInitType::InitSuccess), 0);
}

TEST_F(SDKDebugManagerTest, AUnitLoadedBeforeThePanelOpenedShowsAsLoaded) {
    // Set before the panel opens and with no event sent, so the label can only come from the panel
    // asking the ad platform as it starts. One loaded kind is enough to light tp.
    AdsController::adsInstance = std::make_shared<InterstitialReady>();
    Open();
    EXPECT_EQ(Label("insertAdStateText"), "成功");
    EXPECT_EQ(Label("tpStateText"), "成功");
    EXPECT_EQ(Label("rewardAdStateText"), "失败");
    EXPECT_EQ(Label("bannerStateText"), "失败");
}

TEST_F(SDKDebugManagerTest, TheDeviceLinesAreLoggedInTheirOrderWhenThePanelStarts) {
    engine::LogCapture log;
    Open();
    const std::vector<std::string> prefixes = {
        "设备ID：",     "设备制造商：",   "设备品牌：",   "设备处理器：", "设备型号：",     "国家：",
        "是否是平板：", "当前网络类型：", "服务提供商：", "设备内存：",   "项目发行渠道：", "系统语言："};
    // Collects the prefixes in the order logged. Equality with the expected list then fails on a
    // line that is missing, repeated or out of place.
    std::vector<std::string> lines;
    for (const auto& r : log.Records())
        for (const auto& p : prefixes)
            if (r.text.rfind(p, 0) == 0) lines.push_back(p);
    EXPECT_EQ(lines, prefixes);
    EXPECT_TRUE(log.Contains("项目发行渠道：Google"));
    EXPECT_TRUE(log.Contains("系统语言：English"));
    // Whether this is a tablet depends on the machine running the test, so either answer passes,
    // but it must be spelled with a capital letter.
    EXPECT_TRUE(log.Contains("是否是平板：False") || log.Contains("是否是平板：True"));
}

TEST_F(SDKDebugManagerTest, TheTestButtonsGoThroughTheNormalPolicy) {
    std::vector<int64_t> felt;
    host::HostEnvironment::SetVibrationHook([&](int64_t ms) { felt.push_back(ms); });
    // The mode and its flag are set before the GameConfig component is added, so the component
    // comes up with release mode already chosen.
    GameConfig::processRunMode = RunMode::Release;
    GameConfig::processRunModeSet = true;
    engine::GameObject::Create("GameConfig", *engine::SceneManager::GetActiveScene())
        ->AddComponent<GameConfig>();
    // Drops the instance left from the launch, so that Init() starts without one and takes the
    // platform that has no ads.
    AdsController::adsInstance.reset();
    AdsController::Init(std::make_shared<NeverReady>());
    Open();
    analytics->events.clear();  // the launch's own reports
    for (const char* b : {"shortVibrateBtn", "midVibrateBtn", "longVibrateBtn"})
        ASSERT_TRUE(harness->Tap(std::string("SDKDebugPanel/panel/") + b)) << harness->LastFailure();
    // The three buttons ask for 30, 100 and 500 ms, in the order tapped.
    EXPECT_EQ(felt, (std::vector<int64_t>{30, 100, 500}));

    ASSERT_TRUE(harness->Tap("SDKDebugPanel/panel/rewardAdBtn"));
    ASSERT_TRUE(harness->Tap("SDKDebugPanel/panel/rewardAdBtn"));  // inside the throttle: dropped
    // The first tap reports the click and then that no ad was available. The second adds nothing;
    // had it passed the throttle there would be more than two names.
    EXPECT_EQ(analytics->Names(), (std::vector<std::string>{"video_click", "video_noAds"}));
    EXPECT_EQ(analytics->events[0].params["video_name"], "");

    analytics->events.clear();
    // Moves the end of the last ad far into the past, so the pause required between ads does not
    // hold back the interstitial.
    AdsController::lastAdOverTime = -100.0f;
    ASSERT_TRUE(harness->Tap("SDKDebugPanel/panel/insertAdBtn"));
    EXPECT_EQ(analytics->Names(), (std::vector<std::string>{"insert_all", "insert_select", "insert_nonet"}));

    // A new capture, so its last record belongs to the tap below. The expected text is asked from
    // NativeController because the network type depends on the machine.
    engine::LogCapture log;
    ASSERT_TRUE(harness->Tap("SDKDebugPanel/panel/networkBtn"));
    // Fatal on purpose: back() on an empty list is undefined.
    ASSERT_FALSE(log.Records().empty());
    EXPECT_EQ(log.Records().back().text, NativeController::GetNetwork());
}

TEST_F(SDKDebugManagerTest, TheLogPanelAndTheConsoleOpenTheSamePanel) {
    engine::Platform::SetFlags(true, false);
    // Forces a development run; the assertion below stops the test if no node was made, since the
    // following taps go through it.
    DebugNode::SetDevelopmentRunForTests(true);
    ASSERT_NE(DebugNode::CreateIfDevelopment(), nullptr);
    harness->Frames(1);
    // The first tap unfolds the log panel and the second presses the SDK button inside it.
    ASSERT_TRUE(harness->Tap("DebugNode/Node/debugPanel/btn")) << harness->LastFailure();
    ASSERT_TRUE(harness->Tap("DebugNode/Node/debugPanel/sdkBtn")) << harness->LastFailure();
    harness->Frames(1);
    engine::GameObject* panel = harness->Find("SDKDebugPanel");
    ASSERT_NE(panel, nullptr);

    ASSERT_TRUE(harness->Tap("SDKDebugPanel/panel/closeBtn")) << harness->LastFailure();
    harness->Frames(1);
    // The first panel must be gone, otherwise finding one later would not prove that the console
    // opened it.
    ASSERT_EQ(harness->Find("SDKDebugPanel"), nullptr);

    auto prefab = engine::Assets::LoadBuiltin<engine::Prefab>(sdk::DebugConsole::kTemplatePath);
    ASSERT_NE(prefab, nullptr);
    // The tap paths below begin with this name, so the instance is named explicitly.
    prefab->Instantiate(*engine::SceneManager::GetActiveScene())->SetName("DebugConsole");
    harness->Frames(1);
    ASSERT_TRUE(harness->Tap("DebugConsole/toggleBtn")) << harness->LastFailure();
    ASSERT_TRUE(harness->Tap("DebugConsole/panel/sdkBtn")) << harness->LastFailure();
    harness->Frames(1);
    ASSERT_NE(harness->Find("SDKDebugPanel"), nullptr);
    // Called while the panel is already open. The count below looks at the roots of the persistent
    // scene, where the panel lives, and a second copy would make it 2.
    sdk::DebugConsole::OpenSDKPanel();
    int panels = 0;
    for (auto* root : engine::SceneManager::PersistentScene().GetRootGameObjects())
        panels += root->name() == "SDKDebugPanel" ? 1 : 0;
    EXPECT_EQ(panels, 1) << "opened once, brought to the front the second time";
}
