#include "game/sim/SimSession.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <system_error>

#include <unistd.h>

#include "engine/app/App.h"
#include "engine/app/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/storage/StoredSettings.h"
#include "game/GameMain.h"
#include "game/battle/BattleEngine.h"
#include "game/battle/Role.h"
#include "game/board/ShowInfoPage.h"
#include "game/data/ConstType.h"
#include "game/data/DataManager.h"
#include "game/data/GameConfig.h"
#include "game/data/StartScene.h"
#include "game/framework/ResourcesManager.h"
#include "game/framework/UIManager.h"
#include "game/pages/GameOverPage.h"
#include "game/pages/NewRolePage.h"
#include "game/pages/OffLinePage.h"
#include "game/sim/SimProfile.h"
#include "host/HostEnvironment.h"

namespace {

// A wall clock every run starts from, so offline hours and dates repeat exactly.
constexpr double kStartUtc = 1'700'000'000.0;
// Longest a stage's battle may last before the run calls the game stuck (game seconds).
constexpr double kBattleLimit = 600.0;

// A data folder of the run's own, removed when the run ends.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "muster-sim-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

struct Cell {
    int32_t index = 0;
    int32_t id = 0;
    const RoleData* row = nullptr;
};

class Driver {
  public:
    Driver(engine::App& app, const SimProfile& profile, uint64_t seed)
        : app(app), profile(profile), random(seed) {}

    // ---- time ----
    double Now() const { return engine::Time::realtimeSinceStartup(); }
    void Frames(int n) {
        for (int i = 0; i < n && app.IsRunning(); ++i) app.StepFrame();
    }
    void Wait(double seconds) {
        const double until = Now() + seconds;
        while (Now() < until && app.IsRunning()) app.StepFrame();
    }
    // A person's pause: the given seconds, a little more or less by the seed. One frame runs (so the
    // game sees the action's frame, as after a real tap); the rest is counted, not stepped, which keeps
    // the run fast. Waits the game itself imposes (battles, showcases, page delays) are stepped.
    void Pause(double seconds) {
        const double pause = seconds * std::uniform_real_distribution<double>(0.8, 1.2)(random);
        const double before = Now();
        Frames(1);
        extraSeconds += std::max(0.0, pause - (Now() - before));
    }
    bool WaitFor(const std::function<bool()>& done, double limit) {
        const double until = Now() + limit;
        while (!done()) {
            if (Now() > until || !app.IsRunning()) return false;
            app.StepFrame();
        }
        return true;
    }

    // ---- what is on the screen ----
    template <class T>
    static T* Page(const std::string& name) {
        return dynamic_cast<T*>(UIManager::GetInstance().GetActiveUIPageByName(name));
    }
    static ShowInfoPage* Board() { return Page<ShowInfoPage>("ShowInfoPage"); }
    static bool On(engine::ui::Button* button) {
        return button != nullptr && button->gameObject()->activeSelf();
    }
    static bool On(engine::GameObject* object) { return object != nullptr && object->activeSelf(); }
    static DataManager& Dm() { return DataManager::GetInstance(); }
    static UserData& Ud() { return DataManager::GetInstance().ud; }

    std::vector<Cell> Fighters() const {
        std::vector<Cell> cells;
        for (const auto& [index, id] : Ud().actorDict) cells.push_back({index, id, Dm().GetRoleByID(id)});
        return cells;
    }

    // ---- actions, each as a person does it, with the time it takes ----
    void Tap(const std::function<void()>& handler) {
        handler();
        Pause(profile.TapSeconds());
    }
    void Drag(ShowInfoPage& board, int32_t from, int32_t to) {
        board.OnFloorPointerDown(from);
        board.OnFloorPointerEnter(to);
        board.OnFloorPointerUp(to);
        ++drags;
        Pause(profile.DragSeconds());
        // A new level plays its showcase and opens the new-fighter page; the person closes it.
        if (!board.clickActor) {
            WaitFor([] { return Page<NewRolePage>("NewRolePage") != nullptr; }, 10.0);
            Pause(profile.ReadSeconds());
            if (NewRolePage* page = Page<NewRolePage>("NewRolePage")) page->OnContinueBtnClicked();
            WaitFor([&board] { return board.clickActor && Page<NewRolePage>("NewRolePage") == nullptr; },
                    10.0);
            Frames(1);
        }
    }
    void Video() {
        ++videos;
        extraSeconds += profile.VideoSeconds();
    }

    // Every page the run does not play on (rating prompt, network notice) is closed as a person would.
    void CloseStrayPages() {
        for (const char* name :
             {"RatePage", "CheckNetWorkPage", "TipsPage", "SettingPage", "HandBookPage", "ExtraCashPage"}) {
            if (UIManager::GetInstance().GetActiveUIPageByName(name) != nullptr) {
                Pause(profile.ReadSeconds());
                UIManager::GetInstance().PopPage(std::string(name), AnimationType::None);
                Frames(1);
            }
        }
    }

    // The offline page, when it is open: collected (doubled through a video when the profile watches).
    void CollectOffline() {
        OffLinePage* page = Page<OffLinePage>("OffLinePage");
        if (page == nullptr) return;
        Pause(profile.ReadSeconds());
        if (profile.DoublesOffline()) {
            Video();
            page->OnAdBtnClicked();
        } else {
            page->OnGetBtnClicked();
        }
        WaitFor([] { return Page<OffLinePage>("OffLinePage") == nullptr; }, 10.0);
        Frames(1);
    }

    // ---- the board between battles ----
    // The guided stages: whatever the guidance shows, in its order.
    void GuidedVisit(ShowInfoPage& board) {
        for (int step = 0; step < 8; ++step) {
            const bool onSummon = On(board.summonBtn);
            if (onSummon && On(board.addLongGoldBtn) && board.GetLongCost() <= Ud().gold) {
                ++bought;
                Tap([&board] { board.OnAddLongGoldBtnClicked(); });
            } else if (onSummon && On(board.addShortGoldBtn) && board.GetShortCost() <= Ud().gold) {
                ++bought;
                Tap([&board] { board.OnAddShortGoldBtnClicked(); });
            } else if (!On(board.playBtn) && Ud().actorDict.count(3) != 0) {
                const RoleData* row = Dm().GetRoleByID(Ud().actorDict.at(3));
                if (row == nullptr || row->type != 1) break;
                Drag(board, 3, 13);
            } else {
                break;
            }
        }
    }

    // Rank of a cell in the order a kind fills the board: lower is further forward for melee and
    // further back for ranged, as the game places them.
    static int Rank(int32_t type, int32_t cell) {
        const auto& order = type == 1 ? ConstType::emptyPriorityNear : ConstType::emptyPriorityFar;
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == cell) return static_cast<int>(i);
        return 99;
    }

    // One merge of an equal pair, the one further from its kind's best cells dragged onto the other.
    bool MergeOne(ShowInfoPage& board) {
        std::map<int32_t, std::vector<Cell>> byId;
        for (const Cell& c : Fighters())
            if (c.row != nullptr && c.row->upgradeId != 0) byId[c.id].push_back(c);
        for (auto& [id, cells] : byId) {
            if (cells.size() < 2) continue;
            const int32_t type = cells[0].row->type;
            std::sort(cells.begin(), cells.end(), [type](const Cell& a, const Cell& b) {
                return Rank(type, a.index) < Rank(type, b.index);
            });
            Drag(board, cells[1].index, cells[0].index);
            return true;
        }
        return false;
    }
    void MergeAll(ShowInfoPage& board) {
        for (int guard = 0; guard < 64 && MergeOne(board); ++guard) {
        }
    }

    // Highest levels forward: melee by level on the front cells, ranged by level on the back cells.
    void Arrange(ShowInfoPage& board) {
        std::vector<Cell> cells = Fighters();
        if (cells.size() >= 15) return;     // no free cell to move through
        std::map<int32_t, int32_t> target;  // current cell -> wanted cell
        std::vector<bool> taken(16, false);
        for (int32_t type : {1, 2}) {
            std::vector<Cell> kind;
            for (const Cell& c : cells)
                if (c.row != nullptr && c.row->type == type) kind.push_back(c);
            std::stable_sort(kind.begin(), kind.end(), [type](const Cell& a, const Cell& b) {
                if (a.row->level != b.row->level) return a.row->level > b.row->level;
                return Rank(type, a.index) < Rank(type, b.index);
            });
            const auto& order = type == 1 ? ConstType::emptyPriorityNear : ConstType::emptyPriorityFar;
            size_t next = 0;
            for (const Cell& c : kind) {
                while (next < order.size() && taken[static_cast<size_t>(order[next])]) ++next;
                if (next >= order.size()) break;
                target[c.index] = order[next];
                taken[static_cast<size_t>(order[next])] = true;
            }
        }
        for (int guard = 0; guard < 40; ++guard) {
            std::map<int32_t, int32_t> occupied;
            for (const auto& [index, id] : Ud().actorDict) occupied[index] = id;
            bool moved = false;
            bool misplaced = false;
            for (auto it = target.begin(); it != target.end(); ++it) {
                const int32_t from = it->first;
                const int32_t to = it->second;
                if (from == to) continue;
                misplaced = true;
                if (occupied.count(to) == 0) {
                    Drag(board, from, to);
                    target.erase(it);
                    target[to] = to;
                    moved = true;
                    break;
                }
            }
            if (!misplaced) return;
            if (moved) continue;
            // Only cycles are left: park one of them on a free cell that no fighter wants.
            int32_t park = 0;
            for (int32_t c = 1; c <= 15 && park == 0; ++c)
                if (occupied.count(c) == 0 && !taken[static_cast<size_t>(c)]) park = c;
            if (park == 0) return;
            for (auto it = target.begin(); it != target.end(); ++it) {
                if (it->first == it->second) continue;
                const int32_t wanted = it->second;
                Drag(board, it->first, park);
                target.erase(it);
                target[park] = wanted;
                break;
            }
        }
    }

    // From stage 3 on: buy, take the offers the profile takes, merge, arrange.
    void Visit(ShowInfoPage& board) {
        MergeAll(board);
        int videosThisVisit = 0;
        for (int guard = 0; guard < 400; ++guard) {
            if (!On(board.summonBtn)) break;  // 15 fighters
            if (profile.TakesSuperOffer() && On(board.addShortSuperAdBtn)) {
                Video();
                Tap([&board] { board.OnAddShortSuperAdBtnClicked(); });
                MergeAll(board);
                continue;
            }
            if (profile.TakesSuperOffer() && On(board.addLongSuperAdBtn)) {
                Video();
                Tap([&board] { board.OnAddLongSuperAdBtnClicked(); });
                MergeAll(board);
                continue;
            }
            const bool shortGold = On(board.addShortGoldBtn);
            const bool longGold = On(board.addLongGoldBtn);
            if (shortGold || longGold) {
                const bool takeShort =
                    shortGold && (!longGold || board.GetShortCost() <= board.GetLongCost());
                ++bought;
                if (takeShort)
                    Tap([&board] { board.OnAddShortGoldBtnClicked(); });
                else
                    Tap([&board] { board.OnAddLongGoldBtnClicked(); });
                MergeAll(board);
                continue;
            }
            if (profile.TakesRecruitVideos() && videosThisVisit < profile.RecruitVideosPerVisit()) {
                ++videosThisVisit;
                Video();
                if (On(board.addShortAdBtn))
                    Tap([&board] { board.OnAddShortAdBtnClicked(); });
                else if (On(board.addLongAdBtn))
                    Tap([&board] { board.OnAddLongAdBtnClicked(); });
                else
                    break;
                MergeAll(board);
                continue;
            }
            break;
        }
        Arrange(board);
    }

    // ---- one battle and its result page; false when the game got stuck ----
    bool Battle(ShowInfoPage& board, SimStageResult& result) {
        int64_t mine = 0;
        int64_t theirs = 0;
        for (const auto& ref : Dm().mySelfActors)
            if (const Role* r = ref.Get(); r != nullptr && r->roleData != nullptr) mine += r->roleData->fight;
        for (const auto& ref : Dm().enemyActors)
            if (const Role* r = ref.Get(); r != nullptr && r->roleData != nullptr)
                theirs += r->roleData->fight;
        result.playerScore = mine;
        result.enemyScore = theirs;
        int32_t topShort = 0;
        int32_t topLong = 0;
        for (const Cell& c : Fighters()) {
            if (c.row == nullptr) continue;
            int32_t& top = c.row->type == 1 ? topShort : topLong;
            top = std::max(top, c.row->level);
        }
        result.topShort = topShort;
        result.topLong = topLong;

        const int32_t stage = Ud().currentStage;
        Tap([&board] { board.OnPlayBtnClicked(); });
        const double start = Now() - profile.TapSeconds();
        if (!WaitFor([] { return !Dm().gameStart; }, kBattleLimit)) return false;
        result.battleSeconds = Now() - start;
        // Read at once: a win moves the record on, except on the table's last stage, which it keeps.
        lastWon = Ud().currentStage != stage || BattleEngine::GetInstance().lastStageWon;
        ++result.attempts;
        if (!WaitFor([] { return Page<GameOverPage>("GameOverPage") != nullptr; }, 10.0)) return false;
        Frames(1);
        GameOverPage* page = Page<GameOverPage>("GameOverPage");
        if (page == nullptr) return false;
        const int wanted = profile.WheelMultiplier();
        if (wanted > 0) {
            Pause(profile.ReadSeconds());
            // Stop the pointer on a sector that pays the profile's multiplier (one turn takes 2 s).
            WaitFor([page, wanted] { return page->scale == wanted; }, 4.0);
            Video();
            page->SpinBtnClicked();
        } else {
            WaitFor([page] { return page->thankBtn && page->thankBtn->gameObject()->activeSelf(); }, 5.0);
            Pause(profile.ReadSeconds());
            page->ThankBtnClicked();
        }
        if (!WaitFor([] { return Page<GameOverPage>("GameOverPage") == nullptr; }, 10.0)) return false;
        CloseStrayPages();
        CollectOffline();
        // The board's controls come back after the show (or scene change) animation.
        ShowInfoPage* next = Board();
        if (next == nullptr) return false;
        WaitFor([next] { return On(next->info); }, 10.0);
        return true;
    }

    // ---- offline: the app is left for some hours, then the clock credits them ----
    void AwayFor(ShowInfoPage& board, int hours) {
        engine::StoredSettings::Save();
        app.AdvanceWallClock(hours * 3600.0);
        OffLinePage::RunOfflineClock();
        Frames(1);
        if (Page<OffLinePage>("OffLinePage") == nullptr) board.OnOffLineClicked();
        Frames(1);
        CollectOffline();
    }

    engine::App& app;
    const SimProfile& profile;
    std::mt19937_64 random;
    int videos = 0;
    bool lastWon = false;
    int drags = 0;
    int bought = 0;
    double extraSeconds = 0.0;  // a person's time beyond the game clock: taps, videos
};

}  // namespace

bool SimSession::Run(const SimRunPlan& plan, const SimProfile& profile, const StageSink& onStage,
                     std::string& error) {
    TempFolder folder;
    if (folder.path.empty()) {
        error = "cannot make a temporary data folder";
        return false;
    }
    engine::Log::SetConsoleEnabled(false);  // the game's own lines would drown the table
    // The game's own draws (the recruit offers) and the player's pauses follow the run's seed.
    engine::Random::SetSeed(plan.seed);
    // The A/B draw decides the tables: 5 is group "b" (the 101 tables), 0 is group "a" (103).
    StartScene::drawABVersion = [tables = plan.tables] { return tables == "101" ? 5 : 0; };
    GameConfig::processRunMode = RunMode::Debug;  // no advertisement network: videos are granted at once
    GameConfig::processRunModeSet = true;
    if (!plan.packageFile.empty()) ResourcesManager::SetPackageFile(plan.packageFile);

    engine::AppOptions options;
    options.headless = true;
    options.dataDir = folder.path.string();
    options.utc = kStartUtc;
    engine::App app;
    if (!app.Init(options)) {
        error = "the game did not start: " + app.InitError();
        return false;
    }
    host::HostEnvironment::SetScreenSize(options.width, options.height);
    StartGame();

    Driver driver(app, profile, engine::Random::StreamSeed("sim.player"));
    double stageClock = driver.Now();  // a new player's first stage includes the loading page
    bool ok = driver.WaitFor([] { return Driver::Board() != nullptr; }, 20.0);
    if (!ok) error = "the main page never opened";
    if (ok) {
        DataManager& dm = DataManager::GetInstance();
        dm.showRewardAd = false;  // a video the profile watches grants at once; its time is counted
        dm.showInsertAd = false;
        driver.Frames(2);
    }
    int stagesThisSession = 0;
    while (ok) {
        ShowInfoPage* board = Driver::Board();
        UserData& ud = DataManager::GetInstance().ud;
        const int32_t stage = ud.currentStage;
        if (stage > plan.lastStage) break;
        if (DataManager::GetInstance().GetStageByID(stage) == nullptr) break;  // the tables end here
        SimStageResult result;
        result.stage = stage;
        result.goldBefore = ud.gold;
        driver.videos = 0;
        driver.bought = 0;
        driver.extraSeconds = 0.0;
        while (true) {
            board = Driver::Board();
            if (board == nullptr) {
                ok = false;
                error = "the main page is gone at stage " + std::to_string(stage);
                break;
            }
            driver.CloseStrayPages();
            driver.CollectOffline();
            if (stage <= 2)
                driver.GuidedVisit(*board);
            else
                driver.Visit(*board);
            if (!driver.Battle(*board, result)) {
                ok = false;
                error = "the game got stuck in a battle of stage " + std::to_string(stage);
                break;
            }
            if (driver.lastWon) {
                result.won = true;
                break;
            }
            if (result.attempts >= plan.maxAttempts) break;
        }
        if (!ok) break;
        board = Driver::Board();
        result.goldAfter = ud.gold;
        if (board != nullptr) {
            result.shortPrice = board->GetShortCost();
            result.longPrice = board->GetLongCost();
        }
        result.videos = driver.videos;
        result.bought = driver.bought;
        result.playSeconds = driver.Now() - stageClock + driver.extraSeconds;
        stageClock = driver.Now();
        if (stage >= plan.firstStage) onStage(result);
        if (!result.won) break;               // the curve breaks here: later stages are out of reach
        if (ud.currentStage == stage) break;  // the last stage of the tables was won
        ++stagesThisSession;
        if (profile.OfflineHours() > 0 && profile.StagesPerSession() > 0 &&
            stagesThisSession >= profile.StagesPerSession() && board != nullptr) {
            stagesThisSession = 0;
            driver.AwayFor(*board, profile.OfflineHours());
            stageClock = driver.Now();  // the hours away are not play time
        }
    }
    app.Shutdown();
    StartScene::drawABVersion = nullptr;
    return ok;
}
