// HierarchyVersion: a number that moves on whenever the set or the order of the components in the
// scenes may have changed: a component added or removed, an object added, removed, reparented, moved
// among its siblings or to another scene. Activating or enabling does not move it. Lists derived from a
// scene walk stay valid while it stands still (their users read activation live), so a steady frame
// walks no scene.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneManager.h"

namespace engine {

std::uint64_t HierarchyVersion();

namespace detail {
void BumpHierarchyVersion();
}  // namespace detail

// The components of type T in the loaded scenes, active or not, in hierarchy order, as of the last
// change of the hierarchy: one scene walk after a change, none otherwise. Entries are weak; a caller
// checks isActiveAndEnabled() (or what it needs) on each.
template <class T>
class LiveComponents {
  public:
    const std::vector<Ref<T>>& Get() {
        const std::uint64_t now = HierarchyVersion();
        if (!built || version != now) {
            list.clear();
            for (T* found : SceneManager::FindObjectsOfType<T>(true)) list.emplace_back(found);
            version = now;
            built = true;
        }
        return list;
    }

  private:
    std::vector<Ref<T>> list;
    std::uint64_t version = 0;
    bool built = false;
};

}  // namespace engine
