// CheckNetWorkPage: the no-network page the audio service opens when the connection is gone. For now
// only its name and template path, so that it can be pushed and found; its content comes later.
// Not a network check itself (AlwaysAdHere::CheckNetWork does that).
#pragma once

#include <string>

#include "game/framework/UIPage.h"

class CheckNetWorkPage : public UIPage {
    MUSTER_COMPONENT(CheckNetWorkPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/CheckNetWorkPage"; }
    std::string GetPageName() const override { return "CheckNetWorkPage"; }
};
