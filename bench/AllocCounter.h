// A counting hook on the global allocator of the bench binaries: every operator new adds one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace bench {

// Allocations since the process started (every thread).
std::uint64_t AllocationCount();
// Allocations made by the calling thread since it started: a frame's own, without what the services'
// background threads (an uploader retrying without a network) happen to do meanwhile.
std::uint64_t ThreadAllocationCount();

// Keeps the call stack of each allocation the calling thread makes while on (up to a fixed number), for
// PrintAllocationSites.
void TraceAllocations(bool on);
// How many call stacks are kept so far; DropTracesSince forgets those kept after such a mark (a frame
// that turned out not to count).
std::size_t TraceMark();
void DropTracesSince(std::size_t mark);
// The `top` most frequent call stacks since the last print, as file+offset frames, then forgets them.
void PrintAllocationSites(std::FILE* out, int top);

}  // namespace bench
