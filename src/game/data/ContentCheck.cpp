/*
 * Checks the start-up content step by step and returns the first problem found as text. The
 * built-in folder and its start scene come first; then the package is mounted, which has to happen
 * before CheckTable can read a table out of it. Each table is parsed into a local map that is
 * dropped again, so the check fills none of the game's own tables.
 */
#include "game/data/ContentCheck.h"

#include <filesystem>

#include "engine/app/SceneLoader.h"
#include "engine/assets/Assets.h"
#include "game/data/ExcelManager.h"
#include "game/data/Language.h"
#include "game/data/RoleData.h"
#include "game/data/StageData.h"
#include "game/framework/ResourcesManager.h"

namespace {

// Reads one table from the mounted package with the game's own reader; a problem when it does not read
// or holds no records.
template <TableRow T>
std::optional<std::string> CheckTable(const std::string& dataPath) {
    const std::string fullPath = std::string(ResourcesManager::kPackagePrefix) + dataPath;
    const auto bytes = engine::Assets::ReadPackage(fullPath);
    if (!bytes) return "the content package has no table " + dataPath;
    TableMap<T> rows;
    try {
        // A damaged table is reported by an exception; it is turned into text here so that the
        // caller only handles a returned message.
        ExcelManager::ReadDataBin<T>(*bytes, rows, dataPath);
    } catch (const TableLoadError& e) {
        return std::string("the table ") + dataPath + " is damaged: " + e.what();
    }
    if (rows.empty()) return "the table " + dataPath + " has no records";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckGameContent() {
    const std::filesystem::path builtin = engine::Assets::BuiltinRoot();
    std::error_code ec;
    // With an error code passed in, a failing file system query counts as a missing folder instead
    // of throwing.
    if (!std::filesystem::is_directory(builtin, ec))
        return "the built-in resources folder " + builtin.string() + " is missing";
    if (!std::filesystem::is_regular_file(builtin / engine::BuiltinScenePath("StartScene"), ec))
        return "the built-in resources in " + builtin.string() + " have no start scene";

    const std::filesystem::path package = ResourcesManager::PackageFile();
    if (!engine::Assets::MountPackage(package))
        return "the content package " + package.string() + " is missing or not a package";

    std::optional<std::string> problem = CheckTable<Language>("Bin/Language.bytes");
    // Both table pairs: the A/B group that picks one may not be drawn yet.
    for (const char* pair : {"101", "103"}) {
        // Once a problem is set the remaining tables are skipped, so a later one cannot replace
        // the first message.
        if (!problem) problem = CheckTable<StageData>(std::string("Bin/StageData") + pair + ".bytes");
        if (!problem) problem = CheckTable<RoleData>(std::string("Bin/RoleData") + pair + ".bytes");
    }
    return problem;
}
