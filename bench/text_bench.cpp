// Text layout in a steady frame: a wrapped 200-character paragraph whose glyphs are already in the
// atlas, in Latin with the main font alone and in Chinese mixed with Latin through the fallback font.
// "allocs/iter" counts heap allocations inside the timed loop and should read 0: the layout reuses its
// buffers and the output vectors.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string_view>

#include "AllocCounter.h"
#include "engine/ui/text/TextLayout.h"

namespace {

using namespace engine::ui;

// The files the build installs as builtin/Fonts/Main.ttf and builtin/Fonts/Fallback.ttc.
constexpr const char* FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* FallbackPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

constexpr std::string_view Paragraph =
    "Drag two equal fighters together to merge them into the next level. Press <color=#ffd34d>PLAY</color> "
    "to watch the battle; winning pays gold and opens the next stage. Offline earnings wait for you "
    "when you return.";
static_assert(Paragraph.size() >= 200);

// About 200 characters: a Chinese help text with Latin words and digits.
constexpr std::string_view MixedParagraph =
    "把两个相同的战士拖到一起，合并成更高的等级。按下<color=#ffd34d>PLAY</color>观看战斗；胜利获得金币并开启"
    "下一关。LEVEL 3 新兵，离线收益会在你回来时等着你。每天登录可以领取奖励，商店里还有更多的战士和"
    "升级。Merge, battle, win: 合并、战斗、胜利！";

std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

FontFamily& MainFamily() {
    static std::unique_ptr<FontFamily> family = FontFamily::Load(ReadFile(FontPath), "Fonts/Main.ttf");
    return *family;
}

FontFamily& FamilyWithFallback() {
    static std::unique_ptr<FontFamily> family = [] {
        auto loaded = FontFamily::Load(ReadFile(FontPath), "Fonts/Main.ttf");
        loaded->AddFallback(ReadFile(FallbackPath), "Fonts/Fallback.ttc");
        return loaded;
    }();
    return *family;
}

void LayoutInSteadyFrame(benchmark::State& state, FontFamily& family, std::string_view text) {
    TextLayout layout;
    TextLayoutResult result;
    TextStyle style;
    style.fontSize = static_cast<float>(state.range(0));
    style.horizontalAlign = HorizontalAlign::Center;
    style.verticalAlign = VerticalAlign::Middle;
    // Warm-up: rasterizes the glyphs and sizes the buffers.
    layout.Layout(family, text, 900.0f, 1200.0f, style, result);

    const auto before = static_cast<long long>(bench::AllocationCount());
    for (auto _ : state) {
        layout.Layout(family, text, 900.0f, 1200.0f, style, result);
        benchmark::DoNotOptimize(result.quads.data());
        benchmark::ClobberMemory();
    }
    const long long allocations = static_cast<long long>(bench::AllocationCount()) - before;
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["lines"] = static_cast<double>(result.lines.size());
    state.counters["quads"] = static_cast<double>(result.quads.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_LayoutWrappedParagraph(benchmark::State& state) {
    LayoutInSteadyFrame(state, MainFamily(), Paragraph);
}
BENCHMARK(BM_LayoutWrappedParagraph)->Arg(24)->Arg(48)->Arg(120);

void BM_LayoutWrappedMixedCjkParagraph(benchmark::State& state) {
    LayoutInSteadyFrame(state, FamilyWithFallback(), MixedParagraph);
}
BENCHMARK(BM_LayoutWrappedMixedCjkParagraph)->Arg(24)->Arg(48)->Arg(120);

}  // namespace
