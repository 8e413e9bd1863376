// EventSystem: turns the frame's pointer samples into pointer events on scene
// objects. Each sample is hit-tested against the UI first (through the UI
// raycaster seam), then against colliders through the main camera; the
// handler interfaces of PointerEvents.h receive the events. Not a focus or
// keyboard navigation system.
//
// Delivery rules:
//   down, click, scroll   to the first object from the hit upwards (the hit,
//                         then its parents) with an active, enabled handler.
//   up                    to the object that received the down, wherever the
//                         pointer is released.
//   click                 on release, when the first click handler above the
//                         object under the pointer is the pressed object.
//   enter / exit          to every object on the parent chain that the
//                         pointer enters or leaves, pressed or not (moving
//                         between two children of one parent does not exit
//                         the parent).
//   drag                  to the first drag handler above the pressed hit once
//                         the pointer has moved dragThreshold pixels: begin,
//                         drag on each move, end on release. When that is not
//                         the pressed object (a button inside a scroll view),
//                         the pressed object gets its up then and no click.
// Objects are held by Ref: one destroyed mid-gesture simply gets nothing more.
#pragma once

#include <functional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/input/Input.h"

namespace engine {

class GameObject;

struct PointerHit {
    GameObject* object = nullptr;
    bool isCollider = false;        // found by the physics ray, not the UI
    glm::vec3 worldPosition{0.0f};  // the ray's hit point (colliders only)
};

class EventSystem {
  public:
    static constexpr float kDefaultDragThreshold = 10.0f;

    // The UI's hit test: the topmost UI object at a screen point that takes
    // pointer input, or nullptr (then colliders are tried). Empty: no UI.
    using UiRaycaster = std::function<GameObject*(glm::vec2 screenPoint)>;
    static void SetUiRaycaster(UiRaycaster raycaster);

    // Layers the collider pass considers (default: every layer).
    static void SetEventMask(int layerMask);
    static int eventMask();
    static void SetDragThreshold(float pixels);
    static float dragThreshold();

    // UI first, then colliders through the main camera (screen size from Input).
    static PointerHit RaycastScreenPoint(glm::vec2 screenPoint);

    // What a pointer holds now (nullptr when nothing, or once destroyed).
    static GameObject* PressedObject(int pointerId);
    static GameObject* HoveredObject(int pointerId);
    static bool IsDragging(int pointerId);

    // Sends the events of the samples, in order (the Input phase calls it).
    static void Process(const std::vector<PointerSample>& samples);
    // Forgets every pointer's press, hover and drag without sending events;
    // keeps the UI raycaster, the mask and the threshold (wired once by the app).
    static void ResetForTests();
};

}  // namespace engine
