// The render system's submitters: every one present when a frame starts runs in that frame in its
// order, whatever the submitters do to the list while the frame runs.
#include "engine/render/RenderSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/NullRenderer.h"

namespace engine::render {
namespace {

class RenderSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RenderSystem::ResetForTests();
        RenderSystem::SetRenderer(&renderer);
    }
    void TearDown() override {
        RenderSystem::ResetForTests();
        RenderSystem::SetRenderer(nullptr);
    }
    // A submitter that records its name in the frame's log, then does `also`.
    int Add(int order, std::string name, std::function<void()> also = {}) {
        return RenderSystem::AddSubmitter(order, [this, name, also](FrameContext&) {
            ran.push_back(name);
            if (also) also();
            ran.back() += "'";  // still its own state after `also` changed the list
        });
    }
    std::vector<std::string> Frame() {
        ran.clear();
        RenderSystem::RenderFrame({540, 960});
        return ran;
    }

    NullRenderer renderer;
    std::vector<std::string> ran;
};

using Names = std::vector<std::string>;

TEST_F(RenderSystemTest, ChangesDuringAFrameTakeEffectWithTheNextOne) {
    int self = 0, later = 0;
    self = Add(100, "removes itself", [&] { RenderSystem::RemoveSubmitter(self); });
    Add(200, "removes a later one", [&] { RenderSystem::RemoveSubmitter(later); });
    later = Add(300, "removed");
    int added = 0;
    Add(150, "adds", [&] {
        if (added != 0) return;
        // Enough additions to move a list that grew in place.
        for (int i = 0; i < 40; ++i) added = Add(50, "added " + std::to_string(i));
        EXPECT_TRUE(RenderSystem::HasSubmitter(added));
    });

    EXPECT_EQ(Frame(), (Names{"removes itself'", "adds'", "removes a later one'", "removed'"}));
    EXPECT_FALSE(RenderSystem::HasSubmitter(self));
    EXPECT_FALSE(RenderSystem::HasSubmitter(later));
    EXPECT_TRUE(RenderSystem::HasSubmitter(added));

    Names next = Frame();
    ASSERT_EQ(next.size(), 42u);
    EXPECT_EQ(next.front(), "added 0'");
    EXPECT_EQ(next[39], "added 39'");
    EXPECT_EQ(next[40], "adds'");
    EXPECT_EQ(next[41], "removes a later one'");
}

TEST_F(RenderSystemTest, OneAddedAndRemovedWithinAFrameNeverRuns) {
    Add(100, "first", [&] {
        int id = Add(50, "never");
        RenderSystem::RemoveSubmitter(id);
        EXPECT_FALSE(RenderSystem::HasSubmitter(id));
    });
    EXPECT_EQ(Frame(), (Names{"first'"}));
    // The submitter adds (and removes) another each frame; none of them ever runs.
    EXPECT_EQ(Frame(), (Names{"first'"}));
}

}  // namespace
}  // namespace engine::render
