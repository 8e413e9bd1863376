// TipsPage: a message box with OK, or OK and Cancel. For now only its name and template path, so that it can
// be pushed; its content comes with the page itself.
#pragma once

#include <string>

#include "game/framework/UIPage.h"

class TipsPage : public UIPage {
    MUSTER_COMPONENT(TipsPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/TipsPage"; }
    std::string GetPageName() const override { return "TipsPage"; }
};
