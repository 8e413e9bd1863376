/*
 * Feeds lists of arguments, without a program name, to the command line parser and checks what
 * comes back. A result carries both the options and an error text, and Ok() tells whether the
 * options may be used. Options are read one by one until the word settings or simulate, after
 * which the rest is handed on unread. Rejected input is kept in tables and matched by a fragment
 * of the message, so the wording around it may change.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/app/CommandLine.h"

using engine::ParseCommandLine;

TEST(CommandLine, ReadsEveryOptionWithItsValue) {
    auto r = ParseCommandLine({"--headless", "--dt", "0.02", "--frames", "120", "--data-dir", "/tmp/x",
                               "--utc", "1700000000", "--package", "p.zip", "--development", "--editor",
                               "--seed", "18446744073709551615"});
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_TRUE(r.options.headless);
    EXPECT_FLOAT_EQ(r.options.dt, 0.02f);
    EXPECT_EQ(r.options.frames, 120);
    EXPECT_EQ(r.options.dataDir, "/tmp/x");
    EXPECT_DOUBLE_EQ(*r.options.utc, 1700000000.0);
    EXPECT_EQ(r.options.packageFile, "p.zip");
    EXPECT_TRUE(r.options.development);
    EXPECT_TRUE(r.options.editor);
    // The largest unsigned 64-bit value: reading it through a signed integer or a double would
    // fail or lose digits.
    EXPECT_EQ(r.options.seed, 18446744073709551615ULL);
    EXPECT_FALSE(ParseCommandLine({}).options.seed) << "no seed unless asked: the clock chooses";
    EXPECT_FALSE(r.options.settingsCommand);
    EXPECT_EQ(r.options.width, 540);  // the portrait default
    EXPECT_EQ(r.options.height, 960);
    // The size is a single argument split at the x, not two values.
    auto sized = ParseCommandLine({"--size", "768x1024"});
    ASSERT_TRUE(sized.Ok()) << sized.error;
    EXPECT_EQ(sized.options.width, 768);
    EXPECT_EQ(sized.options.height, 1024);
}

TEST(CommandLine, PassesEverythingAfterSettingsThrough) {
    auto r = ParseCommandLine({"--data-dir", "d", "settings", "set", "K", "string", "--headless"});
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.options.dataDir, "d");
    // The same flag stands after the command word, so it belongs to the command and must not
    // switch the app to headless.
    EXPECT_FALSE(r.options.headless);
    ASSERT_TRUE(r.options.settingsCommand);
    // The command word itself is not part of the list.
    EXPECT_EQ(*r.options.settingsCommand, (std::vector<std::string>{"set", "K", "string", "--headless"}));
}

TEST(CommandLine, PassesEverythingAfterSimulateThroughToTheSimulator) {
    // The parser must not object to words after simulate, whatever they are, because the simulator
    // reads them itself.
    auto r = ParseCommandLine({"simulate", "--tables", "101", "--jobs", "2", "--headless"});
    ASSERT_TRUE(r.Ok());
    EXPECT_FALSE(r.options.headless);
    EXPECT_FALSE(r.options.settingsCommand);
    ASSERT_TRUE(r.options.simulateCommand);
    EXPECT_EQ(*r.options.simulateCommand,
              (std::vector<std::string>{"--tables", "101", "--jobs", "2", "--headless"}));
}

TEST(CommandLine, RejectsBadInputWithAReason) {
    struct Case {
        std::vector<std::string> args;
        // Mostly the option's name, so that the message tells the user which argument was wrong.
        std::string fragment;
    };
    const Case cases[] = {
        {{"--dt"}, "needs a value"},
        {{"--dt", "fast"}, "--dt"},
        {{"--dt", "0"}, "--dt"},
        {{"--dt", "nan"}, "--dt"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--dt", "1e-40"}, "--dt"},  // every scripted wait would be zero frames
        {{"--utc", "yesterday"}, "--utc"},
        {{"--utc", "1e300"}, "--utc"},  // beyond what 64-bit seconds can hold
        {{"--utc", "253402300800"}, "--utc"},
        {{"--size", "540"}, "--size"},
        {{"--size", "0x960"}, "--size"},
        {{"--size", "540x-1"}, "--size"},
        {{"--size", "540x960x2"}, "--size"},
        {{"--seed"}, "needs a value"},
        {{"--seed", "-1"}, "--seed takes a whole number from 0 to 18446744073709551615, got '-1'"},
        {{"--seed", "18446744073709551616"}, "--seed takes a whole number"},
        {{"--seed", "7s"}, "--seed takes a whole number"},
        {{"--fly"}, "unknown option '--fly'"},
    };
    for (const auto& c : cases) {
        auto r = ParseCommandLine(c.args);
        // Uses the first argument as a label, so every row needs at least one.
        EXPECT_FALSE(r.Ok()) << c.args[0];
        EXPECT_NE(r.error.find(c.fragment), std::string::npos) << r.error;
    }
}

TEST(CommandLine, RunModeTakesDebugOrReleaseOnly) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> runMode;  // nullopt: no mode given
        std::string errorFragment;           // "" when the parse succeeds
    };
    const Case cases[] = {
        {{}, std::nullopt, ""},
        {{"--run-mode", "debug"}, "debug", ""},
        {{"--run-mode", "release"}, "release", ""},
        {{"--headless", "--run-mode", "release", "--frames", "3"}, "release", ""},
        {{"--run-mode", "Release"}, std::nullopt, "--run-mode takes debug or release, got 'Release'"},
        {{"--run-mode", ""}, std::nullopt, "--run-mode takes debug or release"},
        {{"--run-mode"}, std::nullopt, "--run-mode needs a value"},
    };
    for (const auto& c : cases) {
        auto r = ParseCommandLine(c.args);
        // Calling back() on an empty vector is undefined, so the row without arguments gets a
        // label of its own.
        const std::string shown = c.args.empty() ? "(none)" : c.args.back();
        // An empty fragment marks a row that must parse. It could not serve as an error check
        // anyway, since find("") matches any text.
        if (c.errorFragment.empty()) {
            ASSERT_TRUE(r.Ok()) << shown << ": " << r.error;
            // Compares optionals, so a row with nullopt demands that no mode is set, not that it
            // is an empty string.
            EXPECT_EQ(r.options.runMode, c.runMode) << shown;
        } else {
            EXPECT_FALSE(r.Ok()) << shown;
            EXPECT_NE(r.error.find(c.errorFragment), std::string::npos) << r.error;
        }
    }
    // The help text has to name the option too.
    EXPECT_NE(engine::UsageText().find("--run-mode"), std::string::npos);
}
