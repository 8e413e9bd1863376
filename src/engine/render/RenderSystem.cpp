#include "engine/render/RenderSystem.h"

#include "engine/core/ResetRegistry.h"

#include <algorithm>
#include <vector>

namespace engine::render {
namespace {

struct Entry {
    int id = 0;
    int order = 0;
    RenderSystem::Submitter submitter;
};

struct State {
    Renderer* renderer = nullptr;
    Camera camera;
    FrameSettings settings;
    std::vector<Entry> submitters;  // kept sorted by order, then by id
    int nextId = 1;
};

State& S() {
    MUSTER_REGISTER_RESET("RenderSystem", Engine, &RenderSystem::ResetForTests);
    static State state;
    return state;
}

glm::ivec2& Screen() {
    static glm::ivec2 screen{540, 960};
    return screen;
}

}  // namespace

glm::ivec2 RenderSystem::ScreenSize() {
    return Screen();
}
void RenderSystem::SetScreenSize(glm::ivec2 size) {
    Screen() = size;
}

void RenderSystem::SetRenderer(Renderer* renderer) {
    S().renderer = renderer;
}
Renderer* RenderSystem::GetRenderer() {
    return S().renderer;
}
void RenderSystem::SetMainCamera(const Camera& camera) {
    S().camera = camera;
}
const Camera& RenderSystem::MainCamera() {
    return S().camera;
}
void RenderSystem::SetFrameSettings(const FrameSettings& settings) {
    S().settings = settings;
}
const FrameSettings& RenderSystem::GetFrameSettings() {
    return S().settings;
}

int RenderSystem::AddSubmitter(int order, Submitter submitter) {
    State& s = S();
    Entry e{s.nextId++, order, std::move(submitter)};
    auto at = std::upper_bound(s.submitters.begin(), s.submitters.end(), e,
                               [](const Entry& a, const Entry& b) { return a.order < b.order; });
    s.submitters.insert(at, std::move(e));
    return s.nextId - 1;
}

void RenderSystem::RemoveSubmitter(int id) {
    auto& list = S().submitters;
    list.erase(std::remove_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; }),
               list.end());
}

bool RenderSystem::HasSubmitter(int id) {
    const auto& list = S().submitters;
    return std::any_of(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; });
}

void RenderSystem::RenderFrame(glm::ivec2 screenSize) {
    State& s = S();
    if (!s.renderer) return;
    FrameSettings settings = s.settings;
    settings.width = screenSize.x;
    settings.height = screenSize.y;
    s.renderer->SetCamera(s.camera);
    s.renderer->BeginFrame(settings);
    FrameContext context{*s.renderer, screenSize, s.camera};
    // A copy: a submitter may remove itself (its object was destroyed while drawing).
    auto submitters = s.submitters;
    for (auto& e : submitters) e.submitter(context);
    s.renderer->EndFrame();
}

void RenderSystem::ResetForTests() {
    State& s = S();
    s.camera = Camera{};
    s.settings = FrameSettings{};
    s.submitters.clear();
}

}  // namespace engine::render
