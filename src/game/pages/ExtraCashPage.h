// ExtraCashPage: the supply box brought by the plane: gold for a rewarded video. For now only its name and
// template path, so that it can be pushed; its content comes with the page itself.
#pragma once

#include <string>

#include "game/framework/UIPage.h"

class ExtraCashPage : public UIPage {
    MUSTER_COMPONENT(ExtraCashPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/ExtraCashPage"; }
    std::string GetPageName() const override { return "ExtraCashPage"; }
};
