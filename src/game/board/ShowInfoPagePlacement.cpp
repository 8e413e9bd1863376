// ShowInfoPage: placing fighters on the board, building and clearing the scene, the cell highlight.
#include "game/board/ShowInfoPage.h"

#include "engine/anim/Tween.h"
#include "engine/core/Log.h"
#include "game/battle/Role.h"
#include "game/board/ShowInfoPageInternal.h"
#include "game/data/ConstType.h"
#include "game/framework/GameCommon.h"
#include "game/framework/ResourcesManager.h"

using namespace show_info_page;

// ---------------------------------------------------------------- placement

int32_t ShowInfoPage::GetEmptyNewPos(int32_t roleId) const {
    const RoleData* row = Dm().GetRoleByID(roleId);
    // Melee fighters get their own search order from stage 3 on. In the guided stages both kinds
    // use the far order.
    const bool nearOrder = row != nullptr && row->type == 1 && Ud().currentStage > 2;
    const auto& order = nearOrder ? ConstType::emptyPriorityNear : ConstType::emptyPriorityFar;
    for (int32_t cell : order)
        if (Dm().GetMySelfRoleByIndex(cell) == nullptr) return cell;
    // 0 stands for a full board, so the priority lists must not contain a cell numbered 0.
    return 0;
}

// Puts a recruited fighter on the first free cell and into the record. A full board returns before
// anything is written, so callers can call this repeatedly without counting cells.
void ShowInfoPage::OnAddRole(int32_t roleId) {
    const int32_t cell = GetEmptyNewPos(roleId);
    if (cell == 0) return;
    Ud().actorDict[cell] = roleId;
    AddOneActor(cell, roleId, false, true);
    SpawnEffect(Dm().bornEffect, cell);
    Dm().SaveUserData();
}

// Creates a fighter and adds it to the list of its side. The result is null when the ID has no
// table row or the object cannot be made, so a caller that uses it has to check. Recruits and
// merges write actorDict themselves before calling.
Role* ShowInfoPage::AddOneActor(int32_t index, int32_t id, bool isEnemy, bool withAnimation) {
    const engine::Vector2 pos = GameCommon::GetPosByIndex(isEnemy, index);
    const RoleData* row = Dm().GetRoleByID(id);
    if (row == nullptr) {
        engine::Log::Error("vok AddOneActor: no fighter " + std::to_string(id) + " in the table; cell " +
                           std::to_string(index) + " stays empty");
        return nullptr;
    }
    std::shared_ptr<engine::Prefab> model = Dm().GetActor(row->model);
    engine::GameObject* actor = nullptr;
    if (model) {
        actor = engine::Object::Instantiate(*model, actorNode.Get());
    } else {
        // Without its model the fighter still takes its cell, so the board and the battle stay whole.
        actor = engine::GameObject::Create("model", actorNode.Get());
    }
    if (actor == nullptr) return nullptr;
    Role* role = actor->AddComponent<Role>();
    // The name encodes side, type, ID and cell: an own melee fighter with ID 101 on cell 7 is
    // called "self_1_101|7".
    actor->SetName(std::string(isEnemy ? "enemy_" : "self_") + std::to_string(row->type) + "_" +
                   std::to_string(row->ID) + "|" + std::to_string(index));
    (isEnemy ? Dm().enemyActors : Dm().mySelfActors).push_back(role);
    if (actorNode) actor->SetParent(actorNode.Get(), false);
    if (withAnimation) {
        // Starts at zero size and grows to full size in 0.2 seconds. Fighters placed by InitActor
        // skip this and stand at once.
        actor->transform().SetLocalScale({0.0f, 0.0f, 0.0f});
        engine::Tweens::Scale(*actor, engine::Vector3(1.0f), 0.2f);
    }
    // The board position is flat: its y becomes the depth in the scene, while the height is the
    // same constant for each fighter.
    role->Init(id, isEnemy, index, {pos.x, ConstType::modelY, pos.y});
    return role;
}

void ShowInfoPage::InitActor(const std::map<int32_t, int32_t>& dict, bool isEnemy) {
    for (const auto& [cell, id] : dict) AddOneActor(cell, id, isEnemy, false);
}

// Destroys the objects before clearing the lists, because the lists are how they are reached. The
// record in actorDict is left alone, so IntScene can build the board from it again.
void ShowInfoPage::CleanScene() {
    for (auto& role : Dm().mySelfActors)
        if (role) engine::Object::Destroy(role->gameObject());
    for (auto& role : Dm().enemyActors)
        if (role) engine::Object::Destroy(role->gameObject());
    Dm().mySelfActors.clear();
    Dm().enemyActors.clear();
}

// Rebuilds the whole board from the stage table and the player's record. An unknown stage gives an
// empty enemy side, but the player's own fighters are still placed.
void ShowInfoPage::IntScene() {
    std::map<int32_t, int32_t> enemies;
    if (const StageData* stage = Dm().GetStageByID(Ud().currentStage)) {
        enemies = Dm().GetEnemyInfo(*stage);
    } else {
        engine::Log::Error("vok IntScene: no stage " + std::to_string(Ud().currentStage) +
                           " in the table; no enemies are placed");
    }
    CleanScene();
    InitActor(enemies, true);
    const std::map<int32_t, int32_t> board = Ud().actorDict;  // a copy: placement writes the record
    InitActor(board, false);
    // Needs both lists filled, since the portraits are picked from them.
    InitStartAnimation();
    refreshUI();
    RefreshAddButton();
}

// Highlights one cell and turns the others off. Callers pass -1, which is meant to match no cell,
// to clear the highlight.
void ShowInfoPage::ShowSelectIndex(int32_t index) {
    for (auto& [cell, grid] : selectDict) {
        if (!grid) continue;
        if (engine::GameObject* select = grid->FindChild("select")) select->SetActive(cell == index);
    }
}

// Loads a model ahead of its use and does nothing if it is already there. The callback holds the
// path and not the page, so it works even when the page has gone before the load ends.
void ShowInfoPage::PreLoadModel(const std::string& path) {
    if (Dm().IsHaveModel(path)) return;
    ResourcesManager::GetInstance().GetResourcesAsync<engine::Prefab>(
        path, [path](std::shared_ptr<engine::Prefab> prefab) {
            if (!prefab) return;
            DataManager::GetInstance().AddModel(path, prefab);
            engine::Log::Info("vok load:" + path + " succeed");
        });
}
