// A steady frame of canvases allocates nothing: the canvas lists, the draw lists and the meshes of
// graphics that rebuild every frame (a life bar's fill, a rounded bar with an outline) keep their
// storage from one frame to the next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/render/NullRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"

namespace {

// Counts the main thread's allocations while a test asks for it; everything else passes straight on.
thread_local bool countAllocations = false;
thread_local std::size_t allocations = 0;

}  // namespace

// Out of line, so that the compiler does not pair a free below with a new it inlined elsewhere. Every
// plain, array and nothrow form is replaced: a form left to the library (or to AddressSanitizer) would
// hand out memory that one of these deletes frees with free().
namespace {
void* CountedAllocation(std::size_t size) noexcept {
    if (countAllocations) ++allocations;
    return std::malloc(size != 0 ? size : 1);
}
}  // namespace
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (void* p = CountedAllocation(size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    if (void* p = CountedAllocation(size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace engine::ui {
namespace {

using UiSteadyFrame = testing::UiFixture;

class Counting {
  public:
    Counting() {
        allocations = 0;
        countAllocations = true;
    }
    ~Counting() { countAllocations = false; }
    std::size_t Count() const { return allocations; }
};

TEST_F(UiSteadyFrame, CanvasesThatRedrawAndRebuildEveryFrameAllocateNothing) {
    // A second screen canvas drawn first and a world canvas: the lists of canvases are sorted and
    // joined every frame.
    GameObject* backObject = GameObject::Create("Back");
    backObject->AddComponent<Canvas>()->sortingOrder = -1;
    GameObject* back = GameObject::Create("Panel", backObject);
    back->AddComponent<RectTransform>()->Set(Vector2(0.5f), Vector2(0.5f), Vector2(0.5f), {0, 0}, {300, 80});
    back->AddComponent<Image>()->SetCornerRadius(12.0f);
    back->AddComponent<Outline>();

    auto* bar = Box("Bar", nullptr, {0, 200}, {400, 40})->AddComponent<Image>();
    bar->SetFillMethod(FillMethod::Horizontal);
    auto* ring = Box("Ring", nullptr, {0, -200}, {100, 100})->AddComponent<Image>();
    ring->SetFillMethod(FillMethod::Radial360);
    Box("Label", nullptr, {0, 0}, {300, 60})->AddComponent<Text>()->SetText("Stage 21");

    GameObject* worldObject = GameObject::Create("World");
    worldObject->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    GameObject* life = GameObject::Create("Life", worldObject);
    life->AddComponent<RectTransform>()->Set(Vector2(0.5f), Vector2(0.5f), Vector2(0.5f), {0, 0}, {1, 0.2f});
    auto* lifeBar = life->AddComponent<Image>();
    lifeBar->SetFillMethod(FillMethod::Horizontal);

    render::NullRenderer renderer;
    render::FrameSettings settings;
    settings.width = 1080;
    settings.height = 1920;
    auto frame = [&](int n) {
        // The fills move every frame, as bars do in a battle, so those graphics rebuild each time.
        const float amount = 0.2f + 0.05f * static_cast<float>(n % 10);
        bar->SetFillAmount(amount);
        ring->SetFillAmount(amount + 0.3f);
        lifeBar->SetFillAmount(amount);
        renderer.BeginFrame(settings);
        UiSystem::DrawWorldCanvases(renderer);
        UiSystem::DrawScreenCanvases(renderer);
        renderer.EndFrame();
    };
    for (int n = 0; n < 20; ++n) frame(n);  // the lists grow to what the frame needs
    const int rebuildsBefore = bar->rebuildCount() + ring->rebuildCount() + lifeBar->rebuildCount();

    Counting counting;
    for (int n = 0; n < 20; ++n) frame(n);
    EXPECT_EQ(counting.Count(), 0u);
    EXPECT_EQ(bar->rebuildCount() + ring->rebuildCount() + lifeBar->rebuildCount() - rebuildsBefore, 60)
        << "every fill rebuilt its mesh in every counted frame";
    EXPECT_EQ(renderer.LastFrameStats().worldQuads, 1);
    EXPECT_EQ(renderer.LastFrameStats().ui, 4);  // the panel with its outline, the bars, the label
}

}  // namespace
}  // namespace engine::ui
