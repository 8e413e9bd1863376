// A counting hook on the global allocator of the bench binaries: every operator new adds one.
#pragma once

#include <cstdint>
#include <cstdio>

namespace bench {

// Allocations since the process started (every thread).
std::uint64_t AllocationCount();

// Keeps the call stack of each allocation made while on (up to a fixed number), for PrintAllocationSites.
void TraceAllocations(bool on);
// The `top` most frequent call stacks since the last print, as file+offset frames, then forgets them.
void PrintAllocationSites(std::FILE* out, int top);

}  // namespace bench
