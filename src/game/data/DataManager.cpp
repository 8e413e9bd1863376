/*
 * Creates the single hub on first use, restores the player's record and then serves tables,
 * prices, fighters, models and settings to the rest of the game. The record is checked twice: when
 * the hub is built, without table bounds, and again at the end of LoadingJson, when stages and
 * fighters are known. Text that cannot be read or needs repair is copied to a separate key before
 * the main record is written again. Lookups report a miss through a null pointer, zero, an empty
 * result or an infinite price, so callers must test for these.
 */
#include "game/data/DataManager.h"
#include "engine/core/ResetRegistry.h"
#include "game/framework/StorageNotices.h"

#include <limits>
#include <set>

#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"
#include "game/battle/Role.h"
#include "game/data/ExcelManager.h"
#include "game/data/SettingType.h"
#include "game/framework/EventManager.h"
#include "game/framework/UserEventType.h"

namespace {

std::unique_ptr<DataManager>& Instance() {
    MUSTER_REGISTER_RESET("DataManager", Game, &DataManager::ResetForTests);
    static std::unique_ptr<DataManager> instance;
    return instance;
}

// Splits at ',' keeping empty pieces, as the stage table's lists are written.
std::vector<std::string> SplitComma(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        // Empty pieces count: "3,,5" gives "3", "" and "5", and an empty text gives one empty
        // piece. This keeps positions aligned when two lists are read side by side.
        pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return pieces;
}

// Null marks a type without a key; reading such a type gives 0 and writing it stores no value.
const char* SettingKey(int32_t type) {
    switch (type) {
        case static_cast<int32_t>(SettingType::Sound):
            return "SETTING_SOUND";
        case static_cast<int32_t>(SettingType::Effect):
            return "SETTING_EFFECT";
        case static_cast<int32_t>(SettingType::Vibrate):
            return "SETTING_VIBRATE";
        default:
            return nullptr;
    }
}

}  // namespace

DataManager& DataManager::GetInstance() {
    auto& instance = Instance();
    // The pointer is filled only after the constructor returns. Nothing the constructor calls may
    // therefore call GetInstance, or it would start building another hub. Plain new is used
    // because the constructor is private.
    if (!instance) instance.reset(new DataManager());
    return *instance;
}

void DataManager::ResetForTests() {
    auto& instance = Instance();
    // The game never drops the hub; a test reset does, and the bus must not keep calling it.
    if (instance)
        EventManager::GetInstance().RemoveListener(
            std::string(EnumMemberName(UserEventType::LanguageChanged)), instance.get(),
            &DataManager::OnLanguageChanged);
    instance.reset();
}

DataManager::DataManager() {
    // Starts with the whole waiting time; while superAdTimeCold is above zero the recruit page
    // makes no super offer.
    superAdTimeCold = GlobalData::superAdTime;
    mainThreadSyncContext = std::this_thread::get_id();
    ReadUserData();
    InitLanguage();

    // The plane is looked up once, here, so the scene must already hold it when the hub is first
    // used. Otherwise the reference stays empty and FlyPlane only logs.
    if (engine::GameObject* plane = engine::GameObject::Find("airplane")) {
        airplane = plane;
        plane->SetActive(false);
        auto p = plane->transform().localPosition();
        plane->transform().SetLocalPosition({-16.0f, p.y, p.z});
    } else {
        engine::Log::Warning("vok DataManager: no scene object named airplane, the supply plane stays away");
    }
}

// Ends with a usable record in each case: a new player when nothing is stored, the stored one with
// repairs when it can be read, or a new player when reading throws UserDataError.
void DataManager::ReadUserData() {
    std::string text = engine::StoredSettings::GetString(kUserDataKey, "");
    if (text.empty()) {
        ud = UserData::NewPlayer();
        return;
    }
    try {
        ud = UserData::GetUserData(text);
        // The tables are not loaded yet: the table bounds are checked again by LoadingJson.
        RepairUserData(text, UserDataLimits{});
    } catch (const UserDataError& e) {
        engine::Log::Error(std::string("vok USER_DATA could not be read, starting a new record: ") +
                           e.what());
        // Copied before play goes on, because the next SaveUserData writes the new record over the
        // damaged text.
        KeepDamagedUserData(text);
        ud = UserData::NewPlayer();
    }
}

bool DataManager::RepairUserData(const std::string& storedText, const UserDataLimits& limits) {
    // The leading :: is needed: without it the name finds this member, which hides the free
    // function that does the repairs on ud.
    const std::vector<std::string> repairs = ::RepairUserData(ud, limits);
    if (repairs.empty()) return false;
    for (const std::string& repair : repairs) engine::Log::Error("vok USER_DATA repaired: " + repair);
    // Keeps the text as it was before the repair, so values that were changed can still be looked
    // up. Without repairs nothing is copied, and the false result tells the caller that no save is
    // needed.
    KeepDamagedUserData(storedText);
    return true;
}

void DataManager::RepairUserDataWithTables() {
    UserDataLimits limits;
    // The bound comes from the last key of the stage table. Each limit is set only if its table
    // has rows; otherwise an empty fighter table would make each fighter in the record look
    // unknown.
    if (!stageConfig.empty()) limits.lastStage = stageConfig.rbegin()->first;
    if (!roleConfig.empty()) limits.fighterKnown = [this](int32_t id) { return roleConfig.contains(id); };
    if (limits.lastStage == 0 && !limits.fighterKnown) return;
    const std::string stored = engine::StoredSettings::GetString(kUserDataKey, "");
    // A new player may have nothing stored yet, so the record in memory, taken before the repair,
    // serves as the copy. Saving only after a repair avoids a needless write at each start.
    if (RepairUserData(stored.empty() ? ud.GetJsonString() : stored, limits)) SaveUserData();
}

void DataManager::KeepDamagedUserData(const std::string& text) {
    // The first damaged copy is never overwritten by a later, different one.
    std::string key = kDamagedUserDataKey;
    // Finds a free key or one that already holds this same text, so reading the same damaged
    // record again adds no further copy. Example: if USER_DATA_DAMAGED and USER_DATA_DAMAGED_2
    // hold other texts, the new one goes to USER_DATA_DAMAGED_3.
    if (engine::StoredSettings::HasKey(key) && engine::StoredSettings::GetString(key) != text) {
        int n = 2;
        while (engine::StoredSettings::HasKey(key + "_" + std::to_string(n)) &&
               engine::StoredSettings::GetString(key + "_" + std::to_string(n)) != text)
            ++n;
        key += "_" + std::to_string(n);
    }
    engine::StoredSettings::SetString(key, text);
    engine::StoredSettings::Save();
    engine::Log::Error("vok the unreadable record is kept under " + key);
}

// Uses find so that asking for an unknown id does not add an empty row. The pointer leads into the
// table and must not be kept beyond the row's life, for instance across a reload.
const StageData* DataManager::GetStageByID(int32_t id) const {
    auto it = stageConfig.find(id);
    return it == stageConfig.end() ? nullptr : &it->second;
}

const RoleData* DataManager::GetRoleByID(int32_t id) const {
    auto it = roleConfig.find(id);
    return it == roleConfig.end() ? nullptr : &it->second;
}

const Language* DataManager::GetLanguageRow(int32_t id) const {
    auto it = languageConfig.find(id);
    return it == languageConfig.end() ? nullptr : &it->second;
}

void DataManager::InitLanguage() {
    SetNowLanguage();
    // ResetForTests removes this listener by the same event name, object and method; a change to
    // one of them here must be made there too.
    EventManager::GetInstance().AddListener(std::string(EnumMemberName(UserEventType::LanguageChanged)), this,
                                            &DataManager::OnLanguageChanged, -1);
}

void DataManager::SetNowLanguage() {
    nowLanguage = SystemLanguage::English;
}

// Runs the same choice again, so the event puts English back if SetNowLanguageForTests had set
// another language.
void DataManager::OnLanguageChanged() {
    SetNowLanguage();
}

std::string DataManager::GetLanguageByID(int32_t id) const {
    const Language* row = GetLanguageRow(id);
    // An unknown id and an empty column both come back as ""; only the log line tells them apart.
    if (!row) {
        engine::Log::Error("language key " + std::to_string(id) + " not exist!");
        return "";
    }
    return GetLanguageColumn(*row, nowLanguage);
}

// Returns a reference into the given row, not a copy, so the row must outlive its use.
const std::string& DataManager::GetLanguageColumn(const Language& row, SystemLanguage language) {
    switch (language) {
        case SystemLanguage::ChineseSimplified:
            return row.SimplifiedChinese;
        case SystemLanguage::ChineseTraditional:
            return row.TraditionalChinese;
        case SystemLanguage::Portuguese:
            return row.Portuguese;
        case SystemLanguage::Indonesian:
            return row.Indonesian;
        case SystemLanguage::Vietnamese:
            return row.Vietnamese;
        case SystemLanguage::Thai:
            return row.Thai;
        case SystemLanguage::Spanish:
            return row.Spanish;
        case SystemLanguage::Japanese:
            return row.Japanese;
        case SystemLanguage::Arabic:
            return row.Arabic;
        case SystemLanguage::Russian:
            return row.Russian;
        case SystemLanguage::German:
            return row.German;
        case SystemLanguage::French:
            return row.French;
        case SystemLanguage::Korean:
            return row.Korean;
        default:
            return row.English;
    }
}

void DataManager::LoadingJson() {
    // The flag must be set before this call. Anything but exactly "b", an empty flag included,
    // selects the 103 tables. Stage and fighter paths follow the same flag, since stage rows name
    // fighters by id.
    const bool groupB = abFlag == "b";
    auto& excel = ExcelManager::GetInstance();
    const std::string stagePath = groupB ? "Bin/StageData101.bytes" : "Bin/StageData103.bytes";
    const std::string rolePath = groupB ? "Bin/RoleData101.bytes" : "Bin/RoleData103.bytes";
    // Each table is loaded even when an earlier one failed: the failure is logged
    // by the loader and the board works with what it has.
    try {
        excel.LoadDataBin<Language>("Bin/Language.bytes", languageConfig);
    } catch (const TableLoadError&) {
    }
    try {
        excel.LoadDataBin<StageData>(stagePath, stageConfig);
    } catch (const TableLoadError&) {
    }
    try {
        excel.LoadDataBin<RoleData>(rolePath, roleConfig);
    } catch (const TableLoadError&) {
    }
    // Comes last because its limits are taken from the stage and fighter tables filled above.
    RepairUserDataWithTables();
}

// Pairs the two lists by position into a map from cell to fighter. Example: roleIds "201,101" with
// cellIndex "3,13" puts 201 on cell 3 and 101 on cell 13. The result is whole or empty: one bad
// entry discards the pairs already read, so a battle never gets half a line-up from here.
std::map<int32_t, int32_t> DataManager::GetEnemyInfo(const StageData& sd) const {
    std::map<int32_t, int32_t> enemies;
    if (sd.roleIds.empty() || sd.cellIndex.empty()) {
        engine::Log::Error(std::to_string(sd.ID) + " StageData 表错误，roleIds或者cellIndex");
        return enemies;
    }
    auto ids = SplitComma(sd.roleIds);
    auto cells = SplitComma(sd.cellIndex);
    // Lists of unequal length cannot be paired: "201,101" against "3" leaves 101 without a cell.
    if (ids.size() != cells.size()) {
        engine::Log::Error(std::to_string(sd.ID) + "StageData 表错误，roleIds或者cellIndex长度不一致");
        return enemies;
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        int32_t cell = 0;
        int32_t id = 0;
        if (!ExcelManager::ParseInt32(cells[i], cell) || !ExcelManager::ParseInt32(ids[i], id)) {
            engine::Log::Error(std::to_string(sd.ID) + " StageData: enemy entry " + std::to_string(i + 1) +
                               " is not a number (cell '" + cells[i] + "', fighter '" + ids[i] + "')");
            return {};
        }
        // emplace keeps the first entry and reports false when the cell is taken, which is how a
        // double use is noticed. The same fighter id may appear on several cells.
        if (!enemies.emplace(cell, id).second) {
            engine::Log::Error(std::to_string(sd.ID) + " StageData: enemy cell " + std::to_string(cell) +
                               " is used twice");
            return {};
        }
    }
    return enemies;
}

// The price is buyCoefficient times twice the side's index, plus buyRate times the stage counter
// less one. Example: coefficient 5, nearIndex 3, rate 10 and stageNearIndex 1 give 5 * 6 + 10 * 0
// = 30; with stageNearIndex 2 the price is 40.
double DataManager::GetBuyRoleNeed(int32_t stageId, int32_t heroType) const {
    const StageData* s = GetStageByID(stageId);
    if (!s) {
        // No row to price from: an unaffordable price keeps every purchase from happening.
        engine::Log::Error("vok GetBuyRoleNeed: no stage row " + std::to_string(stageId));
        return std::numeric_limits<double>::infinity();
    }
    const bool melee = heroType == 1;
    const int32_t n = melee ? ud.nearIndex : ud.farIndex;
    const int32_t st = melee ? ud.stageNearIndex : ud.stageFarIndex;
    // Done in unsigned arithmetic because signed overflow is undefined in C++. A huge index wraps
    // instead: 1073741824 doubled becomes -2147483648. The subtraction below is written this way
    // for the same reason.
    const int32_t twoN = static_cast<int32_t>(2u * static_cast<uint32_t>(n));
    const int32_t stepped = static_cast<int32_t>(static_cast<uint32_t>(st) - 1u);
    return s->buyCoefficient * static_cast<double>(twoN) + s->buyRate * static_cast<double>(stepped);
}

Role* DataManager::GetMySelfRoleByIndex(int32_t index) const {
    // References whose fighter no longer exists give null and are skipped. The first fighter on
    // the cell wins.
    for (const auto& ref : mySelfActors)
        if (Role* role = ref.Get(); role && role->brickIndex == index) return role;
    return nullptr;
}

int32_t DataManager::GetMySelfHeroIdByIndex(int32_t index) const {
    Role* role = GetMySelfRoleByIndex(index);
    // Zero stands for both an empty cell and a fighter without data, so it must not be used as a
    // real fighter id.
    return role && role->roleData ? role->roleData->ID : 0;
}

void DataManager::DeleteMyActor(int32_t index) {
    for (auto it = mySelfActors.begin(); it != mySelfActors.end(); ++it) {
        Role* role = it->Get();
        if (role && role->brickIndex == index) {
            // Takes the fighter out of the list without destroying its object. The method returns
            // at once because erase invalidates the iterator; so at most one entry goes per call.
            mySelfActors.erase(it);
            return;
        }
    }
}

void DataManager::PreloadModel(const std::string& path) {
    // A model already in the cache is kept, which spares a second load.
    if (!actorCache.Get(path))
        actorCache.Set(path, ResourcesManager::GetInstance().GetResources<engine::Prefab>(path));
}

void DataManager::AddModel(const std::string& path, std::shared_ptr<engine::Prefab> go) {
    if (!actorCache.Get(path)) actorCache.Set(path, std::move(go));
}

bool DataManager::IsHaveModel(const std::string& path) {
    // An entry that holds a null prefab counts as absent.
    return actorCache.Get(path) != nullptr;
}

std::shared_ptr<engine::Prefab> DataManager::GetActor(const std::string& path) {
    if (auto cached = actorCache.Get(path)) return cached;
    auto loaded = ResourcesManager::GetInstance().GetResources<engine::Prefab>(path);
    // If the load gave null, the stored entry still reads as absent and the next call tries again.
    // Callers share ownership, so a prefab in use survives when the cache of 25 drops its entry.
    actorCache.Set(path, loaded);
    return loaded;
}

void DataManager::SaveUserData() {
    engine::StoredSettings::SetString(kUserDataKey, ud.GetJsonString());
    // The outcome of the write is passed on to StorageNotices, since this method returns nothing
    // to its caller.
    StorageNotices::OnSaved(engine::StoredSettings::Save());
}

int32_t DataManager::GetSettingByType(int32_t type) {
    const char* key = SettingKey(type);
    // A setting that was never stored reads as 1.
    return key ? engine::StoredSettings::GetInt(key, 1) : 0;
}

void DataManager::SetSettingByType(int32_t type, int32_t value) {
    if (const char* key = SettingKey(type)) engine::StoredSettings::SetInt(key, value);
    engine::StoredSettings::Save();
}

void DataManager::FlyPlane() {
    engine::GameObject* plane = airplane.Get();
    if (plane == nullptr) {
        engine::Log::Warning("vok FlyPlane: no airplane in the scene");
        return;
    }
    // Ends an earlier flight or a start still waiting, so an old tween cannot move or hide the
    // plane during the new flight.
    engine::Tweens::KillAll(plane);
    plane->SetActive(false);
    auto p = plane->transform().localPosition();
    plane->transform().SetLocalPosition({-16.0f, p.y, p.z});
    // The plane may be destroyed during the delay or the flight, so the callbacks hold a Ref and
    // test it before use.
    engine::Ref<engine::GameObject> held = plane;
    engine::Tweens::DelayedCall(0.1f, [held] {
        engine::GameObject* go = held.Get();
        if (go == nullptr) return;
        go->SetActive(true);
        // From -16 to 13 is 29 units in 12 seconds, about 2.4 units a second. The plane is hidden
        // again on arrival.
        engine::Tweens::LocalMoveX(*go, 13.0f, 12.0f).OnComplete([held] {
            if (engine::GameObject* g = held.Get()) g->SetActive(false);
        });
    }).SetTarget(plane);
}

void DataManager::OutPlane() {
    engine::GameObject* plane = airplane.Get();
    if (plane == nullptr) return;
    // Stopped before it is parked; a tween still running would move the plane away from x 13
    // again.
    engine::Tweens::KillAll(plane);
    plane->SetActive(false);
    auto p = plane->transform().localPosition();
    plane->transform().SetLocalPosition({13.0f, p.y, p.z});
}
