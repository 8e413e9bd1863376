// The Animator over whole Runtime frames: triggers from any state, once and looping clips, exit
// times, events exactly once per pass (large steps and loop wraps included) reaching every
// component, the enabled flag, state queries, and controllers read from templates.
#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/IColorTarget.h"
#include "engine/anim/RegisterAnimComponents.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"

namespace engine {
namespace {

// One record for all listeners, as "label:message" in order of arrival. It outlives a single test,
// so the fixture clears it before and after each one.
std::vector<std::string>& Heard() {
    static std::vector<std::string> lines;
    return lines;
}

class Listener : public Component {
    MUSTER_COMPONENT(Listener)

  public:
    explicit Listener(std::string label = "") : label(std::move(label)) {}
    std::string label;
    std::function<void(std::string_view)> react;

  protected:
    // Records before reacting, so a message whose reaction changes the animator's state is still
    // in the record.
    void OnMessage(std::string_view message) override {
        Heard().push_back(label + ":" + std::string(message));
        if (react) react(message);
    }
};

// Receives the "alpha" track on the arm. All channels start at 1, so a test can tell whether a
// track wrote more than alpha.
class Tint : public Component, public IColorTarget {
    MUSTER_COMPONENT(Tint)

  public:
    Vector4 color{1.0f};
    Vector4 GetColor() const override { return color; }
    void SetColor(const Vector4& c) override { color = c; }
};

// idle (loop 1 s) ⇄ attack (once 1 s, AttackEvent at 0.4, AttackAnimationOver at 1.0, then idle);
// walk loops 0.5 s with a step event at 0.25 and one at 0; die is once and stays.
const char* kController = R"({
  "defaultState": "idle",
  "states": [
    {"name": "idle", "loop": true, "length": 1.0,
     "tracks": [{"path": "", "property": "position",
                 "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 2, 0]}]}]},
    {"name": "attack", "length": 1.0, "next": "idle",
     "tracks": [{"path": "arm", "property": "rotation",
                 "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [90, 0, 0]}]},
                {"path": "arm/weapon", "property": "active",
                 "keys": [{"time": 0, "value": true}, {"time": 0.5, "value": false}]},
                {"path": "arm", "property": "alpha", "keys": [{"time": 0, "value": 1}, {"time": 1, "value": 0}]}],
     "events": [{"time": 0.4, "function": "AttackEvent"}, {"time": 1.0, "function": "AttackAnimationOver"}]},
    {"name": "walk", "loop": true, "length": 0.5,
     "events": [{"time": 0, "function": "StepStart"}, {"time": 0.25, "function": "Step"}]},
    {"name": "die", "length": 0.5,
     "tracks": [{"path": "", "property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 0.5, "value": [0, 0, 0]}]}]}
  ],
  "transitions": [
    {"from": "any", "to": "attack", "trigger": "attack"},
    {"from": "any", "to": "walk", "trigger": "move", "canTransitionToSelf": false},
    {"from": "any", "to": "die", "trigger": "die"},
    {"from": "die", "to": "idle", "trigger": "idle"},
    {"from": "walk", "to": "idle", "trigger": "idle"}
  ]
})";

// Builds Fighter with arm and arm/weapon, the paths kController's tracks use, and an Animator
// playing that controller. Both listeners sit on Fighter itself, and "first" is added before
// "second", the order the expected records rely on. Runtime state is global, so it is reset on
// both sides of a test.
class AnimatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Runtime::ResetForTests();
        Heard().clear();
        SceneManager::CreateScene("Main");
        controller = AnimatorController::FromText(kController, "test.controller.json");
        ASSERT_NE(controller, nullptr);
        fighter = GameObject::Create("Fighter");
        GameObject* arm = GameObject::Create("arm", fighter);
        tint = arm->AddComponent<Tint>();
        GameObject::Create("weapon", arm);
        first = fighter->AddComponent<Listener>("first");
        fighter->AddComponent<Listener>("second");
        animator = fighter->AddComponent<Animator>();
        animator->SetController(controller);
    }
    void TearDown() override {
        Runtime::ResetForTests();
        Heard().clear();
    }
    static void Frames(int count, float dt) {
        for (int i = 0; i < count; ++i) Runtime::Tick(dt);
    }
    GameObject* Part(const char* path) const { return fighter->FindByPath(path); }

    std::shared_ptr<AnimatorController> controller;
    GameObject* fighter = nullptr;
    Tint* tint = nullptr;
    Listener* first = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, DefaultStateLoopsAndWritesItsTrack) {
    // The default state is current as soon as the controller is set, before any frame.
    EXPECT_TRUE(animator->IsName("idle"));
    Runtime::Tick(0.25f);
    // The track climbs from 0 to 2 in one second, so a quarter of a second gives 0.5. After 1.25 s
    // in total the loop is again at 0.25, hence the same height below.
    EXPECT_NEAR(fighter->transform().localPosition().y, 0.5f, 1e-5f);
    Runtime::Tick(1.0f);  // wraps into the second pass
    EXPECT_NEAR(fighter->transform().localPosition().y, 0.5f, 1e-4f);
    // For a looping state the whole part counts finished passes and the fraction is the place in
    // the current one.
    EXPECT_NEAR(animator->GetCurrentStateInfo().normalizedTime, 1.25f, 1e-4f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("idle"));
}

// SetTrigger only marks the trigger; the state changes in the next frame, which also clears the
// mark. Each round starts with Play, so the state left by the round before does not matter.
TEST_F(AnimatorTest, TriggerFromAnyStateSwitchesAndIsConsumed) {
    for (const char* from : {"idle", "walk", "die"}) {
        animator->Play(from);
        Runtime::Tick(0.1f);
        animator->SetTrigger("attack");
        EXPECT_TRUE(animator->IsTriggerSet("attack"));
        Runtime::Tick(0.1f);
        EXPECT_TRUE(animator->IsName("attack")) << from;
        EXPECT_FALSE(animator->IsTriggerSet("attack")) << from;
    }
}

TEST_F(AnimatorTest, TriggerWithoutATransitionStaysSetUntilReset) {
    animator->SetTrigger("idle");  // only walk and die leave by "idle"
    Frames(3, 0.1f);
    EXPECT_TRUE(animator->IsName("idle"));
    EXPECT_TRUE(animator->IsTriggerSet("idle"));
    animator->SetTrigger("die");
    Runtime::Tick(0.1f);
    // "idle" was already set and die has a transition for it, yet die is still current: one frame
    // does not chain the two transitions.
    EXPECT_TRUE(animator->IsName("die"));
    Runtime::Tick(0.1f);  // the old "idle" trigger is still set and now matches
    EXPECT_TRUE(animator->IsName("idle"));

    animator->SetTrigger("move");
    Runtime::Tick(0.1f);
    animator->SetTrigger("idle");
    // Reset before any frame has seen it, so walk's transition to idle has nothing to match.
    animator->ResetTrigger("idle");
    Runtime::Tick(0.1f);
    EXPECT_TRUE(animator->IsName("walk"));
}

TEST_F(AnimatorTest, OnceClipHoldsItsLastFrameAndExitTimeGoesOn) {
    animator->SetTrigger("die");
    Frames(4, 0.25f);  // 0.75 s into a 0.5 s once-clip
    EXPECT_TRUE(animator->IsName("die"));
    EXPECT_EQ(fighter->transform().localScale(), Vector3(0.0f));
    // A once clip stops at 1, unlike the looping state above, which reads 1.25.
    EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo().normalizedTime, 1.0f);

    animator->SetTrigger("attack");
    // Half of the one-second clip: the rotation is at 45 of 90 degrees and alpha at 0.5. The
    // weapon's key at 0.5 already holds at exactly that time. Red stays 1 because the track writes
    // alpha alone.
    Runtime::Tick(0.5f);
    EXPECT_NEAR(Part("arm")->transform().localEulerAngles().x, 45.0f, 1e-4f);
    EXPECT_FALSE(Part("arm/weapon")->activeSelf());
    EXPECT_NEAR(tint->color.a, 0.5f, 1e-5f);
    EXPECT_EQ(tint->color.r, 1.0f);
    Runtime::Tick(0.6f);  // reaches the end: the exit time takes it back to idle
    EXPECT_TRUE(animator->IsName("idle"));
}

TEST_F(AnimatorTest, EventsReachEveryComponentOncePerPassEvenWhenAStepJumpsOverThem) {
    struct StepCase {
        const char* name;
        std::vector<float> steps;
    };
    // Each case adds up to 1.1 s, just past the end of attack, so both events are due once. The
    // event at 1.0 falls on the clip's very end and must fire although the state then leaves for
    // idle, which has no events of its own.
    const StepCase cases[] = {
        {"fine steps", {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}},
        {"one big step", {1.1f}},
        {"steps landing on the times", {0.4f, 0.6f, 0.1f}}};
    for (const auto& c : cases) {
        // Cleared for each case, or the second would also see the messages of the first.
        Heard().clear();
        animator->Play("attack");
        for (float dt : c.steps) Runtime::Tick(dt);
        // The order is by event first and by component second: both listeners hear AttackEvent
        // before either hears AttackAnimationOver.
        EXPECT_EQ(Heard(),
                  (std::vector<std::string>{"first:AttackEvent", "second:AttackEvent",
                                            "first:AttackAnimationOver", "second:AttackAnimationOver"}))
            << c.name;
    }
}

TEST_F(AnimatorTest, LoopingEventsFireOnEveryWrapOfALargeStep) {
    // Renames the first listener only; the filter below then drops the "second:" lines, so each
    // event counts once.
    fighter->GetComponent<Listener>()->label = "f";
    animator->SetTrigger("move");
    // A frame of zero length takes the transition without using up clip time, so the large step
    // below starts exactly at 0.
    Runtime::Tick(0.0f);
    Heard().clear();
    Runtime::Tick(1.3f);  // from 0 (its StepStart already heard): wraps at 0.5 and 1.0, ends at 0.3
    std::vector<std::string> own;
    for (auto& line : Heard())
        if (line.rfind("f:", 0) == 0) own.push_back(line.substr(2));
    // Over 1.3 s the events fall at 0.25, 0.5, 0.75, 1.0 and 1.25; the one at time 0 fires again
    // at each wrap.
    EXPECT_EQ(own, (std::vector<std::string>{"Step", "StepStart", "Step", "StepStart", "Step"}));
}

TEST_F(AnimatorTest, HandlerThatChangesStateStopsTheRestOfThePass) {
    // The first listener changes the state before the second has heard the message, which is why
    // the second's line in the expected record matters.
    first->react = [this](std::string_view message) {
        if (message == "AttackEvent") animator->Play("walk");
    };
    animator->Play("attack");
    // Two seconds would also cover AttackAnimationOver at 1.0. Walk's StepStart is absent too, so
    // the rest of the step is not spent in the new state.
    Runtime::Tick(2.0f);
    // The message in flight still reaches every component; nothing of the old pass follows.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"first:AttackEvent", "second:AttackEvent"}));
    EXPECT_TRUE(animator->IsName("walk"));
}

// A state entered again animates the parts its paths name then, not the ones it found last time.
TEST_F(AnimatorTest, ReenteredStateAnimatesThePartsItsPathsNameNow) {
    struct Case {
        const char* change;
        // Changes the tree while the animator is in idle; returns the arm now at "arm".
        std::function<GameObject*(GameObject& oldArm)> apply;
    };
    const std::vector<Case> cases = {
        {"nothing", [](GameObject& oldArm) { return &oldArm; }},
        {"arm renamed, a spare renamed to arm",
         [this](GameObject& oldArm) {
             oldArm.SetName("broken");
             GameObject* spare = fighter->FindByPath("spare");
             spare->SetName("arm");
             return spare;
         }},
        {"arm moved away, a new arm added",
         [this](GameObject& oldArm) {
             oldArm.SetParent(nullptr);
             GameObject* arm = GameObject::Create("arm", fighter);
             arm->AddComponent<Tint>();
             GameObject::Create("weapon", arm);
             return arm;
         }},
    };
    for (const auto& c : cases) {
        SetUp();
        GameObject* spare = GameObject::Create("spare", fighter);
        spare->AddComponent<Tint>();
        GameObject::Create("weapon", spare);
        GameObject* oldArm = Part("arm");
        animator->Play("attack");
        Runtime::Tick(0.5f);
        ASSERT_NEAR(oldArm->transform().localEulerAngles().x, 45.0f, 1e-3f) << c.change;
        animator->Play("idle");
        Runtime::Tick(0.1f);
        oldArm->transform().SetLocalEulerAngles(Vector3(0.0f));
        GameObject* arm = c.apply(*oldArm);
        animator->Play("attack");
        Runtime::Tick(0.25f);
        EXPECT_NEAR(arm->transform().localEulerAngles().x, 22.5f, 1e-3f) << c.change;
        EXPECT_NEAR(arm->GetComponent<Tint>()->color.a, 0.75f, 1e-4f) << c.change;
        if (arm != oldArm) {
            EXPECT_EQ(oldArm->transform().localEulerAngles(), Vector3(0.0f)) << c.change;
        }
        TearDown();
    }
}

// A player keeps the key segment it sampled last and starts there next time: whichever way time goes
// from there (on, back, far, onto repeated key times, past either end), the value is the one the keys
// give.
TEST(AnimationTrackTest, SamplingFromTheLastSegmentGivesTheKeysValueWhereverTimeGoes) {
    AnimationTrack track;
    track.property = TrackProperty::Position;
    // Two keys at 1 s: the later one holds from there on.
    for (auto [time, y] : {std::pair{0.0f, 0.0f}, {1.0f, 10.0f}, {1.0f, 20.0f}, {2.0f, 40.0f}, {4.0f, 0.0f}})
        track.keys.push_back(Keyframe{time, Vector4(0.0f, y, 0.0f, 0.0f)});
    struct Case {
        float time, y;
    };
    std::uint32_t segment = 0;
    for (Case c :
         {Case{0.5f, 5.0f}, Case{0.99f, 9.9f}, Case{1.0f, 20.0f}, Case{1.5f, 30.0f}, Case{0.25f, 2.5f},
          Case{3.0f, 20.0f}, Case{1.75f, 35.0f}, Case{2.0f, 40.0f}, Case{-1.0f, 0.0f}, Case{3.5f, 10.0f},
          Case{5.0f, 0.0f}, Case{0.0f, 0.0f}, Case{1.25f, 25.0f}}) {
        SCOPED_TRACE(c.time);
        EXPECT_NEAR(track.Sample(c.time, segment).y, c.y, 1e-4f);
        EXPECT_NEAR(track.Sample(c.time).y, c.y, 1e-4f);
    }
}

// One fighter's attack event removes another fighter at once, in the same walk over the animators: the
// removed one is passed over, not advanced (its events would reach components that are gone).
TEST_F(AnimatorTest, AnAnimatorRemovedByAnotherOnesEventIsPassedOverInTheSameFrame) {
    GameObject* other = GameObject::Create("Other");
    other->AddComponent<Listener>("other");
    other->AddComponent<Animator>()->SetController(controller);
    other->GetComponent<Animator>()->Play("attack");
    animator->Play("attack");
    first->react = [other](std::string_view message) {
        if (message == "AttackEvent") Object::DestroyImmediate(other);
    };
    Runtime::Tick(0.5f);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"first:AttackEvent", "second:AttackEvent"}));
    // The walk goes on for the animators that are left.
    Runtime::Tick(0.5f);
    EXPECT_EQ(Heard().back(), "second:AttackAnimationOver");
}

TEST_F(AnimatorTest, DisabledAnimatorNeitherAdvancesNorFiresAndRestartsWhenEnabled) {
    animator->Play("attack");
    animator->SetEnabled(false);
    // Two seconds would have passed both attack events and turned the arm, had the animator been
    // running.
    Frames(4, 0.5f);
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(Part("arm")->transform().localEulerAngles(), Vector3(0.0f));
    animator->SetEnabled(true);
    // Enabling goes back to the default state at once, without a frame, and does not resume
    // attack.
    EXPECT_TRUE(animator->IsName("idle"));
    // An inactive object must be as quiet as a disabled animator: the trigger set below leads to
    // no attack events.
    fighter->SetActive(false);
    animator->SetTrigger("attack");
    Frames(3, 0.5f);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(AnimatorTest, BadNamesAndBadControllersLogAndChangeNothing) {
    LogCapture log;
    animator->SetTrigger("fly");
    animator->Play("swim");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no trigger named 'fly'"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no state named 'swim'"));
    EXPECT_TRUE(animator->IsName("idle"));

    // A text that yields no usable controller, whether broken JSON or an empty state list, gives
    // nullptr and an error naming the source.
    EXPECT_EQ(AnimatorController::FromText("{not json", "broken.json"), nullptr);
    EXPECT_EQ(AnimatorController::FromText(R"({"states": []})", "empty.json"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "broken.json"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "empty.json"));
    // Smaller mistakes cost only the part concerned: the track with an unknown property and the
    // transition to an unknown state are dropped, while state "a" remains.
    auto partial = AnimatorController::FromText(
        R"({"states": [{"name": "a", "tracks": [{"property": "wobble", "keys": []}]}],
            "transitions": [{"to": "nowhere", "trigger": "x"}]})",
        "partial.json");
    ASSERT_NE(partial, nullptr);
    EXPECT_TRUE(partial->states()[0].clip.tracks.empty());
    EXPECT_TRUE(partial->transitions().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "wobble"));

    GameObject* lone = GameObject::Create("Lone");
    auto missing = AnimatorController::FromText(
        R"({"states": [{"name": "a", "loop": true, "tracks": [{"path": "ghost", "property": "position",
            "keys": [{"time": 0, "value": [1, 2, 3]}]}]}]})",
        "ghost.json");
    lone->AddComponent<Animator>()->SetController(missing);
    // The missing "ghost" object can only show once the controller is on an object, so this
    // warning is checked after running frames and not after FromText.
    Frames(2, 0.1f);
    EXPECT_TRUE(log.Contains("'ghost'"));
}

TEST_F(AnimatorTest, TemplateCarriesAnInlineControllerOrAPathThroughTheLoader) {
    // Makes the "Animator" type known to templates before the first one that uses it is read.
    RegisterAnimComponents();
    RegisterAnimComponents();  // twice is fine
    // The transition has no "from", and the test expects it to be taken from idle.
    auto prefab = Prefab::FromJson(R"({"name": "Button", "components": [{"type": "Animator", "speed": 2.0,
        "controller": {"states": [{"name": "idle", "loop": true},
                                  {"name": "Click", "length": 1.0, "tracks": [{"property": "scale",
                                   "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 1, "value": [2, 2, 2]}]}]}],
                       "transitions": [{"to": "Click", "trigger": "Click"}]}}]})",
                                   "button.json");
    ASSERT_NE(prefab, nullptr);
    GameObject* button = prefab->Instantiate();
    Animator* a = button->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    a->SetTrigger("Click");
    Runtime::Tick(0.0f);
    Runtime::Tick(0.25f);  // speed 2: halfway
    // 0.25 s at speed 2 is 0.5 s of the clip, and halfway from 1 to 2 is 1.5.
    EXPECT_NEAR(button->transform().localScale().x, 1.5f, 1e-5f);

    int loads = 0;
    // The loader refers to the local `loads`, so it must be removed before the test returns. An
    // ASSERT placed between here and the SetLoader(nullptr) below could return early and leave it
    // installed.
    AnimatorController::SetLoader([&](std::string_view path) {
        ++loads;
        return path == "Anim/fighter" ? AnimatorController::FromText(kController, std::string(path))
                                      : nullptr;
    });
    auto fromPath = Prefab::FromJson(
        R"({"name": "F", "components": [{"type": "Animator", "controller": "Anim/fighter"}]})", "f.json");
    GameObject* one = fromPath->Instantiate();
    GameObject* two = fromPath->Instantiate();
    EXPECT_TRUE(one->GetComponent<Animator>()->IsName("idle"));
    // Both instances share one controller object, and the path is loaded once for the two of them.
    EXPECT_EQ(one->GetComponent<Animator>()->controller(), two->GetComponent<Animator>()->controller());
    EXPECT_EQ(loads, 1);
    AnimatorController::SetLoader(nullptr);
}

}  // namespace
}  // namespace engine
