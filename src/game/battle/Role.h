// Role: one fighter on the board or in battle, the player's or the enemy's: its table row, its cell, its
// life and life bar, its target and its state machine. Hits arrive from the attack clip's events (the
// attack rate is the clip's length); the battle engine runs the state once per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/ui/Image.h"
#include "game/battle/RoleStateMachine.h"
#include "game/data/RoleData.h"

namespace engine {
class MeshRenderer;
}

class RoleState;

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
    // The part carrying the side's colour (a sash or a cape), so the two sides read at a glance.
    static constexpr const char* kTeamPath = "model/team";
    // The band round the level ring under the feet, in the side's colour too (optional, like the sash).
    static constexpr const char* kTeamRingPath = "teamRing";
    static inline const engine::Vector4 kEnemyTeamColor{0.93f, 0.2f, 0.18f, 1.0f};
    static inline const engine::Vector4 kPlayerTeamColor{0.2f, 0.45f, 0.95f, 1.0f};
    static constexpr const char* kWeaponPath =
        "model/shooter_Reference/shooter_Hips/shooter_Spine/shooter_Spine1/shooter_Spine2/"
        "shooter_RightShoulder/shooter_RightArm/shooter_RightForeArm/shooter_RightHand/Weapons";
    // Seconds the body stays flashed after a hit.
    static constexpr float kHitFlashSeconds = 0.3f;
    // Shots (a ranged fighter's) and gold labels (an enemy's) copied when the battle starts.
    static constexpr int kWarmBullets = 3;
    static constexpr int kWarmLabels = 4;
    static constexpr std::size_t kSpareLabelRoom = 16;

    Role() = default;
    // A copy starts without a state machine; Init gives it one.
    Role(const Role& other);
    ~Role() override;

    const RoleData* roleData = nullptr;  // a row of the state hub's fighter table
    bool isEnemy = false;
    int32_t brickIndex = 0;  // the board cell the fighter stands on
    std::unique_ptr<RoleStateMachine> machine;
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
    // hpCoefficient), position, facing, animator, the side's colour on "model/team" and the life bar of
    // its side. An unknown id is logged and leaves the fighter without a row.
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

    // ---- battle ----
    // Full life again and the attack state.
    void InitBattle();
    // One battle frame: the state's update, then the life bar of this side.
    void update(float deltaTime);
    // The attack clip's hit: a melee blow on the target, or a projectile at it.
    void AttackEvent();
    // The attack clip's end: the next attack may start.
    void AttackAnimationOver();
    void PlayAttackAnimation();
    // One hit taken from `role` (its row's attackValue, unscaled); nothing on a dead fighter.
    void OnAttack(Role& role);
    // A floating "$amount" label that rises, waits and shrinks away.
    void AddShowLabel(double value);
    engine::AnimatorStateInfo GetCurrentAnimatorStateInfo() const;
    // The name a fallen fighter takes ("die_enemy_" or "die_self_", then the row's type and id, then "|"
    // and the cell). Made when the battle starts, so a death mid-fight builds no string; made anew when
    // the row, side or cell changed since.
    std::string TakeFallenName();
    // A fresh machine in `state` (its enter is not run).
    void setStateMachineState(RoleState* state);
    // Through the machine: exit, store, enter.
    void ChangeState(RoleState* state);
    RoleState* CurrentState() const { return machine ? machine->GetCurrentState() : nullptr; }
    // A trigger on the animator, when the model has one.
    void SetTrigger(std::string_view trigger);

    // A projectile of this fighter that landed: hidden and kept for a later shot. False when it cannot be
    // kept (then the caller destroys it).
    bool KeepSpareBullet(engine::GameObject& projectile);

  protected:
    // Animation events arrive here by function name.
    void OnMessage(std::string_view message) override;
    void OnDestroy() override;

  private:
    // A kept projectile: hidden since `frame`, a child of `parent`.
    struct Spare {
        engine::Ref<engine::GameObject> object;
        int frame = 0;
    };
    void FireBullet();
    // A kept projectile under `parent` placed where a fresh copy of `bulletTemplate` would start, or null.
    engine::GameObject* TakeSpareBullet(engine::GameObject& bulletTemplate, engine::GameObject* parent);
    // Floating labels that finished, hidden under the life bar's canvas for the next ones.
    engine::GameObject* TakeSpareLabel(engine::GameObject& canvas);

    // Shots and gold labels come and go all battle long; reusing them keeps the scene's structure (and
    // everything derived from it) still during a fight.
    std::vector<Spare> spareBullets;
    std::vector<Spare> spareLabels;

    // What TakeFallenName hands out, and the row, side and cell it was made for.
    struct FallenName {
        std::string text;
        const RoleData* row = nullptr;
        bool enemy = false;
        int32_t cell = 0;
        bool ready = false;
    };
    FallenName fallenName;
    std::string MakeFallenName() const;

    // Copies made before the fight: a battle's first shots and labels then make nothing new.
    void WarmSpares();

    // Every renderer of the figure, found once: a hit lights the ones showing then (bit i for entry i,
    // the body's own first) and its flash's end turns those off again.
    struct FlashParts {
        engine::Ref<engine::GameObject> body;
        std::vector<engine::Ref<engine::MeshRenderer>> renderers;  // [0]: the body's, may be null
        std::uint32_t generation = 0;
    };
    FlashParts flashParts;
    // The beat point, found once: a fighter's targets ask for it many times a frame.
    mutable engine::Ref<engine::GameObject> beatPoint;
    static constexpr std::size_t kMaxFlashParts = 64;
    bool FindFlashParts(engine::GameObject& body);
    void EndFlash(std::uint64_t lit, std::uint32_t generation);
};
