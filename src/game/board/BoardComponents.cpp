/*
 * Adds the board's three component types to the engine's component registry in one call, in no
 * order that matters here.
 */
#include "game/board/BoardComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/board/Floor.h"
#include "game/board/ShowInfoPage.h"
#include "game/board/TransformFunction.h"

void RegisterBoardComponents() {
    engine::ComponentRegistry::Register<Floor>();
    engine::ComponentRegistry::Register<ShowInfoPage>();
    engine::ComponentRegistry::Register<TransformFunction>();
}
