// ScratchVector: a vector borrowed for one scope from a free list of this thread and handed back, emptied
// but with its capacity, when the scope ends. For the snapshots the engine takes many times a frame
// (an object's components, a subtree, the hooks of a phase): after the first frames they allocate
// nothing. Nested scopes each get their own vector.
#pragma once

#include <utility>
#include <vector>

namespace engine::detail {

template <class T>
class ScratchVector {
  public:
    ScratchVector() {
        auto& pool = Pool();
        if (!pool.empty()) {
            items = std::move(pool.back());
            pool.pop_back();
        }
    }
    ~ScratchVector() {
        items.clear();
        Pool().push_back(std::move(items));
    }
    ScratchVector(const ScratchVector&) = delete;
    ScratchVector& operator=(const ScratchVector&) = delete;

    std::vector<T>& operator*() { return items; }
    std::vector<T>* operator->() { return &items; }

  private:
    static std::vector<std::vector<T>>& Pool() {
        thread_local std::vector<std::vector<T>> pool;
        return pool;
    }
    std::vector<T> items;
};

}  // namespace engine::detail
