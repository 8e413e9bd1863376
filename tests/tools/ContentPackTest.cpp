// The content packer (tools/packzip): the same staged files give the same package bytes whenever,
// wherever and in whatever order they were made, the game's reader opens what it writes, and the built
// package is exactly its packing of the staging folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/assets/Assets.h"
#include "harness/ShellRun.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"Assets/AssetsPackage/Bin/Language.bytes", std::string("\x01\x00\x00\x00table", 9)},
    {"Assets/AssetsPackage/Models/Role101.json", R"({"name":"Role101","children":[]})"},
    {"Assets/AssetsPackage/Models/Role102.json", std::string(3000, 'r')},
    {"Assets/AssetsPackage/Scenes/Deep/Er/empty.txt", ""},
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

testshell::ShellResult Pack(const fs::path& stage, const fs::path& out,
                            const std::string& folders = "Assets") {
    return testshell::RunShell("cd '" + stage.string() + "' && python3 '" + MUSTER_SOURCE_DIR +
                               "/tools/packzip/packzip.py' --date 2026-01-01 '" + out.string() + "' " +
                               folders + " 2>&1");
}

struct ContentPack : ::testing::Test {
    void SetUp() override {
        folder = fs::temp_directory_path() / ("muster-content-pack-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        engine::Assets::UnmountPackage();
        fs::remove_all(folder);
    }
    // kFiles staged under `name`, written in the given order.
    fs::path Stage(const std::string& name, bool reversed) const {
        const fs::path stage = folder / name;
        std::vector<std::pair<std::string, std::string>> files = kFiles;
        if (reversed) std::reverse(files.begin(), files.end());
        for (const auto& [path, bytes] : files) {
            fs::create_directories((stage / path).parent_path());
            std::ofstream(stage / path, std::ios::binary) << bytes;
        }
        return stage;
    }
    fs::path folder;
};

}  // namespace

TEST_F(ContentPack, TheSameFilesGiveTheSameBytesWhateverTheirTimesOrder) {
    const fs::path first = Stage("first", false);
    ASSERT_EQ(Pack(first, folder / "first.zip").exitCode, 0);
    // A second staging a little later, in the other order, its files read (access times), touched
    // (modification times), given other permissions (change times) and one folder made on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const fs::path second = Stage("second", true);
    for (const auto& [path, bytes] : kFiles) {
        EXPECT_EQ(ReadAll(second / path), bytes);
        fs::last_write_time(second / path, fs::file_time_type::clock::now() - std::chrono::hours(50));
        fs::permissions(second / path, fs::perms::owner_read | fs::perms::owner_write);
    }
    ::chmod((second / "Assets/AssetsPackage/Models").c_str(), 0700);
    ASSERT_EQ(Pack(second, folder / "second.zip").exitCode, 0);
    const std::string firstBytes = ReadAll(folder / "first.zip");
    ASSERT_GT(firstBytes.size(), 100u);
    EXPECT_TRUE(firstBytes == ReadAll(folder / "second.zip")) << "the two packs differ";

    // The game reads every file back as it was staged.
    ASSERT_TRUE(engine::Assets::MountPackage(folder / "second.zip"));
    for (const auto& [path, bytes] : kFiles) {
        SCOPED_TRACE(path);
        const auto read = engine::Assets::ReadPackage(path);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(std::string(read->begin(), read->end()), bytes);
    }
}

TEST_F(ContentPack, AFolderThatIsNotThereLeavesThePackageAsItWas) {
    const fs::path stage = Stage("stage", false);
    const fs::path out = folder / "kept.zip";
    std::ofstream(out) << "the previous package";
    const testshell::ShellResult r = Pack(stage, out, "Assets NoSuchFolder");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("'NoSuchFolder' is not a folder"), std::string::npos) << r.output;
    EXPECT_EQ(ReadAll(out), "the previous package");
}

// Packed again now, long after the build, the staging folder gives the very bytes the build made: the
// package depends on nothing but the staged files.
TEST_F(ContentPack, TheBuiltPackageIsThePackingOfItsStagingFolder) {
    const fs::path again = folder / "again.zip";
    ASSERT_EQ(Pack(fs::path(MUSTER_BUILD_DIR) / "package-stage", again).exitCode, 0);
    const std::string built = ReadAll(fs::path(MUSTER_BUILD_DIR) / "indata");
    ASSERT_GT(built.size(), 1000u);
    EXPECT_TRUE(ReadAll(again) == built) << "indata is not what packzip makes of package-stage";
}
