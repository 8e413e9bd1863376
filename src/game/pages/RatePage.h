// RatePage: the rating page shown once to a non-organic install after its first won battles. For now
// only its name and template path, so that it can be pushed; its content comes later.
// Not the decision to show it (Util::PassStage makes that).
#pragma once

#include <string>

#include "game/framework/UIPage.h"

class RatePage : public UIPage {
    MUSTER_COMPONENT(RatePage)
  public:
    static std::string GetPrefabPath() { return "Prefab/RatePage"; }
    std::string GetPageName() const override { return "RatePage"; }
};
