// Pointer event delivery: who gets down, up, click, enter, exit and drag, UI
// before colliders, bubbling to parents, and objects destroyed mid-gesture.
#include <gtest/gtest.h>

#include "PointerTestSupport.h"
#include "engine/core/Object.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"

using engine::TouchPhase;
using namespace pointertest;

namespace {

// A's recorder took the press, so the release at C is still delivered to A. C gets no up of its
// own, and no click is made because the pointer left the pressed object. Each Pointer call runs
// one frame, so the three phases are handled in three separate frames.
TEST_F(PointerTest, PointerUpGoesToThePressedObjectWhenReleasedElsewhere) {
    Pointer(TouchPhase::Began, ScreenOf(*a));
    Pointer(TouchPhase::Moved, ScreenOf(*c));
    Pointer(TouchPhase::Ended, ScreenOf(*c));

    // The filter leaves out the enter and exit lines that the move from A to C also wrote.
    EXPECT_EQ(Events({".Down", ".Up", ".Click"}), (Lines{"A.Down", "A.Up"}));
    EXPECT_EQ(a->GetComponent<PointerRecorder>()->last.position, ScreenOf(*c));
    // The up event carries both ends of the gesture: pressPosition stays where the pointer went
    // down, while position follows it to the release.
    EXPECT_EQ(a->GetComponent<PointerRecorder>()->last.pressPosition, ScreenOf(*a));
    EXPECT_EQ(engine::EventSystem::PressedObject(0), nullptr);
}

TEST_F(PointerTest, EnterAndExitFollowADragAcrossThreeColliders) {
    ASSERT_TRUE(game->Drag("A", "C")) << game->LastFailure();
    // B.Enter and B.Exit can only appear if the drag passes through points between A and C. A
    // single jump, as in the test above, would not touch B at x = 0.
    EXPECT_EQ(Events({".Enter", ".Exit"}), (Lines{"A.Enter", "A.Exit", "B.Enter", "B.Exit", "C.Enter"}));
    EXPECT_EQ(Events({".Down", ".Up", ".Click"}), (Lines{"A.Down", "A.Up"}));
    // Hovering without a press also enters and exits.
    Journal().clear();
    Pointer(TouchPhase::Moved, ScreenOf(*b));
    // The whole journal is compared here, so a stray down, up or click would fail as well. The
    // drag ended over C, which is why the exit from C comes first, before B is entered.
    EXPECT_EQ(Journal(), (Lines{"C.Exit", "B.Enter"}));
}

TEST_F(PointerTest, ClickOnlyWhenReleasedOverThePressedObject) {
    struct Step {
        TouchPhase phase;
        // 'A' and 'B' name the boxes; any other character stands for the screen point (5, 5),
        // which lies off all three boxes.
        char over;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Lines clicks;
    };
    const std::vector<Case> cases = {
        {"press and release on A", {{TouchPhase::Began, 'A'}, {TouchPhase::Ended, 'A'}}, {"A.Click"}},
        {"release on B", {{TouchPhase::Began, 'A'}, {TouchPhase::Ended, 'B'}}, {}},
        {"out and back",
         {{TouchPhase::Began, 'A'},
          {TouchPhase::Moved, 'B'},
          {TouchPhase::Moved, 'A'},
          {TouchPhase::Ended, 'A'}},
         {"A.Click"}},
        {"release over nothing", {{TouchPhase::Began, 'B'}, {TouchPhase::Ended, ' '}}, {}},
    };
    // All cases run in one fixture, so the hover state carries over from one to the next. Clearing
    // the journal and comparing only clicks keeps the cases independent of it.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Journal().clear();
        for (const Step& step : test.steps) {
            glm::vec2 at = step.over == 'A'   ? ScreenOf(*a)
                           : step.over == 'B' ? ScreenOf(*b)
                                              : glm::vec2(5, 5);
            Pointer(step.phase, at);
        }
        EXPECT_EQ(Events({".Click"}), test.clicks);
    }
}

// The button has no collider, so only the raycaster can find it. Point overA lies over both the
// button and box A, and the expected lines show that A gets nothing.
TEST_F(PointerTest, UiHitsWinOverCollidersAndReportNoWorldPoint) {
    engine::GameObject* button = engine::GameObject::Create("button");
    button->AddComponent<PointerRecorder>();
    glm::vec2 overA = ScreenOf(*a);
    // A fake UI covering the left half of the screen.
    engine::EventSystem::SetUiRaycaster(
        [&](glm::vec2 p) { return p.x < 270.0f ? button : static_cast<engine::GameObject*>(nullptr); });

    Pointer(TouchPhase::Began, overA);
    Pointer(TouchPhase::Ended, overA);
    EXPECT_EQ(Events({".Down", ".Up", ".Click"}), (Lines{"button.Down", "button.Up", "button.Click"}));
    EXPECT_FALSE(button->GetComponent<PointerRecorder>()->last.hitIsCollider);

    Journal().clear();
    // C lies right of x = 270, where the raycaster returns null, so the search falls through to
    // the colliders.
    Pointer(TouchPhase::Began, ScreenOf(*c));
    EXPECT_EQ(Events({".Down"}), (Lines{"C.Down"}));
    const auto& data = c->GetComponent<PointerRecorder>()->last;
    EXPECT_TRUE(data.hitIsCollider);
    EXPECT_NEAR(data.worldPosition.z, -0.5f, 1e-3f);  // the box's front face
    // The ray runs from z = -10 to the centre of C at (3, 0, 0). It meets the front face after 9.5
    // of the 10 units of depth, so x is 3 * 0.95 = 2.85 there.
    EXPECT_NEAR(data.worldPosition.x, 3.0f * 9.5f / 10.0f,
                1e-3f);  // on the ray from the camera to its centre
    // The lambda holds a reference to the local button, so it is taken out while that local still
    // exists.
    engine::EventSystem::SetUiRaycaster(nullptr);
}

// Takes nothing but enter: presses on its object bubble past it.
class EnterOnly : public engine::Component, public engine::IPointerEnterHandler {
    MUSTER_COMPONENT(EnterOnly)

  public:
    void OnPointerEnter(const engine::PointerEventData&) override {
        // Same "<object>.<Event>" form as PointerRecorder writes, so that Events can filter both
        // alike.
        Journal().push_back(gameObject()->name() + ".Enter");
    }
};

// The chain is board, row, piece. Only piece has a collider and only board has press handlers, so
// a hit on piece has to climb two levels, past a row that handles nothing but enter.
TEST_F(PointerTest, PressesBubbleToTheFirstParentWithAHandler) {
    engine::GameObject* board = engine::GameObject::Create("board");
    board->AddComponent<PointerRecorder>();
    engine::GameObject* row = engine::GameObject::Create("row", board);
    row->AddComponent<EnterOnly>();
    engine::GameObject* piece = engine::GameObject::Create("piece", row);
    // Three units up keeps the piece clear of B, which sits at the origin.
    piece->transform().SetLocalPosition({0, 3, 0});
    piece->AddComponent<engine::BoxCollider>();
    glm::vec2 at = ScreenOf(*piece);

    Pointer(TouchPhase::Began, at);
    Pointer(TouchPhase::Ended, at);
    EXPECT_EQ(Events({".Down", ".Up", ".Click"}), (Lines{"board.Down", "board.Up", "board.Click"}));
    // Enter goes to every object the pointer came into, outermost first.
    EXPECT_EQ(Events({".Enter"}), (Lines{"board.Enter", "row.Enter"}));
    // pressed names the object whose handler took the press, not the piece that was hit.
    EXPECT_EQ(board->GetComponent<PointerRecorder>()->last.pressed, board);

    // A disabled handler does not take the event; the search goes on upwards.
    Journal().clear();
    // With board's recorder off nothing further up can take the press, so the whole gesture goes
    // undelivered.
    board->GetComponent<PointerRecorder>()->SetEnabled(false);
    Pointer(TouchPhase::Began, at);
    Pointer(TouchPhase::Ended, at);
    EXPECT_TRUE(Events({".Down", ".Up", ".Click"}).empty());
}

TEST_F(PointerTest, ObjectDestroyedDuringAPressGetsNothingMore) {
    // Destroyed by its own down handler.
    a->GetComponent<PointerRecorder>()->onEvent = [this](const std::string& event, const auto&) {
        if (event == "Down") engine::Object::Destroy(a);
    };
    // The Ref is made before the press because it reads as null once the object is gone. The plain
    // pointer a keeps its old value and must not be followed after the next line.
    engine::Ref<engine::GameObject> pressed(a);
    Pointer(TouchPhase::Began, ScreenOf(*a));
    EXPECT_EQ(pressed.Get(), nullptr);
    Pointer(TouchPhase::Moved, ScreenOf(*b));
    Pointer(TouchPhase::Ended, ScreenOf(*b));
    // The pointer moves from A's place to B, yet no A.Exit is written: a destroyed object leaves
    // the hover state silently.
    EXPECT_EQ(Events({".Down", ".Up", ".Click", ".Exit"}), (Lines{"A.Down"}));

    // Destroyed by other code between press and release, while hovered.
    Journal().clear();
    // The point is worked out while C still exists, since ScreenOf reads the object's transform
    // and the release needs the same point.
    const glm::vec2 atC = ScreenOf(*c);
    Pointer(TouchPhase::Began, atC);
    engine::Object::Destroy(c);
    game->Frames(1);
    Pointer(TouchPhase::Ended, atC);
    EXPECT_EQ(Events({".Down", ".Up", ".Click"}), (Lines{"C.Down"}));
    // The pointer still works on what is left.
    Journal().clear();
    ASSERT_TRUE(game->Tap("B")) << game->LastFailure();
    EXPECT_EQ(Events({".Down", ".Up", ".Click"}), (Lines{"B.Down", "B.Up", "B.Click"}));
}

TEST_F(PointerTest, DragBeginsPastTheThresholdAndTakesThePressFromAButtonInside) {
    // A scroll view (drag handler) holding a button (click handler) over collider B.
    engine::GameObject* view = engine::GameObject::Create("view");
    view->AddComponent<DragRecorder>();
    // View has neither a collider nor a visible size here. It can receive the drag only as the
    // parent of B, and B's own recorder takes the down before it could bubble up to view.
    b->SetParent(view);
    glm::vec2 start = ScreenOf(*b);

    Pointer(TouchPhase::Began, start);
    Pointer(TouchPhase::Moved, start + glm::vec2(0, 6));  // under the threshold
    // A move of 6 pixels leaves the gesture a plain press; the move to 12 pixels is past the
    // threshold and starts the drag.
    EXPECT_EQ(Events({".Down", ".Up", ".BeginDrag", ".Drag"}), (Lines{"B.Down"}));
    Pointer(TouchPhase::Moved, start + glm::vec2(0, 12));
    Pointer(TouchPhase::Moved, start + glm::vec2(0, 14));
    Pointer(TouchPhase::Ended, start + glm::vec2(0, 14));
    // B.Up stands before view.BeginDrag, so B loses the press when the drag starts and not at the
    // release. That is also why B gets no click, although it was the pressed object.
    EXPECT_EQ(Events({".Down", ".Up", ".Click", ".BeginDrag", ".Drag", ".EndDrag"}),
              (Lines{"B.Down", "B.Up", "view.BeginDrag", "view.Drag", "view.Drag", "view.EndDrag"}));
    EXPECT_FALSE(engine::EventSystem::IsDragging(0));
}

TEST_F(PointerTest, ColliderPassUsesTheEventMask) {
    b->SetLayer(9);
    // The mask holds layer 10 only and B is on layer 9, so the collider pass skips B. Pressing the
    // same point again with the full mask shows that the mask alone made the difference.
    engine::EventSystem::SetEventMask(engine::LayerMask::GetMask(10));
    Pointer(TouchPhase::Began, ScreenOf(*b));
    Pointer(TouchPhase::Ended, ScreenOf(*b));
    EXPECT_TRUE(Events({".Down"}).empty());
    engine::EventSystem::SetEventMask(engine::LayerMask::kEverything);
    Pointer(TouchPhase::Began, ScreenOf(*b));
    EXPECT_EQ(Events({".Down"}), (Lines{"B.Down"}));
}

}  // namespace
