/*
 * Maps the fighter table's column names to RoleData members of different types through one list of
 * member pointers.
 */
#include "game/data/RoleData.h"

const FieldTable<RoleData>& RoleData::Fields() {
    // A function-local static is initialised once, on the first call, and later calls return the
    // same table. The entries follow the header's declaration order; a new column needs a member
    // there and an entry here at the same position.
    static const FieldTable<RoleData> table{
        {"ID", &RoleData::ID},
        {"level", &RoleData::level},
        {"fight", &RoleData::fight},
        {"type", &RoleData::type},
        {"upgradeId", &RoleData::upgradeId},
        {"lowerId", &RoleData::lowerId},
        {"roleName", &RoleData::roleName},
        {"lifeValueShow", &RoleData::lifeValueShow},
        {"lifeValue", &RoleData::lifeValue},
        {"attackValueShow", &RoleData::attackValueShow},
        {"attackValue", &RoleData::attackValue},
        {"model", &RoleData::model},
        {"icon", &RoleData::icon},
        {"iconoff", &RoleData::iconoff},
        {"card", &RoleData::card},
        {"attackSound", &RoleData::attackSound},
        {"dieSound", &RoleData::dieSound},
        {"attackDistance", &RoleData::attackDistance},
        {"speed", &RoleData::speed},
        {"radius", &RoleData::radius},
        {"attackFactor", &RoleData::attackFactor},
        {"bulletRes", &RoleData::bulletRes},
        {"bulletPosition", &RoleData::bulletPosition},
        {"bulletFlySpeed", &RoleData::bulletFlySpeed},
    };
    return table;
}
