#include <gtest/gtest.h>

#include "engine/app/CommandLine.h"

using engine::ParseCommandLine;

TEST(CommandLine, ReadsEveryOptionWithItsValue) {
    auto r = ParseCommandLine({"--headless", "--dt", "0.02", "--frames", "120", "--data-dir", "/tmp/x",
                               "--utc", "1700000000", "--package", "p.zip", "--development", "--editor"});
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_TRUE(r.options.headless);
    EXPECT_FLOAT_EQ(r.options.dt, 0.02f);
    EXPECT_EQ(r.options.frames, 120);
    EXPECT_EQ(r.options.dataDir, "/tmp/x");
    EXPECT_DOUBLE_EQ(*r.options.utc, 1700000000.0);
    EXPECT_EQ(r.options.packageFile, "p.zip");
    EXPECT_TRUE(r.options.development);
    EXPECT_TRUE(r.options.editor);
    EXPECT_FALSE(r.options.settingsCommand);
    EXPECT_EQ(r.options.width, 540);  // the portrait default
    EXPECT_EQ(r.options.height, 960);
    auto sized = ParseCommandLine({"--size", "768x1024"});
    ASSERT_TRUE(sized.Ok()) << sized.error;
    EXPECT_EQ(sized.options.width, 768);
    EXPECT_EQ(sized.options.height, 1024);
}

TEST(CommandLine, PassesEverythingAfterSettingsThrough) {
    auto r = ParseCommandLine({"--data-dir", "d", "settings", "set", "K", "string", "--headless"});
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.options.dataDir, "d");
    EXPECT_FALSE(r.options.headless);
    ASSERT_TRUE(r.options.settingsCommand);
    EXPECT_EQ(*r.options.settingsCommand, (std::vector<std::string>{"set", "K", "string", "--headless"}));
}

TEST(CommandLine, RejectsBadInputWithAReason) {
    struct Case {
        std::vector<std::string> args;
        std::string fragment;
    };
    const Case cases[] = {
        {{"--dt"}, "needs a value"},
        {{"--dt", "fast"}, "--dt"},
        {{"--dt", "0"}, "--dt"},
        {{"--dt", "nan"}, "--dt"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--utc", "yesterday"}, "--utc"},
        {{"--size", "540"}, "--size"},
        {{"--size", "0x960"}, "--size"},
        {{"--size", "540x-1"}, "--size"},
        {{"--size", "540x960x2"}, "--size"},
        {{"--fly"}, "unknown option '--fly'"},
    };
    for (const auto& c : cases) {
        auto r = ParseCommandLine(c.args);
        EXPECT_FALSE(r.Ok()) << c.args[0];
        EXPECT_NE(r.error.find(c.fragment), std::string::npos) << r.error;
    }
}
