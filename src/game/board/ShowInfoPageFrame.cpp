// ShowInfoPage: the frame step: following the drag, tapping the plane, ticking the battle and the timers.
#include "game/board/ShowInfoPage.h"

#include "engine/physics/Physics.h"
#include "engine/render/components/Camera.h"
#include "game/battle/BattleEngine.h"
#include "game/board/ShowInfoPageInternal.h"

using namespace show_info_page;

namespace {

constexpr int kGroundMask = 512;  // layer 9: the ground the dragged fighter follows
constexpr int kPlaneMask = 1024;  // layer 10: the supply plane

}  // namespace

// ---------------------------------------------------------------- frame step

void ShowInfoPage::DragActor() {
    // Update calls this just when dargActor is set, so it is not checked here. Without a touch, a
    // camera or a ground hit, the fighter stays where the last frame put it.
    const std::optional<engine::Vector2> touch = ScreenPos();
    if (!touch) return;
    engine::Camera* camera = engine::Camera::main();
    if (camera == nullptr) return;
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(camera->ScreenPointToRay(*touch), engine::Physics::kInfinity, kGroundMask,
                                 hit))
        dargActor->gameObject()->transform().SetPosition(hit.point);
}

// Opens the plane's page when the tap hits it outside a battle. The ray sees the plane's layer
// alone, so fighters and ground cannot block it.
void ShowInfoPage::TapPlane(const engine::Vector2& screenPoint) {
    engine::Camera* camera = engine::Camera::main();
    if (camera == nullptr) return;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(camera->ScreenPointToRay(screenPoint), engine::Physics::kInfinity,
                                  kPlaneMask, hit))
        return;
    if (hit.gameObject != nullptr && hit.gameObject->name() == "airplane" && !Dm().gameStart) {
        Dm().OutPlane();
        OnPlaneClicked();
    }
}

void ShowInfoPage::Update(float deltaTime) {
    DataManager& dm = Dm();
    const std::optional<engine::Vector2> touch = ScreenPos();
    // A drag takes the touch for itself, so passing over the plane with a fighter does not open
    // its page.
    if (isPointerDown && dargActor)
        DragActor();
    else if (touch)
        TapPlane(*touch);

    if (dm.gameStart) {
        // Ticked before the bars and the gold, so they show this frame's result.
        BattleEngine::GetInstance().Update(deltaTime);
        RefreshLifeBar();
        RefreshLife();
    }
    // When this reaches zero, RefreshAddButton may make a super offer again.
    if (dm.reduceSuperAdTime) dm.superAdTimeCold -= deltaTime;

    curCheck -= deltaTime;
    if (curCheck < 0.0f) {
        // Adding the interval keeps the overshoot: with a gap of 1, a value of -0.02 becomes 0.98,
        // so the checks do not drift.
        curCheck += checkGap;
        SaveLastTime();
        if (Ud().currentStage > 3) RefreshAddButton();
    }
    if (isDevelopmentBuild) UpdateGMInfo();
}
