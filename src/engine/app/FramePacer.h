// FramePacer: how long a windowed frame must last, so the loop does not spin a core. Vsync paces the
// frames where it works; where it is off or only claimed (software renderers, offscreen drivers, some
// virtual displays swap at once) the pacer caps the rate. An unfocused window draws a few frames a
// second; a hidden or minimised one does not draw at all and ticks slowly.
// Not a game clock: the frame step still comes from the real time between frames.
#pragma once

namespace engine {

class FramePacer {
  public:
    static constexpr double kCappedInterval = 1.0 / 60.0;
    static constexpr double kUnfocusedInterval = 1.0 / 10.0;
    static constexpr double kHiddenInterval = 1.0 / 5.0;
    // Cores' worth of process CPU time the paced loop may use (all threads, the GL driver's included).
    static constexpr double kCpuBudget = 0.75;

    // vsyncClaimed: the driver accepted a swap interval; refreshHz: the display's rate, 0 when unknown.
    void Configure(bool vsyncClaimed, int refreshHz);

    // How long the frame's own work took, from its start to after the swap (before any wait).
    void RecordWork(double seconds);
    // The process CPU time (all threads) one frame cost, from its start to the next frame's.
    void RecordCpu(double seconds);

    // Whether the swaps are seen to wait for the display: claimed, and the frames' work takes at least
    // half a refresh period on average (a swap that waits for vsync makes it so).
    bool VsyncInEffect() const;
    // Whether this frame draws at all.
    bool ShouldDraw(bool hidden) const { return !hidden; }
    // Least time from the start of one frame to the start of the next; 0: no wait.
    double MinimumInterval(bool hidden, bool focused) const;

  private:
    bool vsyncClaimed = false;
    double refreshPeriod = kCappedInterval;
    double averageWork = 0.0;
    double averageCpu = 0.0;
    int samples = 0;
    int cpuSamples = 0;
};

}  // namespace engine
