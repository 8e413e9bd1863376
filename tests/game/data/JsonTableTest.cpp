// The JSON table form, row keys (getDataID) and the field tables' own checks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "game/data/ExcelManager.h"
#include "game/data/Language.h"
#include "game/data/SampleRows.h"

// Exercises the path from JSON text to a map of rows: the text is parsed, members are matched to a
// row class's field table by name and kind, and each row is stored under the key getDataID gives
// it. Failures are expected both as a TableLoadError and as a logged error, so several tests hold
// a LogCapture across the call. The later tests check the key lookup and the field table on their
// own, since loading rests on both.
TEST(JsonTable, ArrayWithOneObjectYieldsOneRowUnderItsId) {
    // The map starts with a row under key 1, so a final size of one with key 5 shows that a load
    // replaces old content instead of merging into it.
    TableMap<Language> rows{{1, Language{}}};
    ExcelManager::ReadDataJson<Language>(R"([{"ID": 5, "English": "Archer"}])", rows, "Language.json");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows.contains(5));
    EXPECT_EQ(rows.at(5).ID, 5);
    EXPECT_EQ(rows.at(5).English, "Archer");
    EXPECT_EQ(rows.at(5).French, "");
}

TEST(JsonTable, MembersFillFieldsByKindAndUnknownMembersAreIgnored) {
    TableMap<MixedRow> rows;
    // The array given for notes is skipped without an error because that field's kind is Other,
    // while extra matches no field at all. The value -1e300 is far outside float range, so life
    // survives only if it is read as a double.
    ExcelManager::ReadDataJson<MixedRow>(
        R"([{"ID": 1, "speed": 2.5, "life": 300, "card": true, "name": "新兵", "notes": [1, 2], "extra": {}},
            {"ID": 2, "life": -1e300}])",
        rows, "Mixed.json");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FLOAT_EQ(rows.at(1).speed, 2.5f);
    EXPECT_DOUBLE_EQ(rows.at(1).life, 300.0);
    EXPECT_TRUE(rows.at(1).card);
    EXPECT_EQ(rows.at(1).name, "新兵");
    EXPECT_TRUE(rows.at(1).notes.empty());
    EXPECT_DOUBLE_EQ(rows.at(2).life, -1e300);
}

// A file that does not read as a list of rows leaves the map as it was: the
// whole file is read before the map is emptied.
TEST(JsonTable, DamagedFileIsAnErrorThatLeavesTheMapUntouched) {
    struct Case {
        const char* text;
        const char* fragment;
    };
    // Record numbers in the messages count from 1. The value 2147483648 is one past the largest
    // int32_t and must be refused, not wrapped, and an explicit null is a wrong type, unlike a
    // member left out, which keeps its default.
    const Case cases[] = {
        {"[{\"ID\": 1,}]", "not JSON"},
        {"", "not JSON"},
        {"{\"ID\": 1}", "not a JSON array"},
        {"[1]", "record 1: the record is not a JSON object"},
        {R"([{"ID": 1}, {"ID": "2"}])", "record 2: member 'ID' is not a JSON int"},
        {R"([{"ID": 2147483648}])", "member 'ID' is not a JSON int"},
        {R"([{"ID": 1.5}])", "member 'ID' is not a JSON int"},
        {R"([{"ID": 1, "speed": "fast"}])", "member 'speed' is not a JSON float"},
        {R"([{"ID": 1, "life": null}])", "member 'life' is not a JSON double"},
        {R"([{"ID": 1, "card": 1}])", "member 'card' is not a JSON bool"},
        {R"([{"ID": 1, "name": 7}])", "member 'name' is not a JSON string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine::LogCapture log;
        // Key 42 appears in none of the texts, so finding it afterwards proves the old content
        // survived.
        TableMap<MixedRow> rows{{42, MixedRow{}}};
        try {
            ExcelManager::ReadDataJson<MixedRow>(c.text, rows, "Mixed.json");
            ADD_FAILURE() << "no error";
        } catch (const TableLoadError& e) {
            // With a start position of 0, rfind can match only at the very beginning, which makes
            // this a prefix check.
            EXPECT_EQ(std::string(e.what()).rfind("Mixed.json: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(rows.contains(42));
    }
}

TEST(JsonTable, DuplicateIdEndsTheLoadAndKeepsTheRowsBefore) {
    engine::LogCapture log;
    TableMap<MixedRow> rows;
    EXPECT_THROW(
        ExcelManager::ReadDataJson<MixedRow>(
            R"([{"ID": 1, "name": "a"}, {"ID": 2}, {"ID": 1, "name": "b"}, {"ID": 3}])", rows, "d.json"),
        TableLoadError);
    // Unlike a damaged file, a duplicate key shows up only while the map is being filled. Records
    // 1 and 2 are already in, record 3 stops the load, and the row with ID 3 is never added.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(1).name, "a");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "d.json: record 3: duplicate key 1"));
}

TEST(JsonTable, RowsWithoutAnIdGoUnderMinusOneSoTheSecondIsADuplicate) {
    engine::LogCapture log;
    TableMap<NoIdRow> rows;
    ExcelManager::ReadDataJson<NoIdRow>(R"([{"level": 3}])", rows, "n.json");
    ASSERT_TRUE(rows.contains(-1));
    EXPECT_EQ(rows.at(-1).level, 3);
    EXPECT_THROW(ExcelManager::ReadDataJson<NoIdRow>(R"([{"level": 3}, {"level": 4}])", rows, "n.json"),
                 TableLoadError);
    // The level 3 row took key -1 first, so the level 4 row found it occupied.
    EXPECT_EQ(rows.size(), 1u);
}

TEST(GetDataId, IsTheIdFieldOrMinusOneWithAnErrorLine) {
    ExcelManager& excel = ExcelManager::GetInstance();
    {
        engine::LogCapture log;
        MixedRow row;
        row.ID = 12;
        EXPECT_EQ(excel.getDataID(row), 12);
        // Zero is an ordinary id; only -1 counts as having none.
        row.ID = 0;
        EXPECT_EQ(excel.getDataID(row), 0);
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    }
    {
        engine::LogCapture log;
        MixedRow row;
        // A stored -1 cannot be told apart from a missing ID field, so it logs the same error.
        row.ID = -1;
        EXPECT_EQ(excel.getDataID(row), -1);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "配置表不包含ID字段，请修改Excel结构"));
    }
    {
        engine::LogCapture log;
        NoIdRow row;
        row.level = 5;
        EXPECT_EQ(excel.getDataID(row), -1);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "配置表不包含ID字段，请修改Excel结构"));
    }
}

namespace {

struct OrderProbe {
    int32_t a = 0;
    double b = 0;
    std::string c;
};

}  // namespace

TEST(FieldTable, RejectsListsThatWouldDisagreeWithTheClass) {
    using Table = FieldTable<OrderProbe>;
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_NO_THROW((Table{{"a", &OrderProbe::a}, {"b", &OrderProbe::b}, {"c", &OrderProbe::c}}));
    EXPECT_NO_THROW((Table{{"a", &OrderProbe::a}, {"c", &OrderProbe::c}}));  // a field may be left out
    // The refused lists are, in turn: fields out of declaration order, one name used for two
    // members, one member listed under two names, and an empty name.
    EXPECT_THROW((Table{{"b", &OrderProbe::b}, {"a", &OrderProbe::a}}), std::logic_error);
    EXPECT_THROW((Table{{"a", &OrderProbe::a}, {"a", &OrderProbe::b}}), std::logic_error);
    EXPECT_THROW((Table{{"a", &OrderProbe::a}, {"b2", &OrderProbe::a}}), std::logic_error);
    EXPECT_THROW((Table{{"", &OrderProbe::a}}), std::logic_error);
}

TEST(FieldTable, KindFollowsTheMemberTypeAndOtherTypesAreNotStored) {
    const auto& fields = MixedRow::Fields();
    const std::pair<const char*, FieldKind> expected[] = {
        {"ID", FieldKind::Int32},  {"speed", FieldKind::Float}, {"life", FieldKind::Double},
        {"card", FieldKind::Bool}, {"name", FieldKind::String}, {"notes", FieldKind::Other},
    };
    // This must stop the test on a mismatch, because the loop indexes expected by the table's
    // size.
    ASSERT_EQ(fields.Size(), std::size(expected));
    for (size_t i = 0; i < fields.Size(); ++i) {
        EXPECT_EQ(fields.All()[i].name, expected[i].first);
        EXPECT_EQ(fields.All()[i].kind, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(fields.Find("missing"), nullptr);
}
