/*
 * Turns an upload body into rows and rows back into JSON lines. ParseBatch cuts the body at
 * newlines and hands each non-blank line to ReadRow, which fills a Row or names a problem, so a
 * bad line costs only itself. RowJson writes the same five columns that ReadRow demands. Nothing
 * is shared between calls.
 */
#include "Batch.h"

#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

namespace collector {
namespace {

bool ReadRow(const std::string_view line, Row& row, std::string& problem) {
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        problem = "not a JSON object";
        return false;
    }
    // `required` governs only emptiness: an install_id of "" passes, but a missing one fails like
    // any other column. Lengths are in bytes.
    auto text = [&](const char* key, std::string& out, size_t maxLength, bool required) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) {
            problem = std::string(key) + " is missing or not a text";
            return false;
        }
        out = it->get<std::string>();
        if ((required && out.empty()) || out.size() > maxLength) {
            problem = std::string(key) + " is empty or too long";
            return false;
        }
        return true;
    };
    // A decoded text is never longer than the line it came from, so line.size() puts no real limit
    // on params.
    if (!text("id", row.id, kMaxIdLength, true) || !text("install_id", row.installId, kMaxIdLength, false) ||
        !text("event", row.event, kMaxEventLength, false) || !text("params", row.params, line.size(), false))
        return false;
    auto t = j.find("time");
    if (t == j.end() || !t->is_number() || !std::isfinite(t->get<double>())) {
        problem = "time is missing or not a number";
        return false;
    }
    row.time = t->get<double>();
    // Parsed only as a check; the row keeps the text as it was sent.
    const nlohmann::json params = nlohmann::json::parse(row.params, nullptr, false);
    if (params.is_discarded() || !params.is_object()) {
        problem = "params is not a JSON object";
        return false;
    }
    return true;
}

}  // namespace

Batch ParseBatch(std::string_view body) {
    Batch batch;
    size_t start = 0;
    // For "a\nb" (size 3) start goes 0, 2, 4 and the loop ends; a final newline just adds an empty
    // line, skipped below without counting as rejected.
    while (start <= body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view line = body.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        Row row;
        std::string problem;
        if (ReadRow(line, row, problem)) {
            batch.rows.push_back(std::move(row));
        } else {
            if (batch.rejected == 0) batch.firstProblem = problem;
            ++batch.rejected;
        }
    }
    return batch;
}

std::string RowJson(const Row& row) {
    nlohmann::ordered_json j;
    j["id"] = row.id;
    j["install_id"] = row.installId;
    j["time"] = row.time;
    j["event"] = row.event;
    j["params"] = row.params;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Splits at the first dot only: "db.events" passes, while "a.b.c" fails because the second part,
// "b.c", still holds a dot.
bool IsSafeTableName(std::string_view name) {
    auto identifier = [](std::string_view part) {
        if (part.empty() || part.size() > 64) return false;
        if (!(std::isalpha(static_cast<unsigned char>(part[0])) || part[0] == '_')) return false;
        for (char c : part)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
        return true;
    };
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return identifier(name);
    return identifier(name.substr(0, dot)) && identifier(name.substr(dot + 1));
}

}  // namespace collector
