// FunctionOpenExcelData: the asset table of feature unlock levels (which
// feature opens at which level). Nothing in the game reads it yet.
#pragma once

#include <cstdint>
#include <string>

#include "game/data/ExcelDataBase.h"

class FunctionOpenExcelItem : public ExcelItemBase {
  public:
    std::string name;
    int32_t level = 0;
};

class FunctionOpenExcelData : public ExcelDataBase<FunctionOpenExcelItem> {
  public:
    // "" / 0 when `id` is absent.
    std::string GetName(int32_t id) const { return GetField(id, &FunctionOpenExcelItem::name); }
    int32_t GetLevel(int32_t id) const { return GetField(id, &FunctionOpenExcelItem::level); }
};
