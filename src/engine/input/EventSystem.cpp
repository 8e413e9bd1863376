/*
 * Keeps one PointerState per pointer id and turns each sample into calls on handler components.
 * Process finds what lies under the sample and stores position and hit in the state. For a press,
 * move or release it then updates hover first, so the handlers that follow see the new hovered
 * object. FindHandler picks the object that receives an event and Send calls the handlers on it.
 * Handlers run in the middle of these steps and may destroy objects, so the state holds Refs,
 * which are read again where a later step needs the object.
 */
#include "engine/input/EventSystem.h"

#include <map>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/ResetRegistry.h"
#include "engine/input/PointerEvents.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

// Created by a pointer's first sample and kept until ResetForTests. HandleUp clears the press and
// drag fields, while position and hover carry over to the next sample.
struct PointerState {
    bool down = false;
    bool dragging = false;
    // True from the press until the release, unless a drag takes the gesture away from the pressed
    // object; without it HandleUp sends no click.
    bool eligibleForClick = false;
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    PointerHit lastHit;
    Ref<GameObject> hovered;                  // the object last found under the pointer
    std::vector<Ref<GameObject>> hoverChain;  // every object that got enter and no exit yet
    Ref<GameObject> pressed;                  // receiver of the down (or the click handler)
    // Chosen at the press and fixed for the whole gesture, so the pointer may leave the object and
    // still drag it.
    Ref<GameObject> dragTarget;
};

struct EventState {
    EventSystem::UiRaycaster uiRaycaster;
    int eventMask = LayerMask::kEverything;
    float dragThreshold = EventSystem::kDefaultDragThreshold;
    std::map<int, PointerState> pointers;
};

EventState& S() {
    MUSTER_REGISTER_RESET("EventSystem", Engine, &EventSystem::ResetForTests);
    static EventState state;
    return state;
}

// An object waiting to be destroyed counts as gone already, even though it can still be found
// under the pointer.
bool Usable(GameObject* object) {
    return object != nullptr && !object->IsDestroyPending() && object->activeInHierarchy();
}

// Components of `object` that implement I and would take an event now.
template <class I>
std::vector<Ref<Component>> Receivers(GameObject* object) {
    // The list is complete before any handler runs, so Send is not disturbed when a handler adds
    // or removes components on the object.
    std::vector<Ref<Component>> found;
    if (!Usable(object)) return found;
    for (int i = 0; i < object->componentCount(); ++i) {
        Component* c = object->GetComponentAt(i);
        if (c && c->isActiveAndEnabled() && !c->IsDestroyPending() && dynamic_cast<I*>(c))
            found.emplace_back(c);
    }
    return found;
}

// Calls every handler of kind I on the object; handlers may destroy anything.
template <class I, class Call>
bool Send(GameObject* object, Call&& call) {
    auto receivers = Receivers<I>(object);
    for (auto& ref : receivers) {
        Component* c = ref.Get();
        // Receivers checked this too, but a handler called earlier in this loop may have disabled
        // or destroyed a later one.
        if (!c || !c->isActiveAndEnabled() || c->IsDestroyPending()) continue;
        try {
            call(*dynamic_cast<I*>(c));
        } catch (const std::exception& e) {
            // The catch sits inside the loop, so a handler that throws a std::exception does not
            // keep the remaining ones from being called.
            Log::Error("Pointer handler on " + c->gameObject()->Path() + " failed: " + e.what());
        }
    }
    return !receivers.empty();
}

// The hit itself or its first ancestor with a handler of kind I.
template <class I>
GameObject* FindHandler(GameObject* from) {
    // An object whose handlers of this kind are all disabled does not end the search; the walk
    // goes on to its parent. A null start, as from a hit on nothing, gives null.
    for (GameObject* o = from; o != nullptr; o = o->parent())
        if (!Receivers<I>(o).empty()) return o;
    return nullptr;
}

// Resolves the Refs to plain pointers at this moment, so callers build the data shortly before
// they send it and build it anew for each later event.
PointerEventData MakeData(int pointerId, const PointerState& state, glm::vec2 delta) {
    PointerEventData data;
    data.pointerId = pointerId;
    data.position = state.position;
    data.pressPosition = state.pressPosition;
    data.delta = delta;
    data.pressed = state.pressed.Get();
    data.entered = state.hovered.Get();
    data.dragging = state.dragging;
    data.hitIsCollider = state.lastHit.isCollider;
    data.worldPosition = state.lastHit.worldPosition;
    return data;
}

bool InChain(const std::vector<Ref<GameObject>>& chain, GameObject* object) {
    for (auto& ref : chain)
        if (ref.Get() == object) return true;
    return false;
}

// Exits what the pointer left and enters what it reached, along the parent chains.
void UpdateHover(int pointerId, PointerState& state, GameObject* target, glm::vec2 delta) {
    GameObject* previous = state.hovered.Get();
    // Only a non-null target may return early. When the hovered object was destroyed, previous and
    // target can both be null while living parents are still in the chain and are owed their exit.
    if (target != nullptr && target == previous) return;
    // Set before the data is built, so exit events already carry the new target in `entered`.
    state.hovered = target;
    PointerEventData data = MakeData(pointerId, state, delta);

    // Exit everything entered before that is not an ancestor of the new target.
    std::vector<Ref<GameObject>> kept;
    // With the chain Panel, ButtonA and the pointer moving to ButtonB in the same Panel, Panel is
    // kept, ButtonA gets its exit, and only ButtonB is entered below. Destroyed entries drop out
    // without an event.
    for (auto it = state.hoverChain.begin(); it != state.hoverChain.end(); ++it) {
        GameObject* entered = it->Get();
        if (entered == nullptr) continue;
        if (target != nullptr && target->IsChildOf(*entered)) {
            kept.push_back(*it);
            continue;
        }
        Send<IPointerExitHandler>(entered, [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
    }
    state.hoverChain = std::move(kept);

    // Enter the new target and its ancestors up to the first one already entered, outermost first.
    std::vector<GameObject*> entering;
    // Ancestors join the list whether or not they have an enter handler, because the chain must
    // mirror the hierarchy for this stop condition to work.
    for (GameObject* o = target; o != nullptr && !InChain(state.hoverChain, o); o = o->parent())
        entering.push_back(o);
    for (auto it = entering.rbegin(); it != entering.rend(); ++it) {
        state.hoverChain.emplace_back(*it);
        Send<IPointerEnterHandler>(*it, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
    }
}

// Leaves state.pressed set: HandleUp still compares it for the click, and HandleDragMove resets it
// itself.
void ReleasePress(int pointerId, PointerState& state, glm::vec2 delta) {
    if (GameObject* pressed = state.pressed.Get()) {
        PointerEventData data = MakeData(pointerId, state, delta);
        Send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    }
}

void HandleDown(int pointerId, PointerState& state, const PointerHit& hit) {
    state.down = true;
    state.dragging = false;
    state.eligibleForClick = true;
    // Process has already stored the sample's position in the state; the drag distance is measured
    // from this point.
    state.pressPosition = state.position;
    GameObject* downTarget = FindHandler<IPointerDownHandler>(hit.object);
    // An object that only handles clicks must also count as pressed, or the comparison in HandleUp
    // could not succeed for it. A down handler anywhere above the hit takes precedence over a
    // click handler.
    GameObject* pressed = downTarget ? downTarget : FindHandler<IPointerClickHandler>(hit.object);
    state.pressed = pressed;
    // Both targets are settled before the down handlers run, so what those change in the scene
    // cannot redirect this gesture.
    state.dragTarget = FindHandler<IDragHandler>(hit.object);
    if (downTarget) {
        PointerEventData data = MakeData(pointerId, state, glm::vec2(0.0f));
        Send<IPointerDownHandler>(downTarget, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    }
}

void HandleDragMove(int pointerId, PointerState& state, glm::vec2 delta) {
    GameObject* dragTarget = state.dragTarget.Get();
    if (!state.down || dragTarget == nullptr) return;
    if (!state.dragging) {
        // Straight distance from the press point, not the length of the path. With a threshold of
        // 10 and a press at (100, 100), a move to (106, 107) is about 9.2 away and waits, while
        // (106, 108) is exactly 10 and starts the drag. Once dragging, moving back does not end
        // it.
        if (glm::length(state.position - state.pressPosition) < S().dragThreshold) return;
        state.dragging = true;
        // When one object is both pressed and dragged it keeps its press, and can still get a
        // click on release if the pointer is over it.
        if (state.pressed.Get() != dragTarget) {
            ReleasePress(pointerId, state, delta);
            state.pressed.Reset();
            state.eligibleForClick = false;
        }
        PointerEventData data = MakeData(pointerId, state, delta);
        Send<IBeginDragHandler>(dragTarget, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
    }
    // Read again because a begin handler may have destroyed the target. The move that starts the
    // drag sends begin and then drag.
    if (GameObject* target = state.dragTarget.Get()) {
        PointerEventData data = MakeData(pointerId, state, delta);
        Send<IDragHandler>(target, [&](IDragHandler& h) { h.OnDrag(data); });
    }
}

void HandleUp(int pointerId, PointerState& state, const PointerHit& hit, glm::vec2 delta) {
    if (!state.down) return;
    ReleasePress(pointerId, state, delta);
    // Read after the up handlers ran, so an object destroyed by its own up gets no click.
    GameObject* pressed = state.pressed.Get();
    if (pressed && state.eligibleForClick && FindHandler<IPointerClickHandler>(hit.object) == pressed) {
        PointerEventData data = MakeData(pointerId, state, delta);
        Send<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    }
    if (state.dragging) {
        if (GameObject* target = state.dragTarget.Get()) {
            PointerEventData data = MakeData(pointerId, state, delta);
            Send<IEndDragHandler>(target, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
        }
    }
    // Cleared last, so IsDragging and PressedObject still report the gesture to the up, click and
    // end-drag handlers.
    state.down = false;
    state.dragging = false;
    state.eligibleForClick = false;
    state.pressed.Reset();
    state.dragTarget.Reset();
}

}  // namespace

void EventSystem::SetUiRaycaster(UiRaycaster raycaster) {
    // Pointer events come from the hook that Install adds; repeated calls do nothing.
    Input::Install();
    S().uiRaycaster = std::move(raycaster);
}

void EventSystem::SetEventMask(int layerMask) {
    S().eventMask = layerMask;
}

int EventSystem::eventMask() {
    return S().eventMask;
}

void EventSystem::SetDragThreshold(float pixels) {
    // Written as a negated comparison so that NaN is refused along with negative values. Zero is
    // accepted and lets the first move sample after a press start a drag.
    if (!(pixels >= 0.0f)) {
        Log::Error("EventSystem::SetDragThreshold: " + std::to_string(pixels) +
                   " is not a distance; ignored");
        return;
    }
    S().dragThreshold = pixels;
}

float EventSystem::dragThreshold() {
    return S().dragThreshold;
}

PointerHit EventSystem::RaycastScreenPoint(glm::vec2 screenPoint) {
    PointerHit result;
    // Calling an empty std::function would throw, so the UI step is skipped when no raycaster is
    // set.
    if (S().uiRaycaster) {
        if (GameObject* ui = S().uiRaycaster(screenPoint)) {
            result.object = ui;
            return result;
        }
    }
    glm::ivec2 screen = Input::screenSize();
    // Without a screen size the point cannot be turned into a camera ray, so the result stays
    // empty.
    if (screen.x <= 0 || screen.y <= 0) return result;
    render::Ray cameraRay =
        render::RenderSystem::MainCamera().ScreenPointToRay(screenPoint, glm::vec2(screen));
    RaycastHit hit;
    if (Physics::Raycast(cameraRay, Physics::kInfinity, S().eventMask, hit)) {
        result.object = hit.gameObject;
        result.isCollider = true;
        result.worldPosition = hit.point;
    }
    return result;
}

GameObject* EventSystem::PressedObject(int pointerId) {
    // Uses find because operator[] would create a state for a pointer that never sent a sample.
    auto it = S().pointers.find(pointerId);
    return it == S().pointers.end() ? nullptr : it->second.pressed.Get();
}

GameObject* EventSystem::HoveredObject(int pointerId) {
    auto it = S().pointers.find(pointerId);
    return it == S().pointers.end() ? nullptr : it->second.hovered.Get();
}

bool EventSystem::IsDragging(int pointerId) {
    auto it = S().pointers.find(pointerId);
    return it != S().pointers.end() && it->second.dragging;
}

void EventSystem::Process(const std::vector<PointerSample>& samples) {
    for (const PointerSample& sample : samples) {
        // References into a std::map stay valid when other pointers are added, so `state` holds
        // while the handlers run.
        PointerState& state = S().pointers[sample.pointerId];
        PointerHit hit = RaycastScreenPoint(sample.position);
        // Must be taken before the position is overwritten on the next line.
        glm::vec2 delta = sample.position - state.position;
        state.position = sample.position;
        state.lastHit = hit;
        switch (sample.kind) {
            case PointerSample::Kind::Down:
                UpdateHover(sample.pointerId, state, hit.object, delta);
                HandleDown(sample.pointerId, state, hit);
                break;
            case PointerSample::Kind::Move:
                UpdateHover(sample.pointerId, state, hit.object, delta);
                HandleDragMove(sample.pointerId, state, delta);
                break;
            case PointerSample::Kind::Up:
                UpdateHover(sample.pointerId, state, hit.object, delta);
                HandleUp(sample.pointerId, state, hit, delta);
                // A lifted finger no longer points at anything, so after up and click the whole
                // hover chain gets its exits. A mouse keeps hovering.
                if (sample.leavesOnRelease) UpdateHover(sample.pointerId, state, nullptr, glm::vec2(0.0f));
                break;
            case PointerSample::Kind::Scroll:
                // Scrolling leaves hover and press alone; it only looks for a receiver from the
                // hit upwards.
                if (GameObject* target = FindHandler<IScrollHandler>(hit.object)) {
                    PointerEventData data = MakeData(sample.pointerId, state, glm::vec2(0.0f));
                    Send<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(data, sample.wheel); });
                }
                break;
        }
    }
}

void EventSystem::ResetForTests() {
    S().pointers.clear();
}

}  // namespace engine
