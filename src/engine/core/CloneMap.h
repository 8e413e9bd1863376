// CloneMap: original → clone for every game object and component of a tree
// that Instantiate copied. Components with Ref fields use it in RemapRefs to
// point their copies into the new tree. Valid only during that call.
#pragma once

#include <unordered_map>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {

class CloneMap {
  public:
    void Add(const Object& original, Object& clone) { clones[&original] = &clone; }

    // The clone of `original`, or nullptr when it lies outside the cloned tree.
    template <class T>
    T* CloneOf(const T* original) const {
        auto it = clones.find(static_cast<const Object*>(original));
        return it == clones.end() ? nullptr : static_cast<T*>(it->second);
    }

    // The clone when `original` lies inside the cloned tree, else `original`.
    template <class T>
    T* Remap(T* original) const {
        if (original == nullptr) return nullptr;
        T* clone = CloneOf(original);
        return clone != nullptr ? clone : original;
    }
    template <class T>
    Ref<T> Remap(const Ref<T>& ref) const {
        return Ref<T>(Remap(ref.Get()));
    }

    size_t Size() const { return clones.size(); }

  private:
    std::unordered_map<const Object*, Object*> clones;
};

}  // namespace engine
