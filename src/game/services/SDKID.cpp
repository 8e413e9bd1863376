/*
 * Gives InitIDs an empty body: the ids keep their header initializers.
 */
#include "game/services/SDKID.h"

void SDKID::InitIDs() {}
