// TableMap: a loaded table, row ID to row, in ascending ID order. On its own so
// holders of tables need not read the table readers.
#pragma once

#include <cstdint>
#include <map>

template <class T>
using TableMap = std::map<int32_t, T>;
