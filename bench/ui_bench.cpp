// A full-screen page of about 40 widgets: the layout pass plus mesh building and drawing into the
// null renderer, steady (nothing changed) and with every label changing each frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/render/NullRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"

namespace {

using namespace engine;
using namespace engine::ui;

// Both benchmarks build this page in the same process, hence the scene reset at the start. The
// returned labels are borrowed pointers to components on the page, so the caller must not delete
// them.
std::vector<Text*> BuildPage() {
    SceneManager::ResetForTests();
    RegisterUiComponents();
    UiSystem::SetScreenSize({1080, 1920});
    GameObject* root = GameObject::Create("Canvas");
    root->AddComponent<Canvas>();
    GameObject* grid = GameObject::Create("Grid", root);
    grid->AddComponent<RectTransform>()->Set({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -40});
    auto* layout = grid->AddComponent<GridLayoutGroup>();
    layout->cellSize = {320, 140};
    layout->spacing = {20, 20};
    // Three cells of 320 with two gaps of 20 take 1000 of the 1080 units of screen width.
    layout->constraintCount = 3;
    std::vector<Text*> labels;
    for (int i = 0; i < 39; ++i) {
        GameObject* cell = GameObject::Create("Cell" + std::to_string(i), grid);
        cell->AddComponent<RectTransform>();
        auto* image = cell->AddComponent<Image>();
        image->SetCornerRadius(30);
        image->SetColor({0.2f, 0.6f, 0.9f, 1});
        // Cells 2, 5 and so on up to 38, 13 in all, get a partial radial fill, so mesh building
        // covers that shape beside the plain rounded one.
        if (i % 3 == 2) {
            image->SetFillMethod(FillMethod::Radial360);
            image->SetFillAmount(0.7f);
        }
        cell->AddComponent<Button>();
        GameObject* labelObject = GameObject::Create("Label", cell);
        labelObject->AddComponent<RectTransform>()->Set({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
        auto* label = labelObject->AddComponent<Text>();
        label->SetFontSize(48);
        label->SetAlignment(TextAnchor::MiddleCenter);
        label->SetText("Item " + std::to_string(i));
        labelObject->AddComponent<Outline>();
        labels.push_back(label);
    }
    return labels;
}

// The frame size repeats the screen size set in BuildPage; change both together.
void DrawFrame(render::NullRenderer& renderer) {
    render::FrameSettings settings;
    settings.width = 1080;
    settings.height = 1920;
    renderer.BeginFrame(settings);
    UiSystem::DrawScreenCanvases(renderer);
    renderer.EndFrame();
}

void BM_UiPageSteady(benchmark::State& state) {
    BuildPage();
    render::NullRenderer renderer;
    // The first draw has the whole page to lay out and build, so it is done before timing starts.
    DrawFrame(renderer);
    for (auto _ : state) DrawFrame(renderer);
}
BENCHMARK(BM_UiPageSteady);

void BM_UiPageLabelsChanging(benchmark::State& state) {
    std::vector<Text*> labels = BuildPage();
    render::NullRenderer renderer;
    int frame = 0;
    for (auto _ : state) {
        // Counting up before use makes the first text "Gold 1" and gives each frame a text that
        // differs from the one before, so no label can count as unchanged. Building the strings is
        // part of the measured time.
        ++frame;
        for (Text* label : labels) label->SetText("Gold " + std::to_string(frame));
        DrawFrame(renderer);
    }
}
BENCHMARK(BM_UiPageLabelsChanging);

}  // namespace
