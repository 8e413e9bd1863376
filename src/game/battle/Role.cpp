#include "game/battle/Role.h"

#include <string>

#include "engine/core/Log.h"
#include "game/data/DataManager.h"

namespace {

engine::GameObject* Part(engine::GameObject& root, const char* path) {
    engine::GameObject* part = root.FindByPath(path);
    if (part == nullptr) engine::Log::Warning("vok Role: " + root.name() + " has no " + path);
    return part;
}

engine::ui::Image* ImageAt(engine::GameObject& root, const char* path) {
    engine::GameObject* part = Part(root, path);
    return part != nullptr ? part->GetComponent<engine::ui::Image>() : nullptr;
}

}  // namespace

void Role::Init(int32_t roleId, bool enemy, int32_t index, const engine::Vector3& position) {
    DataManager& dm = DataManager::GetInstance();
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
    life = FullLife();

    engine::Transform& t = gameObject()->transform();
    t.SetLocalPosition(originalPos);
    if (isEnemy) t.SetLocalEulerAngles({0.0f, 180.0f, 0.0f});

    anim = gameObject()->GetComponent<engine::Animator>();

    engine::GameObject& root = *gameObject();
    if (engine::GameObject* bg = Part(root, kLifeBgPath)) {
        bg->SetActive(true);
        lifebg = bg->GetComponent<engine::ui::Image>();
    }
    lifebgRed = Part(root, kLifeBgRedPath);
    lifebgBlue = Part(root, kLifeBgBluePath);
    redLife = ImageAt(root, kRedLifePath);
    blueLife = ImageAt(root, kBlueLifePath);
    lifeGo = Part(root, kLifePath);

    if (lifebgRed) lifebgRed->SetActive(isEnemy);
    if (lifebgBlue) lifebgBlue->SetActive(!isEnemy);
    if (redLife) redLife->gameObject()->SetActive(isEnemy);
    if (blueLife) blueLife->gameObject()->SetActive(!isEnemy);
}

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

engine::Vector3 Role::GetBeatPos() const {
    const engine::Transform& t = gameObject()->transform();
    engine::Vector3 pos = t.localPosition();
    if (engine::GameObject* beat = gameObject()->FindByPath(kBeatPosPath))
        pos += beat->transform().localPosition();
    return pos;
}
