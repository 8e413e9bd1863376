// ExcelItemBase: base of the rows of tables kept as engine data assets
// (ExcelDataBase). Not for the file tables that TableReader reads.
#pragma once

#include <cstdint>

class ExcelItemBase {
  public:
    int32_t id = 0;
};
