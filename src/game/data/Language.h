// Language: one display text of the text table in every supported language.
// The field order is the column order of the table files: do not reorder.
// Which column is shown is the game state hub's business, not this row's.
#pragma once

#include <cstdint>
#include <string>

#include "game/data/FieldTable.h"

class Language {
  public:
    int32_t ID = 0;  // text key
    std::string SimplifiedChinese;
    std::string TraditionalChinese;
    std::string English;
    std::string Portuguese;
    std::string Indonesian;
    std::string Vietnamese;
    std::string Thai;
    std::string Spanish;
    std::string Japanese;
    std::string Arabic;
    std::string Russian;
    std::string German;
    std::string French;
    std::string Korean;

    static const FieldTable<Language>& Fields();
};
