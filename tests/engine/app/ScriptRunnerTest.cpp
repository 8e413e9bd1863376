// Scripts against a headless game: passing and failing lines, load-time
// checks, object paths, pointer commands, background and screenshots.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/app/ScriptPath.h"
#include "engine/app/ScriptRunner.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/PointerEvents.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/StoredSettings.h"
#include "harness/GameHarness.h"

using engine::GameObject;

namespace {

// One list for the whole process, filled by each Counter and read by the tests. It outlives a
// single test, so SetUp has to clear it: the tests compare it whole, and lines left from an
// earlier one would break them.
std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}

// A stand-in for the UI's text component, read through the text seam.
class Label : public engine::Component {
    // Scripts see this component only through the reader that SetUp installs, which returns the
    // text field.
    MUSTER_COMPONENT(Label)

  public:
    std::string text;
};

// Counts clicks into its label, logs enters and focus changes.
class Counter : public engine::Component,
                public engine::IPointerClickHandler,
                public engine::IPointerEnterHandler {
    MUSTER_COMPONENT(Counter)

  public:
    int clicks = 0;
    // Writing the count into the Label on the same object makes a click visible to a script, which
    // is how expect-text can check for "1" after a tap. The Label is looked up at click time, so
    // SetUp may add it after the Counter. Without a Label only the count changes.
    void OnPointerClick(const engine::PointerEventData&) override {
        ++clicks;
        if (auto* label = GetComponent<Label>()) label->text = std::to_string(clicks);
    }
    void OnPointerEnter(const engine::PointerEventData&) override {
        Journal().push_back(gameObject()->name() + ".Enter");
    }

  protected:
    // No object name is logged, so the three grid cells give three identical lines for one focus
    // change.
    void OnApplicationFocus(bool focus) override { Journal().push_back(focus ? "focus" : "unfocus"); }
};

class ScriptRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Journal().clear();
        // A new game for each test. The frame and time checks compare with absolute values, so
        // they rely on both clocks starting from zero here.
        game = std::make_unique<harness::GameHarness>();
        engine::SceneManager::CreateScene("Main");
        engine::render::Camera camera;
        camera.position = {0, 0, -10};
        engine::render::RenderSystem::SetMainCamera(camera);
        // Returning nullopt, rather than an empty string, lets expect-text report a missing text
        // component separately from a text that doesn't match.
        engine::ScriptRunner::SetTextReader([](GameObject& o) -> std::optional<std::string> {
            if (auto* label = o.GetComponent<Label>()) return label->text;
            return std::nullopt;
        });

        GameObject* canvas = GameObject::Create("Canvas");
        GameObject* page = GameObject::Create("ShowInfoPage", canvas);
        // The trailing @ is part of the object's name. Scripts may leave it out, as in //info, or
        // write it.
        GameObject* info = GameObject::Create("info@", page);
        GameObject* gold = GameObject::Create("goldLabel@", info);
        gold->AddComponent<Label>()->text = "1.2K";
        GameObject::Create("tagged", info)->AddComponent<Label>()->text = "Gold <color=#FFD23F>1.2K</color>";
        GameObject* hidden = GameObject::Create("hidden", page);
        // Only the parent is switched off. The button below keeps its own active flag, so
        // expect-active reports 0 for it purely because of its parent, and a tap on it is refused.
        hidden->SetActive(false);
        GameObject::Create("button", hidden)->AddComponent<engine::BoxCollider>();

        GameObject* board = GameObject::Create("actorNode");
        for (int i = 0; i < 3; ++i) {
            GameObject* cell = GameObject::Create("grid" + std::to_string(i + 1), board);
            // The cells stand in a row at x = -3, 0 and 3 in front of the camera at z = -10, so a
            // straight drag from grid1 to grid3 passes over grid2.
            cell->transform().SetLocalPosition({-3.0f + 3.0f * static_cast<float>(i), 0, 0});
            cell->AddComponent<engine::BoxCollider>();
            cell->AddComponent<Counter>();
            cell->AddComponent<Label>()->text = "0";
        }
        // One setting of each stored type. expect-setting compares them as text: "4", "0.5", and a
        // string with a space, which shows that the value runs on past the first word.
        engine::StoredSettings::SetInt("LAST_STAGE", 4);
        engine::StoredSettings::SetFloat("VOLUME", 0.5f);
        engine::StoredSettings::SetString("USER_NAME", "Ada Lovelace");
    }
    void TearDown() override {
        // The reader is static state of ScriptRunner, not of the game, so dropping the game would
        // leave it installed for whatever runs next.
        engine::ScriptRunner::SetTextReader(nullptr);
        game.reset();
    }

    // Returns the script's exit code and leaves its messages in the output member, which the
    // checks after the call search and print on failure.
    int Run(const std::string& script) { return game->RunScript(script, &output); }

    std::unique_ptr<harness::GameHarness> game;
    std::string output;
};

TEST_F(ScriptRunnerTest, PassingScriptExitsZero) {
    const char* script = R"(# a comment line
frames 2
wait 0.5      # thirty frames of 1/60

tap actorNode/grid2
expect-text actorNode/grid2 1
expect-text //goldLabel 1.2K
expect-text Canvas/ShowInfoPage/info/goldLabel 1.2K
expect-text //tagged Gold <color=#FFD23F>1.2K</color> # a hash inside a word is text
expect-active //hidden 0
expect-active //button 0
expect-active //info 1
expect-setting LAST_STAGE 4
expect-setting VOLUME 0.5
expect-setting USER_NAME Ada Lovelace
print //goldLabel
tree actorNode
)";
    EXPECT_EQ(Run(script), 0) << output;
    // frames gives 2, and wait 0.5 gives 0.5 * 60 = 30. The expect, print and tree commands add no
    // frames.
    EXPECT_EQ(engine::Time::frameCount(), 2 + 30 + 2);  // a tap is a down frame and an up frame
    // This is the print line. It shows the full path with the @ marks, although the script asked
    // for //goldLabel.
    EXPECT_NE(
        output.find("Canvas/ShowInfoPage/info@/goldLabel@: goldLabel@  active=1 self=1 layer=0  [Label]"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("actorNode  active=1"), std::string::npos) << output;
    // The leading newline pins the two-space indent to the start of a line, so this matches grid3
    // as a direct child in the tree listing.
    EXPECT_NE(output.find("\n  grid3  active=1 self=1 layer=0  [BoxCollider, Counter, Label]"),
              std::string::npos)
        << output;
}

TEST_F(ScriptRunnerTest, FailingLineExitsOneNamingTheLineAndWhatWasExpectedAndFound) {
    struct Case {
        const char* failing;
        std::vector<const char*> fragments;
    };
    // These lines are well formed and fail only when they run. The wait of 1e300 seconds belongs
    // here too: the limit of 10000000 frames is about 46 hours at 60 frames a second.
    const Case cases[] = {
        {"expect-text //goldLabel 1.3K", {"expected: \"1.3K\"", "found:    \"1.2K\""}},
        {"expect-text //actorNode 5", {"no text component on //actorNode"}},
        {"expect-setting LAST_STAGE 5", {"expected: \"5\"", "found:    \"4\""}},
        {"expect-setting NO_SUCH_KEY 1", {"found:    no key NO_SUCH_KEY"}},
        {"expect-active //hidden 1", {"expected: activeInHierarchy 1", "found:    0"}},
        {"expect-active //button 1", {"found:    0"}},  // active itself, under an inactive parent
        {"tap //nowhere", {"expected: an object at //nowhere", "found:    nothing"}},
        {"expect-text Canvas/info/goldLabel 1.2K", {"found:    nothing"}},  // info is not a root's child
        {"tap //button", {"active in the hierarchy", "found:    inactive"}},
        {"shot out.png", {"null renderer"}},
        {"wait 1e300", {"a wait of at most 10000000 frames"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        engine::StoredSettings::SetInt("AFTER", 0);
        // The failure is on line 3; line 4 must not run.
        std::string script = "frames 1\n\n" + std::string(c.failing) + "\nexpect-setting AFTER never\n";
        EXPECT_EQ(Run(script), 1);
        EXPECT_NE(output.find(":3: FAILED: " + std::string(c.failing)), std::string::npos) << output;
        for (const char* fragment : c.fragments)
            EXPECT_NE(output.find(fragment), std::string::npos) << output;
        EXPECT_EQ(output.find(":4:"), std::string::npos) << output;
    }
}

TEST_F(ScriptRunnerTest, BadLinesFailAtLoadBeforeAnythingRuns) {
    // 3000000000 is a whole number but exceeds the 2147483647 a 32-bit int can hold, so it gets a
    // different message from 1.5. The path a// is rejected for its form alone, before any object
    // is looked up.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"fly away", "unknown command 'fly'"},
        {"wait soon", "'soon' is not a number of seconds"},
        {"frames 1.5", "'1.5' is not a whole number"},
        {"frames 3000000000", "'3000000000' frames is more than one command may run"},
        {"drag //grid1", "expected drag FROM TO"},
        {"expect-active //hidden yes", "'yes' is not 0 or 1"},
        {"tap a//", "malformed path"},
        {"quit now", "expected quit with nothing after it"},
    };
    for (const auto& [line, why] : cases) {
        SCOPED_TRACE(line);
        int framesBefore = engine::Time::frameCount();
        EXPECT_EQ(Run("frames 3\n" + std::string(line) + "\n"), 1);
        EXPECT_EQ(engine::Time::frameCount(), framesBefore);
        EXPECT_NE(output.find(":2: " + std::string(why)), std::string::npos) << output;
    }
}

TEST_F(ScriptRunnerTest, QuitEndsTheRunWithSuccess) {
    // The tap after quit is well formed, so it passes the load check, but it would fail if it ran.
    // Exit code 0 therefore shows that quit stopped the script.
    EXPECT_EQ(Run("frames 1\nquit\ntap //nowhere\n"), 0) << output;
    EXPECT_EQ(engine::Time::frameCount(), 1);
}

TEST_F(ScriptRunnerTest, PathsFindObjectsByNameMarkAndDepth) {
    // A second scene and the persistent one, to check the scene order.
    engine::Scene& second = engine::SceneManager::CreateScene("Second");
    GameObject* other = GameObject::Create("Other", second);
    GameObject::Create("goldLabel", other);
    GameObject* kept = GameObject::Create("Kept");
    engine::SceneManager::DontDestroyOnLoad(kept);
    GameObject::Create("onlyHere", kept);
    // actorNode now has one x under its child a and, created next, another x directly below
    // itself. A depth-first search meets actorNode/a/x first, while a breadth-first one would
    // return actorNode/x.
    GameObject* deepFirst = GameObject::Create("x", GameObject::Create("a", GameObject::Find("actorNode")));
    GameObject::Create("x", GameObject::Find("actorNode"));

    struct Case {
        const char* path;
        std::string expected;  // Path() of the object, "" for none
    };
    // Scene order outranks an exact name: //goldLabel gives the marked goldLabel@ of the first
    // scene, not the unmarked object in the second. The mark is the only part that may be omitted,
    // so "inf" does not match info@.
    const Case cases[] = {
        {"//goldLabel", "Canvas/ShowInfoPage/info@/goldLabel@"},  // first scene first
        {"//goldLabel@", "Canvas/ShowInfoPage/info@/goldLabel@"},
        {"Other//goldLabel", "Other/goldLabel"},
        {"Canvas/ShowInfoPage/info/goldLabel", "Canvas/ShowInfoPage/info@/goldLabel@"},
        {"Canvas/ShowInfoPage/info@", "Canvas/ShowInfoPage/info@"},
        {"Canvas/ShowInfoPage/inf", ""},
        {"//onlyHere", "Kept/onlyHere"},
        {"//button", "Canvas/ShowInfoPage/hidden/button"},  // inactive objects are found
        {"//x", deepFirst->Path()},                         // depth first before later siblings
        {"actorNode//x", deepFirst->Path()},
        {"//ShowInfoPage//goldLabel", "Canvas/ShowInfoPage/info@/goldLabel@"},
        {"Canvas//Canvas", ""},  // strictly below
        {"", ""},
        {"Canvas/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GameObject* found = engine::ScriptPath::Find(c.path);
        // A null result is turned into "", which stands for "none" in the table.
        EXPECT_EQ(found ? found->Path() : "", c.expected);
    }
}

TEST_F(ScriptRunnerTest, BackgroundMovesTheWallClockAndNotTheGameClock) {
    double wallBefore = game->WallClockNow();
    // Going to the background saves, and this fixture opened no settings file: the store says so.
    engine::LogCapture unsaved{std::vector<std::string>{"no database is open"}};
    EXPECT_EQ(Run("frames 6\nbackground 3600\nframes 6\n"), 0) << output;
    EXPECT_TRUE(unsaved.Contains(engine::LogLevel::Warning, "changes are kept in memory only"));
    float dt = game->host().FrameDt();
    // The hour in the background counts in full, plus the 6 + 6 frames run around it. Game time,
    // checked next, moves by those 12 frames only, about 0.2 seconds.
    EXPECT_NEAR(game->WallClockNow() - wallBefore, 3600.0 + 12.0 * dt, 1e-3);
    EXPECT_NEAR(engine::Time::time(), 12.0f * dt, 1e-4f);
    // Three lines each way, one for each cell's Counter, with all the losses of focus before the
    // first return.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"unfocus", "unfocus", "unfocus", "focus", "focus", "focus"}));
}

TEST_F(ScriptRunnerTest, DragCrossesTheObjectsOnTheWay) {
    EXPECT_EQ(Run("drag actorNode/grid1 actorNode/grid3\n"), 0) << output;
    // The grid2 entry shows that the pointer moves through points between the two ends instead of
    // jumping to the target.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"grid1.Enter", "grid2.Enter", "grid3.Enter"}));
    // Released over another cell: no click anywhere.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(GameObject::Find("actorNode/grid" + std::to_string(i))->GetComponent<Counter>()->clicks, 0);
}

TEST_F(ScriptRunnerTest, ScreenPointSeamOverridesTheProjectionWhenItAnswers) {
    GameObject* grid1 = GameObject::Find("actorNode/grid1");
    GameObject* grid3 = GameObject::Find("actorNode/grid3");
    // Taken before the resolver is installed, so this is the point that the camera projection
    // gives for grid3.
    glm::vec2 overGrid3 = *engine::ScriptRunner::ScreenPointOf(*grid3, game->host().ScreenSize());
    // The UI's resolver knows only grid2 (it answers nothing for the others).
    engine::ScriptRunner::SetScreenPointResolver([&](GameObject& o) -> std::optional<glm::vec2> {
        if (o.name() == "grid2") return overGrid3;
        return std::nullopt;
    });
    // The tap on grid2 is sent to grid3's point, so grid3 gets the click. For grid1 the resolver
    // returns nothing, and the projection is used as usual.
    EXPECT_EQ(Run("tap //grid2\ntap //grid1\n"), 0) << output;
    EXPECT_EQ(grid3->GetComponent<Counter>()->clicks, 1);
    EXPECT_EQ(grid1->GetComponent<Counter>()->clicks, 1);
    EXPECT_EQ(GameObject::Find("actorNode/grid2")->GetComponent<Counter>()->clicks, 0);
    // The resolver holds a reference to the local overGrid3, and TearDown resets only the text
    // reader, so it must be removed before this test returns.
    engine::ScriptRunner::SetScreenPointResolver(nullptr);
}

}  // namespace
