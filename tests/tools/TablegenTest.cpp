// The table tool and the shipped tables: what the build packed reads back as
// the authored CSV, bad CSVs are refused with a place, and the content holds
// what the game relies on (fighter lines, stages without gaps, the guided start).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "game/data/ExcelManager.h"
#include "game/data/Language.h"
#include "game/data/RoleData.h"
#include "game/data/StageData.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary mode so that CRLF line ends and packed bytes arrive unchanged. It uses EXPECT
// because gtest's ASSERT macros work only in functions that return void; a file that cannot be
// read records a failure and comes back as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

fs::path PackedTable(const std::string& name) {
    return fs::path(MUSTER_BUILD_DIR) / "package-stage/Assets/AssetsPackage/Bin" / (name + ".bytes");
}

fs::path AuthoredTable(const std::string& name) {
    return fs::path(MUSTER_SOURCE_DIR) / "content/tables" / (name + ".csv");
}

// Parses the CSV from the source tree with ExcelManager's own reader, so the content tests below
// see the rows as that reader delivers them.
template <TableRow T>
TableMap<T> LoadAuthored(const std::string& name) {
    TableMap<T> rows;
    ExcelManager::ReadDataCsv<T>(ReadFile(AuthoredTable(name)), rows, name + ".csv");
    return rows;
}

// Reads the table that the build has packed, so the build's package folder must be filled before
// these tests run. The text is copied into a byte vector because the binary reader takes one.
template <TableRow T>
TableMap<T> LoadPacked(const std::string& name) {
    const std::string text = ReadFile(PackedTable(name));
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    TableMap<T> rows;
    ExcelManager::ReadDataBin<T>(bytes, rows, name + ".bytes");
    return rows;
}

// Every stored field of every row, compared bit for bit for numbers.
template <TableRow T>
void ExpectSameTable(const TableMap<T>& packed, const TableMap<T>& authored) {
    // Equal sizes, together with every authored key being found in the packed table, prove that
    // both hold the same keys. A failed ASSERT leaves only this function, so the caller goes on
    // with its next table.
    ASSERT_EQ(packed.size(), authored.size());
    for (const auto& [key, want] : authored) {
        ASSERT_TRUE(packed.contains(key)) << "row " << key;
        const T& got = packed.at(key);
        // Walks the row class's own field list, so a field added to that list is compared without
        // a change here. The word "template" before Of is needed because the type of field depends
        // on T.
        for (const auto& field : T::Fields()) {
            SCOPED_TRACE("row " + std::to_string(key) + " field " + std::string(field.name));
            switch (field.kind) {
                case FieldKind::Int32:
                    EXPECT_EQ(field.template Of<int32_t>(got), field.template Of<int32_t>(want));
                    break;
                case FieldKind::Float:
                    // Comparing the bytes is stricter than ==: 0.0 and -0.0 count as different,
                    // and a NaN equals itself when its bits are the same.
                    EXPECT_EQ(std::memcmp(&field.template Of<float>(got), &field.template Of<float>(want), 4),
                              0);
                    break;
                case FieldKind::Double:
                    EXPECT_EQ(
                        std::memcmp(&field.template Of<double>(got), &field.template Of<double>(want), 8), 0);
                    break;
                case FieldKind::Bool:
                    EXPECT_EQ(field.template Of<bool>(got), field.template Of<bool>(want));
                    break;
                case FieldKind::String:
                    EXPECT_EQ(field.template Of<std::string>(got), field.template Of<std::string>(want));
                    break;
                case FieldKind::Other:
                    break;
            }
        }
    }
}

// Splits text such as "101,102" into {101, 102}; empty text gives an empty list. A piece that does
// not parse records a failure but still adds an entry, so the length of the list remains the
// number of pieces.
std::vector<int32_t> SplitInts(const std::string& text) {
    std::vector<int32_t> values;
    std::stringstream in(text);
    std::string piece;
    while (std::getline(in, piece, ',')) {
        int32_t v = 0;
        EXPECT_TRUE(ExcelManager::ParseInt32(piece, v)) << "'" << piece << "' in '" << text << "'";
        values.push_back(v);
    }
    return values;
}

struct ToolRun {
    int exitCode = -1;
    std::string errors;
};

// Runs the tool and collects its standard error through a file next to the output, so the output's
// folder must exist beforehand. The double quotes are needed because the case labels used as
// folder names contain spaces.
ToolRun RunTablegen(const fs::path& input, const fs::path& output) {
    const fs::path errFile = output.string() + ".stderr";
    const std::string command = "\"" + std::string(MUSTER_TABLEGEN_PATH) + "\" \"" + input.string() +
                                "\" \"" + output.string() + "\" 2>\"" + errFile.string() + "\"";
    // std::system returns a wait status, which is unpacked below; a tool that did not exit
    // normally is reported as -1.
    const int status = std::system(command.c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = ReadFile(errFile);
    return run;
}

// A scratch folder of this test process, removed at the end.
class ScratchDir {
  public:
    // The name holds only the process id, so a process should have one of these objects alive at a
    // time: two would share the folder, and the first to go would delete it for both.
    ScratchDir() {
        path = fs::temp_directory_path() / ("muster-tablegen-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() {
        // The overload with an error code does not throw when the removal fails. An exception
        // leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // Binary mode keeps the bytes as given, which matters because the line ends are part of what
    // is tested. The stream is closed on return, so the file is complete before the caller starts
    // the tool.
    fs::path Write(const std::string& name, const std::string& text) const {
        std::ofstream out(path / name, std::ios::binary);
        out << text;
        return path / name;
    }
    fs::path path;
};

// Suffixes of the table names: "101" selects RoleData101 and StageData101. Language has no
// variants and is loaded without a suffix.
const char* const kStageVariants[] = {"101", "103"};

// tablegen wants every field of the row class in the header.
const std::string kLanguageHeader =
    "ID,SimplifiedChinese,TraditionalChinese,English,Portuguese,Indonesian,Vietnamese,Thai,Spanish,Japanese,"
    "Arabic,Russian,German,French,Korean,\r\n"
    "int,string,string,string,string,string,string,string,string,string,string,string,string,string,string,"
    "\r\n"
    "d,d,d,d,d,d,d,d,d,d,d,d,d,d,d,\r\n";

}  // namespace

TEST(TablegenRoundTrip, EveryPackedTableReadsBackAsItsCsv) {
    ExpectSameTable(LoadPacked<Language>("Language"), LoadAuthored<Language>("Language"));
    for (const char* variant : kStageVariants) {
        SCOPED_TRACE(variant);
        ExpectSameTable(LoadPacked<RoleData>(std::string("RoleData") + variant),
                        LoadAuthored<RoleData>(std::string("RoleData") + variant));
        ExpectSameTable(LoadPacked<StageData>(std::string("StageData") + variant),
                        LoadAuthored<StageData>(std::string("StageData") + variant));
    }
}

TEST(TablegenTool, WritesTheBinaryFormOfAGoodCsv) {
    ScratchDir dir;
    // The first row leaves its missing texts as bare empty cells, the second writes them as quoted
    // empty ones. The quoted name holds a comma that must not split the cell.
    const std::string csv =
        kLanguageHeader +
        "1101,新兵,新兵,Recruit,,,,,Recluta,,,,Rekrut,Recrue,,\r\n"
        "1201,,,\"Slinger, the\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\r\n";
    const fs::path input = dir.Write("LanguageSample.csv", csv);
    const fs::path output = dir.path / "LanguageSample.bytes";
    const ToolRun run = RunTablegen(input, output);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");

    // The expected bytes come from the game's own code: the same CSV text is read and written
    // again by ExcelManager, and the tool's file must match that byte for byte.
    TableMap<Language> fromCsv;
    ExcelManager::ReadDataCsv<Language>(csv, fromCsv, "csv");
    const std::string packed = ReadFile(output);
    EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.end()),
              ExcelManager::WriteDataBin<Language>(fromCsv));
    // No temporary file may be left beside the finished output.
    EXPECT_FALSE(fs::exists(output.string() + ".tmp"));
}

// Each bad input: exit 1, "FILE:LINE:COLUMN: what" on stderr, no output file
// (an older output is left as it was).
TEST(TablegenTool, BadCsvIsRefusedWithFileLineAndColumn) {
    // Names two columns besides the key. It serves the cases that must fail before any record
    // counts: an unknown field, and a file name that fits no row class.
    const std::string header =
        "ID,level,name,\r\n"
        "int,int,string,\r\n"
        "d,d,d,\r\n";
    struct Case {
        const char* label;
        const char* fileName;
        std::string text;
        const char* place;  // LINE:COLUMN
        const char* fragment;
    };
    // A RoleData file needs every RoleData field: most cases use a narrow
    // Language table instead, whose header is easy to write out.
    const std::string langHeader = kLanguageHeader;
    const std::string langRow(15, ',');  // ends the key, then fourteen empty texts
    const Case cases[] = {
        {"bad key", "Language.csv", langHeader + "1" + langRow + "\r\nx2" + langRow + "\r\n", "5:1",
         "key 'x2' is not a 32-bit integer"},
        {"duplicate key", "Language.csv", langHeader + "1" + langRow + "\r\n\r\n1" + langRow + "\r\n", "6:1",
         "duplicate key 1"},
        {"missing trailing comma", "Language.csv", langHeader + "1" + langRow.substr(1) + "\r\n", "4:15",
         "record has 14 cells, the header names 15"},
        {"too many cells", "Language.csv", langHeader + "1" + langRow + "extra,\r\n", "4:16",
         "too many cells"},
        {"bare LF", "Language.csv", langHeader + "1" + langRow + "\n", "4:17", "line end is not CRLF"},
        {"unknown field in the header", "StageData.csv", header + "1,2,n,\r\n", "1:2",
         "unknown field 'level'"},
        {"wrong type in the header", "Language.csv", "ID,English,\r\nint,double,\r\nd,d,\r\n1,x,\r\n", "2:2",
         "field 'English' is string, the header says double"},
        {"field missing from the header", "Language.csv", "ID,English,\r\nint,string,\r\nd,d,\r\n1,x,\r\n",
         "1:3", "the header lacks field 'SimplifiedChinese'"},
        {"no records", "Language.csv", langHeader, "4:1", "no records"},
        {"type name in the wrong case", "Language.csv", "ID,English,\r\nint,String,\r\nd,d,\r\n1,x,\r\n",
         "2:2", "unknown type 'String' for field 'English'"},
        {"key typed long", "Language.csv", "ID,English,\r\nlong,string,\r\nd,d,\r\n1,x,\r\n", "2:1",
         "the key column ID must be typed int, the header says 'long'"},
        {"bad number", "StageData.csv",
         "ID,roleIds,cellIndex,bonus,bonusBuff,buyRate,buyCoefficient,scene,hpCoefficient,skip,startShow,\r\n"
         "int,string,string,double,int,double,double,string,double,bool,bool,\r\n"
         "d,d,d,d,d,d,d,d,d,d,d,\r\n"
         "\"1\",\"101\",\"13\",\"12\",\"1\",\"2\",\"1\",\"s\",\"lots\",\"true\",\"true\",\r\n",
         "4:9", "bad cell 'lots' for double field 'hpCoefficient'"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own folder because many share the name Language.csv, and that name
        // cannot be varied freely: the tool tells the row class from it.
        const fs::path caseDir = dir.path / c.label;
        fs::create_directories(caseDir);
        const fs::path input = caseDir / c.fileName;
        {
            // The inner block closes the stream, so that the text is on disk before the tool reads
            // it.
            std::ofstream out(input, std::ios::binary);
            out << c.text;
        }
        const fs::path output = caseDir / "out.bytes";
        const ToolRun run = RunTablegen(input, output);
        EXPECT_EQ(run.exitCode, 1);
        const std::string where = input.string() + ":" + c.place + ": ";
        // Searching backwards from position 0 can match only at the very start, so the message
        // must begin with the path and place, for example ".../Language.csv:5:1: ".
        EXPECT_EQ(run.errors.rfind(where, 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.fragment), std::string::npos) << run.errors;
        // The folder is new, so any file here would have been written by the refused run.
        EXPECT_FALSE(fs::exists(output));
        EXPECT_FALSE(fs::exists(output.string() + ".tmp"));
    }

    {
        SCOPED_TRACE("file name that names no row class");
        // "Enemies" names no row class, so the tool has to stop before it can judge the columns.
        // The message is checked without a line and column.
        const fs::path input = dir.Write("Enemies.csv", header + "1,2,n,\r\n");
        const fs::path output = dir.path / "Enemies.bytes";
        const ToolRun run = RunTablegen(input, output);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find("cannot tell the row class"), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST(ContentTables, FighterLinesAreLinkedBothWaysAndGrowPerLevel) {
    const TableMap<Language> language = LoadAuthored<Language>("Language");
    for (const char* variant : kStageVariants) {
        const TableMap<RoleData> roles = LoadAuthored<RoleData>(std::string("RoleData") + variant);
        // Each line of fighters takes ten consecutive ids, one per level: 101 to 110 and 201 to
        // 210. Level 3 of the second line is 201 + 3 - 1 = 203, so it must link up to 204 and down
        // to 202.
        for (int32_t first : {101, 201}) {
            for (int32_t level = 1; level <= 10; ++level) {
                const int32_t id = first + level - 1;
                SCOPED_TRACE(std::string(variant) + " fighter " + std::to_string(id));
                ASSERT_TRUE(roles.contains(id));
                const RoleData& r = roles.at(id);
                EXPECT_EQ(r.level, level);
                EXPECT_EQ(r.type, first == 101 ? 1 : 2);
                // The ends of a line are marked by 0: level 10 has no upgrade and level 1 has
                // nothing below it.
                EXPECT_EQ(r.upgradeId, level == 10 ? 0 : id + 1);
                EXPECT_EQ(r.lowerId, level == 1 ? 0 : id - 1);
                EXPECT_TRUE(r.card);
                EXPECT_EQ(r.bulletRes, first == 101 ? "" : "bullet");
                EXPECT_GT(r.lifeValue, 0);
                EXPECT_GT(r.attackValue, 0);
                EXPECT_GT(r.attackDistance, 0);
                // Fighters of the 201 line carry a bullet, so the bullet must have a speed; those
                // of the 101 line have none and must be able to walk instead.
                if (first == 201) {
                    EXPECT_GT(r.bulletFlySpeed, 0);
                } else {
                    EXPECT_GT(r.speed, 0);
                }
                if (level > 1) {
                    // The row below is sure to exist: the previous pass of the loop asserted it,
                    // and a failed ASSERT would have left the test.
                    const RoleData& lower = roles.at(id - 1);
                    // Each level must have more than 1.5 times the life and attack of the one
                    // before. Over nine steps that puts level 10 above 38 times level 1.
                    EXPECT_GT(r.lifeValue, lower.lifeValue * 1.5);
                    EXPECT_GT(r.attackValue, lower.attackValue * 1.5);
                }
                // roleName is a key into the Language table, not a text. The ASSERT comes first
                // because at() throws on a missing key.
                ASSERT_TRUE(language.contains(r.roleName)) << "name key " << r.roleName;
                EXPECT_NE(language.at(r.roleName).English, "");
            }
        }
    }
}

TEST(ContentTables, StagesRunFromOneWithoutGapsAndFieldValidFormations) {
    for (const char* variant : kStageVariants) {
        SCOPED_TRACE(variant);
        const TableMap<StageData> stages = LoadAuthored<StageData>(std::string("StageData") + variant);
        const TableMap<RoleData> roles = LoadAuthored<RoleData>(std::string("RoleData") + variant);
        ASSERT_GE(stages.size(), 30u);
        // The ids are compared with a running count, so the loop relies on the table being walked
        // in ascending key order. After a gap every later stage fails as well, and the first
        // failure shows where the gap is.
        int32_t expectedId = 1;
        // Starting from 0 forces the first bonus to be positive; after that each bonus must be
        // strictly greater than the one before.
        double lastBonus = 0;
        for (const auto& [id, stage] : stages) {
            SCOPED_TRACE("stage " + std::to_string(id));
            EXPECT_EQ(id, expectedId++);
            const std::vector<int32_t> ids = SplitInts(stage.roleIds);
            const std::vector<int32_t> cells = SplitInts(stage.cellIndex);
            ASSERT_FALSE(ids.empty());
            // The two lists belong together by position, one cell for each fighter, so their
            // lengths have to agree.
            EXPECT_EQ(ids.size(), cells.size());
            for (int32_t roleId : ids) EXPECT_TRUE(roles.contains(roleId)) << roleId;
            // A set drops repeats: cells "13,13" would give a set of one against a list of two,
            // which means two fighters on one cell.
            EXPECT_EQ(std::set<int32_t>(cells.begin(), cells.end()).size(), cells.size()) << stage.cellIndex;
            for (int32_t cell : cells) {
                EXPECT_GE(cell, 1);
                EXPECT_LE(cell, 15);
            }
            EXPECT_GT(stage.hpCoefficient, 0);
            EXPECT_GE(stage.bonusBuff, 1);
            EXPECT_GT(stage.bonus, lastBonus);
            lastBonus = stage.bonus;
            EXPECT_EQ(stage.startShow, id == 1);
        }
    }
}

// A new player has 2 gold, fighter 101 and farIndex = nearIndex = 1: stage 1
// must sell the ranged recruit for that, and its reward must buy the melee
// recruit that stage 2 asks for.
TEST(ContentTables, GuidedStartIsAffordable) {
    for (const char* variant : kStageVariants) {
        SCOPED_TRACE(variant);
        const TableMap<StageData> stages = LoadAuthored<StageData>(std::string("StageData") + variant);
        const StageData& one = stages.at(1);
        const StageData& two = stages.at(2);
        // With both indexes at 1 the buyRate part is multiplied by 0, so only the coefficient
        // matters. A coefficient of 1 gives a price of 2, exactly the starting gold; anything
        // higher fails.
        const double rangedPrice = one.buyCoefficient * 2 * 1 + one.buyRate * 0;
        EXPECT_LE(rangedPrice, 2.0);
        // What is left after the purchase plus the reward of stage 1. With a coefficient of 1, a
        // bonus of 12 and a bonusBuff of 1 this is 2 - 2 + 12 = 12, enough for a stage 2
        // coefficient of up to 6.
        const double goldAtStageTwo = 2.0 - rangedPrice + one.bonus * one.bonusBuff;
        EXPECT_GE(goldAtStageTwo, two.buyCoefficient * 2 * 1);
        EXPECT_EQ(SplitInts(one.roleIds), std::vector<int32_t>{101});
    }
}
