/*
 * Returns the engine's wall clock, moved back eight hours, as whole-second text.
 */
#include "game/framework/TimeUtils.h"

#include <cmath>

#include "engine/core/Time.h"

std::string TimeUtils::GetUTCTime() {
    const double shifted = engine::WallClock::NowUtcSeconds() - 28800.0;
    return std::to_string(static_cast<long long>(std::llround(shifted)));
}
