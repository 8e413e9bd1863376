// MainThreadDispatcher: any thread posts work here; the frame loop drains it
// once per frame on the main thread. Work posted while draining runs in the
// next frame, so a callback that re-posts itself cannot stall a frame.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadDispatcher {
  public:
    static MainThreadDispatcher& Get();

    void Post(std::function<void()> work);
    // Runs everything posted before this call; returns how many ran. A
    // callback that throws is logged as an error and the rest still run.
    int Drain();
    size_t Pending() const;
    // Drops queued work (test harness reset only).
    void Clear();

  private:
    mutable std::mutex mutex;
    std::vector<std::function<void()>> queue;
};

}  // namespace engine
