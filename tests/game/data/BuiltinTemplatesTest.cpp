// The built-in page templates and scenes (and the showcase scene the build writes) as the game reads
// them: each one loads without a logged complaint (every component type known, every field of its
// type, every included part found), every Animator in them has a controller to play, and every shared
// part is used and is itself well formed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "game/GameMain.h"
#include "harness/GameHarness.h"

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;

namespace {

namespace fs = std::filesystem;

// The repository's files, not the build's copy: a file deleted there may linger in the copy.
fs::path BuiltinFolder() {
    return fs::path(MUSTER_SOURCE_DIR) / "content" / "builtin";
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Paths relative to the built-in folder, of the .json files under `dir`.
std::vector<std::string> JsonFilesUnder(const std::string& dir) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(BuiltinFolder() / dir))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(fs::relative(entry.path(), BuiltinFolder()).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Describe(const LogCapture& log) {
    std::string text;
    for (const auto& record : log.Records()) text += record.text + "\n";
    return text;
}

void CollectAnimators(const GameObject& object, const std::string& path, std::vector<std::string>& missing) {
    if (const auto* animator = object.GetComponent<engine::Animator>()) {
        bool playable = animator->controller() != nullptr ||
                        (!animator->controllerPath().empty() &&
                         engine::AnimatorController::Load(animator->controllerPath()) != nullptr);
        if (!playable) missing.push_back(path);
    }
    for (int i = 0; i < object.childCount(); ++i) {
        const GameObject* child = object.GetChild(i);
        CollectAnimators(*child, path + "/" + child->name(), missing);
    }
}

// Every "$include" path written in a file.
void CollectIncludes(const nlohmann::json& value, std::set<std::string>& found) {
    if (value.is_object()) {
        if (auto it = value.find("$include"); it != value.end() && it->is_string())
            found.insert(it->get<std::string>());
        for (const auto& item : value) CollectIncludes(item, found);
    } else if (value.is_array()) {
        for (const auto& item : value) CollectIncludes(item, found);
    }
}

class BuiltinTemplatesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterGameComponents();
        harness = std::make_unique<harness::GameHarness>();
        engine::Assets::SetBuiltinRoot(BuiltinFolder());
    }
    void TearDown() override {
        harness.reset();
        engine::Assets::SetBuiltinRoot({});
    }
    std::unique_ptr<harness::GameHarness> harness;
};

TEST_F(BuiltinTemplatesTest, EveryTemplateAndSceneLoadsQuietlyWithAControllerForEveryAnimator) {
    std::vector<fs::path> files;
    for (const std::string& file : JsonFilesUnder("Prefab")) files.push_back(BuiltinFolder() / file);
    for (const std::string& file : JsonFilesUnder("Scenes")) files.push_back(BuiltinFolder() / file);
    ASSERT_GE(files.size(), 17u) << "the page templates and scenes were not found in " << BuiltinFolder();
    // The one scene the build writes (tools/showcasegen).
    files.push_back(fs::path(MUSTER_BUILD_DIR) / "builtin" / "Scenes" / "ModelShowcase.json");
    for (const fs::path& path : files) {
        const std::string file = path.generic_string();
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::is_regular_file(path));
        LogCapture log;
        auto prefab = engine::Prefab::FromJson(ReadText(path), file);
        ASSERT_NE(prefab, nullptr) << Describe(log);
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0) << Describe(log);
        std::vector<std::string> missing;
        CollectAnimators(prefab->root(), prefab->root().name(), missing);
        EXPECT_TRUE(missing.empty()) << "animators without a controller, first: " << missing.front();
    }
}

TEST_F(BuiltinTemplatesTest, EverySharedPartIsUsedAndEverySharedControllerReadsWithoutComplaint) {
    std::set<std::string> included;
    for (const char* dir : {"Prefab", "Scenes", "Animators", "Parts"})
        for (const std::string& file : JsonFilesUnder(dir))
            CollectIncludes(nlohmann::json::parse(ReadText(BuiltinFolder() / file)), included);
    std::set<std::string> parts;
    for (const char* dir : {"Animators", "Parts"})
        for (const std::string& file : JsonFilesUnder(dir)) parts.insert(file);
    EXPECT_EQ(included, parts) << "a part no template includes is dead weight; an include names a part";

    for (const std::string& file : JsonFilesUnder("Animators")) {
        SCOPED_TRACE(file);
        LogCapture log;
        EXPECT_NE(engine::AnimatorController::FromText(ReadText(BuiltinFolder() / file), file), nullptr);
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0) << Describe(log);
    }
}

}  // namespace
