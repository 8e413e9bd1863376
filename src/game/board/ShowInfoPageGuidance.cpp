// ShowInfoPage: the guidance of stages 1 and 2.
#include "game/board/ShowInfoPage.h"

#include "engine/core/Log.h"
#include "game/board/ShowInfoPageInternal.h"

using namespace show_info_page;

// ---------------------------------------------------------------- guidance of stages 1 and 2

void ShowInfoPage::GuideMoveStep() {
    // Hides the play and recruit buttons, so moving the fighter is the one step left to the
    // player.
    SetShown(playBtn, false);
    SetShown(summonBtn, false);
    SetShown(moveAnimation, false);
    SetShown(moveAnimation2, true);
    SetTrigger(info, "moveRole");
}

// The step after the drag: recruiting stays closed and the hints point to the play button.
void ShowInfoPage::GuideStartStep() {
    SetShown(playBtn, true);
    SetShown(moveAnimation, true);
    SetShown(moveAnimation2, false);
    SetTrigger(info, "clickStart");
    SetShown(summonBtn, false);
}

// Picks the step from the saved counters, so the guidance resumes where the record stands. With
// stageIndex 0 and stageFarIndex 1 the player is sent to recruit; the purchase makes stageFarIndex
// 2, and the next refresh asks for the move if cell 3 holds a melee fighter. RefreshAddButton has
// hidden the hints and blackNode beforehand, so a branch turns on just what it needs.
void ShowInfoPage::GuideStageOne() {
    const UserData& ud = Ud();
    if (ud.stageIndex == 0 && ud.stageFarIndex == 1) {
        SetShown(playBtn, false);
        SetShown(summonBtn, true);
        ShowOnlyRecruitButton(addLongGoldBtn);
        SetTrigger(addLongGoldBtn, "Scale");
        SetShown(blackNode, true);
        SetShown(moveAnimation, true);
        SetShown(moveAnimation2, false);
        SetTrigger(info, "clickLong");
    } else if (ud.stageIndex == 1 && ud.stageFarIndex == 1) {
        SetShown(playBtn, false);
        SetShown(summonBtn, true);
        ShowOnlyRecruitButton(addLongGoldBtn);
        SetShown(blackNode, true);
        engine::Log::Info("vok clickLong out");
        Later(1.6f, [this] { SetTrigger(addLongGoldBtn, "Scale"); });
        Later(1.6f, [this] {
            SetShown(moveAnimation, true);
            SetShown(moveAnimation2, false);
            SetTrigger(info, "clickLong");
            engine::Log::Info("vok clickLong in");
        });
    } else if (ud.stageIndex >= 2 || ud.stageIndex < 0) {
        // Past the second value of stageIndex, or with a negative one, there is no guidance: just
        // the play button.
        SetShown(playBtn, true);
        SetShown(summonBtn, false);
    } else if (ud.stageIndex == 1 && ud.stageFarIndex < 2) {
        // stageFarIndex 1 was handled above, so this is reached with 0 or less.
        GuideStartStep();
    } else if (IsMelee(Dm().GetMySelfRoleByIndex(kGuideCell))) {
        // A melee fighter still on the guide cell means that the drag has not been done yet.
        GuideMoveStep();
    } else {
        GuideStartStep();
    }
}

// Guides just while stageIndex is 0. A purchase raises stageNearIndex from 1 to 2, which leads to
// the move step while shortMaxLevel is 1. Merging into a level 2 melee fighter raises that record,
// and the start step follows.
void ShowInfoPage::GuideStageTwo() {
    const UserData& ud = Ud();
    if (ud.stageIndex != 0) {
        SetShown(playBtn, true);
        SetShown(summonBtn, false);
    } else if (ud.stageNearIndex == 1) {
        SetShown(playBtn, false);
        SetShown(summonBtn, true);
        ShowOnlyRecruitButton(addShortGoldBtn);
        SetShown(blackNode, true);
        Later(1.6f, [this] {
            SetTrigger(addShortGoldBtn, "Scale");
            SetShown(moveAnimation, true);
            SetShown(moveAnimation2, false);
            SetTrigger(info, "clickShort");
        });
    } else if (ud.stageNearIndex < 1) {
        // a damaged counter: leave the controls as the common part set them
    } else if (ud.shortMaxLevel == 1) {
        GuideMoveStep();
    } else {
        GuideStartStep();
    }
}
