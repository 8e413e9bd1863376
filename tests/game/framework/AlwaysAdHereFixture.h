// A headless engine with one initialised page scene ("StartScene" with its "Canvas"), a built-in folder
// holding a click sound, a music track and the templates of the no-network and rating pages, and the
// persistent audio service object on a root "AlwaysAdHere". For the audio service and Util tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../../engine/assets/TestPackage.h"
#include "../../engine/audio/AudioTestFiles.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Canvas.h"
#include "game/data/DataManager.h"
#include "game/data/SettingType.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/EventManager.h"
#include "game/framework/ResourcesManager.h"
#include "game/framework/UIManager.h"
#include "game/framework/Util.h"
#include "harness/GameHarness.h"
#include "host/HostActivity.h"
#include "host/HostEnvironment.h"
#include "sdk/review/ReviewManager.h"

// SetUp prepares the folders, the scene and the page manager but not the service. A test calls
// MakeService itself, so it can first set a stored value or the network state that the service
// should meet when it wakes.
class AlwaysAdHereFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The managers and host state are shared by the whole process, so they are cleared before
        // a test as well as after it.
        Reset();
        // The settings file lies in this test's own temporary folder, so a value such as
        // PLAYED_TIME does not carry over to the next test's file.
        ASSERT_TRUE(engine::StoredSettings::Open(dataFolder.path / "settings.db"));
        engine::Assets::SetBuiltinRoot(builtin.path);
        WriteSound("Audio/click.wav", audio_test::MakeWav({}));
        WriteSound("Audio/Music/Music.mp3", audio_test::MakeMp3({}));
        builtin.Write("Prefab/Stay/CheckNetWorkPage.json", R"({"name": "CheckNetWorkPage"})");
        builtin.Write("Prefab/Stay/RatePage.json", R"({"name": "RatePage"})");
        // Notes the length of each vibration in milliseconds, in order, for the tests to compare
        // with felt.
        host::HostEnvironment::SetVibrationHook([this](int64_t ms) { felt.push_back(ms); });

        scene = &engine::SceneManager::CreateScene("StartScene");
        engine::GameObject::Create("Canvas", *scene)->AddComponent<engine::ui::Canvas>();
        // Comes last, when the scene and its Canvas exist. The name must match the one
        // OpenPagesNamed asks for.
        UIManager::GetInstance().InitScene("StartScene");
    }
    void TearDown() override {
        Reset();
        // The root pointed into a folder owned by this fixture, so it is replaced before the
        // fixture goes away.
        engine::Assets::SetBuiltinRoot(std::filesystem::path());
    }
    static void Reset() {
        UIManager::ResetForTests();
        DataManager::ResetForTests();
        EventManager::ResetForTests();
        Util::ResetForTests();
        host::HostEnvironment::ResetForTests();
        host::HostActivity::ResetForTests();
        sdk::ReviewManager::ResetForTests();
        engine::Assets::Shutdown();
        engine::Assets::UnmountPackage();
        ResourcesManager::ResetForTests();
    }

    // Places the service object as the first scene's template would; its Awake runs at once.
    AlwaysAdHere& MakeService() {
        // The pointer is kept for the tests but owns nothing; a second call overwrites it.
        service = engine::GameObject::Create("AlwaysAdHere", *scene)->AddComponent<AlwaysAdHere>();
        return *service;
    }
    void WriteSound(const std::string& path, const audio_test::Bytes& bytes) {
        // Building the string from a range keeps zero bytes, which sound data may contain.
        builtin.Write(path, std::string(bytes.begin(), bytes.end()));
    }
    static void SetSwitch(SettingType type, bool on) {
        DataManager::SetSettingByType(static_cast<int32_t>(type), on ? 1 : 0);
    }
    static std::vector<std::string> Played(engine::AudioChannel channel) {
        return engine::AudioSystem::Null()->Played(channel);
    }
    // Returns a count rather than a bool so that a page opened twice is noticed. A scene without a
    // page list gives 0, and empty entries are passed over.
    int OpenPagesNamed(const std::string& name) const {
        int count = 0;
        if (const UIManager::PageList* pages = UIManager::GetInstance().GetScenePageInfo("StartScene"))
            for (const auto& page : *pages)
                if (page && page->GetPageName() == name) ++count;
        return count;
    }

    // Declared first, so it is built before the temporary folders and destroyed after them.
    harness::GameHarness game;
    testing_assets::TempFolder builtin;
    testing_assets::TempFolder dataFolder;
    engine::Scene* scene = nullptr;
    AlwaysAdHere* service = nullptr;
    std::vector<int64_t> felt;
};
