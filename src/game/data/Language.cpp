/*
 * Pairs each column name of the text table with the Language member that holds it, in the order
 * the header declares them.
 */
#include "game/data/Language.h"

const FieldTable<Language>& Language::Fields() {
    // Built on the first call and kept for the run, so the returned reference stays valid.
    static const FieldTable<Language> table{
        {"ID", &Language::ID},
        {"SimplifiedChinese", &Language::SimplifiedChinese},
        {"TraditionalChinese", &Language::TraditionalChinese},
        {"English", &Language::English},
        {"Portuguese", &Language::Portuguese},
        {"Indonesian", &Language::Indonesian},
        {"Vietnamese", &Language::Vietnamese},
        {"Thai", &Language::Thai},
        {"Spanish", &Language::Spanish},
        {"Japanese", &Language::Japanese},
        {"Arabic", &Language::Arabic},
        {"Russian", &Language::Russian},
        {"German", &Language::German},
        {"French", &Language::French},
        {"Korean", &Language::Korean},
    };
    return table;
}
