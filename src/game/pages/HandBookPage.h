// HandBookPage: the handbook: every fighter level of both lines, unlocked up to the highest level reached.
// For now only its name and template path, so that it can be pushed; its content comes with the page itself.
#pragma once

#include <string>

#include "game/framework/UIPage.h"

class HandBookPage : public UIPage {
    MUSTER_COMPONENT(HandBookPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/HandBookPage"; }
    std::string GetPageName() const override { return "HandBookPage"; }
};
