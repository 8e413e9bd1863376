// CheckNetWorkPage: the no-network page: it covers the game while the connection is gone and pops
// itself on the first frame the network is reachable again. Not the check that opens it
// (AlwaysAdHere::CheckNetWork does that).
#pragma once

#include <string>

#include "game/framework/UIPage.h"

class CheckNetWorkPage : public UIPage {
    MUSTER_COMPONENT(CheckNetWorkPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/Stay/CheckNetWorkPage"; }
    std::string GetPageName() const override { return "CheckNetWorkPage"; }

  protected:
    void Update(float deltaTime) override;

  private:
    bool popRequested = false;
};
