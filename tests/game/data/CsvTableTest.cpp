// The comma-separated table form: splitting a line into cells, the strict
// cell parsers, and reading whole files, good and bad.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/data/ExcelManager.h"
#include "game/data/SampleRows.h"
#include "game/data/StageData.h"

namespace {

using Cells = std::vector<std::string>;

// Header of a MixedRow file; records follow.
const std::string kMixedHeader =
    "ID,speed,life,card,name,\r\n"
    "int,float,double,bool,string,\r\n"
    "key,walk,hp,listed,label,\r\n";

// Checks the comma-separated table form from the bottom up: ParseLine on single lines, the strict
// cell parsers, then ReadDataCsv on whole files. A file has three header lines, with field names,
// type names and descriptions, and then one record per line whose first cell is the key. The
// reader empties the target map, matches cells to fields through the header, and throws
// TableLoadError at the first bad record. The rows before that record stay in the caller's map.
TableMap<MixedRow> ReadMixed(const std::string& text) {
    TableMap<MixedRow> rows;
    ExcelManager::ReadDataCsv<MixedRow>(text, rows, "Mixed.csv");
    return rows;
}

}  // namespace

TEST(CsvParseLine, SplitsCellsAsTheSpreadsheetExportWritesThem) {
    struct Case {
        const char* line;
        Cells cells;
    };
    // A cell is delivered only when a comma ends it, which is why complete lines carry a comma
    // after their last cell. Inside quotes a comma is text and a doubled quote stands for one, so
    // the second case gives say "hi" with a single pair of quotes.
    const Case cases[] = {
        {"101,\"a,b\",", {"101", "a,b"}},
        {"\"say \"\"hi\"\"\",", {"say \"hi\""}},
        {"1,2,3", {"1", "2"}},  // no comma after the last cell: it is dropped
        {"1,2,3,", {"1", "2", "3"}},
        {"1,,3,", {"1", "", "3"}},
        {",", {""}},
        {"abc", {}},
        {"\"\",x,", {""}},                   // text after a quoted cell is read quoted to the line end...
        {"\"a,b\",c,d\",", {"a,b", "c,d"}},  // ...so only a quote before a comma ends a cell
        {"\"a\",\"b\",", {"a", "b"}},
        {"x\"y,", {"x\"y"}},      // a quote inside an unquoted cell is text
        {"\"a\"b\",", {"a\"b"}},  // a lone quote inside a quoted cell is text
        {"\"open,", {}},          // quoted to the end: never delivered
        {"\"end\"", {}},          // a quote that ends the line is text, and no comma follows
        {"新兵,Recruit,", {"新兵", "Recruit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto cells = ExcelManager::ParseLine(c.line);
        // Stops the test here when there is no list, because the next line dereferences the
        // optional.
        ASSERT_TRUE(cells.has_value());
        EXPECT_EQ(*cells, c.cells);
    }
}

TEST(CsvParseLine, EmptyLineLogsAnErrorAndYieldsNoList) {
    engine::LogCapture log;
    // An empty line gives no list at all, which callers can tell apart from a list without cells.
    EXPECT_EQ(ExcelManager::ParseLine(""), std::nullopt);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "csv file error"));
    // A line that holds only an unfinished cell is a list, just an empty one.
    log.Clear();
    const auto cells = ExcelManager::ParseLine("x");
    ASSERT_TRUE(cells.has_value());
    EXPECT_TRUE(cells->empty());
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

TEST(CsvCellParsers, AcceptOnlyWholeCellsInTheCLocale) {
    struct Case {
        const char* cell;
        std::optional<int32_t> asInt;
        std::optional<double> asDouble;
        std::optional<bool> asBool;
    };
    // An empty optional means that the parser must refuse the cell. 2147483648 is one above the
    // 32-bit limit, so it is refused as an int but read as a double. Spaces, a plus sign, hex
    // digits and a decimal comma are refused because the whole cell has to be a plain number. Bool
    // takes 0, 1 and the two words in the letter cases listed, but not 2.
    const Case cases[] = {
        {"0", 0, 0.0, false},
        {"1", 1, 1.0, true},
        {"-7", -7, -7.0, std::nullopt},
        {"2147483647", 2147483647, 2147483647.0, std::nullopt},
        {"2147483648", std::nullopt, 2147483648.0, std::nullopt},
        {"-2147483648", INT32_MIN, -2147483648.0, std::nullopt},
        {"1.5", std::nullopt, 1.5, std::nullopt},
        {"1e3", std::nullopt, 1000.0, std::nullopt},
        {"1,5", std::nullopt, std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt, std::nullopt},
        {"+1", std::nullopt, std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, true},
        {"TRUE", std::nullopt, std::nullopt, true},
        {"False", std::nullopt, std::nullopt, false},
        {"2", 2, 2.0, std::nullopt},
        {"yes", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("cell '") + c.cell + "'");
        // No case expects -99, so a parser that reports success without storing a value is caught
        // by the comparison below.
        int32_t i = -99;
        EXPECT_EQ(ExcelManager::ParseInt32(c.cell, i), c.asInt.has_value());
        if (c.asInt) {
            EXPECT_EQ(i, *c.asInt);
        }
        double d = -99;
        EXPECT_EQ(ExcelManager::ParseDouble(c.cell, d), c.asDouble.has_value());
        if (c.asDouble) {
            EXPECT_EQ(d, *c.asDouble);
        }
        float f = -99;
        // ParseFloat is held to the double column: it must accept the same cells, and its result
        // is the double rounded to float.
        EXPECT_EQ(ExcelManager::ParseFloat(c.cell, f), c.asDouble.has_value());
        if (c.asDouble) {
            EXPECT_EQ(f, static_cast<float>(*c.asDouble));
        }
        bool b = false;
        EXPECT_EQ(ExcelManager::ParseBool(c.cell, b), c.asBool.has_value());
        if (c.asBool) {
            EXPECT_EQ(b, *c.asBool);
        }
    }
}

TEST(CsvTable, FileWithOnlyTheThreeHeaderLinesYieldsAnEmptyMap) {
    // The texts are the header alone, the header with blank lines after it, no text at all, and a
    // single line end. None of them is an error for a whole file, although ParseLine logs one for
    // an empty line.
    for (const std::string& text :
         {kMixedHeader, kMixedHeader + "\r\n\r\n", std::string(), std::string("\r\n")}) {
        // The row put in beforehand must be gone, even for a file without any text.
        TableMap<MixedRow> rows{{1, MixedRow{}}};
        ExcelManager::ReadDataCsv<MixedRow>(text, rows, "Mixed.csv");
        EXPECT_TRUE(rows.empty());
    }
}

TEST(CsvTable, RecordsFillTheNamedFieldsByTypeAndSkipEmptyLines) {
    const auto rows = ReadMixed(kMixedHeader +
                                "5,2.5,100,true,Knight,\r\n"
                                "\r\n"
                                "6,-1,1e2,FALSE,\"a,b\",\r\n"
                                "7,0.25,\r\n"                 // shorter record: the rest keep their defaults
                                "8,1,1,1,line\nbreak,\r\n");  // only CRLF ends a line
    // Five lines follow the header, but the blank one makes no record and causes no error.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_FLOAT_EQ(rows.at(5).speed, 2.5f);
    EXPECT_DOUBLE_EQ(rows.at(5).life, 100.0);
    EXPECT_TRUE(rows.at(5).card);
    EXPECT_EQ(rows.at(5).name, "Knight");
    EXPECT_FALSE(rows.at(6).card);
    EXPECT_DOUBLE_EQ(rows.at(6).life, 100.0);
    EXPECT_EQ(rows.at(6).name, "a,b");
    EXPECT_FLOAT_EQ(rows.at(7).speed, 0.25f);
    EXPECT_DOUBLE_EQ(rows.at(7).life, 0.0);
    EXPECT_EQ(rows.at(7).name, "");
    // The bare line feed stayed inside the cell, so the record was not split in two.
    EXPECT_EQ(rows.at(8).name, "line\nbreak");
}

TEST(CsvTable, ColumnOfAnotherTypeNameIsNotStoredEvenWithoutAField) {
    // "note" is not a type that the reader stores, so the column is passed over and its name is
    // not looked up. A column with a stored type and an unknown name is an error instead, as the
    // 'colour' case further down shows.
    const auto rows = ReadMixed(
        "ID,comment,name,\r\n"
        "int,note,string,\r\n"
        "desc,desc,desc,\r\n"
        "3,anything at all,three,\r\n");
    ASSERT_TRUE(rows.contains(3));
    EXPECT_EQ(rows.at(3).name, "three");
}

TEST(CsvTable, TheFirstCellIsTheKeyWhateverItsColumnType) {
    TableMap<NoIdRow> rows;
    // The key comes from the first cell, not from a field of the row, so 4 and 9 stay apart. In
    // the binary form, rows of this class all land under key 0.
    ExcelManager::ReadDataCsv<NoIdRow>(
        "level,name,\r\n"
        "int,string,\r\n"
        "d,d,\r\n"
        "4,four,\r\n"
        "9,nine,\r\n",
        rows, "NoId.csv");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(9).name, "nine");
}

TEST(CsvTable, StageRowWithQuotedListsReadsEveryCell) {
    TableMap<StageData> rows;
    // The quotes keep the commas of "101,101" and "12,14" inside one cell; without them every
    // later cell would move one column to the right. Numbers and bools are quoted here too, so the
    // quotes must be gone before a cell is parsed by its type.
    ExcelManager::ReadDataCsv<StageData>(
        "ID,roleIds,cellIndex,bonus,bonusBuff,buyRate,buyCoefficient,scene,hpCoefficient,skip,startShow,\r\n"
        "int,string,string,double,int,double,double,string,double,bool,bool,\r\n"
        "d,d,d,d,d,d,d,d,d,d,d,\r\n"
        "\"2\",\"101,101\",\"12,14\",\"14\",\"1\",\"2.1\",\"1.05\",\"Scenes/"
        "Scenery2.json\",\"1\",\"true\",\"false\",\r\n",
        rows, "StageData.csv");
    ASSERT_TRUE(rows.contains(2));
    const StageData& s = rows.at(2);
    EXPECT_EQ(s.roleIds, "101,101");
    EXPECT_EQ(s.cellIndex, "12,14");
    EXPECT_DOUBLE_EQ(s.bonus, 14);
    EXPECT_EQ(s.bonusBuff, 1);
    EXPECT_DOUBLE_EQ(s.buyCoefficient, 1.05);
    EXPECT_EQ(s.scene, "Scenes/Scenery2.json");
    EXPECT_TRUE(s.skip);
    EXPECT_FALSE(s.startShow);
}

// Each bad file ends the load at its bad record with line, cell and cause,
// keeping the rows before it.
TEST(CsvTable, BadRecordIsAnErrorWithLineAndColumnThatKeepsTheEarlierRows) {
    struct Case {
        const char* label;
        std::string header;
        std::string badRecord;
        // Counted from 1, so the key is column 1.
        int column;
        const char* fragment;
    };
    const std::string typesOk = kMixedHeader;
    const Case cases[] = {
        {"duplicate key", typesOk, "1,0,0,0,again,", 1, "duplicate key 1"},
        {"bad int key", typesOk, "x1,0,0,0,n,", 1, "key 'x1' is not a 32-bit integer"},
        {"bad float", typesOk, "3,fast,0,0,n,", 2, "bad cell 'fast' for float field 'speed'"},
        {"bad double", typesOk, "3,0,1.2.3,0,n,", 3, "bad cell '1.2.3' for double field 'life'"},
        {"bad bool", typesOk, "3,0,0,yes,n,", 4, "bad cell 'yes' for bool field 'card'"},
        {"too many cells", typesOk, "3,0,0,0,n,extra,", 6, "too many cells: 6, the header names 5"},
        {"unknown field", "ID,speed,colour,\r\nint,float,string,\r\nd,d,d,\r\n", "3,0,red,", 3,
         "unknown field 'colour'"},
        {"type differs from the field", "ID,speed,life,\r\nint,float,int,\r\nd,d,d,\r\n", "3,0,5,", 3,
         "column 'life' is typed int but the field is double"},
        {"field of a type the files do not carry", "ID,notes,\r\nint,int,\r\nd,d,\r\n", "3,5,", 2,
         "column 'notes' is typed int but the field is other"},
        {"missing type name", "ID,speed,life,\r\nint,float,\r\nd,d,d,\r\n", "3,0,5,", 3,
         "column 'life' has no type name on line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Line 4 holds record 1 (key 1 only); an empty line 5; line 6 the bad record.
        const std::string text = c.header + "1,\r\n\r\n" + c.badRecord + "\r\n9,\r\n";
        engine::LogCapture log;
        TableMap<MixedRow> rows;
        try {
            ExcelManager::ReadDataCsv<MixedRow>(text, rows, "Mixed.csv");
            ADD_FAILURE() << "no error";
        } catch (const TableLoadError& e) {
            EXPECT_EQ(e.Line(), 6);
            EXPECT_EQ(e.Column(), c.column);
            EXPECT_EQ(e.Record(), 2);
            const std::string where = "Mixed.csv:6:" + std::to_string(c.column) + ": record 2: ";
            // Searching backwards from position 0 can match only at the very start, so the message
            // has to begin with file, line, column and record.
            EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.fragment));
        }
        // Exactly one row proves both that record 1 was kept and that neither the bad record nor
        // the one after it was filed.
        EXPECT_EQ(rows.size(), 1u);
        EXPECT_TRUE(rows.contains(1));
    }
}
