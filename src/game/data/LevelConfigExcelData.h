// LevelConfigExcelData: the asset table of level names. Nothing in the game
// reads it yet.
#pragma once

#include <cstdint>
#include <string>

#include "game/data/ExcelDataBase.h"

class LevelConfigExcelItem : public ExcelItemBase {
  public:
    std::string level_name;
};

class LevelConfigExcelData : public ExcelDataBase<LevelConfigExcelItem> {
  public:
    // "" when `id` is absent.
    std::string GetLevel_name(int32_t id) const { return GetField(id, &LevelConfigExcelItem::level_name); }
};
