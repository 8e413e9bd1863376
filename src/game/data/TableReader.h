// TableReader: reads a data table (binary, comma-separated or JSON form) from
// bytes or text in memory into a map from row ID to row, for any row class with
// a field table, and writes the binary form for the table tool. Holds no state.
// Not for loads from the content package (ExcelManager), the engine's data
// assets (ExcelDataBase) or the saved record (UserData).
//
// Sections: error type and containers; TableReader (pure readers and writer,
// cell helpers); template definitions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/data/FieldTable.h"
#include "game/data/TableMap.h"

// A table file that cannot be read. The message names the source, the record
// and what is wrong; for the comma-separated form it starts "SOURCE:LINE:COLUMN: ".
class TableLoadError : public std::runtime_error {
  public:
    // record: 1-based record number, 0 when the problem is not inside a record.
    // line, column: 1-based line and cell of a comma-separated file, 0 otherwise.
    TableLoadError(std::string source, int record, int line, int column, std::string problem);

    const std::string& Source() const { return source; }
    int Record() const { return record; }
    int Line() const { return line; }
    int Column() const { return column; }
    const std::string& Problem() const { return problem; }

  private:
    std::string source;
    int record = 0;
    int line = 0;
    int column = 0;
    std::string problem;
};

// The JSON form is read as an object whose only member "data" is the file's array.
template <class T>
class ListContainer {
  public:
    std::vector<T> data;
};

class TableReader {
  public:
    // ---- readers over bytes or text in memory ----------------------------------
    // Each replaces the contents of `container`. Errors (truncated file, bad
    // cell, duplicate key...) are logged and thrown as TableLoadError; the map
    // then holds the rows read before the failure. `sourceName` only names the
    // source in error messages.
    template <TableRow T>
    static void ReadDataBin(std::span<const uint8_t> bytes, TableMap<T>& container,
                            std::string_view sourceName);
    template <TableRow T>
    static void ReadDataCsv(std::string_view text, TableMap<T>& container, std::string_view sourceName);
    // A parse error or a member of the wrong type leaves `container` untouched
    // (the whole file is read before the map is emptied).
    template <TableRow T>
    static void ReadDataJson(std::string_view text, TableMap<T>& container, std::string_view sourceName);

    // The binary form of `rows`, in the given order (duplicates are written as given).
    template <TableRow T>
    static std::vector<uint8_t> WriteDataBin(std::span<const T> rows);
    template <TableRow T>
    static std::vector<uint8_t> WriteDataBin(const TableMap<T>& rows);

    // The row's Int32 field "ID"; -1 and an error line when there is none or it is -1.
    template <TableRow T>
    static int32_t getDataID(const T& t);

    // Cells of one comma-separated line; an empty line logs "csv file error"
    // and yields no list. Every cell must end with a comma: text after the
    // line's last comma is dropped.
    static std::optional<std::vector<std::string>> ParseLine(std::string_view lineStr);

    // The non-empty lines of a comma-separated text, split at "\r\n" only,
    // with their 1-based line numbers in the file.
    struct CsvLine {
        int number = 0;
        std::string_view text;
    };
    static std::vector<CsvLine> SplitCsvLines(std::string_view text);

    // Strict "C"-locale cell parsers: the whole cell must parse. Bool takes
    // true/false/1/0 in any case; floats must be finite.
    static bool ParseInt32(std::string_view cell, int32_t& out);
    static bool ParseFloat(std::string_view cell, float& out);
    static bool ParseDouble(std::string_view cell, double& out);
    static bool ParseBool(std::string_view cell, bool& out);
    // The kind a comma-separated type name stores into; nullopt: not stored.
    static std::optional<FieldKind> KindOfTypeName(std::string_view typeName);

  protected:
    TableReader() = default;

    // Logs the error, then throws it.
    [[noreturn]] static void Raise(const TableLoadError& error);

  private:
    // Little-endian reads that never pass the end of the buffer.
    class ByteReader {
      public:
        ByteReader(std::span<const uint8_t> bytes, std::string_view source);
        // Where the next read is, for error messages.
        void SetPlace(int record, std::string_view field);
        int32_t ReadInt32();
        float ReadFloat();
        double ReadDouble();
        bool ReadBool();
        std::string ReadString();

      private:
        const uint8_t* Take(size_t count);
        [[noreturn]] void Fail(const std::string& problem) const;

        std::span<const uint8_t> bytes;
        size_t position = 0;
        std::string_view source;
        int record = 0;
        std::string_view field;
    };

    class ByteWriter {
      public:
        void WriteInt32(int32_t value);
        void WriteFloat(float value);
        void WriteDouble(double value);
        void WriteBool(bool value);
        void WriteString(std::string_view value);
        std::vector<uint8_t> bytes;
    };

    // JSON member to field; false when the member has the wrong type.
    static bool JsonToInt32(const nlohmann::json& value, int32_t& out);
    static bool JsonToDouble(const nlohmann::json& value, double& out);

    template <TableRow T>
    static ListContainer<T> ParseJsonList(std::string_view text, std::string_view sourceName);
};

// ---- template definitions ----------------------------------------------------

template <TableRow T>
void TableReader::ReadDataBin(std::span<const uint8_t> bytes, TableMap<T>& container,
                              std::string_view sourceName) {
    container.clear();
    ByteReader reader(bytes, sourceName);
    reader.SetPlace(0, "record count");
    const int32_t count = reader.ReadInt32();
    // A negative count would read as an empty table: the game would start with no stages or fighters.
    if (count < 0) {
        Raise(TableLoadError(std::string(sourceName), 0, 0, 0,
                             "negative record count " + std::to_string(count)));
    }
    for (int32_t i = 0; i < count; ++i) {
        const int record = static_cast<int>(i) + 1;
        T row{};
        int32_t key = 0;
        for (const auto& field : T::Fields()) {
            reader.SetPlace(record, field.name);
            switch (field.kind) {
                case FieldKind::Int32: {
                    const int32_t value = reader.ReadInt32();
                    field.template Of<int32_t>(row) = value;
                    if (field.name == "ID") key = value;
                    break;
                }
                case FieldKind::Float:
                    field.template Of<float>(row) = reader.ReadFloat();
                    break;
                case FieldKind::Double:
                    field.template Of<double>(row) = reader.ReadDouble();
                    break;
                case FieldKind::Bool:
                    field.template Of<bool>(row) = reader.ReadBool();
                    break;
                case FieldKind::String:
                    field.template Of<std::string>(row) = reader.ReadString();
                    break;
                case FieldKind::Other:
                    break;
            }
        }
        if (container.contains(key)) {
            Raise(TableLoadError(std::string(sourceName), record, 0, 0,
                                 "duplicate key " + std::to_string(key)));
        }
        container.emplace(key, std::move(row));
    }
}

template <TableRow T>
void TableReader::ReadDataCsv(std::string_view text, TableMap<T>& container, std::string_view sourceName) {
    const std::vector<CsvLine> lines = SplitCsvLines(text);
    container.clear();
    if (lines.size() < 4) return;

    const std::string source(sourceName);
    const std::vector<std::string> names = ParseLine(lines[0].text).value_or(std::vector<std::string>{});
    const std::vector<std::string> types = ParseLine(lines[1].text).value_or(std::vector<std::string>{});
    for (size_t r = 3; r < lines.size(); ++r) {
        const CsvLine& line = lines[r];
        const int record = static_cast<int>(r) - 2;
        const std::vector<std::string> cells = ParseLine(line.text).value_or(std::vector<std::string>{});
        auto at = [&](size_t cell, const std::string& problem) {
            return TableLoadError(source, record, line.number, static_cast<int>(cell) + 1, problem);
        };
        if (cells.size() > names.size()) {
            Raise(at(names.size(), "too many cells: " + std::to_string(cells.size()) + ", the header names " +
                                       std::to_string(names.size())));
        }
        T row{};
        int32_t key = 0;
        for (size_t k = 0; k < cells.size(); ++k) {
            const std::string& value = cells[k];
            const std::string& name = names[k];
            if (k == 0 && !ParseInt32(value, key))
                Raise(at(k, "key '" + value + "' is not a 32-bit integer"));
            if (k >= types.size()) Raise(at(k, "column '" + name + "' has no type name on line 2"));
            const std::optional<FieldKind> kind = KindOfTypeName(types[k]);
            if (!kind) continue;  // a column of another type is not stored
            const auto* field = T::Fields().Find(name);
            if (!field) Raise(at(k, "unknown field '" + name + "'"));
            if (field->kind != *kind) {
                Raise(at(k, "column '" + name + "' is typed " + types[k] + " but the field is " +
                                std::string(FieldKindName(field->kind))));
            }
            bool parsed = true;
            switch (*kind) {
                case FieldKind::Int32:
                    parsed = ParseInt32(value, field->template Of<int32_t>(row));
                    break;
                case FieldKind::Float:
                    parsed = ParseFloat(value, field->template Of<float>(row));
                    break;
                case FieldKind::Double:
                    parsed = ParseDouble(value, field->template Of<double>(row));
                    break;
                case FieldKind::Bool:
                    parsed = ParseBool(value, field->template Of<bool>(row));
                    break;
                case FieldKind::String:
                    field->template Of<std::string>(row) = value;
                    break;
                case FieldKind::Other:
                    break;
            }
            if (!parsed) Raise(at(k, "bad cell '" + value + "' for " + types[k] + " field '" + name + "'"));
        }
        if (container.contains(key)) Raise(at(0, "duplicate key " + std::to_string(key)));
        container.emplace(key, std::move(row));
    }
}

template <TableRow T>
ListContainer<T> TableReader::ParseJsonList(std::string_view text, std::string_view sourceName) {
    const std::string source(sourceName);
    nlohmann::json enclosed;
    try {
        enclosed["data"] = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        Raise(TableLoadError(source, 0, 0, 0, std::string("not JSON: ") + e.what()));
    }
    const nlohmann::json& data = enclosed["data"];
    if (!data.is_array()) Raise(TableLoadError(source, 0, 0, 0, "the file is not a JSON array"));

    ListContainer<T> list;
    list.data.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        const int record = static_cast<int>(i) + 1;
        const nlohmann::json& object = data[i];
        if (!object.is_object())
            Raise(TableLoadError(source, record, 0, 0, "the record is not a JSON object"));
        T row{};
        for (const auto& field : T::Fields()) {
            auto member = object.find(std::string(field.name));
            if (member == object.end() || field.kind == FieldKind::Other) continue;
            const nlohmann::json& value = *member;
            bool ok = true;
            switch (field.kind) {
                case FieldKind::Int32:
                    ok = JsonToInt32(value, field.template Of<int32_t>(row));
                    break;
                case FieldKind::Float: {
                    double d = 0;
                    ok = JsonToDouble(value, d);
                    field.template Of<float>(row) = static_cast<float>(d);
                    break;
                }
                case FieldKind::Double:
                    ok = JsonToDouble(value, field.template Of<double>(row));
                    break;
                case FieldKind::Bool:
                    ok = value.is_boolean();
                    if (ok) field.template Of<bool>(row) = value.template get<bool>();
                    break;
                case FieldKind::String:
                    ok = value.is_string();
                    if (ok) field.template Of<std::string>(row) = value.template get<std::string>();
                    break;
                case FieldKind::Other:
                    break;
            }
            if (!ok) {
                Raise(TableLoadError(source, record, 0, 0,
                                     "member '" + std::string(field.name) + "' is not a JSON " +
                                         std::string(FieldKindName(field.kind)) + ": " + value.dump()));
            }
        }
        list.data.push_back(std::move(row));
    }
    return list;
}

template <TableRow T>
void TableReader::ReadDataJson(std::string_view text, TableMap<T>& container, std::string_view sourceName) {
    ListContainer<T> list = ParseJsonList<T>(text, sourceName);
    container.clear();
    for (size_t i = 0; i < list.data.size(); ++i) {
        const int32_t key = getDataID(list.data[i]);
        if (container.contains(key)) {
            Raise(TableLoadError(std::string(sourceName), static_cast<int>(i) + 1, 0, 0,
                                 "duplicate key " + std::to_string(key)));
        }
        container.emplace(key, std::move(list.data[i]));
    }
}

template <TableRow T>
std::vector<uint8_t> TableReader::WriteDataBin(std::span<const T> rows) {
    if (rows.size() > static_cast<size_t>(INT32_MAX)) throw std::length_error("WriteDataBin: too many rows");
    ByteWriter writer;
    writer.WriteInt32(static_cast<int32_t>(rows.size()));
    for (const T& row : rows) {
        for (const auto& field : T::Fields()) {
            switch (field.kind) {
                case FieldKind::Int32:
                    writer.WriteInt32(field.template Of<int32_t>(row));
                    break;
                case FieldKind::Float:
                    writer.WriteFloat(field.template Of<float>(row));
                    break;
                case FieldKind::Double:
                    writer.WriteDouble(field.template Of<double>(row));
                    break;
                case FieldKind::Bool:
                    writer.WriteBool(field.template Of<bool>(row));
                    break;
                case FieldKind::String:
                    writer.WriteString(field.template Of<std::string>(row));
                    break;
                case FieldKind::Other:
                    break;
            }
        }
    }
    return std::move(writer.bytes);
}

template <TableRow T>
std::vector<uint8_t> TableReader::WriteDataBin(const TableMap<T>& rows) {
    std::vector<T> ordered;
    ordered.reserve(rows.size());
    for (const auto& [key, row] : rows) ordered.push_back(row);
    return WriteDataBin<T>(std::span<const T>(ordered));
}

template <TableRow T>
int32_t TableReader::getDataID(const T& t) {
    const auto* field = T::Fields().Find("ID");
    if (field && field->kind == FieldKind::Int32) {
        const int32_t id = field->template Of<int32_t>(t);
        if (id != -1) return id;
    }
    engine::Log::Error("配置表不包含ID字段，请修改Excel结构");
    return -1;
}
