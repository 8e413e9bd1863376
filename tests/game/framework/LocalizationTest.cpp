/*
 * Checks how DataManager picks the text of a language key and how it reacts to a language change.
 * A lookup finds the row by key, then takes the column of the current language, and falls back to
 * English for languages that have no column. The hub subscribes to the language event when its
 * instance is first made and returns to English when the event is raised. Listeners that look up
 * text during that same event depend on the hub having run first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../engine/assets/TestPackage.h"
#include "../support/SceneWithoutPlane.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/storage/StoredSettings.h"
#include "game/data/DataManager.h"
#include "game/framework/EventManager.h"
#include "game/framework/UserEventType.h"

using engine::LogCapture;
using engine::LogLevel;
using engine::StoredSettings;

namespace {

class LocalizationTest : public ::testing::Test {
    game_test::SceneWithoutPlane noPlane;  // first, so it outlives everything the test makes

  protected:
    void SetUp() override {
        Reset();
        ASSERT_TRUE(StoredSettings::Open(dataFolder.path / "settings.db"));
    }
    void TearDown() override { Reset(); }
    // Run both before and after each test, because these are process-wide states: a language,
    // listener or open store left behind would reach the next test.
    static void Reset() {
        DataManager::ResetForTests();
        EventManager::ResetForTests();
        engine::Runtime::ResetForTests();
        StoredSettings::ResetForTests();
    }
    // Every column holds its own name, so a lookup shows which one it read.
    static Language Row(int32_t id) {
        Language row;
        row.ID = id;
        row.SimplifiedChinese = "SimplifiedChinese";
        row.TraditionalChinese = "TraditionalChinese";
        row.English = "English";
        row.Portuguese = "Portuguese";
        row.Indonesian = "Indonesian";
        row.Vietnamese = "Vietnamese";
        row.Thai = "Thai";
        row.Spanish = "Spanish";
        row.Japanese = "Japanese";
        row.Arabic = "Arabic";
        row.Russian = "Russian";
        row.German = "German";
        row.French = "French";
        row.Korean = "Korean";
        return row;
    }
    testing_assets::TempFolder dataFolder;
};

const std::string kLanguageChanged(EnumMemberName(UserEventType::LanguageChanged));

TEST_F(LocalizationTest, TheHubStartsInEnglishAndShowsTheEnglishColumn) {
    DataManager& dm = DataManager::GetInstance();
    EXPECT_EQ(dm.GetNowLanguage(), SystemLanguage::English);
    // The number behind the enum member is pinned as well, so renumbering the enum fails here.
    EXPECT_EQ(static_cast<int>(SystemLanguage::English), 10);
    dm.GetLanguageData()[5] = Row(5);
    EXPECT_EQ(dm.GetLanguageByID(5), "English");
}

TEST_F(LocalizationTest, EachLanguageReadsItsColumnAndTheRestReadEnglish) {
    struct Case {
        SystemLanguage language;
        const char* column;
    };
    const std::vector<Case> cases = {
        {SystemLanguage::ChineseSimplified, "SimplifiedChinese"},
        {SystemLanguage::ChineseTraditional, "TraditionalChinese"},
        {SystemLanguage::Portuguese, "Portuguese"},
        {SystemLanguage::Indonesian, "Indonesian"},
        {SystemLanguage::Vietnamese, "Vietnamese"},
        {SystemLanguage::Thai, "Thai"},
        {SystemLanguage::Spanish, "Spanish"},
        {SystemLanguage::Japanese, "Japanese"},
        {SystemLanguage::Arabic, "Arabic"},
        {SystemLanguage::Russian, "Russian"},
        {SystemLanguage::German, "German"},
        {SystemLanguage::French, "French"},
        {SystemLanguage::Korean, "Korean"},
        {SystemLanguage::English, "English"},
        {SystemLanguage::Chinese, "English"},  // neither simplified nor traditional
        {SystemLanguage::Italian, "English"},
        {SystemLanguage::Unknown, "English"},
    };
    // GetLanguageColumn is static and takes the row itself, so this test needs neither the hub nor
    // the table.
    const Language row = Row(1);
    for (const auto& c : cases)
        EXPECT_EQ(DataManager::GetLanguageColumn(row, c.language), c.column) << static_cast<int>(c.language);

    Language sparse = Row(2);
    // The fallback to English depends on the language, not on the content: German has a column, so
    // its empty text is returned as it is.
    sparse.German.clear();  // an empty column is not filled from another
    EXPECT_EQ(DataManager::GetLanguageColumn(sparse, SystemLanguage::German), "");
}

TEST_F(LocalizationTest, AnUnknownKeyShowsNothingAndLogsTheKey) {
    DataManager& dm = DataManager::GetInstance();
    dm.GetLanguageData()[5] = Row(5);
    LogCapture log;
    EXPECT_EQ(dm.GetLanguageByID(77), "");
    // The second lookup of the same missing key logs again, so two calls give two errors; repeats
    // are not suppressed.
    EXPECT_EQ(dm.GetLanguageByID(77), "");
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "language key 77 not exist!"));
}

TEST_F(LocalizationTest, ALanguageChangeReachesTheHubBeforeTheLabels) {
    struct Label {
        std::vector<std::string>* seen;
        // The lookup happens at the moment of the event, so each entry in seen records which
        // language was current when that label was called.
        void OnLanguageChanged() { seen->push_back(DataManager::GetInstance().GetLanguageByID(5)); }
    };
    std::vector<std::string> seen;
    Label early{&seen};
    // Registered before the hub exists, at the labels' priority.
    EventManager::GetInstance().AddListener(kLanguageChanged, &early, &Label::OnLanguageChanged, 0);

    // This first call makes the hub, which adds its own listener now, after the early label. It
    // must still be called ahead of that label, so order of registration alone cannot decide who
    // goes first.
    DataManager& dm = DataManager::GetInstance();
    dm.GetLanguageData()[5] = Row(5);
    Label late{&seen};
    EventManager::GetInstance().AddListener(kLanguageChanged, &late, &Label::OnLanguageChanged, 0);

    // Moves the hub off English so that its reaction is visible. The lookup below confirms that
    // French is really in effect before the event.
    dm.SetNowLanguageForTests(SystemLanguage::French);
    EXPECT_EQ(dm.GetLanguageByID(5), "French");
    EventManager::GetInstance().TriggerEvent(kLanguageChanged);
    // If the early label had run before the hub, the first entry would be "French".
    EXPECT_EQ(seen, (std::vector<std::string>{"English", "English"}));
    EXPECT_EQ(dm.GetNowLanguage(), SystemLanguage::English);
}

TEST_F(LocalizationTest, AResetHubNoLongerListens) {
    // Only the side effect matters here: making the instance adds the one listener counted below.
    DataManager::GetInstance();
    EXPECT_EQ(EventManager::GetInstance().ListenerCount(kLanguageChanged), 1);
    DataManager::ResetForTests();
    // The hub was the last listener, and once it has gone the event itself is no longer known,
    // rather than kept with a count of zero.
    EXPECT_FALSE(EventManager::GetInstance().HasEvent(kLanguageChanged));
}

}  // namespace
