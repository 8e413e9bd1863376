/*
 * Gives the word for a field kind that table load errors print; a value outside the enumerators
 * falls past the switch to "other".
 */
#include "game/data/FieldTable.h"

std::string_view FieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Int32:
            return "int";
        case FieldKind::Float:
            return "float";
        case FieldKind::Double:
            return "double";
        case FieldKind::Bool:
            return "bool";
        case FieldKind::String:
            return "string";
        case FieldKind::Other:
            return "other";
    }
    return "other";
}
