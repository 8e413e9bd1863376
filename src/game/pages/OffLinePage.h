// OffLinePage: the offline earnings page: the gold banked while the game was closed, collected once or
// doubled after a rewarded video. For now only its name and template path, so that it can be pushed; its
// content comes with the page itself.
#pragma once

#include <string>

#include "game/framework/UIPage.h"

#include <cstdint>

// What the offline clock decided when the main page started.
struct OfflineClockResult {
    bool showButton = false;  // hours are banked: the main page shows its offline button
    bool pushed = false;      // the page was opened at once (a rewarded advertisement is ready)
};

class OffLinePage : public UIPage {
    MUSTER_COMPONENT(OffLinePage)
  public:
    static constexpr const char* kLastTimeKey = "LAST_TIME";
    static constexpr const char* kOfflineKey = "OFFLINE";

    // The offline clock, run by the main page when it starts: banks the whole hours since "LAST_TIME"
    // into "OFFLINE" (capped at GlobalData::maxHour), stores the current time, and opens the page at
    // once when hours are banked and a rewarded advertisement is ready.
    static OfflineClockResult RunOfflineClock();

    static std::string GetPrefabPath() { return "Prefab/OffLinePage"; }
    std::string GetPageName() const override { return "OffLinePage"; }
};
