// RenderId: the key under which a back end caches the GPU copy of a mesh or texture. A copy of the
// owner is a new resource and gets a new key; a move takes the key along. Not a handle: it owns nothing.
#pragma once

#include <cstdint>

namespace engine::render {

class RenderId {
  public:
    RenderId() : value(Next()) {}
    RenderId(const RenderId&) : value(Next()) {}
    RenderId& operator=(const RenderId&) {
        value = Next();
        return *this;
    }
    RenderId(RenderId&& other) noexcept : value(other.value) { other.value = Next(); }
    RenderId& operator=(RenderId&& other) noexcept {
        value = other.value;
        other.value = Next();
        return *this;
    }

    std::uint64_t Value() const { return value; }

  private:
    static std::uint64_t Next();
    std::uint64_t value;
};

}  // namespace engine::render
