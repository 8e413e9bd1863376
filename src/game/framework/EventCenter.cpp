/*
 * Holds the one listener table behind the bus's templates, built on first use.
 */
#include "game/framework/EventCenter.h"

EventCenter::EventTable& EventCenter::Table() {
    static EventTable table;
    return table;
}
