// FighterRoster: the fighters the content holds, read from the fighter tables
// (content/tables/RoleData*.csv), so the generators draw exactly the fighters
// the tables name. Build tools only; the game reads its tables with its own reader.
// Reads the columns "ID", "type" and "upgradeId" of the comma-separated form:
// field names on line 1, types on 2, a description on 3, then one record a line.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct RosterFighter {
    int id = 0;
    int type = 0;       // 1 melee, 2 ranged
    int upgradeId = 0;  // 0 at the top of its line
};

namespace roster_detail {

// The cells of one line up to its last comma, quotes removed (the tables
// quote cells that hold commas).
inline std::vector<std::string> Cells(std::string_view line) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell.push_back(c);
        }
    }
    return cells;
}

inline bool ToInt(const std::string& cell, int& out) {
    const char* last = cell.data() + cell.size();
    const auto result = std::from_chars(cell.data(), last, out);
    return !cell.empty() && result.ec == std::errc() && result.ptr == last;
}

}  // namespace roster_detail

// The fighters of one table in file order; nullopt with `error` set
// ("FILE:LINE: what") when the file cannot be read or a needed cell is bad.
inline std::optional<std::vector<RosterFighter>> ReadRoster(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the fighter table";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (lines.size() < 3) {
        error = path + ": no header (field names, types, description)";
        return std::nullopt;
    }
    const std::vector<std::string> names = roster_detail::Cells(lines[0]);
    std::map<std::string, size_t> column;
    for (const char* name : {"ID", "type", "upgradeId"}) {
        const auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end()) {
            error = path + ":1: no column \"" + name + "\"";
            return std::nullopt;
        }
        column[name] = static_cast<size_t>(it - names.begin());
    }
    std::vector<RosterFighter> fighters;
    for (size_t i = 3; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const std::vector<std::string> cells = roster_detail::Cells(lines[i]);
        RosterFighter f;
        for (auto [name, out] :
             {std::pair<const char*, int*>{"ID", &f.id}, {"type", &f.type}, {"upgradeId", &f.upgradeId}}) {
            const size_t k = column[name];
            if (k >= cells.size() || !roster_detail::ToInt(cells[k], *out)) {
                error = path + ":" + std::to_string(i + 1) + ": bad or missing " + name;
                return std::nullopt;
            }
        }
        fighters.push_back(f);
    }
    if (fighters.empty()) {
        error = path + ": no fighters";
        return std::nullopt;
    }
    return fighters;
}

// The fighters of all `paths`, each id once, in ascending id order. The tables
// of the A/B groups may name different fighters: the content holds them all.
inline std::optional<std::vector<RosterFighter>> ReadRosters(const std::vector<std::string>& paths,
                                                             std::string& error) {
    std::map<int, RosterFighter> byId;
    for (const std::string& path : paths) {
        const auto fighters = ReadRoster(path, error);
        if (!fighters) return std::nullopt;
        for (const RosterFighter& f : *fighters) byId.emplace(f.id, f);
    }
    std::vector<RosterFighter> all;
    for (const auto& [id, f] : byId) all.push_back(f);
    return all;
}

}  // namespace tools
