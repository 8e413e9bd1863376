/*
 * Turns table text, JSON values and bytes into typed field values for the reader templates, and
 * typed values back into bytes. Comma-separated text goes through SplitCsvLines, then ParseLine,
 * then the cell parsers, which report a bad cell by returning false so the caller can raise an
 * error naming the place. Binary input goes through ByteReader, which moves one position forward
 * through the buffer and raises its own errors. The bytes carry no type marks, so reads must
 * follow the exact order of the ByteWriter calls that produced them.
 */
#include "game/data/TableReader.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

std::string FormatLoadError(const std::string& source, int record, int line, int column,
                            const std::string& problem) {
    // Built by appending: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string chains here.
    std::string text = source;
    if (line > 0) {
        text.append(":").append(std::to_string(line)).append(":").append(std::to_string(column));
    }
    text.append(": ");
    if (record > 0) text.append("record ").append(std::to_string(record)).append(": ");
    text.append(problem);
    return text;
}

// Folds ASCII letters only, so the result does not depend on the process locale. The size check
// also keeps b[i] in range.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Writes `out` only on success, so a rejected cell leaves the field at its earlier value.
template <class Number>
bool ParseWhole(std::string_view cell, Number& out) {
    if (cell.empty()) return false;
    Number value{};
    const char* first = cell.data();
    const char* last = cell.data() + cell.size();
    std::from_chars_result result;
    if constexpr (std::is_floating_point_v<Number>) {
        result = std::from_chars(first, last, value, std::chars_format::general);
        // from_chars accepts "inf" and "nan" as valid floating-point text, so they have to be
        // turned away here.
        if (result.ec == std::errc() && !std::isfinite(value)) return false;
    } else {
        result = std::from_chars(first, last, value, 10);
    }
    // from_chars stops at the first character it cannot use and still reports success: "12x"
    // yields 12 with ptr at the x. Comparing ptr with last rejects such cells; a value out of
    // range is caught by ec.
    if (result.ec != std::errc() || result.ptr != last) return false;
    out = value;
    return true;
}

}  // namespace

// The base class is built first, so the message is formatted while source_ and problem_ still hold
// their text; only afterwards are they moved into the members.
TableLoadError::TableLoadError(std::string source_, int record_, int line_, int column_, std::string problem_)
    : std::runtime_error(FormatLoadError(source_, record_, line_, column_, problem_)),
      source(std::move(source_)),
      record(record_),
      line(line_),
      column(column_),
      problem(std::move(problem_)) {}

void TableReader::Raise(const TableLoadError& error) {
    engine::Log::Error(error.what());
    throw error;
}

// ---- comma-separated form ----------------------------------------------------

std::optional<std::vector<std::string>> TableReader::ParseLine(std::string_view lineStr) {
    if (lineStr.empty()) {
        engine::Log::Error("csv file error");
        return std::nullopt;
    }
    std::vector<std::string> cells;
    std::string cell;
    // Once a quoted cell was opened the rest of the line is read quoted: only
    // a quote directly followed by a comma ends a cell from then on.
    bool quoted = false;
    bool cellStart = true;
    const size_t size = lineStr.size();
    for (size_t i = 0; i < size; ++i) {
        const char c = lineStr[i];
        if (cellStart && c == '"') {
            quoted = true;
            cellStart = false;
            continue;
        }
        cellStart = false;
        if (quoted && c == '"' && i + 1 < size) {
            if (lineStr[i + 1] == '"') {
                cell += '"';
                // Steps over the second quote of the pair, which would otherwise be tested again
                // as a possible end of the cell.
                ++i;
                continue;
            }
            if (lineStr[i + 1] == ',') {
                cells.push_back(std::move(cell));
                cell.clear();
                cellStart = true;
                ++i;
                continue;
            }
        }
        if (!quoted && c == ',') {
            cells.push_back(std::move(cell));
            cell.clear();
            cellStart = true;
            continue;
        }
        cell += c;
    }
    return cells;
}

std::vector<TableReader::CsvLine> TableReader::SplitCsvLines(std::string_view text) {
    std::vector<CsvLine> lines;
    int number = 1;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) lines.push_back({number, text.substr(start, end - start)});
        ++number;
        // After the last line, end equals text.size(), so this moves start past the size and ends
        // the loop.
        start = end + 2;
    }
    return lines;
}

bool TableReader::ParseInt32(std::string_view cell, int32_t& out) {
    return ParseWhole(cell, out);
}
bool TableReader::ParseFloat(std::string_view cell, float& out) {
    return ParseWhole(cell, out);
}
bool TableReader::ParseDouble(std::string_view cell, double& out) {
    return ParseWhole(cell, out);
}

bool TableReader::ParseBool(std::string_view cell, bool& out) {
    if (EqualsNoCase(cell, "true") || cell == "1") {
        out = true;
        return true;
    }
    if (EqualsNoCase(cell, "false") || cell == "0") {
        out = false;
        return true;
    }
    return false;
}

// The match is case-sensitive. ReadDataCsv skips a column whose type yields nullopt, though it
// still parses the first column as the key.
std::optional<FieldKind> TableReader::KindOfTypeName(std::string_view typeName) {
    if (typeName == "string") return FieldKind::String;
    if (typeName == "int") return FieldKind::Int32;
    if (typeName == "bool") return FieldKind::Bool;
    if (typeName == "double") return FieldKind::Double;
    if (typeName == "float") return FieldKind::Float;
    return std::nullopt;
}

// ---- JSON form -----------------------------------------------------------------

bool TableReader::JsonToInt32(const nlohmann::json& value, int32_t& out) {
    // Must come before the signed test: the library stores parsed non-negative integers as
    // unsigned, and is_number_integer() is true for those too. Read as int64_t, a value above its
    // range would wrap and could pass the limits check.
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    if (value.is_number_integer()) {
        const int64_t v = value.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    return false;
}

// Integers are accepted as well, so 3 reads as 3.0; quoted numbers are not.
bool TableReader::JsonToDouble(const nlohmann::json& value, double& out) {
    if (!value.is_number()) return false;
    out = value.get<double>();
    return true;
}

// ---- binary form ---------------------------------------------------------------

TableReader::ByteReader::ByteReader(std::span<const uint8_t> bytes_, std::string_view source_)
    : bytes(bytes_), source(source_) {}

// Keeps only a view of `field_`, so the name must stay alive until the next SetPlace or the last
// read.
void TableReader::ByteReader::SetPlace(int record_, std::string_view field_) {
    record = record_;
    field = field_;
}

void TableReader::ByteReader::Fail(const std::string& problem) const {
    Raise(TableLoadError(std::string(source), record, 0, 0, "field " + std::string(field) + ": " + problem));
}

const uint8_t* TableReader::ByteReader::Take(size_t count) {
    // position never exceeds the buffer size, so the subtraction cannot wrap, whereas position +
    // count could for a huge count. With 10 bytes and position 8, Take(4) finds 2 left and fails
    // without moving.
    const size_t left = bytes.size() - position;
    if (count > left) {
        Fail("truncated file: needs " + std::to_string(count) + " bytes at offset " +
             std::to_string(position) + ", " + std::to_string(left) + " left");
    }
    const uint8_t* p = bytes.data() + position;
    position += count;
    return p;
}

int32_t TableReader::ByteReader::ReadInt32() {
    const uint8_t* p = Take(4);
    // Shifts make the result independent of the host's byte order: 01 02 00 00 reads as 513.
    // Widening to uint32_t first keeps the shift by 24 out of the sign bit of an int.
    const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    return static_cast<int32_t>(v);
}

float TableReader::ByteReader::ReadFloat() {
    return std::bit_cast<float>(static_cast<uint32_t>(ReadInt32()));
}

double TableReader::ByteReader::ReadDouble() {
    const uint8_t* p = Take(8);
    uint64_t v = 0;
    // Starts at the highest byte, so p[0] ends up lowest.
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return std::bit_cast<double>(v);
}

bool TableReader::ByteReader::ReadBool() {
    return *Take(1) != 0;
}

// Example: the prefix AC 02 gives 0x2C + (2 << 7) = 300 bytes of text.
std::string TableReader::ByteReader::ReadString() {
    // Length in 7-bit groups, lowest first; at most five bytes for 32 bits.
    uint64_t length = 0;
    for (int group = 0;; ++group) {
        // Checked before the next byte is taken, so a sixth byte is never consumed. Five groups
        // can carry 35 bits, which is why length is 64-bit and is checked against the limit below.
        if (group == 5) Fail("bad string length prefix (more than five bytes)");
        const uint8_t b = *Take(1);
        length |= uint64_t{b & 0x7Fu} << (7 * group);
        if ((b & 0x80u) == 0) break;
    }
    if (length > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        Fail("bad string length " + std::to_string(length));
    }
    const uint8_t* p = Take(static_cast<size_t>(length));
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
}

// Lowest byte first, mirroring ReadInt32; WriteFloat passes its bit pattern through here, so
// floats round-trip exactly.
void TableReader::ByteWriter::WriteInt32(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void TableReader::ByteWriter::WriteFloat(float value) {
    WriteInt32(static_cast<int32_t>(std::bit_cast<uint32_t>(value)));
}

void TableReader::ByteWriter::WriteDouble(double value) {
    const auto v = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void TableReader::ByteWriter::WriteBool(bool value) {
    bytes.push_back(value ? 1 : 0);
}

void TableReader::ByteWriter::WriteString(std::string_view value) {
    // The same limit ReadString enforces, so a string that could not be read back is refused
    // before any of its bytes are written.
    if (value.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw std::length_error("WriteDataBin: string longer than 2^31 - 1 bytes");
    }
    auto length = static_cast<uint32_t>(value.size());
    // Runs at least once, so an empty string still gets its single zero length byte. For 300 it
    // writes AC, with the high bit announcing another group, then 02.
    do {
        uint8_t b = length & 0x7Fu;
        length >>= 7;
        if (length != 0) b |= 0x80u;
        bytes.push_back(b);
    } while (length != 0);
    bytes.insert(bytes.end(), value.begin(), value.end());
}
