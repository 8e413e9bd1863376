// ShowInfoPage: dragging fighters between cells, merging them and the new-level showcase.
#include "game/board/ShowInfoPage.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/components/MeshRenderer.h"
#include "game/battle/Role.h"
#include "game/board/ShowInfoPageInternal.h"
#include "game/framework/UIManager.h"
#include "game/pages/NewRolePage.h"

using namespace show_info_page;

namespace {

// The cell where a guided drag has to end. In stages 1 and 2 a release with another cell selected
// is sent back to kGuideCell.
constexpr int32_t kGuideTarget = 13;

// Yields 0 for a missing fighter or missing table row. The drag code reads the same 0 as an empty
// cell, so no real fighter may have ID 0.
int32_t RoleId(const Role* role) {
    return role != nullptr && role->roleData != nullptr ? role->roleData->ID : 0;
}

}  // namespace

// ---------------------------------------------------------------- drag and merge

void ShowInfoPage::SetHeroUpOrDown(Role& role, bool isUp) {
    if (engine::GameObject* body = role.gameObject()->FindByPath(Role::kBodyPath))
        if (auto* renderer = body->GetComponent<engine::MeshRenderer>())
            renderer->SetFloat("_UseOutLine", isUp ? 1.0f : 0.0f);
    if (role.anim) role.anim->SetTrigger(isUp ? "jump" : "idle");
}

// Starts a drag. clickActor is false while the new-level showcase runs, which keeps a second
// fighter from being picked up before the board is back. An empty cell leaves isPointerDown unset,
// so the enter and release handlers then have nothing to act on.
void ShowInfoPage::OnFloorPointerDown(int32_t index) {
    if (!clickActor) return;
    const int32_t stage = Ud().currentStage;
    const bool guided = stage == 1 || stage == 2;
    if (guided && index != kGuideCell) return;
    if (Role* role = Dm().GetMySelfRoleByIndex(index)) {
        isPointerDown = true;
        dargActor = role;
        selectedIndex = index;
        SetHeroUpOrDown(*role, true);
        PlaySound("Audio/pickup.wav");
    }
    if (guided) {
        const bool meleeOnGuideCell = IsMelee(Dm().GetMySelfRoleByIndex(kGuideCell));
        // Stage 2 needs just a melee fighter on the guide cell, while stage 1 also waits until
        // stageFarIndex has reached 2.
        if (meleeOnGuideCell && (stage == 2 || Ud().stageFarIndex >= 2)) {
            SetShown(moveAnimation2, true);
            SetShown(moveAnimation, false);
            SetTrigger(info, "downRole");
        }
    }
}

// Keeps selectedIndex at the cell where a release would land. An empty cell or a fighter with the
// same ID and an upgrade is accepted. Anything else points back to the start cell: dragging from
// cell 3 over a different fighter on cell 7 sets selectedIndex to 3 again and clears the
// highlight.
void ShowInfoPage::OnFloorPointerEnter(int32_t index) {
    if (!isPointerDown || !dargActor) return;
    const int32_t target = Dm().GetMySelfHeroIdByIndex(index);
    const RoleData* dragged = dargActor->roleData;
    if (target == 0) {
        ShowSelectIndex(index);
        selectedIndex = index;
    } else if (dragged != nullptr && target == dragged->ID && dragged->upgradeId != 0) {
        ShowSelectIndex(index);
        selectedIndex = index;
        Vibrate();
    } else {
        ShowSelectIndex(-1);
        selectedIndex = dargActor->brickIndex;
        Vibrate();
    }
}

// Leaving a cell changes nothing on purpose of the drop: the last choice made by
// OnFloorPointerEnter stays in selectedIndex.
void ShowInfoPage::OnFloorPointerExit(int32_t) {}

// Ends the drag on selectedIndex, not on the cell passed in, so the rules applied by
// OnFloorPointerEnter decide the result. The fighter moves, goes back or merges, and the highlight
// is cleared in each case.
void ShowInfoPage::OnFloorPointerUp(int32_t) {
    if (isPointerDown && dargActor) {
        Role& dragged = *dargActor;
        const int32_t stage = Ud().currentStage;
        if (stage == 1 || stage == 2) {
            // A guided release has two possible ends. With cell 7 selected, for example, the value
            // becomes 3, the fighter's own cell, and it returns there.
            if (selectedIndex != kGuideTarget) selectedIndex = kGuideCell;
            SetShown(moveAnimation, false);
            SetShown(moveAnimation2, true);
            SetTrigger(info, "moveRole");
        }
        SetHeroUpOrDown(dragged, false);
        isPointerDown = false;
        PlaySound("Audio/letdown.wav");

        const int32_t target = Dm().GetMySelfHeroIdByIndex(selectedIndex);
        const int32_t draggedId = RoleId(&dragged);
        if (target == 0) {
            // The old key goes before the new one is written, so the record holds the moved
            // fighter once. Both the record and brickIndex have to follow the move.
            Ud().actorDict.erase(dragged.brickIndex);
            dragged.brickIndex = selectedIndex;
            dragged.RefreshOriginalPos(CellPosition(selectedIndex));
            Ud().actorDict[selectedIndex] = draggedId;
            Dm().SaveUserData();
            if (stage == 1) {
                SetShown(moveAnimation, true);
                SetShown(moveAnimation2, false);
                SetTrigger(info, "clickStart");
                SetShown(playBtn, true);
                ReportGuide("第1关拖动棋子");
            }
        } else if (target == draggedId && selectedIndex == dragged.brickIndex) {
            // The fighter's own cell also holds its own ID, so this case has to be tested before
            // the merge. Otherwise a fighter dropped where it started would merge with itself.
            dragged.RefreshOriginalPos(CellPosition(dragged.brickIndex));
        } else if (target == draggedId && dragged.roleData != nullptr && dragged.roleData->upgradeId != 0) {
            const int32_t upgradeId = dragged.roleData->upgradeId;
            const RoleData* next = Dm().GetRoleByID(upgradeId);
            if (IsMelee(Dm().GetMySelfRoleByIndex(selectedIndex))) {
                SetShown(playBtn, true);
                SetShown(moveAnimation, false);
                SetShown(moveAnimation2, false);
            }
            if (next == nullptr) {
                engine::Log::Error("vok merge: fighter " + std::to_string(upgradeId) +
                                   " is not in the table; the fighter goes back");
                dragged.RefreshOriginalPos(CellPosition(dragged.brickIndex));
            } else {
                // A reference, so that the assignment below raises the record of the right kind.
                // With shortMaxLevel at 3, a merge into a level 4 melee fighter stores 4 and plays
                // the showcase; the next merge into level 4 takes NormalUpgrade.
                int32_t& highest = next->type == 1 ? Ud().shortMaxLevel : Ud().longMaxLevel;
                if (next->level > highest) {
                    // Blocks new drags until DoRealPlayEffect sets it again. This also keeps
                    // selectedIndex unchanged, which DoRealPlayEffect reads one second later.
                    clickActor = false;
                    highest = next->level;
                    Dm().SaveUserData();
                    const int32_t cell = selectedIndex;
                    // Destroys the dragged fighter's object and clears dargActor, so the dragged
                    // reference must not be used after this call.
                    BeforeUpgradeAnimation();
                    PlayCameraAnimation(cell);
                    ShowNewRole(upgradeId);
                    // The load starts now because the upgraded fighter is created about two
                    // seconds later, after the two one-second delays of the effect.
                    PreLoadModel(next->model);
                    PlayUpgradeEffect();
                    if (next->type == 1 && stage == 2) ReportGuide("第2关拖动棋子");
                } else {
                    NormalUpgrade(selectedIndex);
                }
            }
        } else {
            // Cannot happen through the enter rule, but never leave a fighter hanging in the air.
            dragged.RefreshOriginalPos(CellPosition(dragged.brickIndex));
        }
    }
    ShowSelectIndex(-1);
}

// Replaces the two merging fighters with one of the next level on the target cell, without the
// showcase. The effect and sound come before the checks, so they play even if the merge then
// stops.
void ShowInfoPage::NormalUpgrade(int32_t index) {
    SpawnEffect(Dm().bornEffect, index);
    PlaySound("Audio/compound.wav");
    Role* target = Dm().GetMySelfRoleByIndex(index);
    if (!dargActor || target == nullptr || dargActor->roleData == nullptr) return;
    // Everything needed from the two fighters is read here, before they are taken off the board
    // and destroyed.
    const int32_t upgradeId = dargActor->roleData->upgradeId;
    const int32_t fromCell = dargActor->brickIndex;
    engine::GameObject* draggedObject = dargActor->gameObject();
    engine::GameObject* targetObject = target->gameObject();
    Dm().DeleteMyActor(fromCell);
    Dm().DeleteMyActor(index);
    Ud().actorDict.erase(fromCell);
    Ud().actorDict.erase(index);
    engine::Object::Destroy(draggedObject);
    engine::Object::Destroy(targetObject);
    dargActor = nullptr;
    Ud().actorDict[index] = upgradeId;
    AddOneActor(index, upgradeId, false, true);
    Dm().SaveUserData();
    // Comes after the new fighter is placed, because the buttons depend on the number of own
    // fighters.
    RefreshAddButton();
    refreshUI();
}

// Writes the merge into the record at once but leaves the old target fighter standing. Until
// DoRealPlayEffect swaps it, the record already holds the upgraded ID while the board shows the
// previous level.
void ShowInfoPage::BeforeUpgradeAnimation() {
    if (!dargActor || dargActor->roleData == nullptr) return;
    const int32_t cell = selectedIndex;
    const int32_t upgradeId = dargActor->roleData->upgradeId;
    const int32_t fromCell = dargActor->brickIndex;
    engine::GameObject* draggedObject = dargActor->gameObject();
    auto& mine = Dm().mySelfActors;
    // Taken out of the list first, so the loop below does not touch the fighter being destroyed.
    mine.erase(std::remove(mine.begin(), mine.end(), dargActor), mine.end());
    Ud().actorDict.erase(cell);
    Ud().actorDict.erase(fromCell);
    engine::Object::Destroy(draggedObject);
    dargActor = nullptr;
    Ud().actorDict[cell] = upgradeId;
    Dm().SaveUserData();

    Role* target = Dm().GetMySelfRoleByIndex(cell);
    // Clears the stage for the target fighter. The last timer of DoRealPlayEffect turns the others
    // and the page on again.
    for (auto& role : mine)
        if (role && role.Get() != target) role->gameObject()->SetActive(false);
    if (target != nullptr) target->HideLifeStatus();
    gameObject()->SetActive(false);
}

// The trigger name carries the cell, so a merge on cell 7 fires "upgrade7".
void ShowInfoPage::PlayCameraAnimation(int32_t index) {
    SetTrigger(engine::GameObject::Find("CameraRoot"), "upgrade" + std::to_string(index));
}

// The 4.2 seconds outlast the showcase, whose last step comes 3.5 seconds after the merge: 1.0 in
// PlayUpgradeEffect and 2.5 in DoRealPlayEffect.
void ShowInfoPage::ShowNewRole(int32_t newRoleId) {
    Later(4.2f, [this, newRoleId] {
        UIManager::GetInstance().PushPage<NewRolePage>({std::any(newRoleId)});
        RefreshAddButton();
        refreshUI();
    });
}

void ShowInfoPage::PlayUpgradeEffect() {
    PlaySound("Audio/new_compound.wav");
    Later(1.0f, [this] { DoRealPlayEffect(); });
}

void ShowInfoPage::DoRealPlayEffect() {
    // Copied so that the delayed swap works on this cell whatever happens to selectedIndex
    // meanwhile.
    const int32_t cell = selectedIndex;
    SpawnEffect(Dm().upgradeEffect, cell);
    Later(1.0f, [this, cell] {
        Role* old = Dm().GetMySelfRoleByIndex(cell);
        if (old == nullptr || old->roleData == nullptr) return;
        // The old fighter still carries the previous level's row, so the next ID has to be read
        // before it is destroyed.
        const int32_t upgradeId = old->roleData->upgradeId;
        engine::Object::Destroy(old->gameObject());
        Dm().DeleteMyActor(cell);
        if (Role* fresh = AddOneActor(cell, upgradeId, false, true)) fresh->HideLifeStatus();
        // The swap can change which own fighter ranks highest, so the portraits are chosen again.
        InitStartAnimation();
    });
    // Both delays count from the same moment, so the board returns 1.5 seconds after the swap.
    // Dragging is allowed again here too.
    Later(2.5f, [this] {
        for (auto& role : Dm().mySelfActors) {
            if (!role) continue;
            role->gameObject()->SetActive(true);
            role->ShowLifeStatus();
        }
        clickActor = true;
        gameObject()->SetActive(true);
    });
}
