#include "engine/app/FramePacer.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Frames averaged before the vsync claim is believed or not; until then the pacer caps, which can
// only cost a real vsync nothing (its frames take the whole period anyway).
constexpr int kWarmUpFrames = 30;

}  // namespace

void FramePacer::Configure(bool claimed, int refreshHz) {
    vsyncClaimed = claimed;
    refreshPeriod = refreshHz > 0 ? 1.0 / double(refreshHz) : kCappedInterval;
    averageWork = 0.0;
    samples = 0;
}

void FramePacer::RecordWork(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) return;
    seconds = std::min(seconds, 1.0);  // one stall (a debugger) must not decide for a minute
    ++samples;
    const double weight = samples < kWarmUpFrames ? 1.0 / samples : 1.0 / kWarmUpFrames;
    averageWork += (seconds - averageWork) * weight;
}

bool FramePacer::VsyncInEffect() const {
    return vsyncClaimed && samples >= kWarmUpFrames && averageWork >= 0.8 * refreshPeriod;
}

double FramePacer::MinimumInterval(bool hidden, bool focused) const {
    if (hidden) return kHiddenInterval;
    if (!focused) return kUnfocusedInterval;
    return VsyncInEffect() ? 0.0 : std::max(kCappedInterval, refreshPeriod);
}

}  // namespace engine
