#include "engine/render/RenderId.h"

#include <atomic>

namespace engine::render {

std::uint64_t RenderId::Next() {
    // Never 0, so 0 can mean "nothing" in caches and logs. Atomic: assets decode on a worker thread.
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

}  // namespace engine::render
