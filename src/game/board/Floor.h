// Floor: one cell of the player's half of the board. Turns the pointer input on its collider into the
// named cell events of the main page ("FloorPointerDown" / "Up" / "Enter" / "Exit" with the cell
// number). Knows nothing about fighters or dragging; the main page does.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/input/PointerEvents.h"

class Floor : public engine::Component,
              public engine::IPointerDownHandler,
              public engine::IPointerUpHandler,
              public engine::IPointerEnterHandler,
              public engine::IPointerExitHandler {
    MUSTER_COMPONENT(Floor)

  public:
    // The cell number in an object name: the text from its fifth character on ("grid7" → 7); 0 when
    // that is not a whole number.
    static int32_t CellFromName(const std::string& name);
    int32_t CellIndex() const;

    void OnPointerDown(const engine::PointerEventData& data) override;
    void OnPointerUp(const engine::PointerEventData& data) override;
    void OnPointerEnter(const engine::PointerEventData& data) override;
    void OnPointerExit(const engine::PointerEventData& data) override;

  private:
    // Raises `eventName` with the cell number unless a battle runs or the cell has no number.
    void Raise(const std::string& eventName) const;
};
