#include "game/pages/OffLinePage.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"
#include "game/data/GlobalData.h"
#include "game/framework/GameCommon.h"
#include "game/framework/UIManager.h"
#include "game/services/AdsController.h"

OfflineClockResult OffLinePage::RunOfflineClock() {
    OfflineClockResult result;
    const int64_t now = GameCommon::GetTimeGap();
    const std::string last = engine::StoredSettings::GetString(kLastTimeKey, "");
    int64_t lastTime = 0;
    const auto parsed = std::from_chars(last.data(), last.data() + last.size(), lastTime);
    const bool readable =
        !last.empty() && parsed.ec == std::errc() && parsed.ptr == last.data() + last.size();
    engine::StoredSettings::SetString(kLastTimeKey, std::to_string(now));
    if (!readable) {
        // A damaged record is a first run: the clock starts now and nothing is banked from it.
        if (!last.empty())
            engine::Log::Error("vok offline: LAST_TIME \"" + last + "\" is not a time; the clock starts now");
        engine::StoredSettings::Save();
        return result;
    }
    const float hours = std::floor(static_cast<float>(now - lastTime) / 3600.0f);
    int32_t bank = engine::StoredSettings::GetInt(kOfflineKey, 0) + static_cast<int32_t>(hours);
    if (bank > GlobalData::maxHour) bank = GlobalData::maxHour;
    engine::StoredSettings::SetInt(kOfflineKey, bank);
    engine::StoredSettings::Save();
    if (bank >= 1) {
        result.showButton = true;
        if (AdsController::adsInstance && AdsController::adsInstance->IsRewardAdReady()) {
            UIManager::GetInstance().PushPage<OffLinePage>({bank});
            result.pushed = true;
        }
    }
    return result;
}
