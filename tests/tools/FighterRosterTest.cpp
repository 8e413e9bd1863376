// The model and icon generators draw exactly the fighters their tables name, and refuse a table
// they cannot read with the file, the line and what is wrong, writing no fighter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct GeneratorRun {
    int exitCode = -1;
    std::string errors;
};

// Gives each test a scratch folder: tables and stderr.txt lie at its top, generated files under
// package and builtin. The process id and the test name in its path keep tests apart when they run
// at the same time.
class FighterRoster : public ::testing::Test {
  protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("muster-roster-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "package");
        fs::create_directories(folder / "builtin");
    }
    void TearDown() override { fs::remove_all(folder); }

    // Binary mode keeps the CR LF line ends exactly as the test wrote them.
    fs::path WriteTable(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Runs modelgen (OUTDIR TABLES) or icongen (PACKAGEDIR BUILTINDIR TABLES) on the scratch folder.
    GeneratorRun Run(const std::string& tool, const std::vector<fs::path>& tables) {
        // With F as the scratch folder, icongen on one table gets the arguments "F/package"
        // "F/builtin" "F/RoleData.csv" 2>"F/stderr.txt"; modelgen gets the same without
        // "F/builtin". The quotes keep a path with spaces in one piece.
        std::string command = "\"" +
                              std::string(tool == "modelgen" ? MUSTER_MODELGEN_PATH : MUSTER_ICONGEN_PATH) +
                              "\" \"" + (folder / "package").string() + "\"";
        if (tool == "icongen") command += " \"" + (folder / "builtin").string() + "\"";
        for (const fs::path& table : tables) command += " \"" + table.string() + "\"";
        // The shell truncates this file at each run, so errors holds the messages of the latest
        // run alone.
        const fs::path errFile = folder / "stderr.txt";
        command += " 2>\"" + errFile.string() + "\"";
        const int status = std::system(command.c_str());
        GeneratorRun run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(errFile, std::ios::binary);
        run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return run;
    }

    // The fighter files the generator wrote: "Role<ID>..." names under the package folder.
    std::set<std::string> FighterFiles() const {
        // A set makes the comparison independent of the order of the directory walk; equal names
        // in two subfolders would collapse into one entry. The tables are named RoleData too, but
        // lie outside package and so do not count.
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder / "package")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("Role", 0) == 0) names.insert(name);
        }
        return names;
    }

    fs::path folder;
};

const std::string kHeader =
    "ID,level,type,upgradeId,lowerId,model,\r\n"
    "int,int,int,int,int,string,\r\n"
    "fighter id,level in its line,1 melee 2 ranged,merge result,level below,model path,\r\n";

TEST_F(FighterRoster, EachGeneratorDrawsTheFightersOfAllItsTablesOnce) {
    // Two tables sharing fighter 101; 103 is the top of the melee line (upgradeId 0).
    const fs::path a = WriteTable("RoleDataA.csv", kHeader + "101,1,1,102,0,m,\r\n102,2,1,103,101,m,\r\n");
    // Both tables together hold five rows but four fighters: 101, 102, 103 and 201. That makes
    // four JSON files from modelgen and, at two pictures a fighter, eight PNG files from icongen.
    const fs::path b = WriteTable("RoleDataB.csv", kHeader +
                                                       "101,1,1,102,0,m,\r\n103,3,1,0,102,m,\r\n"
                                                       "201,1,2,0,0,m,\r\n");
    const GeneratorRun models = Run("modelgen", {a, b});
    ASSERT_EQ(models.exitCode, 0) << models.errors;
    EXPECT_EQ(FighterFiles(),
              (std::set<std::string>{"Role101.json", "Role102.json", "Role103.json", "Role201.json"}));

    // Clears the JSON files, which would otherwise turn up among the icons. The folder goes too,
    // so icongen has to make it again: FighterFiles throws when it is missing.
    fs::remove_all(folder / "package");
    const GeneratorRun icons = Run("icongen", {a, b});
    ASSERT_EQ(icons.exitCode, 0) << icons.errors;
    EXPECT_EQ(FighterFiles(),
              (std::set<std::string>{"Role101.png", "Role101_off.png", "Role102.png", "Role102_off.png",
                                     "Role103.png", "Role103_off.png", "Role201.png", "Role201_off.png"}));
    // This icon goes to builtin, where FighterFiles does not look, so it needs its own check.
    EXPECT_TRUE(fs::exists(folder / "builtin/Icons/AppIcon.png"));
}

TEST_F(FighterRoster, ATableTheGeneratorsCannotReadIsRefusedWithItsPlaceAndNoFighterIsWritten) {
    struct Case {
        const char* what;
        std::string text;  // empty: the file does not exist
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no such file", "", "cannot open the fighter table"},
        {"header only", kHeader.substr(0, kHeader.find("\r\n")), "no header"},
        {"no ID column", "level,type,upgradeId,\r\nint,int,int,\r\nx,x,x,\r\n1,1,0,\r\n",
         ":1: no column \"ID\""},
        {"bad id", kHeader + "101,1,1,0,0,m,\r\nten,2,1,0,0,m,\r\n", ":5: bad or missing ID"},
        {"short record", kHeader + "101,1,\r\n", ":4: bad or missing type"},
        {"no records", kHeader, "no fighters"},
    };
    for (const Case& c : cases) {
        for (const std::string tool : {"modelgen", "icongen"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + tool);
            const fs::path table = folder / "RoleDataBad.csv";
            // All cases share one path, so the table of the case before has to go, or a case
            // without a file would read that one.
            fs::remove(table);
            if (!c.text.empty()) WriteTable("RoleDataBad.csv", c.text);
            const GeneratorRun run = Run(tool, {table});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_NE(run.errors.find(table.string()), std::string::npos) << run.errors;
            EXPECT_NE(run.errors.find(c.expected), std::string::npos) << run.errors;
            // The package folder is not emptied between cases: a fighter written in one case fails
            // the later ones too, so the first failing trace is the one to look at.
            EXPECT_TRUE(FighterFiles().empty());
        }
    }
}

TEST_F(FighterRoster, IcongenRefusesARosterWithoutATopMeleeFighterForTheWindowIcon) {
    // Fighter 101 is melee but merges on into 102, and 201 has upgradeId 0 but is ranged, so no
    // row joins type 1 with upgradeId 0.
    const fs::path table = WriteTable("RoleData.csv", kHeader + "101,1,1,102,0,m,\r\n201,1,2,0,0,m,\r\n");
    const GeneratorRun run = Run("icongen", {table});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("no top melee fighter"), std::string::npos) << run.errors;
}

}  // namespace
