/*
 * Checks that a LanguageLocalization component fills the Text beside it from the language table
 * row its key names. Each test starts with fresh managers, a settings store in a temporary folder,
 * an active scene and row 5 in the table. Tests build labels through Label and read the result
 * back with Shown. The text is looked up when the object becomes active and again when the
 * language event is raised, so a row has to be in the table before its label is activated.
 */
#include "../support/SceneWithoutPlane.h"
#include "game/framework/LanguageLocalization.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../engine/assets/TestPackage.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Text.h"
#include "game/data/DataManager.h"
#include "game/framework/EventManager.h"
#include "game/framework/FrameworkComponents.h"
#include "game/framework/UserEventType.h"
#include "harness/GameHarness.h"

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::ui::Text;

namespace {

const std::string kLanguageChangedEvent(EnumMemberName(UserEventType::LanguageChanged));

class LanguageLocalizationTest : public ::testing::Test {
    game_test::SceneWithoutPlane noPlane;  // first, so it outlives everything the test makes

  protected:
    void SetUp() override {
        Reset();
        ASSERT_TRUE(engine::StoredSettings::Open(dataFolder.path / "settings.db"));
        engine::SceneManager::CreateScene("StartScene");
        // The two texts differ so that a test can tell which column a label has read.
        SetRow(5, "Five", "Cinq");
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        DataManager::ResetForTests();
        EventManager::ResetForTests();
    }
    static void SetRow(int32_t id, const std::string& english, const std::string& french) {
        Language row;
        row.ID = id;
        row.English = english;
        row.French = french;
        DataManager::GetInstance().GetLanguageData()[id] = row;
    }
    // A label object with a Text and the component; its lifecycle starts at once (active scene).
    static LanguageLocalization* Label(int32_t key) {
        GameObject* object = GameObject::Create("label");
        object->AddComponent<Text>();
        // The object is inactive while the component is added, so the lookup waits until key is
        // set. Without this the component would look up its default key as soon as it was added.
        object->SetActive(false);
        auto* label = object->AddComponent<LanguageLocalization>();
        label->key = key;
        object->SetActive(true);
        return label;
    }
    // Needs a Text on the label's object, since the result of GetComponent is used unchecked.
    static std::string Shown(const LanguageLocalization* label) {
        return label->gameObject()->GetComponent<Text>()->text();
    }

    harness::GameHarness game;
    testing_assets::TempFolder dataFolder;
};

TEST_F(LanguageLocalizationTest, ALabelShowsTheEnglishTextOfItsKeyWhateverTheDeviceLanguage) {
    LanguageLocalization* label = Label(5);
    EXPECT_EQ(Shown(label), "Five");
}

TEST_F(LanguageLocalizationTest, AKeyMissingFromTheTableShowsNothingAndLogs) {
    // The capture has to exist before the label, because the failed lookup is logged inside Label.
    LogCapture log;
    LanguageLocalization* label = Label(99);
    EXPECT_EQ(Shown(label), "");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "language key 99 not exist!"));
}

TEST_F(LanguageLocalizationTest, ReactivatingALabelRereadsItsText) {
    LanguageLocalization* label = Label(5);
    // Changing the table does not touch a label that is already showing: it keeps "Five" until it
    // is switched off and on again.
    SetRow(5, "Five again", "");
    EXPECT_EQ(Shown(label), "Five");
    label->gameObject()->SetActive(false);
    label->gameObject()->SetActive(true);
    EXPECT_EQ(Shown(label), "Five again");
}

TEST_F(LanguageLocalizationTest, ALanguageChangeSetsTheHubFirstThenRefreshesLiveLabelsOnly) {
    LanguageLocalization* kept = Label(5);
    LanguageLocalization* dropped = Label(5);
    game.Frames(1);  // Start: the labels listen from here on
    EXPECT_EQ(EventManager::GetInstance().ListenerCount(kLanguageChangedEvent), 3);  // the hub and two labels

    engine::Object::Destroy(dropped->gameObject());
    // The count is taken after one more frame, by which time the destroyed label has stopped
    // listening and 3 has become 2.
    game.Frames(1);
    EXPECT_EQ(EventManager::GetInstance().ListenerCount(kLanguageChangedEvent), 2);

    // Off English and a stale text: the raise must bring both back, the hub before the label.
    DataManager::GetInstance().SetNowLanguageForTests(SystemLanguage::French);
    kept->gameObject()->GetComponent<Text>()->SetText("stale");
    EventManager::GetInstance().TriggerEvent(kLanguageChangedEvent);
    EXPECT_EQ(DataManager::GetInstance().GetNowLanguage(), SystemLanguage::English);
    // Had the label refreshed before the hub, it would have read the French column and shown
    // "Cinq".
    EXPECT_EQ(Shown(kept), "Five");
}

TEST_F(LanguageLocalizationTest, TemplatesSetTheKeyByName) {
    RegisterFrameworkComponents();
    RegisterFrameworkComponents();  // a second call changes nothing
    EXPECT_TRUE(engine::ComponentRegistry::IsRegistered("LanguageLocalization"));
    // The "key" entry in the JSON is matched to the component's field by name.
    auto prefab = engine::Prefab::FromJson(
        R"({"name": "title", "components": [{"type": "Text"}, {"type": "LanguageLocalization", "key": 5}]})",
        "test");
    ASSERT_NE(prefab, nullptr);
    GameObject* object = prefab->Instantiate();
    auto* label = object->GetComponent<LanguageLocalization>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->key, 5);
    // No frame has run since Instantiate, so the key from the template must already be in place
    // when the label does its lookup.
    EXPECT_EQ(Shown(label), "Five");
}

TEST_F(LanguageLocalizationTest, ALabelWithoutATextLogsInsteadOfFailing) {
    LogCapture log;
    GameObject* object = GameObject::Create("bare");
    // The scene is active and the object was never switched off, so the component looks for its
    // Text inside this call and the error is logged without running a frame.
    object->AddComponent<LanguageLocalization>();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "LanguageLocalization on bare has no Text"));
}

}  // namespace
