// tools/templatefmt: numbers come out short and read back as the same floats, the layout is stable,
// --check names the files it would change without touching them, and bad input is refused as it is.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness/ShellRun.h"

namespace fs = std::filesystem;

namespace {

using Result = testshell::ShellResult;

// Standard error is folded into standard output, so a test can look for the script's messages in
// the result's output. The arguments go into the command line unchanged, so callers put single
// quotes around each path.
Result RunFormatter(const std::string& arguments) {
    const std::string command = "python3 '" + std::string(MUSTER_SOURCE_DIR) +
                                "/tools/templatefmt/templatefmt.py' " + arguments + " 2>&1";
    return testshell::RunShell(command);
}

// Reads in binary so that later comparisons are byte for byte. A file that cannot be opened reads
// as an empty string, not as a failure.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test a folder of its own, named by process id and test name, which exists only while
// the test runs.
class TemplateFormat : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id too: other checkouts on the machine run the same test at the same time.
        folder =
            fs::temp_directory_path() / ("muster-templatefmt-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a killed run with the same process id and test name may have left, so a test
        // starts with an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path Write(const std::string& name, const std::string& text) {
        fs::path file = folder / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a formatter process can open the file.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    fs::path folder;
};

TEST_F(TemplateFormat, NumbersAreWrittenShortAndReadBackAsTheSameFloats) {
    struct Case {
        const char* written;
        const char* expected;  // the text the formatter writes
    };
    // The largest float shows why digits are not simply rounded: 3.40282347e+38 has nine digits
    // but lies above it, while 3.402823466e+38 lies just below and still reads back as the same
    // float.
    const std::vector<Case> cases = {
        {"-30.599999999999998", "-30.6"},
        {"0.30000001192092896", "0.3"},
        {"0.44999998807907104", "0.45"},
        {"1.0", "1"},
        {"-8.0", "-8"},
        {"0.0", "0"},
        {"-0.0", "-0.0"},  // "-0" would read as the integer 0
        {"0.8461538461538461", "0.84615385"},
        {"1e-07", "1e-07"},
        {"3.4028234663852886e+38",
         "3.402823466e+38"},       // not above the largest float, which the reader refuses
        {"16777217", "16777217"},  // integers stay exact, even beyond a float's precision
        {"-9007199254740993", "-9007199254740993"},
    };
    std::string list;
    for (const Case& c : cases) list += std::string(list.empty() ? "" : ", ") + c.written;
    // Too long for one line, so each number's text is easy to find.
    const fs::path file = Write("numbers.json", "{\"name\": \"n\", \"values\": [" + list + "], \"pad\": \"" +
                                                    std::string(120, 'x') + "\"}");
    // Parsed before the run, because the formatter rewrites the file in place.
    const nlohmann::json before = nlohmann::json::parse(ReadText(file));
    Result run = RunFormatter("'" + file.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string text = ReadText(file);
    const nlohmann::json after = nlohmann::json::parse(text);
    // Fatal on a mismatch, since the loop below indexes both arrays by case number.
    ASSERT_EQ(after["values"].size(), cases.size()) << text;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].written);
        const nlohmann::json& was = before["values"][i];
        const nlohmann::json& now = after["values"][i];
        // The dump tells number types apart: an integer 1 gives "1" and a floating 1.0 gives
        // "1.0", so the value has to come back as the type the expected text has. Spelling is lost
        // in parsing, so the next check searches the raw text.
        EXPECT_EQ(nlohmann::json(now).dump(), nlohmann::json::parse(cases[i].expected).dump());
        EXPECT_NE(text.find(cases[i].expected), std::string::npos) << text;
        if (was.is_number_integer()) {
            // Compared without a cast: as floats, 16777217 and 16777216 are equal, so a lost last
            // digit would go unseen.
            EXPECT_EQ(now, was) << "an integer is kept exactly";
        } else {
            // The doubles may differ, as -30.599999999999998 and -30.6 do; only the float they
            // round to has to match.
            EXPECT_EQ(static_cast<float>(now.get<double>()), static_cast<float>(was.get<double>()));
            // 0.0 and -0.0 compare equal, so a lost sign shows up only here.
            EXPECT_EQ(std::signbit(now.get<double>()), std::signbit(was.get<double>()));
        }
    }
}

TEST_F(TemplateFormat, CheckNamesAFileNotInTheFormWithoutTouchingItAndTheFormIsStable) {
    const std::string messy =
        R"({"name":"Page","rect":{"anchorMin":[0.5,0.5],"anchorMax":[0.5,0.5],"pivot":[0.5,0.5],"pos":[0,-30.599999999999998],"size":[430,170]},)"
        R"("components":[{"type":"Text","text":"MELEE \u00e9","size":40.0}],"children":[{"name":"a"},{"name":"b","active":false}]})";
    const fs::path file = Write("page.json", messy);
    const fs::path tidy = Write("tidy.json", "{\"name\": \"tidy\"}\n");

    // Both files go into one run: the exit code must be 1 because of the messy one alone, and the
    // output must tell the two apart.
    Result check = RunFormatter("--check '" + tidy.string() + "' '" + file.string() + "'");
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.output.find(file.string()), std::string::npos) << check.output;
    EXPECT_EQ(check.output.find(tidy.string()), std::string::npos) << "a file in the form is not named";
    EXPECT_EQ(ReadText(file), messy) << "--check rewrites nothing";

    ASSERT_EQ(RunFormatter("'" + file.string() + "'").exitCode, 0);
    const std::string formatted = ReadText(file);
    EXPECT_EQ(RunFormatter("--check '" + file.string() + "'").exitCode, 0) << formatted;
    ASSERT_EQ(RunFormatter("'" + file.string() + "'").exitCode, 0);
    EXPECT_EQ(ReadText(file), formatted) << "formatting a formatted file changes nothing";

    // The searched text stops after the pivot's comma, so the rest of the rect may follow on the
    // same line or on the next.
    EXPECT_NE(
        formatted.find(R"("rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],)"),
        std::string::npos)
        << "a rect on one or two lines\n"
        << formatted;
    EXPECT_NE(formatted.find("\"MELEE \xc3\xa9\""), std::string::npos)
        << "text is kept as written, not escaped";
    // Order is checked on the text because nlohmann::json sorts object members, so the comparison
    // of parsed values below cannot see it.
    EXPECT_LT(formatted.find("\"name\""), formatted.find("\"rect\"")) << "member order is kept";
    EXPECT_LT(formatted.find("\"rect\""), formatted.find("\"components\""));
    nlohmann::json a = nlohmann::json::parse(messy), b = nlohmann::json::parse(formatted);
    // The shortened number is a different double, so the expected value is replaced before the
    // exact comparison.
    a["rect"]["pos"][1] = -30.6;
    a["components"][0]["size"] = 40;
    EXPECT_EQ(a, b) << "only layout and number spelling change";
}

TEST_F(TemplateFormat, MalformedFilesAndRepeatedMembersAreRefusedAndLeftAsTheyAre) {
    // The first text breaks off after a comma. The second is well-formed, but Python's json keeps
    // only the last of two equal names by default, so rewriting it would silently drop "x".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"broken.json", R"({"name": "x", )"},
        {"twice.json", R"({"name": "x", "name": "y"})"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const fs::path file = Write(name, text);
        Result run = RunFormatter("'" + file.string() + "'");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find(file.string()), std::string::npos) << run.output;
        EXPECT_EQ(ReadText(file), text);
    }
}

}  // namespace
