/*
 * Creates the shared ExcelManager on the first call and returns it afterwards.
 */
#include "game/data/ExcelManager.h"

ExcelManager& ExcelManager::GetInstance() {
    static ExcelManager instance;
    return instance;
}
