// DataManager: the game state hub. Owns the loaded tables, the player's saved
// record, the fighter lists of the board, the model cache, the super recruit
// offer's state and the supply plane. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"
#include "game/data/GlobalData.h"
#include "game/data/Language.h"
#include "game/data/RoleData.h"
#include "game/data/StageData.h"
#include "game/data/TableMap.h"
#include "game/data/UserData.h"
#include "game/data/UserDataRepair.h"
#include "game/framework/LRUCache.h"
#include "game/framework/SystemLanguage.h"

class Role;

class DataManager {
  public:
    static DataManager& GetInstance();
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;
    // Drops the hub so the next GetInstance() creates it afresh (test harness only).
    static void ResetForTests();

    // Stored-settings key of the player's record, and where a record that could
    // not be read is kept so no progress is silently lost.
    static constexpr const char* kUserDataKey = "USER_DATA";
    static constexpr const char* kDamagedUserDataKey = "USER_DATA_DAMAGED";

    std::string abFlag;
    bool showInsertAd = true;
    bool showRewardAd = true;
    std::shared_ptr<engine::Prefab> attackedLabel;
    std::shared_ptr<engine::Prefab> upgradeEffect;
    std::shared_ptr<engine::Prefab> bornEffect;
    // The victory particles of the board (child "win" of "actorNode"), played on a won battle.
    engine::Ref<engine::ParticleSystem> ps;
    UserData ud;
    bool gameStart = false;
    std::vector<engine::Ref<Role>> mySelfActors;
    std::vector<engine::Ref<Role>> enemyActors;
    float superAdTimeCold = 0.0f;
    bool reduceSuperAdTime = false;
    std::string superAdType;
    engine::Ref<engine::GameObject> airplane;
    // The thread that created the hub; SDK callbacks post their work back to it.
    std::thread::id mainThreadSyncContext;

    TableMap<StageData>& GetStageData() { return stageConfig; }
    TableMap<RoleData>& GetRoleData() { return roleConfig; }
    const StageData* GetStageByID(int32_t id) const;
    const RoleData* GetRoleByID(int32_t id) const;
    const Language* GetLanguageRow(int32_t id) const;
    TableMap<Language>& GetLanguageData() { return languageConfig; }

    // ---- texts ----
    // Sets the language and listens for "LanguageChanged" at priority -1, ahead of the labels (0).
    void InitLanguage();
    // The language is always English.
    void SetNowLanguage();
    void OnLanguageChanged();
    SystemLanguage GetNowLanguage() const { return nowLanguage; }
    // The text of row `id` in the current language; "" with an error line for an unknown id.
    std::string GetLanguageByID(int32_t id) const;
    // The column shown for `language`: its own, or English for a language without one. An empty
    // column stays empty.
    static const std::string& GetLanguageColumn(const Language& row, SystemLanguage language);
    // Test harness only: the game never leaves English.
    void SetNowLanguageForTests(SystemLanguage language) { nowLanguage = language; }

    // Loads the text, stage and fighter tables; the stage and fighter pair
    // follows the A/B group. A table that fails to load keeps the rows read
    // before the failure and logs why.
    void LoadingJson();

    std::map<int32_t, int32_t> GetEnemyInfo(const StageData& sd) const;
    double GetBuyRoleNeed(int32_t stageId, int32_t heroType) const;

    Role* GetMySelfRoleByIndex(int32_t index) const;
    int32_t GetMySelfHeroIdByIndex(int32_t index) const;
    void DeleteMyActor(int32_t index);

    void PreloadModel(const std::string& path);
    void AddModel(const std::string& path, std::shared_ptr<engine::Prefab> go);
    bool IsHaveModel(const std::string& path);
    std::shared_ptr<engine::Prefab> GetActor(const std::string& path);

    void SaveUserData();

    // The supply plane: FlyPlane sends it across the sky (x -16 to 13 in 12 s, hidden at the end);
    // OutPlane stops it and parks it at the far side, hidden.
    void FlyPlane();
    void OutPlane();

    static int32_t GetSettingByType(int32_t type);
    static void SetSettingByType(int32_t type, int32_t value);

  private:
    DataManager();
    void ReadUserData();
    void KeepDamagedUserData(const std::string& text);
    // Repairs what lies outside `limits`, logging each repair and keeping `storedText` under
    // kDamagedUserDataKey; true when anything was repaired.
    bool RepairUserData(const std::string& storedText, const UserDataLimits& limits);
    // The same against the loaded stage and fighter tables; saves the repaired record.
    void RepairUserDataWithTables();

    SystemLanguage nowLanguage = SystemLanguage::English;
    TableMap<Language> languageConfig;
    TableMap<RoleData> roleConfig;
    TableMap<StageData> stageConfig;
    LRUCache<std::string, std::shared_ptr<engine::Prefab>> actorCache{25};
};
