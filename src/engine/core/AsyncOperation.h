// AsyncOperation: something that finishes in a later frame (a background
// asset load, a scene load, a web request). Completion is always signalled on
// the main thread, so continuations never race the game.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class AsyncOperation {
  public:
    virtual ~AsyncOperation() = default;

    bool IsDone() const { return done; }
    float Progress() const { return done ? 1.0f : progress; }

    // Called on the main thread when the operation completes; at once if it
    // already has.
    void OnCompleted(std::function<void()> continuation);

    // Main thread only: marks the operation done and runs the continuations.
    void Complete();
    void SetProgress(float value) { progress = value; }

  private:
    bool done = false;
    float progress = 0.0f;
    std::vector<std::function<void()>> continuations;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

}  // namespace engine
