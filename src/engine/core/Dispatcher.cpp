/*
 * Holds posted callbacks in one mutex-guarded vector. Draining takes the whole vector in a single
 * step and runs it in posting order, and exceptions stop at the drain loop instead of reaching the
 * caller.
 */
#include "engine/core/Dispatcher.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace engine {

MainThreadDispatcher& MainThreadDispatcher::Get() {
    MUSTER_REGISTER_RESET("MainThreadDispatcher", StopWork, [] { MainThreadDispatcher::Get().Clear(); });
    static MainThreadDispatcher dispatcher;
    return dispatcher;
}

void MainThreadDispatcher::Post(std::function<void()> work) {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(work));
}

int MainThreadDispatcher::Drain() {
    std::vector<std::function<void()>> batch;
    {
        // The lock covers only the swap. Callbacks run without it, so they may call Post or
        // Pending themselves; std::mutex is not recursive and must not be locked twice by one
        // thread.
        std::lock_guard lock(mutex);
        batch.swap(queue);
    }
    for (auto& work : batch) {
        // One failing callback must not drop the rest of the batch.
        try {
            work();
        } catch (const std::exception& e) {
            Log::Error(std::string("Main-thread work failed: ") + e.what());
        } catch (...) {
            Log::Error("Main-thread work failed: unknown exception");
        }
    }
    return static_cast<int>(batch.size());
}

size_t MainThreadDispatcher::Pending() const {
    std::lock_guard lock(mutex);
    return queue.size();
}

void MainThreadDispatcher::Clear() {
    std::lock_guard lock(mutex);
    queue.clear();
}

}  // namespace engine
