// GameOverPage: the result page of a battle: the reward, the multiplier wheel and the way back to the board.
// For now only its name and template path, so that it can be pushed; its content comes with the page itself.
#pragma once

#include <string>

#include "game/framework/UIPage.h"

class GameOverPage : public UIPage {
    MUSTER_COMPONENT(GameOverPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/GameOverPage"; }
    std::string GetPageName() const override { return "GameOverPage"; }
};
