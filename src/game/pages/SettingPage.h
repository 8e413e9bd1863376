// SettingPage: the settings page: music, sound effects and vibration switches and the privacy page. For now
// only its name and template path, so that it can be pushed; its content comes with the page itself.
#pragma once

#include <string>

#include "game/framework/UIPage.h"

class SettingPage : public UIPage {
    MUSTER_COMPONENT(SettingPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/SettingPage"; }
    std::string GetPageName() const override { return "SettingPage"; }
};
