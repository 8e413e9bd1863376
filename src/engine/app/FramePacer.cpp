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
    averageCpu = 0.0;
    samples = 0;
    cpuSamples = 0;
}

void FramePacer::RecordCpu(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) return;
    seconds = std::min(seconds, 1.0);
    ++cpuSamples;
    const double weight = cpuSamples < kWarmUpFrames ? 1.0 / cpuSamples : 1.0 / kWarmUpFrames;
    averageCpu += (seconds - averageCpu) * weight;
}

void FramePacer::RecordWork(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) return;
    // One stall (a debugger, a dragged window) must not make a claimed vsync look real.
    seconds = std::min(seconds, 2.0 * refreshPeriod);
    ++samples;
    const double weight = samples < kWarmUpFrames ? 1.0 / samples : 1.0 / kWarmUpFrames;
    averageWork += (seconds - averageWork) * weight;
}

bool FramePacer::VsyncInEffect() const {
    // A swap that waits for the display stretches quick frames to the period; a claimed vsync whose
    // frames finish in well under it is not working. Slow frames say nothing either way: the CPU budget
    // paces those.
    return vsyncClaimed && samples >= kWarmUpFrames && averageWork >= 0.5 * refreshPeriod;
}

double FramePacer::MinimumInterval(bool hidden, bool focused) const {
    if (hidden) return kHiddenInterval;
    if (!focused) return kUnfocusedInterval;
    const double cap = VsyncInEffect() ? 0.0 : std::max(kCappedInterval, refreshPeriod);
    return std::max(cap, averageCpu / kCpuBudget);
}

}  // namespace engine
