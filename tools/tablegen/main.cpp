// tablegen: turns one spreadsheet export (content/tables/*.csv) into the binary
// table the game loads, with the game's own comma-separated reader and binary
// writer. Usage: tablegen INPUT.csv OUTPUT.bytes
// The row class comes from the file name (Language*, RoleData*, StageData*).
// Bad input: "FILE:LINE:COLUMN: what" on stderr (COLUMN counts cells; for a
// bad line end, characters), exit 1, and no output file. Stricter than the
// game's reader where a slip would otherwise pass silently: CRLF line ends
// only, every field of the row class named once in the header with its type,
// every record as wide as the header, every type one the reader knows.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "game/data/Language.h"
#include "game/data/RoleData.h"
#include "game/data/StageData.h"
#include "game/data/TableReader.h"

namespace {

struct InputError {
    int line = 0;
    int column = 0;
    std::string what;
};

// A bare "\n" or "\r" would silently merge or split lines, since the reader
// splits at "\r\n" only.
void CheckLineEnds(std::string_view text) {
    int line = 1;
    int column = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            ++line;
            column = 1;
            continue;
        }
        if (c == '\r' || c == '\n') {
            throw InputError{line, column,
                             std::string("line end is not CRLF (bare ") + (c == '\r' ? "CR" : "LF") +
                                 "); keep the file's CRLF line ends"};
        }
        ++column;
    }
}

template <TableRow T>
void CheckShape(std::string_view text) {
    const auto lines = TableReader::SplitCsvLines(text);
    if (lines.size() < 4) {
        throw InputError{lines.empty() ? 1 : lines.back().number + 1, 1,
                         "no records: expected field names, type names, a description line and records"};
    }
    const auto names = TableReader::ParseLine(lines[0].text).value_or(std::vector<std::string>{});
    const auto types = TableReader::ParseLine(lines[1].text).value_or(std::vector<std::string>{});
    const int nameLine = lines[0].number;
    const int typeLine = lines[1].number;
    if (types.size() != names.size()) {
        throw InputError{typeLine, static_cast<int>(std::min(types.size(), names.size())) + 1,
                         "line 2 has " + std::to_string(types.size()) + " type names for " +
                             std::to_string(names.size()) + " field names"};
    }
    std::set<std::string> seen;
    for (size_t k = 0; k < names.size(); ++k) {
        const int column = static_cast<int>(k) + 1;
        if (!seen.insert(names[k]).second)
            throw InputError{nameLine, column, "field '" + names[k] + "' named twice"};
        const auto kind = TableReader::KindOfTypeName(types[k]);
        // The game's reader skips a column of a type it does not know: a slip like "Double" or "long"
        // would silently leave the field at 0 in every record (for ID: every record under key 0).
        if (names[k] == "ID" && kind != FieldKind::Int32)
            throw InputError{typeLine, column,
                             "the key column ID must be typed int, the header says '" + types[k] + "'"};
        if (!kind) {
            throw InputError{typeLine, column,
                             "unknown type '" + types[k] + "' for field '" + names[k] +
                                 "' (the types are int, float, double, bool and string)"};
        }
        const auto* field = T::Fields().Find(names[k]);
        if (!field) throw InputError{nameLine, column, "unknown field '" + names[k] + "'"};
        if (field->kind != *kind) {
            throw InputError{typeLine, column,
                             "field '" + names[k] + "' is " + std::string(FieldKindName(field->kind)) +
                                 ", the header says " + types[k]};
        }
    }
    for (const auto& field : T::Fields()) {
        if (field.kind != FieldKind::Other && !seen.contains(std::string(field.name))) {
            throw InputError{nameLine, static_cast<int>(names.size()) + 1,
                             "the header lacks field '" + std::string(field.name) + "'"};
        }
    }
    for (size_t r = 3; r < lines.size(); ++r) {
        const auto cells = TableReader::ParseLine(lines[r].text).value_or(std::vector<std::string>{});
        if (cells.size() < names.size()) {
            throw InputError{lines[r].number, static_cast<int>(cells.size()) + 1,
                             "record has " + std::to_string(cells.size()) + " cells, the header names " +
                                 std::to_string(names.size()) + " (is the trailing comma missing?)"};
        }
    }
}

template <TableRow T>
std::vector<uint8_t> Convert(std::string_view text, const std::string& input) {
    CheckLineEnds(text);
    CheckShape<T>(text);
    TableMap<T> rows;
    TableReader::ReadDataCsv<T>(text, rows, input);
    return TableReader::WriteDataBin<T>(rows);
}

bool WriteAtomically(const std::filesystem::path& output, const std::vector<uint8_t>& bytes) {
    std::filesystem::path temp = output;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, output, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tablegen INPUT.csv OUTPUT.bytes\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::filesystem::path output = argv[2];
    // The reader logs each error before throwing it; the message below says it once.
    engine::Log::SetConsoleEnabled(false);

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read the file\n", input.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const std::string stem = std::filesystem::path(input).stem().string();
    std::vector<uint8_t> bytes;
    try {
        if (stem.starts_with("Language")) {
            bytes = Convert<Language>(text, input);
        } else if (stem.starts_with("RoleData")) {
            bytes = Convert<RoleData>(text, input);
        } else if (stem.starts_with("StageData")) {
            bytes = Convert<StageData>(text, input);
        } else {
            std::fprintf(
                stderr,
                "%s: cannot tell the row class from the file name (Language*, RoleData*, StageData*)\n",
                input.c_str());
            return 1;
        }
    } catch (const InputError& e) {
        std::fprintf(stderr, "%s:%d:%d: %s\n", input.c_str(), e.line, e.column, e.what.c_str());
        return 1;
    } catch (const TableLoadError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    if (!WriteAtomically(output, bytes)) {
        std::fprintf(stderr, "%s: cannot write the output file\n", output.string().c_str());
        return 1;
    }
    return 0;
}
