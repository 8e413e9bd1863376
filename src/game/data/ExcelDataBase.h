// ExcelDataBase: a table kept as an engine data asset: `items` as the asset
// loaded them, `itemDic` the same rows by id after Init(). Not for the file
// tables that TableReader reads.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "game/data/ExcelItemBase.h"

template <class T>
requires std::derived_from<T, ExcelItemBase>
class ExcelDataBase {
  public:
    virtual ~ExcelDataBase() = default;

    std::vector<T> items;
    std::map<int32_t, T> itemDic;

    // Rebuilds itemDic from items. Two items with one id are an authoring
    // mistake: std::logic_error naming the id (itemDic keeps the items before it).
    void Init() {
        itemDic.clear();
        for (const T& item : items) {
            if (!itemDic.emplace(item.id, item).second) {
                throw std::logic_error("ExcelDataBase::Init: two items with id " + std::to_string(item.id));
            }
        }
    }

    // The row of `id`, or nullptr when there is none.
    const T* GetItem(int32_t id) const {
        auto it = itemDic.find(id);
        return it == itemDic.end() ? nullptr : &it->second;
    }

  protected:
    // A field of the row of `id`, or the field type's default when absent.
    template <class V>
    V GetField(int32_t id, V T::*member) const {
        const T* item = GetItem(id);
        return item ? item->*member : V{};
    }
};
