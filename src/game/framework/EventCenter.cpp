/*
 * Holds the single listener table, created on first use, behind EventCenter's template methods.
 */
#include "game/framework/EventCenter.h"

#include "engine/core/ResetRegistry.h"

EventCenter::EventTable& EventCenter::Table() {
    MUSTER_REGISTER_RESET("EventCenter", Game, &EventCenter::ResetForTests);
    static EventTable table;
    return table;
}
