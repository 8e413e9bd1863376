/*
 * Holds continuations until completion, then runs each once, in the order added.
 */
#include "engine/core/AsyncOperation.h"

namespace engine {

void AsyncOperation::OnCompleted(std::function<void()> continuation) {
    if (done) {
        continuation();
        return;
    }
    continuations.push_back(std::move(continuation));
}

void AsyncOperation::Complete() {
    if (done) return;
    done = true;
    // Iterates a local list, so the member is already empty while continuations run.
    auto pending = std::move(continuations);
    continuations.clear();
    for (auto& c : pending) c();
}

}  // namespace engine
