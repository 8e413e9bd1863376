// Small row classes for the table reader tests: one of every stored kind plus
// a field the files do not carry, and one without an ID.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/data/FieldTable.h"

struct MixedRow {
    int32_t ID = 0;
    float speed = 0;
    double life = 0;
    bool card = false;
    std::string name;
    std::vector<int32_t> notes;  // not stored: keeps its default

    static const FieldTable<MixedRow>& Fields() {
        static const FieldTable<MixedRow> table{
            {"ID", &MixedRow::ID},     {"speed", &MixedRow::speed}, {"life", &MixedRow::life},
            {"card", &MixedRow::card}, {"name", &MixedRow::name},   {"notes", &MixedRow::notes},
        };
        return table;
    }
};

struct NoIdRow {
    int32_t level = 0;
    std::string name;

    static const FieldTable<NoIdRow>& Fields() {
        static const FieldTable<NoIdRow> table{{"level", &NoIdRow::level}, {"name", &NoIdRow::name}};
        return table;
    }
};
