/*
 * Ties the stage table's column names to StageData members, in declaration order.
 */
#include "game/data/StageData.h"

const FieldTable<StageData>& StageData::Fields() {
    // Initialised once on first use; callers may keep the reference, since the table lives until
    // the program ends.
    static const FieldTable<StageData> table{
        {"ID", &StageData::ID},
        {"roleIds", &StageData::roleIds},
        {"cellIndex", &StageData::cellIndex},
        {"bonus", &StageData::bonus},
        {"bonusBuff", &StageData::bonusBuff},
        {"buyRate", &StageData::buyRate},
        {"buyCoefficient", &StageData::buyCoefficient},
        {"scene", &StageData::scene},
        {"hpCoefficient", &StageData::hpCoefficient},
        {"skip", &StageData::skip},
        {"startShow", &StageData::startShow},
    };
    return table;
}
