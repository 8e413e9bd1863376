// Role: one fighter on the board or in battle, the player's or the enemy's: its table row, its cell, its
// life and life bar, its target. This file holds what the board needs (set-up, placement, life bar
// visibility); the battle's state machine and hits are added beside it.
#pragma once

#include <cstdint>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/ui/Image.h"
#include "game/data/RoleData.h"

class Role : public engine::Component {
    MUSTER_COMPONENT(Role)

  public:
    // Paths inside a fighter model.
    static constexpr const char* kBeatPosPath = "beatPos";
    static constexpr const char* kCanvasPath = "Canvas";
    static constexpr const char* kLifePath = "Canvas/life";
    static constexpr const char* kLifeBgPath = "Canvas/life/bg";
    static constexpr const char* kLifeBgRedPath = "Canvas/life/bg/lifebgRed";
    static constexpr const char* kLifeBgBluePath = "Canvas/life/bg/lifebgBlue";
    static constexpr const char* kRedLifePath = "Canvas/life/redLife";
    static constexpr const char* kBlueLifePath = "Canvas/life/blueLife";
    static constexpr const char* kBodyPath = "model/body";

    const RoleData* roleData = nullptr;  // a row of the state hub's fighter table
    bool isEnemy = false;
    int32_t brickIndex = 0;  // the board cell the fighter stands on
    engine::Vector2 speed{0.0f, 0.0f};
    double life = 0.0;                  // exactly 0 once dead
    engine::Vector3 originalPos{0.0f};  // board position, local to "actorNode"
    engine::Ref<engine::Animator> anim;
    bool attackOver = true;
    engine::Ref<engine::ui::Image> blueLife;
    engine::Ref<engine::ui::Image> redLife;
    engine::Ref<engine::ui::Image> lifebg;
    engine::Ref<engine::GameObject> lifebgRed;
    engine::Ref<engine::GameObject> lifebgBlue;
    engine::Ref<Role> attackRole;
    engine::Ref<engine::GameObject> lifeGo;
    double createStageLifeScale = 1.0;

    // Sets the fighter up on its cell: row, side, full life (enemies scaled by the current stage's
    // hpCoefficient), position, facing, animator and the life bar of its side. An unknown id is logged
    // and leaves the fighter without a row.
    void Init(int32_t roleId, bool isEnemy, int32_t index, const engine::Vector3& originalPos);

    // The life bar root on or off (dead fighters, the new-level showcase).
    void HideLifeStatus();
    void ShowLifeStatus();
    // A new board position: remembered and taken at once.
    void RefreshOriginalPos(const engine::Vector3& position);
    // The aimed-at point: the local position plus the local position of the child "beatPos".
    engine::Vector3 GetBeatPos() const;
    // Full life of this fighter: the row's life times the stage scale.
    double FullLife() const;
};
