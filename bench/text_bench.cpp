// Text layout in a steady frame: a wrapped 200-character paragraph whose glyphs are already in the
// atlas. "allocs/iter" counts heap allocations inside the timed loop and should read 0: the layout
// reuses its buffers and the output vectors.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string_view>

#include "engine/ui/text/TextLayout.h"

namespace {

std::atomic<long long> heapAllocations{0};

}  // namespace

// Counting allocator for this binary: plain malloc underneath. GCC cannot see that the deletes below
// pair with this new, so its mismatch warning is off for them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using namespace engine::ui;

// The file the build installs as builtin/Fonts/Main.ttf.
constexpr const char* FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

constexpr std::string_view Paragraph =
    "Drag two equal fighters together to merge them into the next level. Press <color=#ffd34d>PLAY</color> "
    "to watch the battle; winning pays gold and opens the next stage. Offline earnings wait for you "
    "when you return.";
static_assert(Paragraph.size() >= 200);

FontFamily& MainFamily() {
    static std::unique_ptr<FontFamily> family = [] {
        std::ifstream file(FontPath, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        return FontFamily::Load(std::move(bytes), "Fonts/Main.ttf");
    }();
    return *family;
}

void BM_LayoutWrappedParagraph(benchmark::State& state) {
    FontFamily& family = MainFamily();
    TextLayout layout;
    TextLayoutResult result;
    TextStyle style;
    style.fontSize = static_cast<float>(state.range(0));
    style.horizontalAlign = HorizontalAlign::Center;
    style.verticalAlign = VerticalAlign::Middle;
    // Warm-up: rasterizes the glyphs and sizes the buffers.
    layout.Layout(family, Paragraph, 900.0f, 1200.0f, style, result);

    const long long before = heapAllocations.load();
    for (auto _ : state) {
        layout.Layout(family, Paragraph, 900.0f, 1200.0f, style, result);
        benchmark::DoNotOptimize(result.quads.data());
        benchmark::ClobberMemory();
    }
    const long long allocations = heapAllocations.load() - before;
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["lines"] = static_cast<double>(result.lines.size());
    state.counters["quads"] = static_cast<double>(result.quads.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Paragraph.size()));
}
BENCHMARK(BM_LayoutWrappedParagraph)->Arg(24)->Arg(48)->Arg(120);

}  // namespace
