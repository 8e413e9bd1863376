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
    bool removed = false;  // removed while the frame's submitters run; erased after them
};

struct State {
    Renderer* renderer = nullptr;
    Camera camera;
    FrameSettings settings;
    std::vector<Entry> submitters;  // kept sorted by order, then by id
    // While submitters run, the list must not move under the one running: additions wait here and
    // removals only mark their entry. Both take effect when the frame's submitters are done.
    std::vector<Entry> added;
    bool running = false;
    int nextId = 1;
};

void Insert(std::vector<Entry>& list, Entry entry) {
    auto at = std::upper_bound(list.begin(), list.end(), entry,
                               [](const Entry& a, const Entry& b) { return a.order < b.order; });
    list.insert(at, std::move(entry));
}

void EraseRemoved(std::vector<Entry>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Entry& e) { return e.removed; }),
               list.end());
}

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
    if (s.running) {
        s.added.push_back(std::move(e));
    } else {
        Insert(s.submitters, std::move(e));
    }
    return s.nextId - 1;
}

void RenderSystem::RemoveSubmitter(int id) {
    State& s = S();
    for (std::vector<Entry>* list : {&s.submitters, &s.added}) {
        for (Entry& e : *list) {
            if (e.id == id) e.removed = true;
        }
    }
    if (!s.running) EraseRemoved(s.submitters);
    EraseRemoved(s.added);  // never running: safe to erase at once
}

bool RenderSystem::HasSubmitter(int id) {
    const State& s = S();
    auto live = [id](const Entry& e) { return e.id == id && !e.removed; };
    return std::any_of(s.submitters.begin(), s.submitters.end(), live) ||
           std::any_of(s.added.begin(), s.added.end(), live);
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
    // The submitters of the frame's start, in place and without a copy: each of them runs this frame,
    // also one removed meanwhile (its object was destroyed while drawing), which runs to its end; one
    // added meanwhile starts with the next frame.
    s.running = true;
    struct Done {
        State& s;
        ~Done() {
            s.running = false;
            EraseRemoved(s.submitters);
            for (Entry& e : s.added) Insert(s.submitters, std::move(e));
            s.added.clear();
        }
    } done{s};
    for (Entry& e : s.submitters) e.submitter(context);
    s.renderer->EndFrame();
}

void RenderSystem::ResetForTests() {
    State& s = S();
    s.camera = Camera{};
    s.settings = FrameSettings{};
    s.submitters.clear();
    s.added.clear();
}

}  // namespace engine::render
