#include "game/GameMain.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "engine/app/App.h"
#include "engine/app/AppScriptHost.h"
#include "engine/app/ScriptRunner.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/DataManager.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/DebugNode.h"
#include "game/framework/FrameworkComponents.h"
#include "game/framework/GameCommon.h"
#include "game/framework/ResourcesManager.h"
#include "game/pages/HandBookCell.h"
#include "host/HostEnvironment.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnStopSignal(int) {
    stopRequested = 1;
}

// Opens the content package, then the state hub and its tables, and shows
// how far it got on the loading bar of the start scene.
class GameBoot : public engine::Component {
    MUSTER_COMPONENT(GameBoot)

  protected:
    void Start() override {
        engine::Log::Info("vok opening the content package " + ResourcesManager::PackageFile().string());
        engine::Ref<GameBoot> self(this);
        ResourcesManager::GetInstance().LoadAssetBundle([self] {
            DataManager& dm = DataManager::GetInstance();
            dm.LoadingJson();
            engine::Log::Info("vok loaded " + std::to_string(dm.GetStageData().size()) + " stages and " +
                              std::to_string(dm.GetRoleData().size()) + " fighters; stage " +
                              std::to_string(dm.ud.currentStage) + ", gold " +
                              GameCommon::GetShowStr(dm.ud.gold));
            if (GameBoot* boot = self.Get()) boot->ShowProgress(1.0f);
            if (AlwaysAdHere* service = AlwaysAdHere::GetInstance())
                service->ResumeMusic(AlwaysAdHere::kMusicPath);
        });
    }

  private:
    void ShowProgress(float share) {
        if (auto* bar = engine::GameObject::Find("Canvas/loadingNode/bar/progress"))
            if (auto* image = bar->GetComponent<engine::ui::Image>()) image->SetFillAmount(share);
        if (auto* label = engine::GameObject::Find("Canvas/loadingNode/loadingPercent"))
            if (auto* text = label->GetComponent<engine::ui::Text>())
                text->SetText(std::to_string(static_cast<int>(share * 100.0f + 0.5f)) + "%");
    }
};

}  // namespace

void RegisterGameComponents() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterFrameworkComponents();
    InstallFrameworkLoaders();
    RegisterAlwaysAdHere();
    RegisterHandbookComponents();
    DebugNode::RegisterComponent();
}

void StartGame() {
    RegisterGameComponents();
    engine::SceneManager::LoadScene("StartScene");
    DebugNode::CreateIfDevelopment();  // the on-screen log of development runs
    if (engine::Scene* scene = engine::SceneManager::GetActiveScene())
        engine::GameObject::Create("GameBoot", *scene)->AddComponent<GameBoot>();
}

int RunGame(const engine::AppOptions& options, const std::filesystem::path& dataDirectory) {
    engine::AppOptions appOptions = options;
    appOptions.dataDir = dataDirectory.string();
    if (options.packageFile) ResourcesManager::SetPackageFile(*options.packageFile);

    engine::App app;
    if (!app.Init(appOptions)) return 1;  // the app logged the one line saying why
    host::HostEnvironment::SetEditor(options.editor);
    const glm::ivec2 screen = app.DrawableSize();
    host::HostEnvironment::SetScreenSize(screen.x, screen.y);
    if (options.scene)
        engine::SceneManager::LoadScene(*options.scene);
    else
        StartGame();

    int exitCode = 0;
    if (options.script) {
        engine::AppScriptHost host(app);
        engine::ScriptRunner runner(host);
        exitCode = runner.LoadFile(*options.script) ? runner.Run() : 1;
    } else {
        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);
        // A headless run without a frame limit keeps real time instead of spinning.
        const bool paced = app.IsHeadless() && !options.frames;
        while (app.IsRunning() && !stopRequested) {
            const auto frameStart = std::chrono::steady_clock::now();
            app.StepFrame();
            if (paced) std::this_thread::sleep_until(frameStart + std::chrono::duration<float>(options.dt));
        }
    }
    app.Shutdown();
    return exitCode;
}
