// HierarchyVersion: a number that moves on whenever the set or the order of the components in the
// scenes may have changed: a component added or removed, an object added, removed, reparented, moved
// among its siblings or to another scene. Activating or enabling does not move it. Lists derived from a
// scene walk stay valid while it stands still (their users read activation live), so a steady frame
// walks no scene.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneManager.h"

namespace engine {

std::uint64_t HierarchyVersion();
// Scene walks the Update and LateUpdate passes made to rebuild their lists (most changes need none).
std::uint64_t FramePassWalks();

namespace detail {
void BumpHierarchyVersion();
}  // namespace detail

// The components of type T in the loaded scenes, active or not, in hierarchy order, as of the last
// change of the hierarchy: one scene walk after a change, none otherwise. Entries are weak; a caller
// checks isActiveAndEnabled() (or what it needs) on each.
//
// For a final type only its own arrivals can add members, and the order among them matters only when
// there are two or more: a battle that spawns and removes other objects all the time never walks for
// its one camera.
template <class T>
class LiveComponents {
  public:
    const std::vector<Ref<T>>& Get() {
        const std::uint64_t now = HierarchyVersion();
        if constexpr (std::is_final_v<T> && detail::HasOwnTypeId<T>) {
            const std::uint64_t arrivals = T::StaticSceneEntries();
            if (built && arrivals == builtArrivals && (version == now || list.size() <= 1)) {
                version = now;
                return list;
            }
            builtArrivals = arrivals;
        } else if (built && version == now) {
            return list;
        }
        list.clear();
        for (T* found : SceneManager::FindObjectsOfType<T>(true)) list.emplace_back(found);
        version = now;
        built = true;
        return list;
    }

  private:
    std::vector<Ref<T>> list;
    std::uint64_t version = 0;
    std::uint64_t builtArrivals = 0;
    bool built = false;
};

}  // namespace engine
