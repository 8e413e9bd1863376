/*
 * Exercises the static helpers of Util against the state they leave behind: stored settings, open
 * pages, review requests, child objects and host calls. The rating tests follow one path, in which
 * PassStage raises the stored SAVE_PIC count, compares it with a threshold and records in RATE_SEE
 * that the prompt was shown. The remaining tests set up a small scene or host state, call a helper
 * and read the result back. Settings and singletons outlive a single call, so a test that loops
 * over cases resets them itself.
 */
#include "game/framework/Util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlwaysAdHereFixture.h"
#include "engine/core/Log.h"
#include "game/services/SDKLocalData.h"

using engine::LogCapture;
using engine::StoredSettings;

using UtilTest = AlwaysAdHereFixture;

TEST_F(UtilTest, RatingPromptIsOfferedOnceAfterTheFirstWin) {
    struct Case {
        const char* name;
        bool organic;
        int pages;
        int reviews;
    };
    // A paid install gets the game's own RatePage, an organic one gets a review request instead;
    // neither gets both.
    for (const Case& c : std::vector<Case>{{"paid install", false, 1, 0}, {"organic install", true, 0, 1}}) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not once per row. Without this reset the RATE_SEE flag stored
        // by the first row would suppress the prompt in the second.
        StoredSettings::DeleteAll();
        sdk::ReviewManager::ResetForTests();
        UIManager::ResetForTests();
        UIManager::GetInstance().InitScene("StartScene");
        SDKLocalData::SetIsNatureUser(c.organic);

        Util::PassStage();
        EXPECT_EQ(OpenPagesNamed("RatePage"), c.pages);
        EXPECT_EQ(sdk::ReviewManager::RequestCount(), c.reviews);
        EXPECT_EQ(StoredSettings::GetInt("RATE_SEE"), 1);

        // Later wins only count.
        Util::PassStage();
        Util::PassStage();
        EXPECT_EQ(OpenPagesNamed("RatePage"), c.pages);
        EXPECT_EQ(sdk::ReviewManager::RequestCount(), c.reviews);
        // The count goes on after the prompt: one win before it and two after make 3.
        EXPECT_EQ(StoredSettings::GetInt("SAVE_PIC"), 3);
        EXPECT_FALSE(StoredSettings::HasUnsavedChanges());
    }
}

TEST_F(UtilTest, ConfiguredThresholdDelaysThePromptAndASeenPromptNeverReturns) {
    // With a threshold of 3 the first two wins leave RATE_SEE at 0, and the third opens the page.
    Util::savedThreshold = 3;
    Util::PassStage();
    Util::PassStage();
    EXPECT_EQ(OpenPagesNamed("RatePage"), 0);
    EXPECT_EQ(StoredSettings::GetInt("RATE_SEE"), 0);
    Util::PassStage();
    EXPECT_EQ(OpenPagesNamed("RatePage"), 1);

    // A new run of an installation that has seen it: the stored flag holds.
    UIManager::GetInstance().PopPage(std::string("RatePage"));
    game.Frames(1);
    // Count 0 and threshold 1 mean the next win would qualify again, so the stored RATE_SEE flag
    // alone keeps the page closed.
    StoredSettings::SetInt("SAVE_PIC", 0);
    Util::savedThreshold = 1;
    Util::PassStage();
    EXPECT_EQ(OpenPagesNamed("RatePage"), 0);
}

TEST_F(UtilTest, ToggleShapeShowsTheCheckmarkOrTheBackground) {
    engine::GameObject* toggle = engine::GameObject::Create("Toggle", *scene);
    engine::GameObject* checkmark = engine::GameObject::Create("Checkmark", *scene);
    engine::GameObject* background = engine::GameObject::Create("Background", *scene);
    checkmark->SetParent(toggle);
    background->SetParent(toggle);
    // Going true, false, true covers the switch in both directions; exactly one of the two
    // children is active after each call.
    for (bool value : {true, false, true}) {
        Util::changeShape(value, toggle);
        EXPECT_EQ(checkmark->activeSelf(), value);
        EXPECT_EQ(background->activeSelf(), !value);
    }

    LogCapture capture;
    // A null toggle and one without the expected children are both tolerated: each call logs a
    // warning and returns.
    Util::changeShape(true, nullptr);
    Util::changeShape(true, checkmark);  // no such children
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "no toggle"));
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "Checkmark"));
}

TEST_F(UtilTest, NetworkAndVibrationAskTheHostOnlyOutsideTheDevelopmentEnvironment) {
    struct Case {
        bool editor;
        bool connected;
        bool reachable;
        std::vector<int64_t> felt;
    };
    // The second row shows that being offline does not stop a vibration. In the third the editor
    // reports the network as reachable and vibrates nothing, whatever the host would say.
    for (const Case& c : std::vector<Case>{
             {false, true, true, {200}}, {false, false, false, {200}}, {true, false, true, {}}}) {
        SCOPED_TRACE(std::string("editor ") + (c.editor ? "on" : "off") + ", connected " +
                     (c.connected ? "yes" : "no"));
        felt.clear();
        host::HostEnvironment::SetEditor(c.editor);
        host::HostEnvironment::SetNetworkOverride(c.connected);
        EXPECT_EQ(Util::IsNetWorkReachable(), c.reachable);
        Util::doVibrator(200);
        EXPECT_EQ(felt, c.felt);
    }
}

TEST_F(UtilTest, StoragePermissionIsTheReadExternalStorageOne) {
    EXPECT_FALSE(Util::isHaveLocalStoragePermission());
    Util::requestStoragePermission();
    EXPECT_TRUE(Util::isHaveLocalStoragePermission());
    EXPECT_TRUE(Util::isHavePermission("android.permission.READ_EXTERNAL_STORAGE"));
    // The storage grant must not carry over to the camera, which needs its own request.
    EXPECT_FALSE(Util::isHaveCameraPermission());
    Util::requestPermission("android.permission.CAMERA");
    EXPECT_TRUE(Util::isHaveCameraPermission());
}
