/*
 * Boots the game in a throwaway data folder and drives it frame by frame, pressing its buttons
 * through script commands as a player would. The expected cycle is RunToBoard, StartBattle,
 * RunBattle or the caller's own frame loop, then BackToBoard before the next battle. Waiting means
 * running frames until a page or flag changes, with a frame limit so a stuck game ends in a
 * failure. Failing steps leave their reason in lastError. Game state lives in process-wide
 * singletons, which are reset both before start-up and after shutdown.
 */
#include "RealGame.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "BenchResources.h"
#include "GameReset.h"
#include "engine/app/AppScriptHost.h"
#include "engine/app/CommandLine.h"
#include "engine/app/ScriptPath.h"
#include "engine/app/ScriptRunner.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "game/GameMain.h"
#include "game/board/ShowInfoPage.h"
#include "game/data/DataManager.h"
#include "game/data/GameConfig.h"
#include "game/framework/UIManager.h"

namespace bench {
namespace {

constexpr int32_t kStage = 21;
constexpr const char* kBoardPage = "Canvas/ShowInfoPage";
constexpr const char* kResultPage = "Canvas/GameOverPage";

// Level-4 swordsmen on the ten front cells, level-3 archers on the five back cells.
std::map<int32_t, int32_t> FullBoard() {
    std::map<int32_t, int32_t> board;
    for (int32_t cell = 1; cell <= 5; ++cell) board[cell] = 203;
    for (int32_t cell = 6; cell <= 15; ++cell) board[cell] = 104;
    return board;
}

// Gives each instance in this process its own folder: the first ends in -0, the next in -1.
int counter = 0;

}  // namespace

RealGame::RealGame(const RealGameOptions& options) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    game_test::ResetGameSingletons();
    dataDir = std::filesystem::temp_directory_path() /
              ("muster-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a folder left by an earlier run could otherwise supply an old
    // player record.
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    // Both driver variables must be in the environment before app.Init. A headless run leaves the
    // video driver as it is.
    if (!options.headless) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    UseBuiltResources();
    GameConfig::processRunMode = GameConfig::BuildRunMode();
    GameConfig::processRunModeSet = true;

    engine::AppOptions appOptions;
    appOptions.headless = options.headless;
    appOptions.pace = false;  // a frame's own cost, not the window's pacing
    appOptions.width = options.width;
    appOptions.height = options.height;
    appOptions.dataDir = dataDir.string();
    appOptions.utc = 1'700'000'000.0;
    if (!app.Init(appOptions)) throw std::runtime_error(app.InitError());
    StartGame();
}

RealGame::~RealGame() {
    // The app stops first, while the singletons and its data folder still exist. The error_code
    // overload keeps a failed removal from throwing out of the destructor.
    app.Shutdown();
    game_test::ResetGameSingletons();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
}

bool RealGame::BoardReady() const {
    engine::GameObject* button = engine::ScriptPath::Find("Canvas/ShowInfoPage//playBtn");
    if (button == nullptr || !button->activeInHierarchy()) return false;
    auto* play = button->GetComponent<engine::ui::Button>();
    return play != nullptr && play->interactable();
}

bool RealGame::RunToBoard(int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        // A frame runs before the first check, so even a board that is already open costs one
        // frame.
        Frame();
        if (BoardReady()) return true;
    }
    lastError = "the board page never opened";
    return false;
}

bool RealGame::Command(const std::string& line) {
    engine::AppScriptHost host(app);
    std::ostringstream out;
    engine::ScriptRunner runner(host, out);
    if (runner.RunLine(line)) return true;
    // Whatever the runner wrote becomes the reason, prefixed with the command that failed.
    lastError = line + ": " + out.str();
    return false;
}

bool RealGame::CloseAdvertisement() {
    auto shown = [](const char* path) {
        engine::GameObject* object = engine::ScriptPath::Find(path);
        return object != nullptr && object->activeInHierarchy();
    };
    if (!shown("HouseAdPage")) return true;
    // The close button may appear later than the page, so up to 3600 frames pass before the tap,
    // then up to 600 for the page to go.
    for (int i = 0; i < 60 * 60 && !shown("HouseAdPage//closeBtn"); ++i) Frame();
    if (!Command("tap HouseAdPage//closeBtn")) return false;
    for (int i = 0; i < 60 * 10 && shown("HouseAdPage"); ++i) Frame();
    if (shown("HouseAdPage")) {
        lastError = "the advertisement did not close";
        return false;
    }
    return true;
}

bool RealGame::StartBattle() {
    if (!CloseAdvertisement()) return false;
    engine::GameObject* pageObject = engine::ScriptPath::Find(kBoardPage);
    auto* page = pageObject != nullptr ? pageObject->GetComponent<ShowInfoPage>() : nullptr;
    if (page == nullptr) {
        lastError = "no board page";
        return false;
    }
    DataManager& dm = DataManager::GetInstance();
    // The record is filled and saved before IntScene runs on the page, and one frame passes before
    // the button is tapped.
    dm.ud.currentStage = kStage;
    dm.ud.actorDict = FullBoard();
    dm.ud.stageIndex = 1;  // played before: no first-time guidance
    dm.SaveUserData();
    page->IntScene();
    Frame();
    if (!Command(std::string("tap ") + kBoardPage + "//playBtn")) return false;
    // A successful tap only shows that the command ran; gameStart is what tells that a battle
    // began.
    if (!dm.gameStart) {
        lastError = "the play button did not start a battle";
        if (engine::ScriptPath::Find("HouseAdPage") != nullptr) lastError += " (an advertisement is up)";
        return false;
    }
    return true;
}

bool RealGame::BattleRunning() {
    return DataManager::GetInstance().gameStart;
}

int RealGame::RunBattle(int maxFrames) {
    for (int frame = 1; frame <= maxFrames; ++frame) {
        Frame();
        // The frame that ends the battle is included: a battle settled during the 100th call
        // returns 100.
        if (!BattleRunning()) return frame;
    }
    lastError = "the battle did not end";
    return -1;
}

bool RealGame::BackToBoard() {
    auto resultOpen = [] {
        return UIManager::GetInstance().GetActiveUIPageByName("GameOverPage") != nullptr;
    };
    for (int i = 0; i < 60 * 10 && !resultOpen(); ++i) Frame();
    if (!resultOpen()) {
        lastError = "no result page after the battle";
        return false;
    }
    // Waits in game time: an unpaced windowed frame may take far less than a 60th of a second.
    auto waitFor = [this](float seconds) {
        const float end = engine::Time::unscaledTime() + seconds;
        for (int i = 0; i < 60 * 60 && engine::Time::unscaledTime() < end; ++i) Frame();
    };
    // Its close button shows 2 s after the page opens at the latest. A win may ask for a rating on top:
    // the player closes that first.
    waitFor(2.2f);
    engine::GameObject* rating = engine::ScriptPath::Find("Canvas/RatePage");
    // No rating page is a normal case and is passed over; only a failed tap on a visible one ends
    // the return to the board.
    if (rating != nullptr && rating->activeInHierarchy() && !Command("tap Canvas/RatePage//closeBtn"))
        return false;
    waitFor(1.0f);
    if (!Command(std::string("tap ") + kResultPage + "//thankBtn")) return false;
    for (int i = 0; i < 60 * 10 && resultOpen(); ++i) Frame();
    if (resultOpen()) {
        lastError = "the result page did not close";
        return false;
    }
    // The board slides back in over a second and a half.
    waitFor(2.0f);
    return true;
}

long long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    // statm counts in pages, total size first and resident second, so the first number is read
    // only to reach the other. With 4096-byte pages, 2560 resident pages give 10,485,760 bytes.
    if (!(statm >> pages >> resident)) return 0;
    return resident * ::sysconf(_SC_PAGESIZE);
}

}  // namespace bench
