/*
 * Runs the settings command in-process on lists of arguments and checks its exit code, what it
 * prints and what it leaves on disk. The codes form a small contract: 0 for success, 1 for an
 * absent key, 2 for bad arguments and 3 for a database that cannot be used. The fixture's Run
 * turns one call into a Result. Some tests then open StoredSettings on the same file, or read its
 * raw bytes, to see what was really stored.
 */
#include "engine/storage/SettingsCommand.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/storage/StorageTestSupport.h"
#include "engine/storage/StoredSettings.h"

namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::RunSettingsCommand;
using engine::StoredSettings;

// The code starts at -1, which no test expects, so a Result that was never filled in cannot pass
// for a success.
struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// StoredSettings is reached through static calls, so its state belongs to the process and would
// leak from one test to the next. It is reset on both sides of each test, and TearDown runs before
// the members are destroyed, so the store lets go before TempDir deletes the directory.
class SettingsCommandTest : public ::testing::Test {
  protected:
    void SetUp() override { StoredSettings::ResetForTests(); }
    void TearDown() override { StoredSettings::ResetForTests(); }

    // Each call gets new streams, so the captured text belongs to that one command.
    Result Run(const std::vector<std::string>& args) {
        std::ostringstream out;
        std::ostringstream err;
        Result r;
        r.code = RunSettingsCommand(args, dataDir, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    // dataDir is built from dir.path, so dir must be declared first. The "muster" directory is not
    // created here, which lets tests check that a command made nothing.
    storagetest::TempDir dir;
    fs::path dataDir = dir.path / "muster";
};

TEST_F(SettingsCommandTest, SetStoresWhatGetAndListPrint) {
    EXPECT_EQ(Run({"set", "SETTING_SOUND", "int", "0"}).code, 0);
    EXPECT_EQ(Run({"set", "ABVERSION_NEW1", "int", "-1"}).code, 0);
    EXPECT_EQ(Run({"set", "speed", "float", "0.1"}).code, 0);
    EXPECT_EQ(Run({"set", "USER_DATA", "string", "{\"gold\": 2}\nline two \\ end"}).code, 0);
    EXPECT_EQ(Run({"set", "key with space", "string", ""}).code, 0);
    EXPECT_EQ(Run({"set", "start_times1.0.4", "string", "x"}).code, 0);
    EXPECT_EQ(Run({"set", "start_times1.0.4", "int", "3"}).code, 0);  // replaces the string

    Result list = Run({"list"});
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.err, "");
    // Keys come in byte order, capitals before lower case. A line break is printed as \n, a
    // backslash is doubled and a space in a key becomes \x20, so an entry stays on one line and
    // its first space ends the key. An empty string leaves the line ending in a space.
    EXPECT_EQ(list.out,
              "ABVERSION_NEW1 int -1\n"
              "SETTING_SOUND int 0\n"
              "USER_DATA string {\"gold\": 2}\\nline two \\\\ end\n"
              "key\\x20with\\x20space string \n"
              "speed float 0.100000001\n"
              "start_times1.0.4 int 3\n");

    struct Get {
        const char* key;
        const char* printed;
    };
    // Unlike list, get prints the value unescaped and adds one line break. An empty string
    // therefore prints just that line break.
    const Get gets[] = {
        {"SETTING_SOUND", "0\n"},
        {"speed", "0.100000001\n"},
        {"USER_DATA", "{\"gold\": 2}\nline two \\ end\n"},
        {"key with space", "\n"},
        {"start_times1.0.4", "3\n"},
    };
    for (const Get& g : gets) {
        Result r = Run({"get", g.key});
        EXPECT_EQ(r.code, 0) << g.key;
        EXPECT_EQ(r.out, g.printed) << g.key;
    }

    // The game reads what the command saved.
    ASSERT_TRUE(StoredSettings::Open(engine::SettingsDatabaseIn(dataDir)));
    EXPECT_EQ(StoredSettings::GetInt("SETTING_SOUND", 1), 0);
    EXPECT_EQ(StoredSettings::GetFloat("speed"), 0.1f);
    EXPECT_EQ(StoredSettings::GetString("USER_DATA"), "{\"gold\": 2}\nline two \\ end");
    EXPECT_EQ(StoredSettings::GetInt("start_times1.0.4"), 3);
}

TEST_F(SettingsCommandTest, ListedFloatsReadBackBitForBit) {
    // These are the edges of the format: a negative zero, a value using all 24 significand bits
    // (16777215 is 2^24 - 1), the largest and smallest normal values, the smallest subnormal and
    // infinity.
    const float values[] = {0.1f,
                            1.0f / 3.0f,
                            -0.0f,
                            16777215.0f,
                            FLT_MAX,
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity()};
    ASSERT_TRUE(StoredSettings::Open(engine::SettingsDatabaseIn(dataDir)));
    for (float v : values) {
        StoredSettings::SetFloat("f", v);
        ASSERT_TRUE(StoredSettings::Save());
        Result r = Run({"get", "f"});
        ASSERT_EQ(r.code, 0);
        // strtof stops at the line break that get adds.
        float back = std::strtof(r.out.c_str(), nullptr);
        // Comparing bits matters for -0.0f, which == would accept as plain 0.
        EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(v)) << r.out;

        // And a printed value given back to set stores the same bits.
        ASSERT_EQ(Run({"set", "g", "float", r.out.substr(0, r.out.size() - 1)}).code, 0);
        // Reading from the file again also leaves the store open for the SetFloat and Save of the
        // next round.
        ASSERT_TRUE(StoredSettings::Open(engine::SettingsDatabaseIn(dataDir)));
        EXPECT_EQ(std::bit_cast<uint32_t>(StoredSettings::GetFloat("g")), std::bit_cast<uint32_t>(v))
            << r.out;
    }
}

TEST_F(SettingsCommandTest, DeleteRemovesTheKeyAndAbsentKeysExitOne) {
    // Before any database exists nothing is created just to be read.
    EXPECT_EQ(Run({"list"}).out, "");
    EXPECT_EQ(Run({"get", "OFFLINE"}).code, 1);
    EXPECT_EQ(Run({"delete", "OFFLINE"}).code, 1);
    EXPECT_FALSE(fs::exists(dataDir));

    ASSERT_EQ(Run({"set", "OFFLINE", "int", "2"}).code, 0);
    ASSERT_EQ(Run({"set", "SAVE_PIC", "int", "1"}).code, 0);
    EXPECT_EQ(Run({"delete", "OFFLINE"}).code, 0);
    // An absent key gives code 1 and no output, while a stored empty string gives code 0 and a
    // line break.
    Result get = Run({"get", "OFFLINE"});
    EXPECT_EQ(get.code, 1);
    EXPECT_EQ(get.out, "");
    EXPECT_EQ(Run({"delete", "OFFLINE"}).code, 1);
    EXPECT_EQ(Run({"list"}).out, "SAVE_PIC int 1\n");
}

TEST_F(SettingsCommandTest, BadArgumentsPrintTheUsageExitTwoAndStoreNothing) {
    // Numbers must use the whole argument and fit their type: 2147483648 is INT_MAX + 1, and 1e39
    // is above FLT_MAX, about 3.4e38. " 12" is here because strtol and its relatives would skip
    // the leading space.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"list", "extra"},
        {"get"},
        {"get", "a", "b"},
        {"delete"},
        {"delete", "a", "b"},
        {"set", "k"},
        {"set", "k", "int"},
        {"set", "k", "int", "1", "2"},
        {"set", "k", "bool", "1"},
        {"set", "k", "int", ""},
        {"set", "k", "int", "12x"},
        {"set", "k", "int", " 12"},
        {"set", "k", "int", "1.5"},
        {"set", "k", "int", "2147483648"},
        {"set", "k", "float", "abc"},
        {"set", "k", "float", "1e39"},
        {"set", "k", "float", "nan"},
        {"set", "k", "float", ""},
    };
    for (const auto& args : cases) {
        std::string joined;
        // The brackets keep empty arguments visible in a failure message, as in [set][k][int][].
        for (const auto& a : args) joined += "[" + a + "]";
        Result r = Run(args);
        EXPECT_EQ(r.code, 2) << joined;
        EXPECT_NE(r.err.find("usage: muster settings"), std::string::npos) << joined;
        EXPECT_EQ(r.out, "") << joined;
    }
    EXPECT_FALSE(fs::exists(dataDir));
}

TEST_F(SettingsCommandTest, ADamagedDatabaseExitsThreeAndIsLeftAlone) {
    fs::create_directories(dataDir);
    const fs::path db = engine::SettingsDatabaseIn(dataDir);
    // One repeated byte cannot form the header that a SQLite file starts with.
    const std::string garbage(4096, '\x5a');
    storagetest::WriteBytes(db, garbage);

    LogCapture capture;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, {"get", "k"}, {"set", "k", "int", "1"}, {"delete", "k"}}) {
        Result r = Run(args);
        EXPECT_EQ(r.code, 3) << args[0];
        EXPECT_NE(r.err.find("cannot use"), std::string::npos) << args[0];
    }
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "left untouched"));
    EXPECT_EQ(storagetest::ReadBytes(db), garbage);
}

// A file whose index is damaged once took a `set`, reported success and filed the value under
// another key. The command now refuses it and leaves it for the game to move aside.
TEST_F(SettingsCommandTest, AFileThatFailsItsIntegrityCheckIsRefusedAndLeftInPlace) {
    // The key must be USER_DATA, since DamageTheKeyIndex looks for that name in the index page and
    // changes its last letter, giving USER_DATB there while the row keeps the right name.
    ASSERT_EQ(Run({"set", "USER_DATA", "string", "{\"gold\":5}"}).code, 0);
    const fs::path db = engine::SettingsDatabaseIn(dataDir);
    storagetest::DamageTheKeyIndex(db);
    const std::string damaged = storagetest::ReadBytes(db);

    LogCapture capture;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", "USER_DATA", "string", "{}"}, {"get", "USER_DATA"}, {"list"}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.code, 3) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
    }
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "it is damaged: the integrity check failed"));
    EXPECT_EQ(storagetest::ReadBytes(db), damaged);
    // A directory with no entries would let the loop below pass without checking anything.
    EXPECT_EQ(fs::directory_iterator(dataDir) != fs::directory_iterator(), true);
    for (const auto& entry : fs::directory_iterator(dataDir))
        EXPECT_FALSE(entry.path().filename().string().starts_with("settings-damaged-")) << entry.path();
}

}  // namespace
