/*
 * Runs the loading page from its first frame to the opening of the main page. Start settles the
 * A/B group and the start counters, then requests the content package; its callback counts one
 * step and starts LoadingTask, which reads the tables and preloads models, counting a step for
 * each. Update runs alongside and shares currentLoad, totalLoad and tabCount with the task: it
 * draws the share done and calls changePage once the steps and the minimum time are both complete.
 */
#include "game/data/StartScene.h"
#include "engine/core/Random.h"
#include "engine/core/ResetRegistry.h"
#include "game/framework/StorageNotices.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <optional>
#include <random>
#include <set>
#include <type_traits>

#include "engine/anim/Tween.h"
#include "engine/app/Platform.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/PrefabLink.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/storage/StoredSettings.h"
#include "game/data/DataManager.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/ResourcesManager.h"
#include "game/framework/UIManager.h"
#include "game/services/AdsController.h"
#include "game/services/AnalyticsController.h"

using engine::GameObject;
using engine::Log;
using engine::Ref;
using engine::StoredSettings;

namespace {

MUSTER_REGISTER_RESET("StartScene.drawABVersion", Game, [] { StartScene::drawABVersion = nullptr; });

template <class T>
void ReadLink(const nlohmann::json& fields, const char* key, engine::PrefabReadContext& context,
              engine::Ref<T>& out) {
    engine::ReadPrefabLink(fields, key, context, out, "StartScene");
}

// Whole decimal number, or nothing.
std::optional<int32_t> ParseId(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    int32_t value = 0;
    // from_chars skips no leading spaces, hence the trimming above. It stops at the first
    // non-digit, so the end pointer must be checked too: "12a" parses 12 but is rejected. A number
    // too large for int32_t is reported through ec and also gives nothing.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

void StartScene::RegisterComponent() {
    engine::ComponentRegistry::Register<StartScene>(
        [](StartScene& page, const nlohmann::json& f, engine::PrefabReadContext& c) {
            ReadLink(f, "progress", c, page.progress);
            ReadLink(f, "loadingNode", c, page.loadingNode);
            ReadLink(f, "loadingPercent", c, page.loadingPercent);
            c.Read(f, "loadingTime", page.loadingTime);
        });
}

UIPageFields StartScene::BindableFields() {
    return {PageField("progress", &StartScene::progress), PageField("loadingNode", &StartScene::loadingNode),
            PageField("loadingPercent", &StartScene::loadingPercent)};
}

void StartScene::RemapRefs(const engine::CloneMap& map) {
    // Links read from the template must follow the page into a clone. A new Ref field needs an
    // entry here as well as in RegisterComponent and BindableFields.
    progress = map.Remap(progress);
    loadingNode = map.Remap(loadingNode);
    loadingPercent = map.Remap(loadingPercent);
}

int32_t StartScene::DrawABVersion() {
    if (drawABVersion) return drawABVersion();
    // Static, so repeated draws continue one sequence. Both bounds below are inclusive: 20
    // numbers, five for each letter of ABFlagFor.
    static engine::RandomStream generator{"startscene.abVersion"};
    return std::uniform_int_distribution<int32_t>(0, 19)(generator);
}

void StartScene::Start() {
    // One finger at a time: a second touch would start a second drag on the board.
    engine::Input::SetMultiTouchEnabled(false);
    oldPercent = 0.0f;

    DataManager& dm = DataManager::GetInstance();
    int32_t group = StoredSettings::GetInt(kABVersionKey, -1);
    // -1 means no group was ever stored, which is why a draw must not return it. The stored number
    // also keeps the gold gift from being given again, so both belong in this branch. The letter
    // is not stored but derived from the number at each start.
    if (group == -1) {
        group = DrawABVersion();
        StoredSettings::SetInt(kABVersionKey, group);
        StoredSettings::Save();
        Log::Info("vok abflag:" + std::to_string(group));
        dm.ud.gold += kFirstStartGold;
        dm.SaveUserData();
    }
    dm.abFlag = ABFlagFor(group);
    engine::Tween::DelayedCall(
        2.0f, [] { AnalyticsController::SetABTest1GroupProperty(DataManager::GetInstance().abFlag); });

    UIManager::GetInstance().InitScene("StartScene");
    // The callback may run after the page is gone, so it holds a Ref and checks it instead of
    // capturing this.
    Ref<StartScene> self(this);
    ResourcesManager::GetInstance().LoadAssetBundle([self] {
        StartScene* page = self.Get();
        if (page == nullptr) return;
        page->currentLoad += 1;
        page->startChange();
    });

    const std::string startTimes = StartTimesKey(engine::Platform::VersionText());
    StoredSettings::SetInt(startTimes, StoredSettings::GetInt(startTimes, 0) + 1);
    StoredSettings::GetInt(kIsFirstKey, 1);
    StoredSettings::SetInt(kIsFirstKey, 0);
    const std::string today = TodayKey();
    StoredSettings::GetInt(today, 1);
    StoredSettings::SetInt(today, 0);

    engine::Tween::DelayedCall(3.0f, [] { AdsController::ShowBanner(); });
}

void StartScene::Update(float deltaTime) {
    useTime += deltaTime;
    const float shown = ShownProgress();
    if (progress) progress->SetFillAmount(shown);
    if (loadingPercent) loadingPercent->SetText(PercentText(shown));
    // Both conditions are needed: fast loading still waits for loadingTime, and slow loading holds
    // the page longer. The changed flag makes the switch happen once although Update keeps
    // running.
    if (useTime >= loadingTime && currentLoad >= totalLoad + tabCount && !changed) {
        changed = true;
        changePage();
    }
}

float StartScene::ShownProgress() {
    const int32_t steps = totalLoad + tabCount;
    const float share = steps > 0 ? static_cast<float>(currentLoad) / static_cast<float>(steps) : 1.0f;
    // The share can drop when tabCount goes from its initial 1 to the real count. With 8 models,
    // the package alone gives 1/3, then the tables give 2/10; the bar stays at 33% until 4/10
    // passes it.
    if (share >= oldPercent) oldPercent = share;
    return std::min(oldPercent, 1.0f);
}

void StartScene::startChange() {
    StartTask(LoadingTask());
}

engine::Task StartScene::LoadingTask() {
    DataManager& dm = DataManager::GetInstance();
    dm.LoadingJson();
    // Needs the tables loaded just above. Without a stage row, the board's fighters are still
    // preloaded.
    const StageData* stage = dm.GetStageByID(dm.ud.currentStage);
    if (stage == nullptr)
        Log::Error("vok StartScene: no stage " + std::to_string(dm.ud.currentStage) +
                   " to preload enemies of");
    preloadList = PreloadList(dm.ud.actorDict, stage != nullptr ? std::string_view(stage->roleIds) : "");
    // Changed together with currentLoad before the first co_await, so no frame sees one without
    // the other. Until then the initial 1 keeps the total at 3, above the single step counted, and
    // the page cannot switch early. An empty list gives 2 of 2 steps, which is complete.
    tabCount = static_cast<int32_t>(preloadList.size());
    currentLoad += 1;
    co_await engine::NextFrame();

    // A copy: the list belongs to the page, the frames in between belong to everyone.
    const std::vector<int32_t> ids = preloadList;
    for (int32_t id : ids) {
        if (const RoleData* role = DataManager::GetInstance().GetRoleByID(id))
            DataManager::GetInstance().PreloadModel(role->model);
        else
            Log::Error("vok StartScene: no fighter " + std::to_string(id) + " to preload");
        // Counted for an unknown fighter too; otherwise currentLoad would never reach the total
        // and the page would never switch.
        currentLoad += 1;
        co_await engine::NextFrame();
    }
}

void StartScene::changePage() {
    if (openMainPage)
        openMainPage();
    else
        Log::Error("vok StartScene: the main page is not installed");
    if (loadingNode) loadingNode->SetActive(false);
    StorageNotices::ShowStartNotices();
    if (AlwaysAdHere* audio = AlwaysAdHere::GetInstance()) audio->ResumeMusic(kMusicPath);
}

void StartScene::ClickedAnyWhere() {
    Log::Info("vok ad ClickedAnyWhere");
}

void StartScene::CheckAdvice() {
    // Integer division rounds down: 5800 MB is reported as 5.
    const int32_t memoryGB = engine::Platform::SystemMemorySizeMB() / 1024;
    const bool isPad = engine::Platform::IsTablet();
    AnalyticsController::SetDeviceMemorySizeProperty(memoryGB);
    AnalyticsController::SetDeviceIsPadProperty(isPad ? 1 : 0);
    Log::Info("vok memory size:" + std::to_string(memoryGB) + " isPad:" + (isPad ? "True" : "False"));
}

std::string StartScene::ABFlagFor(int32_t group) {
    // Each test relies on the ones before it, so the order matters. Every number gets a letter:
    // negatives fall into "a", and 20 or more into "d".
    if (group < 5) return "a";
    if (group < 10) return "b";
    if (group < 15) return "c";
    return "d";
}

std::vector<int32_t> StartScene::PreloadList(const std::map<int32_t, int32_t>& actorDict,
                                             std::string_view enemyRoleIds) {
    std::vector<int32_t> list;
    std::set<int32_t> seen;
    auto add = [&](int32_t id) {
        // The set rejects repeats while the vector keeps first-seen order: board ids 101, 102, 101
        // with enemies "102, 201" give 101, 102, 201.
        if (seen.insert(id).second) list.push_back(id);
    };
    for (const auto& [cell, id] : actorDict) add(id);
    while (!enemyRoleIds.empty()) {
        const std::size_t comma = enemyRoleIds.find(',');
        const std::string_view piece = enemyRoleIds.substr(0, comma);
        // A bad piece is logged and skipped, and the rest still count. "101,,102" logs the empty
        // middle piece, while a trailing comma leaves nothing to read and ends the loop silently.
        if (std::optional<int32_t> id = ParseId(piece))
            add(*id);
        else
            Log::Error("vok StartScene: enemy id \"" + std::string(piece) + "\" is not a number");
        if (comma == std::string_view::npos) break;
        enemyRoleIds.remove_prefix(comma + 1);
    }
    return list;
}

std::string StartScene::DayKey(int year, int month, int day) {
    return std::to_string(year) + std::to_string(month) + std::to_string(day);
}

std::string StartScene::TodayKey() {
    const std::time_t now = static_cast<std::time_t>(engine::WallClock::NowUnixSeconds());
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0, so March 2025 arrives as 125 and 2.
    return DayKey(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string StartScene::StartTimesKey(std::string_view versionText) {
    return kStartTimesKey + std::string(versionText);
}

std::string StartScene::PercentText(float shown) {
    // Rounds to the nearest whole number, halves upward: 0.125 becomes 12.5 and shows "13%".
    return std::to_string(static_cast<long>(std::lround(static_cast<double>(shown) * 100.0))) + "%";
}
