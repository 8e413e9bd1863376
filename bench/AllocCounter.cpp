/*
 * Replaces the global operator new and delete so that allocations made through them are counted
 * before malloc or aligned_alloc supplies the memory. Two counters run side by side, one atomic
 * for the process and one per thread, so a caller can subtract readings taken around a frame. When
 * tracing is on, the same path also copies the call stack into a preallocated store. That store is
 * append-only up to its capacity; a mark is just its current length, and dropping or printing only
 * moves that length back.
 */
#include "AllocCounter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include <dlfcn.h>
#include <execinfo.h>

namespace {

std::atomic<std::uint64_t> allocations{0};
thread_local std::uint64_t threadAllocations = 0;

// Call stacks of the allocations made while tracing is on: a fixed store, so tracing allocates nothing.
constexpr int kTraceDepth = 10;
constexpr std::size_t kTraceCapacity = 20000;
using Stack = std::array<void*, kTraceDepth>;
std::atomic<bool> tracing{false};
std::array<Stack, kTraceCapacity>* traced = nullptr;
std::size_t tracedCount = 0;
thread_local bool inTrace = false;
// Only the thread that turned tracing on is traced (the store is not shared between threads).
thread_local bool tracer = false;

// The thread-local flag is tested first, so untraced threads leave at once. inTrace stops
// recursion: if backtrace itself allocates, the nested call returns here instead of recording. A
// full store keeps its earliest stacks and ignores later ones.
void Trace() {
    if (!tracer || !tracing.load(std::memory_order_relaxed) || inTrace || traced == nullptr) return;
    if (tracedCount >= kTraceCapacity) return;
    inTrace = true;
    std::array<void*, kTraceDepth + 2> frames{};
    const int n = backtrace(frames.data(), static_cast<int>(frames.size()));
    Stack& stack = (*traced)[tracedCount++];
    // Slots are reused after a drop or a print, so old frames must go. The null tail also marks
    // the end of a short stack: with n = 5, slots 0 to 2 are filled and printing stops at slot 3.
    stack.fill(nullptr);
    // The first two frames are this hook itself.
    for (int i = 2; i < n; ++i) stack[static_cast<std::size_t>(i - 2)] = frames[static_cast<std::size_t>(i)];
    inTrace = false;
}

void* Allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    Trace();
    // malloc(0) may return null, which would be mistaken for exhausted memory below.
    if (size == 0) size = 1;
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    Trace();
    const auto alignment = static_cast<std::size_t>(align);
    // aligned_alloc expects a multiple of the alignment: 100 bytes at 64 become (100 + 63) / 64 *
    // 64 = 128. Size 0 stays 0 here and is raised to one alignment unit next.
    std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    if (rounded == 0) rounded = alignment;
    if (void* p = std::aligned_alloc(alignment, rounded)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace bench {
std::uint64_t AllocationCount() {
    return allocations.load(std::memory_order_relaxed);
}

std::uint64_t ThreadAllocationCount() {
    return threadAllocations;
}

void TraceAllocations(bool on) {
    if (on && traced == nullptr) {
        // Taken before tracing starts; never given back (a diagnostic run).
        inTrace = true;
        traced = new std::array<Stack, kTraceCapacity>();
        // The unwinder loads itself on its first use: not while an allocation is being traced.
        void* warm[2];
        backtrace(warm, 2);
        inTrace = false;
    }
    tracer = on;
    tracing.store(on, std::memory_order_relaxed);
}

std::size_t TraceMark() {
    return tracedCount;
}

void DropTracesSince(std::size_t mark) {
    // A mark older than the last print can exceed the count; it is ignored, since raising the
    // count would bring forgotten stacks back.
    if (mark < tracedCount) tracedCount = mark;
}

void PrintAllocationSites(std::FILE* out, int top) {
    // The map and vector below allocate, and tracing them would add to the store while it is being
    // counted.
    const bool was = tracing.exchange(false);
    // The whole array is the key, so two allocations share a line only if all ten frames match.
    std::map<Stack, int> counts;
    for (std::size_t i = 0; i < tracedCount; ++i) ++counts[(*traced)[i]];
    std::vector<std::pair<int, Stack>> sorted;
    for (const auto& [stack, count] : counts) sorted.emplace_back(count, stack);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::fprintf(out, "%zu traced allocations, %zu call stacks (frames as file+offset, for addr2line)\n",
                 tracedCount, sorted.size());
    for (int i = 0; i < top && i < static_cast<int>(sorted.size()); ++i) {
        std::fprintf(out, "%d:", sorted[static_cast<std::size_t>(i)].first);
        for (void* frame : sorted[static_cast<std::size_t>(i)].second) {
            if (frame == nullptr) break;
            Dl_info info{};
            if (dladdr(frame, &info) != 0 && info.dli_fname != nullptr) {
                const char* slash = std::strrchr(info.dli_fname, '/');
                // Subtracting the load base gives an offset that does not depend on where the file
                // was mapped. A frame holds a return address, just past the call, so one byte less
                // falls inside the call: base 0x5000 and frame 0x5235 print 0x234.
                std::fprintf(
                    out, " %s+0x%zx", slash ? slash + 1 : info.dli_fname,
                    static_cast<std::size_t>(static_cast<char*>(frame) - static_cast<char*>(info.dli_fbase)) -
                        1);
            } else {
                std::fprintf(out, " %p", frame);
            }
        }
        std::fprintf(out, "\n");
    }
    tracedCount = 0;
    tracing.store(was);
}
}  // namespace bench

// GCC cannot see that the deletes below pair with these news.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        // Allocate reports failure by throwing, and an exception leaving a noexcept function would
        // end the process.
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
// Memory from aligned_alloc is released with free just like malloc's, so size and alignment go
// unused in these overloads.
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
