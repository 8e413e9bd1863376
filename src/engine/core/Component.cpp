/*
 * Holds a component's enabled flag and its tasks, leaving the delivery of lifecycle calls to
 * detail::Lifecycle. The tasks vector owns the runners. One whose coroutine is on the stack must
 * not be destroyed there, so stopping it merely sets a flag, while an idle one is destroyed at
 * once.
 */
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/detail/Lifecycle.h"

namespace engine {
namespace {
TaskId nextTaskId = 1;
}

Component::~Component() {
    // A runner whose coroutine is on the stack right now (its owner was freed
    // from inside the task) must outlive that call.
    for (auto& runner : tasks) {
        if (runner && runner->running) {
            runner->orphaned = true;
            detail::AdoptOrphan(std::move(runner));
        }
    }
    // Adopted runners left null entries behind; this destroys the idle ones.
    tasks.clear();
}

Transform& Component::transform() const {
    if (owner == nullptr)
        throw std::logic_error("Component::transform() on a component that is not attached");
    return owner->transform();
}

void Component::SetEnabled(bool value) {
    if (isEnabled == value) return;
    isEnabled = value;
    // Sync comes after the flag is stored, since it is handed only the component and has to see
    // the new value.
    detail::Lifecycle::Sync(*this);
}

bool Component::IsDestroyPending() const {
    if (!detail::AnyDestroyPending()) return false;
    return Object::IsDestroyPending() || (owner != nullptr && owner->IsDestroyPending());
}

TaskId Component::StartTask(Task task) {
    if (!task.IsValid()) {
        Log::Error(std::string("StartTask on ") + std::string(TypeName()) + ": the task is empty");
        return 0;
    }
    if (owner == nullptr || !detail::Lifecycle::IsLive(*owner) || removing) {
        Log::Error(
            std::string("Task of ") + std::string(TypeName()) + " couldn't be started because the object '" +
            (owner != nullptr ? owner->Path() : std::string("?")) + "' is not active in a loaded scene");
        return 0;
    }
    TaskId id = nextTaskId++;
    auto runner = std::make_unique<detail::TaskRunner>(*this, std::move(task), id);
    // The reference stays good if the vector reallocates, because the runner itself lives on the
    // heap.
    detail::TaskRunner& started = *runner;
    tasks.push_back(std::move(runner));
    // The runner is listed before it begins, so that StopTask and FinishTask can find it during
    // its first stretch. It may be gone afterwards, hence the separate id.
    detail::BeginTask(started);
    return id;
}

void Component::StopTask(TaskId id) {
    auto it = std::find_if(tasks.begin(), tasks.end(), [&](auto& r) { return r->id == id; });
    if (it == tasks.end()) return;
    if ((*it)->running) {
        (*it)->stopRequested = true;
        return;
    }
    // Out of the list first: the frame's destructors may start or stop tasks.
    std::unique_ptr<detail::TaskRunner> stopped = std::move(*it);
    tasks.erase(it);
}

void Component::StopAllTasks() {
    std::vector<std::unique_ptr<detail::TaskRunner>> idle;
    for (auto it = tasks.begin(); it != tasks.end();) {
        if ((*it)->running) {
            (*it)->stopRequested = true;
            ++it;
        } else {
            idle.push_back(std::move(*it));
            it = tasks.erase(it);
        }
    }
    // Destroyed only after the loop: a frame's destructors may start or stop tasks, which would
    // invalidate the iterator.
    idle.clear();
}

int Component::RunningTaskCount() const {
    // A running task already asked to stop is still listed but not counted.
    return static_cast<int>(
        std::count_if(tasks.begin(), tasks.end(), [](auto& r) { return !r->stopRequested; }));
}

void Component::FinishTask(detail::TaskRunner& runner) {
    auto it = std::find_if(tasks.begin(), tasks.end(), [&](auto& r) { return r.get() == &runner; });
    if (it == tasks.end()) return;
    // Taken out before it is destroyed at the end of the scope, as in StopTask.
    std::unique_ptr<detail::TaskRunner> finished = std::move(*it);
    tasks.erase(it);
}

}  // namespace engine
