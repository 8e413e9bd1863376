/*
 * Runs one fighter through a battle: Init binds it to a data row and its model's parts, InitBattle
 * refills its life and puts it into the attack state, and update drives the current state and the
 * life bar. Messages from the object turn a swing into a blow: a type 1 fighter calls OnAttack on
 * its target directly, the others launch a Bullet. OnAttack takes the life, books the gold,
 * flashes the figure and starts the recoil. Projectiles and gold labels are hidden and reused
 * through two spare lists, which WarmSpares fills ahead of the first hit. Init has to come before
 * InitBattle, since life, names and spares all depend on the row and the side.
 */
#include "game/battle/Role.h"

#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleEngine.h"
#include "game/battle/Bullet.h"
#include "game/battle/GoldLabelLayout.h"
#include "game/battle/HitRecoil.h"
#include "game/battle/RoleStates.h"
#include "game/data/DataManager.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/GameCommon.h"

namespace {

// Looks a part up by path and warns when the model lacks it. The result may be null, so callers
// test it; parts that are optional are looked up with FindByPath directly and give no warning.
engine::GameObject* Part(engine::GameObject& root, const char* path) {
    engine::GameObject* part = root.FindByPath(path);
    if (part == nullptr) engine::Log::Warning("vok Role: " + root.name() + " has no " + path);
    return part;
}

// Null both when the part is missing and when it carries no image; only the first case is logged.
engine::ui::Image* ImageAt(engine::GameObject& root, const char* path) {
    engine::GameObject* part = Part(root, path);
    return part != nullptr ? part->GetComponent<engine::ui::Image>() : nullptr;
}

// An empty reference, or one whose fighter is gone, counts as not alive, so callers need no test
// of their own before asking.
bool Alive(const engine::Ref<Role>& role) {
    return role && role->life > 0.0;
}

}  // namespace

// The state machine, the cached parts, the prepared name and the spare lists are not carried over:
// they belong to one fighter, and the machine is bound to the role it was made with. A copy makes
// its own machine in Init or on its first ChangeState.
Role::Role(const Role& other)
    : engine::Component(other),
      roleData(other.roleData),
      isEnemy(other.isEnemy),
      brickIndex(other.brickIndex),
      speed(other.speed),
      life(other.life),
      originalPos(other.originalPos),
      anim(other.anim),
      attackOver(other.attackOver),
      blueLife(other.blueLife),
      redLife(other.redLife),
      lifebg(other.lifebg),
      lifebgRed(other.lifebgRed),
      lifebgBlue(other.lifebgBlue),
      attackRole(other.attackRole),
      lifeGo(other.lifeGo),
      createStageLifeScale(other.createStageLifeScale) {}

Role::~Role() = default;

// Sets the fighter up for a cell. A missing row is logged but does not stop the setup: the fighter
// then has a full life of 0, and later methods test roleData before using it.
void Role::Init(int32_t roleId, bool enemy, int32_t index, const engine::Vector3& position) {
    DataManager& dm = DataManager::GetInstance();
    // Reset first, because only enemies take the stage's coefficient and a fighter may have been
    // set up before with another. With a coefficient of 1.5, a row of 100 life gives an enemy 150
    // and a player's fighter 100.
    createStageLifeScale = 1.0;
    if (enemy) {
        if (const StageData* stage = dm.GetStageByID(dm.ud.currentStage))
            createStageLifeScale = stage->hpCoefficient;
    }
    brickIndex = index;
    isEnemy = enemy;
    roleData = dm.GetRoleByID(roleId);
    if (roleData == nullptr) engine::Log::Error("vok Role.Init: no fighter row " + std::to_string(roleId));

    originalPos = position;
    // Has to follow both the row and the stage scale, since FullLife multiplies the two.
    life = FullLife();

    engine::Transform& t = gameObject()->transform();
    t.SetLocalPosition(originalPos);
    // Enemies are turned half round, so their canvas's x axis is reversed too; GoldLabelLayout
    // allows for this when it shifts a label sideways.
    if (isEnemy) t.SetLocalEulerAngles({0.0f, 180.0f, 0.0f});

    anim = gameObject()->GetComponent<engine::Animator>();
    // The model starts in its default clip: the idle state's enter is not run.
    machine = std::make_unique<RoleStateMachine>(*this, RoleStateIdle::GetInstance());

    engine::GameObject& root = *gameObject();
    // Optional: a model without the part simply keeps its own colours.
    for (const char* path : {kTeamPath, kTeamRingPath}) {
        if (engine::GameObject* team = root.FindByPath(path)) {
            if (auto* renderer = team->GetComponent<engine::MeshRenderer>())
                renderer->SetColor(isEnemy ? kEnemyTeamColor : kPlayerTeamColor);
        }
    }
    if (engine::GameObject* bg = Part(root, kLifeBgPath)) {
        bg->SetActive(true);
        lifebg = bg->GetComponent<engine::ui::Image>();
    }
    lifebgRed = Part(root, kLifeBgRedPath);
    lifebgBlue = Part(root, kLifeBgBluePath);
    redLife = ImageAt(root, kRedLifePath);
    blueLife = ImageAt(root, kBlueLifePath);
    lifeGo = Part(root, kLifePath);

    // Both sides' bars exist in the model; one set is shown and the other hidden, and update later
    // fills the one that matches isEnemy.
    if (lifebgRed) lifebgRed->SetActive(isEnemy);
    if (lifebgBlue) lifebgBlue->SetActive(!isEnemy);
    if (redLife) redLife->gameObject()->SetActive(isEnemy);
    if (blueLife) blueLife->gameObject()->SetActive(!isEnemy);
}

// Worked out on each call rather than stored, so it follows the current row and stage scale; 0
// without a row, which update guards against before dividing.
double Role::FullLife() const {
    return roleData != nullptr ? roleData->lifeValue * createStageLifeScale : 0.0;
}

void Role::HideLifeStatus() {
    if (lifeGo) lifeGo->SetActive(false);
}

void Role::ShowLifeStatus() {
    if (lifeGo) lifeGo->SetActive(true);
}

void Role::RefreshOriginalPos(const engine::Vector3& position) {
    originalPos = position;
    gameObject()->transform().SetLocalPosition(position);
}

// Adds the beat point's local position to the fighter's own, giving a point in the space of the
// fighter's parent: a fighter at (2, 0, 3) with a beat point at (0, 1, 0) gives (2, 1, 3). Without
// that part, the fighter's own position is returned.
engine::Vector3 Role::GetBeatPos() const {
    const engine::Transform& t = gameObject()->transform();
    engine::Vector3 pos = t.localPosition();
    engine::GameObject* beat = beatPoint.Get();
    // Found once; checked with the cheap test first (it is a direct child), since searches ask often.
    if (beat == nullptr || (beat->parent() != gameObject() && !beat->IsChildOf(*gameObject()))) {
        beat = gameObject()->FindByPath(kBeatPosPath);
        beatPoint = beat;
    }
    if (beat != nullptr) pos += beat->transform().localPosition();
    return pos;
}

void Role::SetTrigger(std::string_view trigger) {
    if (anim) anim->SetTrigger(trigger);
}

engine::AnimatorStateInfo Role::GetCurrentAnimatorStateInfo() const {
    return anim ? anim->GetCurrentAnimatorStateInfo(0) : engine::AnimatorStateInfo{};
}

// Starts a fresh machine with the given state already current, whereas ChangeState keeps the
// machine and asks it to make the transition.
void Role::setStateMachineState(RoleState* state) {
    machine = std::make_unique<RoleStateMachine>(*this, state);
}

void Role::ChangeState(RoleState* state) {
    // A fighter without a machine gets one with no current state, which is why update tests the
    // state as well as the machine.
    if (!machine) machine = std::make_unique<RoleStateMachine>(*this, nullptr);
    machine->ChangeState(state);
}

void Role::InitBattle() {
    attackOver = true;
    life = FullLife();
    // The name is built now and stored with the values it was made from, so that TakeFallenName
    // can tell later whether it still fits.
    fallenName = FallenName{MakeFallenName(), roleData, isEnemy, brickIndex, true};
    ChangeState(RoleStateAttack::GetInstance());
    WarmSpares();
}

// An enemy of type 2 with ID 7 on cell 4 becomes "die_enemy_2_7|4"; without a row the middle is
// left out, giving "die_enemy_|4".
std::string Role::MakeFallenName() const {
    std::string name = isEnemy ? "die_enemy_" : "die_self_";
    if (roleData != nullptr) name += std::to_string(roleData->type) + "_" + std::to_string(roleData->ID);
    name += "|" + std::to_string(brickIndex);
    return name;
}

// Uses the prepared name only if the row, side and cell are still those it was built from;
// otherwise builds a new one.
std::string Role::TakeFallenName() {
    FallenName& made = fallenName;
    const bool current =
        made.ready && made.row == roleData && made.enemy == isEnemy && made.cell == brickIndex;
    // Cleared whether or not the name is used: after the move the text no longer holds the name,
    // so a second call has to build it again.
    made.ready = false;
    // Handed over, not copied: the object takes the string's own buffer.
    return current ? std::move(made.text) : MakeFallenName();
}

// Can run before each battle without piling up objects: entries whose object is gone are removed
// first, then each list is topped up only to its warm count.
void Role::WarmSpares() {
    // What a first hit would otherwise find or add mid-fight: the figure's parts and the recoil.
    if (engine::GameObject* body = gameObject()->FindByPath(kBodyPath)) FindFlashParts(*body);
    if (gameObject()->GetComponent<HitRecoil>() == nullptr) gameObject()->AddComponent<HitRecoil>();
    if (roleData == nullptr) return;
    const int frame = engine::Time::frameCount();
    std::erase_if(spareBullets, [](const Spare& spare) { return !spare.object; });
    std::erase_if(spareLabels, [](const Spare& spare) { return !spare.object; });
    // Labels come back here as they land, more than the warm ones when hits come fast.
    spareLabels.reserve(kSpareLabelRoom);
    // Type 1 strikes directly and never fires, so it needs no projectiles.
    if (roleData->type != 1) {
        engine::GameObject* bulletTemplate = gameObject()->FindByPath(roleData->bulletRes);
        BattleEngine& battle = BattleEngine::GetInstance();
        // The same choice of parent as in FireBullet. TakeSpareBullet accepts a spare only under
        // the parent asked for, so a different choice here would leave the warm projectiles
        // unused.
        engine::GameObject* node = battle.actorNode ? battle.actorNode.Get() : gameObject()->parent();
        // Made as a shot makes a fresh one, then kept hidden as a landed one.
        while (bulletTemplate != nullptr && static_cast<int>(spareBullets.size()) < kWarmBullets) {
            engine::GameObject* clone =
                engine::Object::Instantiate(*bulletTemplate, bulletTemplate->parent());
            if (clone == nullptr) break;
            clone->SetParent(node, true);
            if (clone->GetComponent<Bullet>() == nullptr) clone->AddComponent<Bullet>();
            clone->SetActive(false);
            // Stamped with the previous frame so that a shot in this very frame may take it;
            // TakeSpareBullet passes over spares stamped with the current one.
            spareBullets.push_back(Spare{clone, frame - 1});
        }
    }
    const std::shared_ptr<engine::Prefab>& labelTemplate = DataManager::GetInstance().attackedLabel;
    engine::GameObject* canvas = gameObject()->FindByPath(kCanvasPath);
    // Only enemies show the gold their hits are worth.
    if (!isEnemy || !labelTemplate || canvas == nullptr) return;
    while (static_cast<int>(spareLabels.size()) < kWarmLabels) {
        engine::GameObject* label = engine::Object::Instantiate(*labelTemplate, canvas);
        if (label == nullptr) break;
        label->SetActive(false);
        spareLabels.push_back(Spare{label, frame - 1});
    }
}

void Role::update(float deltaTime) {
    // The state runs before the bar is filled, so a change of life it makes shows in the same
    // frame.
    if (machine && machine->GetCurrentState() != nullptr)
        machine->GetCurrentState()->update(*this, deltaTime);
    engine::ui::Image* fill = isEnemy ? redLife.Get() : blueLife.Get();
    if (fill == nullptr) return;
    fill->gameObject()->SetActive(true);
    const double full = FullLife();
    // The share of life left: 30 of 120 fills a quarter of the bar. A full life of 0 shows an
    // empty bar instead of dividing by zero.
    fill->SetFillAmount(full > 0.0 ? static_cast<float>(life / full) : 0.0f);
}

// Matches the exact text of the two messages and ignores any other. The first lands the blow or
// looses the shot, the second marks the swing as finished.
void Role::OnMessage(std::string_view message) {
    if (message == "AttackEvent") {
        AttackEvent();
    } else if (message == "AttackAnimationOver") {
        AttackAnimationOver();
    }
}

void Role::PlayAttackAnimation() {
    SetTrigger("attack");
    // Stays false until the "AttackAnimationOver" message arrives or InitBattle resets it.
    attackOver = false;
    if (roleData == nullptr) return;
    // FireBullet hides the weapon as the projectile leaves, so a type 2 fighter needs it shown
    // again for the next swing.
    if (roleData->type == 2)
        if (engine::GameObject* weapon = gameObject()->FindByPath(kWeaponPath)) weapon->SetActive(true);
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) service->PlayEffect(roleData->attackSound);
}

void Role::AttackAnimationOver() {
    attackOver = true;
}

// The search for a nearest opponent only asks whether anyone is left to fight; the blow itself
// goes to attackRole. A direct strike is dropped if that target has died during the swing.
void Role::AttackEvent() {
    if (!DataManager::GetInstance().gameStart || roleData == nullptr) return;
    if (BattleEngine::GetInstance().GetNearestAliveOppositeRole(*this) == nullptr) return;
    if (roleData->type == 1) {
        if (Alive(attackRole)) attackRole->OnAttack(*this);
        return;
    }
    FireBullet();
}

// Relies on AttackEvent having checked roleData. The projectile's template is a part of the
// fighter's own model, found by the path in the row.
void Role::FireBullet() {
    if (!attackRole) return;
    engine::GameObject* bulletTemplate = gameObject()->FindByPath(roleData->bulletRes);
    if (bulletTemplate == nullptr) {
        engine::Log::Error("vok Role: " + gameObject()->name() + " has no projectile \"" +
                           roleData->bulletRes + "\"; the row and the model must agree");
        return;
    }
    if (engine::GameObject* weapon = gameObject()->FindByPath(kWeaponPath)) weapon->SetActive(false);

    BattleEngine& battle = BattleEngine::GetInstance();
    engine::GameObject* node = battle.actorNode ? battle.actorNode.Get() : gameObject()->parent();
    engine::GameObject* clone = TakeSpareBullet(*bulletTemplate, node);
    if (clone == nullptr) {
        // Created beside the template so that it starts from the template's pose, then moved under
        // the battle's node with its world pose kept, so it no longer follows the fighter.
        clone = engine::Object::Instantiate(*bulletTemplate, bulletTemplate->parent());
        clone->SetParent(node, true);
    }
    clone->SetActive(true);
    Bullet::FaceTowards(*clone, attackRole->GetBeatPos());
    Bullet* bullet = clone->GetComponent<Bullet>();
    // Templates carry no Bullet component, so a fresh copy gets it here, while a spare already has
    // one. Init runs for both, giving a reused projectile its new shooter, target and speed.
    if (bullet == nullptr) bullet = clone->AddComponent<Bullet>();
    bullet->Init(*this, *attackRole, roleData->bulletFlySpeed);
    battle.bulletList.emplace_back(bullet);
}

// Returns the first usable spare, still hidden, or null when the caller has to make one. A
// projectile that landed in frame 100 can be taken from frame 101 on.
engine::GameObject* Role::TakeSpareBullet(engine::GameObject& bulletTemplate, engine::GameObject* parent) {
    const int frame = engine::Time::frameCount();
    for (auto it = spareBullets.begin(); it != spareBullets.end(); ++it) {
        engine::GameObject* spare = it->object.Get();
        // One that landed this frame waits: a shot is a new projectile to anyone watching the list.
        if (spare == nullptr || spare->IsDestroyPending() || spare->parent() != parent || it->frame >= frame)
            continue;
        // The entry leaves the list before the spare is handed out, so one projectile cannot serve
        // two shots. Erasing invalidates the iterator, hence the return without another step of
        // the loop.
        spareBullets.erase(it);
        // Where a fresh copy would start: the template's own world pose, kept under the new parent.
        const engine::Transform& from = bulletTemplate.transform();
        spare->transform().SetWorldPose(from.position(), from.rotation(), from.lossyScale());
        return spare;
    }
    return nullptr;
}

// Returns true when the projectile has been hidden and kept. On false, because it or this fighter
// is being destroyed, nothing has been done to it and it remains the caller's to dispose of.
bool Role::KeepSpareBullet(engine::GameObject& projectile) {
    if (IsDestroyPending() || projectile.IsDestroyPending()) return false;
    // Gone projectiles leave no entries behind.
    std::erase_if(spareBullets, [](const Spare& spare) { return !spare.object; });
    projectile.SetActive(false);
    spareBullets.push_back(Spare{&projectile, engine::Time::frameCount()});
    return true;
}

// Unlike a projectile, a label may be reused in the frame it was put away, and it comes back
// already active. The canvas must match, since the label is placed in that canvas's units.
engine::GameObject* Role::TakeSpareLabel(engine::GameObject& canvas) {
    for (auto it = spareLabels.begin(); it != spareLabels.end(); ++it) {
        engine::GameObject* spare = it->object.Get();
        if (spare == nullptr || spare->IsDestroyPending() || spare->parent() != &canvas) continue;
        spareLabels.erase(it);
        spare->SetActive(true);
        return spare;
    }
    return nullptr;
}

void Role::OnDestroy() {
    // Kept projectiles live under the battle's node, not under this fighter: they go with it.
    for (const Spare& spare : spareBullets)
        if (engine::GameObject* object = spare.object.Get()) engine::Object::Destroy(object);
    spareBullets.clear();
    // Labels are only dropped from the list: they hang under the fighter's own canvas rather than
    // the battle's node.
    spareLabels.clear();
}

void Role::OnAttack(Role& role) {
    // The exact comparison works because a killing blow sets life to exactly 0 below. Later hits
    // on a fallen fighter then change nothing: no second death, no more gold.
    if (life == 0.0) return;
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) service->doVibrator(20);
    const double before = life;
    life -= role.roleData != nullptr ? role.roleData->attackValue : 0.0;
    if (life <= 0.0) {
        life = 0.0;
        ChangeState(RoleStateDie::GetInstance());
    }
    if (isEnemy) {
        DataManager& dm = DataManager::GetInstance();
        BattleEngine& battle = BattleEngine::GetInstance();
        const StageData* stage = dm.GetStageByID(dm.ud.currentStage);
        if (stage != nullptr && battle.enemyTotalLife > 0.0) {
            // Pays for the life really lost, after the clamp to 0, so overkill earns nothing. A
            // hit of 50 on a fighter with 30 left, with a bonus of 200 and 1000 total enemy life,
            // gives 30 * 200 / 1000 = 6.
            const double gold = (before - life) * stage->bonus / battle.enemyTotalLife;
            battle.tempGold += gold;
            AddShowLabel(gold);
        }
    }
    // The whole figure flashes, the body and every other part, so the hit reads from the board camera.
    if (engine::GameObject* body = gameObject()->FindByPath(kBodyPath)) {
        if (FindFlashParts(*body)) {
            // Bit i stands for entry i of flashParts.renderers. With the body and entry 3 lit the
            // mask is 1 + 8 = 9, and EndFlash clears just those two, even if other parts have been
            // shown or hidden since.
            std::uint64_t lit = 0;
            const auto& parts = flashParts.renderers;
            if (parts[0]) lit |= 1;
            for (std::size_t i = 1; i < parts.size(); ++i) {
                engine::MeshRenderer* part = parts[i].Get();
                // The parts showing now: a hidden weapon stays as it is.
                if (part != nullptr && part->gameObject()->activeInHierarchy()) lit |= std::uint64_t{1} << i;
            }
            for (std::size_t i = 0; i < parts.size(); ++i)
                if (lit & (std::uint64_t{1} << i)) parts[i]->SetFloat("_hit", 1.0f);
            // Holds a Ref instead of a bare pointer, as the fighter may be destroyed before the
            // flash ends. The generation tells EndFlash whether the bits still refer to the same
            // list.
            engine::Tween::DelayedCall(
                kHitFlashSeconds, [self = engine::Ref<Role>(this), lit, generation = flashParts.generation] {
                    if (Role* role = self.Get()) role->EndFlash(lit, generation);
                });
        } else {
            // A figure of more parts than the mask holds: the list travels with the call.
            std::vector<engine::Ref<engine::MeshRenderer>> flashed;
            if (auto* renderer = body->GetComponent<engine::MeshRenderer>()) flashed.emplace_back(renderer);
            if (engine::GameObject* model = body->parent()) {
                for (auto* part : model->GetComponentsInChildren<engine::MeshRenderer>())
                    if (part->gameObject() != body) flashed.emplace_back(part);
            }
            for (auto& part : flashed) part->SetFloat("_hit", 1.0f);
            engine::Tween::DelayedCall(kHitFlashSeconds, [flashed = std::move(flashed)] {
                for (const auto& part : flashed)
                    if (part) part->SetFloat("_hit", 0.0f);
            });
        }
    }
    HitRecoil* recoil = gameObject()->GetComponent<HitRecoil>();
    if (recoil == nullptr) recoil = gameObject()->AddComponent<HitRecoil>();
    recoil->Play(role.gameObject()->transform().position());
}

// Lists the figure's renderers once per body object and returns whether they fit the mask. While
// the body stays the same the list is not rebuilt, so renderers added to the figure afterwards are
// not picked up.
bool Role::FindFlashParts(engine::GameObject& body) {
    if (flashParts.body.Get() != &body) {
        flashParts.body = &body;
        flashParts.renderers.clear();
        ++flashParts.generation;
        // Entry 0 is reserved for the body even when it has no renderer and the entry is empty;
        // OnAttack tests it separately and counts the other parts from 1.
        flashParts.renderers.emplace_back(body.GetComponent<engine::MeshRenderer>());
        if (engine::GameObject* model = body.parent()) {
            // Asks for hidden parts too, such as a weapon put away at the moment, so that the list
            // need not change when they appear; OnAttack lights only those showing.
            for (auto* part : model->GetComponentsInChildren<engine::MeshRenderer>(true))
                if (part->gameObject() != &body) flashParts.renderers.emplace_back(part);
        }
        // A part whose material never had the flash value gets it now, unlit (what it reads as anyway),
        // so that the first hit only changes a number.
        for (const auto& ref : flashParts.renderers)
            if (engine::MeshRenderer* part = ref.Get();
                part != nullptr && !part->material().HasProperty("_hit"))
                part->SetFloat("_hit", 0.0f);
    }
    // The mask has 64 bits and shifting by 64 or more is undefined, so the limit must never exceed
    // 64. Beyond it, OnAttack carries its own list of parts instead.
    return flashParts.renderers.size() <= kMaxFlashParts;
}

void Role::EndFlash(std::uint64_t lit, std::uint32_t generation) {
    if (generation != flashParts.generation) return;  // the figure was found anew: those parts are gone
    // A renderer destroyed during the flash leaves an empty entry rather than shifting the others,
    // so the bits keep their meaning.
    for (std::size_t i = 0; i < flashParts.renderers.size(); ++i)
        if (lit & (std::uint64_t{1} << i))
            if (engine::MeshRenderer* part = flashParts.renderers[i].Get()) part->SetFloat("_hit", 0.0f);
}

void Role::AddShowLabel(double value) {
    const std::shared_ptr<engine::Prefab>& labelTemplate = DataManager::GetInstance().attackedLabel;
    engine::GameObject* canvas = gameObject()->FindByPath(kCanvasPath);
    if (!labelTemplate || canvas == nullptr) return;
    // A share that rounds to nothing is still counted in the battle's gold, but a "$0" label says nothing.
    const std::string amount = GameCommon::GetShowStr(value);
    if (amount == "0") return;
    engine::GameObject* label = TakeSpareLabel(*canvas);
    if (label == nullptr) label = engine::Object::Instantiate(*labelTemplate, canvas);
    if (label == nullptr) return;
    const std::string text = "$" + amount;
    if (auto* t = label->GetComponent<engine::ui::Text>()) {
        t->SetText(text);
    } else if (auto* child = label->GetComponentInChildren<engine::ui::Text>(true)) {
        child->SetText(text);
    }
    engine::Transform& lt = label->transform();
    // Arrange expects a label at the canvas's centre and measures its offsets from there, so a
    // reused label must lose its last position first. The zero scale keeps it unseen until it
    // grows.
    lt.SetLocalPosition({0.0f, 0.0f, 0.0f});
    lt.SetLocalScale({0.0f, 0.0f, 0.0f});
    // Hits landing close together: added to a label still flying, or started clear of every other one.
    if (!GoldLabelLayout::Arrange(*this, *label, value)) {
        // The amount went into a label just shown: this one is kept for the next hit.
        label->SetActive(false);
        spareLabels.push_back(Spare{label, engine::Time::frameCount()});
        return;
    }
    // The label or the fighter may be gone by the time the flight ends, so the closing step holds
    // references and tests both.
    engine::Ref<engine::GameObject> owned(label);
    engine::Ref<Role> self(this);
    const float startY = lt.localPosition().y;  // the rise starts where the label was placed
    engine::Sequence sequence = engine::Tween::NewSequence();
    // From a start at 0.6 the label climbs to 3.6 in one second while growing for half a second,
    // holds until 1.3, then shrinks and sinks back to 0.6 by 1.8. GoldLabelLayout predicts
    // overlaps from its own constants for these times, the climb of 3 and the scales 0.1 and 0.11,
    // so a change here must be made there too.
    sequence.Insert(0.0f, engine::Tween::LocalMoveY(lt, startY + 3.0f, 1.0f))
        .Insert(0.0f, engine::Tween::Scale(lt, engine::Vector3(0.1f, 0.11f, 0.1f), 0.5f))
        .Insert(1.3f, engine::Tween::Scale(lt, engine::Vector3(0.0f), 0.5f))
        .Insert(1.3f, engine::Tween::LocalMoveY(lt, startY, 0.5f))
        .OnComplete([owned, self] {
            engine::GameObject* done = owned.Get();
            if (done == nullptr) return;
            // Hidden and kept for this fighter's next label; without the fighter it goes.
            Role* role = self.Get();
            if (role == nullptr || role->IsDestroyPending() || done->IsDestroyPending()) {
                engine::Object::Destroy(done);
                return;
            }
            // Being inactive also makes Arrange drop its record of this label, so no later amount
            // is added to a label that has landed.
            done->SetActive(false);
            role->spareLabels.push_back(Spare{done, engine::Time::frameCount()});
        });
    sequence.SetTarget(label);
}
