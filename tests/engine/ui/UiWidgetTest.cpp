// The UI hit test, buttons, toggles with groups and the scroll view with its scrollbar.
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiTestSupport.h"

namespace engine::ui {
namespace {

using UiWidgets = testing::UiFixture;
using testing::Tap;

// At 1080x1920 canvas units are pixels and the canvas centre is (540, 960).
const Vector2 kCentre(540, 960);

// The steps build on each other, each taking away the hit on top: Front stops being a target,
// Child's group stops blocking, then Back is deactivated. Reordering them changes the expected
// results.
TEST_F(UiWidgets, RaycastFindsTheTopmostTargetAndSkipsWhatCannotBeHit) {
    GameObject* back = Box("Back", nullptr, {0, 0}, {400, 400});
    GameObject* front = Box("Front", nullptr, {0, 0}, {200, 200});
    GameObject* child = Box("Child", back, {0, 0}, {100, 100});
    auto* backImage = back->AddComponent<Image>();
    auto* frontImage = front->AddComponent<Image>();
    auto* childImage = child->AddComponent<Image>();

    // Drawn in hierarchy order: Back, its Child, then Front on top.
    EXPECT_EQ(UiRaycast(kCentre), frontImage);
    EXPECT_EQ(UiRaycastAll(kCentre), (std::vector<Graphic*>{frontImage, childImage, backImage}));
    // Half widths decide these two: 150 to the right is past Front's edge at 100 and Child's at 50
    // but within Back's at 200, while 300 is past all three.
    EXPECT_EQ(UiRaycast(kCentre + Vector2(150, 0)), backImage);
    EXPECT_EQ(UiRaycast(kCentre + Vector2(300, 0)), nullptr);

    frontImage->raycastTarget = false;
    EXPECT_EQ(UiRaycast(kCentre), childImage);
    child->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    EXPECT_EQ(UiRaycast(kCentre), backImage);
    back->SetActive(false);
    EXPECT_EQ(UiRaycast(kCentre), nullptr);
    // Back is made active again before the canvas is switched off; otherwise the last null would
    // prove nothing about the canvas.
    back->SetActive(true);
    canvasObject->SetActive(false);
    EXPECT_EQ(UiRaycast(kCentre), nullptr);
}

// Below is larger than Cover and created after it, so it is the popup's sortingOrder of 5 that has
// to put Cover on top.
TEST_F(UiWidgets, RaycastHonoursCanvasOrderAndMasks) {
    GameObject* otherObject = GameObject::Create("Popup");
    auto* popup = otherObject->AddComponent<Canvas>();
    popup->sortingOrder = 5;
    GameObject* cover = GameObject::Create("Cover", otherObject);
    cover->AddComponent<RectTransform>()->Set({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {50, 50});
    auto* coverImage = cover->AddComponent<Image>();
    GameObject* below = Box("Below", nullptr, {0, 0}, {300, 300});
    below->AddComponent<Image>();
    EXPECT_EQ(UiRaycast(kCentre), coverImage);

    // Content outside a mask is not hit.
    GameObject* view = Box("View", nullptr, {0, 300}, {100, 100});
    view->AddComponent<RectMask>();
    GameObject* inside = Box("Item", view, {0, 100}, {100, 100});  // entirely above the view
    inside->AddComponent<Image>();
    // The view spans 250 to 350 above the centre and the item 350 to 450. The point at 400 is
    // inside the item's own rectangle but outside the mask, and Below ends at 150.
    EXPECT_EQ(UiRaycast(kCentre + Vector2(0, 400)), nullptr);
}

// One row of the click table. Each row after the first changes one condition of the row that
// clicks, so a failing row names the condition at fault.
struct ClickCase {
    const char* what;
    bool releaseOverButton;
    bool interactable;
    bool groupInteractable;
    int expectedClicks;
};

TEST_F(UiWidgets, ButtonClicksOnlyOnReleaseOverItselfWhileInteractable) {
    const ClickCase cases[] = {
        {"released over it", true, true, true, 1},
        {"released elsewhere", false, true, true, 0},
        {"not interactable", true, false, true, 0},
        {"in a group that is not interactable", true, true, false, 0},
    };
    for (const ClickCase& c : cases) {
        GameObject* panel = Box("Panel", nullptr, {0, 0}, {500, 500});
        auto* group = panel->AddComponent<CanvasGroup>();
        GameObject* object = Box("Button", panel, {0, 0}, {200, 100});
        GameObject* label = Box("Label", object, {0, 0}, {100, 50});
        GameObject* elsewhere = Box("Elsewhere", nullptr, {0, 0}, {10, 10});
        object->AddComponent<Image>();
        auto* button = object->AddComponent<Button>();
        int clicks = 0;
        button->onClick.AddListener([&] { ++clicks; });
        // Both flags are set after the button exists, so it has to go by the values in force at
        // the tap, not those it was created with.
        button->SetInteractable(c.interactable);
        group->interactable = c.groupInteractable;
        // Released over a child of the button counts as over the button.
        Tap(*button, label, c.releaseOverButton ? label : elsewhere);
        EXPECT_EQ(clicks, c.expectedClicks) << c.what;
        // Destroying the panel also removes the button and its listener, which refers to this
        // pass's clicks. Destruction is deferred, so a tick of zero length completes it before the
        // next row without advancing time.
        Object::Destroy(panel);
        Object::Destroy(elsewhere);
        Runtime::Tick(0.0f);
    }
}

TEST_F(UiWidgets, ButtonTintsWhileHeldAndListenersCanBeRemoved) {
    GameObject* object = Box("Button", nullptr, {0, 0}, {200, 100});
    auto* image = object->AddComponent<Image>();
    auto* button = object->AddComponent<Button>();
    PointerEventData data;
    data.entered = object;
    button->OnPointerDown(data);
    EXPECT_EQ(image->tint(), button->pressedColor);
    button->OnPointerUp(data);
    EXPECT_EQ(image->tint(), button->normalColor);

    // The first listener is removed by its id before any tap, so a stays 0. The second gets one
    // tap and is gone before the next, so b ends at 1.
    int a = 0, b = 0;
    int id = button->onClick.AddListener([&] { ++a; });
    button->onClick.AddListener([&] { ++b; });
    button->onClick.RemoveListener(id);
    Tap(*button, object, object);
    button->onClick.RemoveAllListeners();
    Tap(*button, object, object);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // A click with no press before it (another pointer's) does nothing.
    button->onClick.AddListener([&] { ++b; });
    button->OnPointerClick(data);
    EXPECT_EQ(b, 1);
}

// Builds a group of two tabs with the first one on and records their callbacks in changes, so
// tests can check the order of notifications as well as the final state.
class ToggleGroupFixture : public testing::UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        GameObject* tabs = Box("Tabs", nullptr, {0, 0}, {600, 100});
        group = tabs->AddComponent<ToggleGroup>();
        for (int i = 0; i < 2; ++i) {
            GameObject* o = Box("Tab" + std::to_string(i), tabs, {i * 300.0f - 150, 0}, {300, 100});
            GameObject* mark = Box("Checkmark", o, {0, 0}, {50, 50});
            auto* t = o->AddComponent<Toggle>();
            t->graphic = mark->AddComponent<Image>();
            // The starting state is set silently and the listener is added last, after joining the
            // group, so changes is empty when a test begins.
            t->SetIsOnWithoutNotify(i == 0);
            t->SetGroup(group);
            t->onValueChanged.AddListener([this, i](bool v) { changes.push_back({i, v}); });
            toggles.push_back(t);
        }
    }
    ToggleGroup* group = nullptr;
    std::vector<Toggle*> toggles;
    std::vector<std::pair<int, bool>> changes;
};

TEST_F(ToggleGroupFixture, TurningOneOnTurnsTheOtherOffAndOneAlwaysStaysOn) {
    Tap(*toggles[1], toggles[1]->gameObject(), toggles[1]->gameObject());
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[1]->isOn());
    // The one that yields hears it first.
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{0, false}, {1, true}}));
    EXPECT_FALSE(toggles[0]->graphic->enabled());
    EXPECT_TRUE(toggles[1]->graphic->enabled());

    // Clicking the one that is on cannot switch the group off.
    changes.clear();
    // The click is refused outright: no off and on pair is reported, which is why changes is
    // cleared before it.
    Tap(*toggles[1], toggles[1]->gameObject(), toggles[1]->gameObject());
    EXPECT_TRUE(toggles[1]->isOn());
    EXPECT_TRUE(changes.empty());

    group->allowSwitchOff = true;
    toggles[1]->SetIsOn(false);
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(ToggleGroupFixture, AToggleWithoutAGroupFlipsOnEveryClick) {
    // Toggle 0 starts on, so three clicks give off, on, off. The list holds just those three
    // entries, so leaving the group must not notify either.
    toggles[0]->SetGroup(nullptr);
    Tap(*toggles[0], toggles[0]->gameObject(), toggles[0]->gameObject());
    Tap(*toggles[0], toggles[0]->gameObject(), toggles[0]->gameObject());
    Tap(*toggles[0], toggles[0]->gameObject(), toggles[0]->gameObject());
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{0, false}, {0, true}, {0, false}}));
}

// Sets up a scroll range of 600, the content height of 1000 less the view height of 400. An
// anchored y of 0 is the top, with normalized position 1, and 600 is the end, with 0.
class ScrollFixture : public testing::UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        // A 400-high view over 1000-high content anchored at the view's top.
        GameObject* view = Box("View", nullptr, {0, 0}, {300, 400});
        view->AddComponent<RectMask>();
        scroll = view->AddComponent<ScrollRect>();
        GameObject* contentObject = GameObject::Create("Content", view);
        content = contentObject->AddComponent<RectTransform>();
        content->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1000});
        GameObject* barObject = Box("Bar", nullptr, {200, 0}, {20, 400});
        GameObject* handle = GameObject::Create("Handle", barObject);
        bar = barObject->AddComponent<Scrollbar>();
        bar->handleRect = handle->AddComponent<RectTransform>();
        scroll->content = content;
        scroll->verticalScrollbar = bar;
        // Both references were assigned after the component was added, so it has to be switched
        // off and on to pick up the bar.
        scroll->SetEnabled(false);  // (re)subscribes to the scrollbar
        scroll->SetEnabled(true);
        UiSystem::UpdateLayout();
    }
    void Drag(float fromY, float toY) {
        PointerEventData data;
        data.position = kCentre + Vector2(0, fromY);
        scroll->OnBeginDrag(data);
        data.position = kCentre + Vector2(0, toY);
        scroll->OnDrag(data);
        scroll->OnEndDrag(data);
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Scrollbar* bar = nullptr;
};

TEST_F(ScrollFixture, DragAndWheelMoveTheContentWithinItsBounds) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
    Drag(0, 150);  // content follows the finger up
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 150.0f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f - 150.0f / 600.0f, 1e-4f);
    EXPECT_NEAR(bar->value(), scroll->verticalNormalizedPosition(), 1e-4f);
    // The bar's size is the visible share of the content: 400 / 1000 = 0.4.
    EXPECT_NEAR(bar->size(), 0.4f, 1e-4f);

    // This drag starts from 150 and would reach 2150, so it stops at the range of 600.
    Drag(0, 2000);  // clamped at the end
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 600.0f);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);

    scroll->scrollSensitivity = 50;
    // Two wheel steps at 50 each take 100 off, 600 to 500. The next call asks for 5000 and stops
    // at 0.
    scroll->OnScroll(PointerEventData{}, 2.0f);  // wheel up: back towards the top
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 500.0f);
    scroll->OnScroll(PointerEventData{}, 100.0f);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0.0f);
}

TEST_F(ScrollFixture, NormalizedPositionAndScrollbarDriveEachOther) {
    scroll->SetVerticalNormalizedPosition(0.0f);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 600.0f);
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 300.0f);
    bar->SetValue(1.0f);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0.0f);
    // The handle sits at the top of its track with its share of the length.
    EXPECT_NEAR(bar->handleRect->anchorMin().y, 0.6f, 1e-4f);
    EXPECT_NEAR(bar->handleRect->anchorMax().y, 1.0f, 1e-4f);
}

TEST_F(ScrollFixture, ElasticOvershootEasesBack) {
    scroll->movementType = MovementType::Elastic;
    Drag(0, -300);  // pulled down past the top
    float over = content->anchoredPosition().y;
    EXPECT_LT(over, 0.0f);
    EXPECT_GT(over, -300.0f);
    Runtime::Tick(1.0f);
    Runtime::Tick(1.0f);
    // Near zero this comparison allows almost no error, so the easing has to finish on the bound,
    // not just approach it.
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0.0f);
}

}  // namespace
}  // namespace engine::ui
