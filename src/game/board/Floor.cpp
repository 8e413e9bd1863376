/*
 * Turns pointer input on a board cell into global events carrying the cell's number. Each handler
 * picks an event name and hands it to Raise, which drops it while gameStart is set or when the
 * object's name gives no number. The number is parsed from the name on every call, so no state is
 * kept.
 */
#include "game/board/Floor.h"

#include <charconv>

#include "engine/core/GameObject.h"
#include "game/data/DataManager.h"
#include "game/framework/EventManager.h"

int32_t Floor::CellFromName(const std::string& name) {
    if (name.size() <= 4) return 0;
    const char* first = name.data() + 4;
    const char* last = name.data() + name.size();
    int32_t value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    // Text left over after the digits ("grid7x") or a value too large for 32 bits gives 0;
    // "grid12" gives 12.
    if (error != std::errc() || end != last) return 0;
    return value;
}

int32_t Floor::CellIndex() const {
    return CellFromName(gameObject()->name());
}

void Floor::Raise(const std::string& eventName) const {
    if (DataManager::GetInstance().gameStart) return;
    const int32_t index = CellIndex();
    if (index == 0) return;
    EventManager::GetInstance().TriggerEvent(eventName, index);
}

void Floor::OnPointerDown(const engine::PointerEventData&) {
    // Objects named "o..." are decoration cells: they may be crossed but never start a drag.
    if (!gameObject()->name().empty() && gameObject()->name()[0] == 'o') return;
    Raise("FloorPointerDown");
}

void Floor::OnPointerUp(const engine::PointerEventData&) {
    Raise("FloorPointerUp");
}

void Floor::OnPointerEnter(const engine::PointerEventData&) {
    Raise("FloorPointerEnter");
}

void Floor::OnPointerExit(const engine::PointerEventData&) {
    Raise("FloorPointerExit");
}
