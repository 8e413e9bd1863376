#include "game/GameMain.h"

#include <chrono>
#include <csignal>
#include <thread>
#include <cstdio>
#include <memory>

#include "engine/assets/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/storage/StoredSettings.h"
#include "game/data/DataManager.h"
#include "game/framework/ResourcesManager.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnStopSignal(int) { stopRequested = 1; }

// Opens the content package, then the state hub and its tables.
class GameBoot : public engine::Component {
    MUSTER_COMPONENT(GameBoot)

  protected:
    void Start() override {
        engine::Log::Info("vok opening the content package " + ResourcesManager::PackageFile().string());
        ResourcesManager::GetInstance().LoadAssetBundle([] {
            DataManager& dm = DataManager::GetInstance();
            dm.LoadingJson();
            engine::Log::Info("vok loaded " + std::to_string(dm.GetStageData().size()) + " stages and " +
                              std::to_string(dm.GetRoleData().size()) + " fighters; stage " +
                              std::to_string(dm.ud.currentStage) + ", gold " + std::to_string(dm.ud.gold));
        });
    }
};

}  // namespace

int RunGame(const engine::AppOptions& options, const std::filesystem::path& dataDirectory) {
    if (!engine::StoredSettings::Open(engine::SettingsDatabaseIn(dataDirectory)))
        engine::Log::Error("muster: the stored settings could not be opened; progress is kept in memory only");
    if (options.utc) {
        const double start = *options.utc;
        const double realStart = engine::Time::realtimeSinceStartup();
        engine::WallClock::SetSource([start, realStart] { return start + engine::Time::realtimeSinceStartup() - realStart; });
    }
    if (options.packageFile) ResourcesManager::SetPackageFile(*options.packageFile);

    std::printf("muster: no window yet; running the headless game loop%s\n",
                options.frames ? "" : " (Ctrl+C to stop)");
    std::fflush(stdout);
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    engine::Scene& scene = engine::SceneManager::CreateScene("StartScene");
    engine::GameObject::Create("airplane", scene);
    engine::GameObject::Create("Boot", scene)->AddComponent<GameBoot>();

    // A fixed step, with background loads finished before each frame ends, so
    // a headless run is the same every time. Without a frame limit it keeps
    // real time instead of spinning.
    const bool paced = !options.frames;
    for (long long frame = 0; !stopRequested && (!options.frames || frame < *options.frames); ++frame) {
        const auto frameStart = std::chrono::steady_clock::now();
        engine::Runtime::Tick(options.dt);
        engine::Assets::WaitForBackgroundWork();
        if (paced) std::this_thread::sleep_until(frameStart + std::chrono::duration<float>(options.dt));
    }

    engine::Runtime::Quit();
    engine::Runtime::Shutdown();
    engine::StoredSettings::Close();
    return 0;
}
