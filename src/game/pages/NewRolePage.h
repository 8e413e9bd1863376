// NewRolePage: the page that shows a newly reached fighter level and its gains over the level below. For now
// only its name and template path, so that it can be pushed; its content comes with the page itself.
#pragma once

#include <string>

#include "game/framework/UIPage.h"

class NewRolePage : public UIPage {
    MUSTER_COMPONENT(NewRolePage)
  public:
    static std::string GetPrefabPath() { return "Prefab/NewRolePage"; }
    std::string GetPageName() const override { return "NewRolePage"; }
};
