// The on-screen log panel run headless from its real template: rows and their colours, the cap with row
// reuse, copy mode and the clipboard, lock, clear, the full view, close, drag, lines from other threads,
// and its absence in a release run.
#include "game/framework/DebugNode.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Platform.h"
#include "engine/app/ScriptRunner.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "harness/GameHarness.h"

using engine::GameObject;
using engine::Log;
using engine::LogCapture;
using engine::LogLevel;
using engine::Platform;

namespace {

// Path of the panel the tests tap and search in. The buttons are its direct children, so a child's
// name is enough to complete it.
constexpr const char* kPanel = "DebugNode/Node/debugPanel";

// PanelPath("btn") gives "DebugNode/Node/debugPanel/btn".
std::string PanelPath(const std::string& child) {
    return std::string(kPanel) + "/" + child;
}

// Reads the stored text of each row with its colour tags, so a warning compares as
// "<color=yellow>...</color>". The order is that of Rows(), oldest line first. A row without a
// Text component would be a null dereference here.
std::vector<std::string> RowTexts(const DebugNode& node) {
    std::vector<std::string> texts;
    for (GameObject* row : node.Rows()) texts.push_back(row->GetComponent<engine::ui::Text>()->text());
    return texts;
}

// Members are built before the constructor body and destroyed after the destructor body, so the
// harness exists during both. The log capture is declared first and therefore outlives the
// harness, catching lines written while that is torn down.
class DebugNodeTest : public ::testing::Test {
  protected:
    // The built-in root has to be set before Create(), because the panel's template is loaded from
    // it.
    DebugNodeTest() {
        Platform::ResetForTests();
        Platform::SetFlags(true, false);
        engine::Assets::SetBuiltinRoot(std::filesystem::path(MUSTER_BUILD_DIR) / "builtin");
        engine::SceneManager::CreateScene("Main");
    }
    // The run override and the platform flags are global, so a value left by one test would decide
    // whether the next one gets a panel.
    ~DebugNodeTest() override {
        harness::GameHarness::ResetEngine();
        DebugNode::SetDevelopmentRunForTests(std::nullopt);
        Platform::ResetForTests();
    }

    // The panel, started (its first frame run).
    DebugNode& Create() {
        // Throws instead of asserting: gtest's ASSERT macros work only in functions returning
        // void, and this one must return a reference.
        DebugNode* node = DebugNode::CreateIfDevelopment();
        if (node == nullptr) throw std::runtime_error("no panel was created");
        game.Frames(1);
        return *node;
    }
    // A failed ASSERT leaves only this helper; the calling test goes on and is still reported as
    // failed.
    void Tap(const std::string& child) { ASSERT_TRUE(game.Tap(PanelPath(child))) << game.LastFailure(); }
    // 0 is the end where the newest rows are, 1 the opposite end.
    float ScrollValue(const DebugNode& node) const { return node.sr->verticalScrollbar->value(); }

    LogCapture quiet;  // keeps the lines these tests write off the console
    harness::GameHarness game;
};

// The cases that run work on another thread; the thread-sanitizer run picks them by this suffix.
class DebugNodeThreads : public DebugNodeTest {};

// Covers the markup per level: info text stays bare, a warning is wrapped in yellow, an error in
// #ff0000. A line break inside a message stays inside one row.
TEST_F(DebugNodeTest, EachLevelGetsItsColourAndTheRowsKeepTheirOrder) {
    DebugNode& node = Create();
    struct Case {
        LogLevel level;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {LogLevel::Info, "plain", "plain"},
        {LogLevel::Warning, "careful", "<color=yellow>careful</color>"},
        {LogLevel::Error, "broken", "<color=#ff0000>broken</color>"},
        {LogLevel::Info, "two\nlines", "two\nlines"},
    };
    // Writing only queues the lines; the frame that follows turns them into rows.
    for (const Case& c : cases) Log::Write(c.level, c.text);
    game.Frames(1);

    std::vector<std::string> texts = RowTexts(node);
    // Must stop the test on a mismatch, since the loop below indexes the cases by row number.
    ASSERT_EQ(texts.size(), std::size(cases));
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], cases[i].shown) << cases[i].text;
    // A row is as tall as its lines, so the two-line row is the tallest.
    auto height = [&](std::size_t i) {
        return node.Rows()[i]->GetComponent<engine::ui::RectTransform>()->sizeDelta().y;
    };
    EXPECT_GT(height(3), height(0));
    EXPECT_FLOAT_EQ(height(0), height(1));
    // Four messages give four children, so the content holds nothing besides the rows.
    EXPECT_EQ(node.sr->content->gameObject()->childCount(), 4);
}

TEST_F(DebugNodeTest, TheNewestLinesAreKeptUpToTheCapByReusingTheOldestRows) {
    DebugNode& node = Create();
    const int total = static_cast<int>(DebugNode::kMaxRows) + 25;
    // Two frames, so the second batch reuses rows made by the first.
    for (int i = 0; i < 150; ++i) Log::Info("line " + std::to_string(i));
    game.Frames(1);
    for (int i = 150; i < total; ++i) Log::Info("line " + std::to_string(i));
    game.Frames(1);

    std::vector<std::string> texts = RowTexts(node);
    ASSERT_EQ(texts.size(), DebugNode::kMaxRows);
    EXPECT_EQ(texts.front(), "line 25");
    EXPECT_EQ(texts.back(), "line " + std::to_string(total - 1));
    // A child count equal to the cap shows that old row objects were taken again, not hidden and
    // left beside new ones.
    EXPECT_EQ(node.sr->content->gameObject()->childCount(), static_cast<int>(DebugNode::kMaxRows));
    // The content's last child is the newest line.
    GameObject* last = node.sr->content->gameObject()->GetChild(static_cast<int>(DebugNode::kMaxRows) - 1);
    // Rows() and the order of the children must agree: a reused row has to move to the end of the
    // content, or the newest line would appear in the middle.
    EXPECT_EQ(last->GetComponent<engine::ui::Text>()->text(), texts.back());
}

// The queue is trimmed while lines arrive, not when the frame empties it. It drops from the old
// end, which is why "burst 999" survives.
TEST_F(DebugNodeTest, ABurstBetweenFramesQueuesNoMoreThanTheCap) {
    DebugNode& node = Create();
    for (int i = 0; i < 1000; ++i) Log::Info("burst " + std::to_string(i));
    EXPECT_EQ(node.PendingLineCount(), DebugNode::kMaxRows);
    game.Frames(1);
    EXPECT_EQ(node.PendingLineCount(), 0u);
    EXPECT_EQ(RowTexts(node).back(), "burst 999");
}

TEST_F(DebugNodeThreads, ALineFromAnotherThreadShowsAfterTheNextFrame) {
    DebugNode& node = Create();
    std::thread worker([] { Log::Warning("from a worker"); });
    worker.join();
    // The line has been logged by now, as the worker is joined, yet no row exists: rows are made
    // in the frame and not on the logging thread.
    EXPECT_TRUE(node.Rows().empty());
    game.Frames(1);
    ASSERT_EQ(RowTexts(node), std::vector<std::string>{"<color=yellow>from a worker</color>"});
}

TEST_F(DebugNodeTest, CopyModeDecidesWhetherATappedRowGoesToTheClipboard) {
    DebugNode& node = Create();
    // A marker value: if it is still there after a tap, nothing was copied.
    Platform::SetClipboard("before");
    Log::Error("copied line");
    game.Frames(1);
    Tap("btn");  // the full view shows the copy button
    const std::string row = "DebugNode//strGo(Clone)";

    // The result of the tap is not asserted, because outside copy mode a row need not accept it;
    // only the clipboard matters.
    game.Tap(row);
    EXPECT_EQ(Platform::GetClipboard(), "before");

    Tap("copyBtn");
    EXPECT_TRUE(node.isCopy);
    ASSERT_TRUE(game.Tap(row)) << game.LastFailure();
    std::string clip = Platform::GetClipboard();
    // The message is copied without the red tags that its row displays.
    const std::string head = "log:\ncopied line\nstackTrace:\n";
    ASSERT_EQ(clip.substr(0, head.size()), head);
    // The captured call stack differs between builds, so the test asks only that something follows
    // the heading.
    EXPECT_GT(clip.size(), head.size()) << "the call stack of the line is missing";

    Tap("copyBtn");
    // The second tap on the copy button has switched the mode off again, so this new marker must
    // survive.
    Platform::SetClipboard("after");
    game.Tap(row);
    EXPECT_EQ(Platform::GetClipboard(), "after");
}

TEST_F(DebugNodeTest, ARowCopiesTheStackTraceItWasGiven) {
    DebugNode& node = Create();
    // Calling LogMessage directly supplies a known stack, so the whole clipboard text can be
    // compared. It also adds its row at once, without the queue that lines from Log go through.
    node.LogMessage("boom", "at Foo()\nat Bar()", LogLevel::Warning);
    Tap("btn");
    Tap("copyBtn");
    ASSERT_TRUE(game.Tap("DebugNode//strGo(Clone)")) << game.LastFailure();
    EXPECT_EQ(Platform::GetClipboard(), "log:\nboom\nstackTrace:\nat Foo()\nat Bar()");
    // Rows made after copy mode was turned on take taps too.
    node.LogMessage("second", "", LogLevel::Info);
    EXPECT_TRUE(node.Rows().back()->GetComponent<engine::ui::Text>()->raycastTarget);
}

TEST_F(DebugNodeTest, NewRowsScrollIntoViewUnlessLocked) {
    DebugNode& node = Create();
    Tap("btn");
    // Sixty rows give the scroll bar a range to move in.
    for (int i = 0; i < 60; ++i) Log::Info("filler " + std::to_string(i));
    game.Seconds(0.3);
    EXPECT_FLOAT_EQ(ScrollValue(node), 0.0f);

    struct Case {
        bool locked;
        const char* line;  // "" is an empty message: no row, the scroll step all the same
        float expected;
        std::size_t rowsAdded;
    };
    // While locked, the bar stays at 1 where the test puts it; unlocked, it goes to 0 even when
    // the message is empty and adds no row.
    const Case cases[] = {
        {true, "held", 1.0f, 1},
        {true, "", 1.0f, 0},
        {false, "", 0.0f, 0},
        {false, "followed", 0.0f, 1},
    };
    for (const Case& c : cases) {
        // The button toggles, so it is tapped only when the state differs: once before the first
        // case and once before the third.
        if (node.isLock != c.locked) Tap("btnLock");
        ASSERT_EQ(node.isLock, c.locked);
        // Starts at the end away from the newest rows, so that a later 0 can come only from the
        // scroll step.
        node.sr->verticalScrollbar->SetValue(1.0f);
        game.Frames(1);
        std::size_t before = node.Rows().size();
        node.LogMessage(c.line, "", LogLevel::Info);
        game.Seconds(0.3);
        EXPECT_FLOAT_EQ(ScrollValue(node), c.expected)
            << "locked " << c.locked << " line \"" << c.line << "\"";
        EXPECT_EQ(node.Rows().size(), before + c.rowsAdded);
    }
}

TEST_F(DebugNodeTest, ClearHidesEveryRowAndLaterLinesReuseThem) {
    DebugNode& node = Create();
    for (const char* line : {"a", "b", "c"}) Log::Info(line);
    game.Frames(1);
    // The clear button is active only in the full view, so that has to be opened first.
    Tap("btn");
    Tap("btnAClear");
    EXPECT_TRUE(node.Rows().empty());
    GameObject* content = node.sr->content->gameObject();
    // Cleared rows stay in the content as inactive children, ready to be used again.
    for (GameObject* child : content->Children()) EXPECT_FALSE(child->activeSelf());

    Log::Info("d");
    game.Frames(1);
    EXPECT_EQ(RowTexts(node), std::vector<std::string>{"d"});
    // Still three children after "d": the new line took one of the hidden rows.
    EXPECT_EQ(content->childCount(), 3);
}

TEST_F(DebugNodeTest, TheToggleButtonSwitchesBetweenTheSmallAndTheFullView) {
    DebugNode& node = Create();
    struct Part {
        const char* path;
        bool inFullView;
    };
    // The flag tells in which view a part is active: "bg" only in the full one, "btnClose" only in
    // the small one.
    const Part parts[] = {{"bg", true},        {"btnAClear", true}, {"btnLock", true}, {"copyBtn", true},
                          {"btnClose", false}, {"btn", true},       {"sdkBtn", true}};
    // The panel starts in the small view, and the tap ending each round sets up the next expected
    // state.
    for (bool full : {false, true, false}) {
        ASSERT_EQ(node.isShowAll, full);
        for (const Part& p : parts) {
            // The toggle itself is active in both views, so it is exempt from the flag. For
            // "btnClose" in the small view, false == false gives true. The std::string makes the
            // comparison one of text, not of pointers.
            bool expected = p.path == std::string("btn") || p.inFullView == full;
            EXPECT_EQ(game.Find(PanelPath(p.path))->activeSelf(), expected) << p.path << " full " << full;
        }
        Tap("btn");
    }
}

TEST_F(DebugNodeTest, CloseRemovesTheWholePanelAndItsLogSubscription) {
    // The returned reference is deliberately not kept, since the panel it names is destroyed
    // below.
    Create();
    Tap("btnClose");
    game.Frames(1);
    EXPECT_EQ(game.Find("DebugNode"), nullptr);
    Log::Warning("after close");  // nobody left to take it: must not reach a freed panel
    game.Frames(1);
    EXPECT_EQ(engine::SceneManager::FindObjectOfType<DebugNode>(), nullptr);
}

TEST_F(DebugNodeTest, DraggingThePanelPutsItUnderThePointerWithoutClickingTheToggle) {
    DebugNode& node = Create();
    // Where the drag ends: the point the pointer commands aim at on the close button.
    std::optional<glm::vec2> aimed =
        engine::ScriptRunner::ScreenPointOf(*game.Find(PanelPath("btnClose")), game.host().ScreenSize());
    ASSERT_TRUE(aimed.has_value());
    const glm::vec2 goal = *aimed;
    const glm::vec3 start = node.debugPanel->transform().position();
    // Guards against a pass without movement: the start must be well outside the tolerance of 1
    // used below.
    ASSERT_GT(glm::distance(glm::vec2(start), goal), 50.0f);

    ASSERT_TRUE(game.Drag(PanelPath("btn"), PanelPath("btnClose"))) << game.LastFailure();
    glm::vec3 at = node.debugPanel->transform().position();
    EXPECT_NEAR(at.x, goal.x, 1.0f);
    EXPECT_NEAR(at.y, goal.y, 1.0f);
    EXPECT_FLOAT_EQ(at.z, 0.0f);
    // The drag starts on the toggle button, so its release must not count as a click that opens
    // the full view.
    EXPECT_FALSE(node.isShowAll);
}

TEST_F(DebugNodeTest, ThePanelSurvivesASceneChange) {
    DebugNode& node = Create();
    EXPECT_TRUE(node.gameObject()->scene()->IsPersistent());
    // The reference to the node stays valid, because the panel lives in the persistent scene and
    // not in "Main".
    engine::SceneManager::UnloadScene(*engine::SceneManager::GetSceneByName("Main"));
    game.Frames(1);
    Log::Info("still here");
    game.Frames(1);
    EXPECT_EQ(RowTexts(node), std::vector<std::string>{"still here"});
    EXPECT_EQ(DebugNode::CreateIfDevelopment(), &node);  // one panel at most
}

TEST_F(DebugNodeTest, OnlyADevelopmentRunReadsTheTemplate) {
    // With no template to find, a development run says so; a release run does not even look.
    engine::Assets::SetBuiltinRoot(std::filesystem::path(MUSTER_BUILD_DIR) / "no-such-folder");
    struct Case {
        std::optional<bool> development;  // nullopt: as the build flags say
        bool expectsError;
    };
    // The last case removes the override, so its expectation is read from the platform flags that
    // the fixture set.
    const Case cases[] = {{false, false}, {true, true}, {std::nullopt, Platform::IsDevelopmentBuild()}};
    for (const Case& c : cases) {
        DebugNode::SetDevelopmentRunForTests(c.development);
        // A fresh capture per case keeps an error logged by one case from satisfying the next.
        LogCapture log;
        EXPECT_EQ(DebugNode::CreateIfDevelopment(), nullptr);
        EXPECT_EQ(log.Contains(LogLevel::Error, "Prefab/DebugNode"), c.expectsError)
            << "development " << c.development.value_or(-1);
    }
}

TEST_F(DebugNodeTest, APanelPlacedInAReleaseRunRemovesItselfAndShowsNoRows) {
    // No CreateIfDevelopment call comes before the template is loaded here, so the component type
    // is registered by hand.
    DebugNode::RegisterComponent();
    auto prefab = engine::Assets::LoadBuiltin<engine::Prefab>(DebugNode::kTemplatePath);
    ASSERT_NE(prefab, nullptr);
    DebugNode::SetDevelopmentRunForTests(false);
    EXPECT_EQ(DebugNode::CreateIfDevelopment(), nullptr);

    GameObject* placed = GameObject::Instantiate(*prefab);
    // Its own name lets the search below find exactly this copy.
    placed->SetName("Placed");
    Log::Error("in a release run");
    // The panel removes itself during this frame, so the checks have to come after it.
    game.Frames(1);
    EXPECT_EQ(game.Find("Placed"), nullptr);
    EXPECT_TRUE(engine::SceneManager::FindObjectsOfType<DebugNode>(true).empty());
}

}  // namespace
