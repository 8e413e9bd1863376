// A counting hook on the global allocator of the bench binaries: every operator new adds one.
#pragma once

#include <cstdint>

namespace bench {

// Allocations since the process started (every thread).
std::uint64_t AllocationCount();

}  // namespace bench
