// Pointer events: what the event system sends to the components of the object
// under the pointer. A component receives an event by deriving from the
// matching handler interface. Positions are screen pixels, origin bottom-left.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

class GameObject;

struct PointerEventData {
    int pointerId = 0;              // touch index; the mouse is touch 0
    glm::vec2 position{0.0f};       // current screen position
    glm::vec2 pressPosition{0.0f};  // where the press began
    glm::vec2 delta{0.0f};          // movement since the last event
    GameObject* pressed = nullptr;  // object that received the down
    GameObject* entered = nullptr;  // object under the pointer
    bool dragging = false;
    bool hitIsCollider = false;     // the object was found by a physics ray, not the UI
    glm::vec3 worldPosition{0.0f};  // hit point of that ray
};

struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& data) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& data) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& data) = 0;
};
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& data) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& data) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& data) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& data) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& data) = 0;
};
// Mouse wheel over the object (scroll views).
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(const PointerEventData& data, float wheelDelta) = 0;
};

}  // namespace engine
