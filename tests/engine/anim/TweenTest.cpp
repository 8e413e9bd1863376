// Tweens driven by whole frames of the Runtime: timing and easing, completion, kills, dying with
// the target, sequences, rotations past a full turn, loops and changes made from callbacks.
#include "engine/anim/Tween.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Every test starts with one scene holding one object and moves time only by ticking the Runtime,
// so the results depend on the steps given and not on the wall clock.
class TweenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Runtime::ResetForTests();
        Tweens::ResetForTests();
        SceneManager::CreateScene("Main");
        object = GameObject::Create("Plane");
    }
    // Runs after the test body has returned, when locals captured by reference in its callbacks
    // are gone. Tweens still pending then, such as an endless loop, must not be ticked again, so
    // they are reset first.
    void TearDown() override {
        Tweens::ResetForTests();
        Runtime::ResetForTests();
    }
    // Runs count separate frames of dt seconds, not one step of count * dt. The difference matters
    // where something may happen once per frame.
    static void Frames(int count, float dt) {
        for (int i = 0; i < count; ++i) Runtime::Tick(dt);
    }

    GameObject* object = nullptr;
    // Callbacks append a name here, so a single comparison checks which ones ran, how often and in
    // what order.
    std::vector<std::string> calls;
};

struct EaseCase {
    Ease ease;
    float atHalf;  // value of a 0 → 10 move after half its duration
};

TEST_F(TweenTest, ValueAtHalfTimeFollowsTheEase) {
    // At t = 0.5 OutQuad gives 1 - 0.5 * 0.5 = 0.75, InQuad 0.5 * 0.5 = 0.25 and OutCubic 1 - 0.5
    // * 0.5 * 0.5 = 0.875, each times 10. The InOut curves are symmetric and cross the middle at
    // 5, just like Linear.
    const EaseCase cases[] = {{Ease::Linear, 5.0f},    {Ease::OutQuad, 7.5f},   {Ease::InQuad, 2.5f},
                              {Ease::InOutQuad, 5.0f}, {Ease::OutCubic, 8.75f}, {Ease::InOutSine, 5.0f}};
    for (const auto& c : cases) {
        // The previous case left x at 10. Without this reset the next move would run from 10 to 10
        // and show nothing of its ease.
        object->transform().SetLocalPosition({0, 0, 0});
        Tweens::LocalMoveX(*object, 10.0f, 2.0f).SetEase(c.ease);
        Runtime::Tick(1.0f);
        EXPECT_NEAR(object->transform().localPosition().x, c.atHalf, 1e-4f) << static_cast<int>(c.ease);
        // Uses up the rest of the 2 s, so the move is over before the next case tweens the same
        // object. The end value must be met whatever the ease.
        Runtime::Tick(1.0f);
        EXPECT_FLOAT_EQ(object->transform().localPosition().x, 10.0f);
    }
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndOtherAxesStay) {
    object->transform().SetLocalPosition({-16, 2, 3});
    Tweens::LocalMoveX(object->transform(), 13.0f, 12.0f);
    Runtime::Tick(6.0f);
    // The way from -16 to 13 is 29 long, and half of the 12 s under OutQuad covers 0.75 of it: -16
    // + 21.75 = 5.75. A linear default would give -1.5.
    EXPECT_NEAR(object->transform().localPosition().x, -16.0f + 29.0f * 0.75f, 1e-4f);
    // Compared exactly: a move along x has to leave the other axes as they were, without even a
    // rounding error.
    EXPECT_EQ(object->transform().localPosition().y, 2.0f);
    EXPECT_EQ(object->transform().localPosition().z, 3.0f);
}

TEST_F(TweenTest, OutBackOvershootsBeforeSettling) {
    Tweens::Scale(*object, Vector3(2.0f), 1.0f).SetEase(Ease::OutBack);
    // The final scale alone cannot show an overshoot, so the peak over all ten frames is kept.
    float highest = 0.0f;
    for (int i = 0; i < 10; ++i) {
        Runtime::Tick(0.1f);
        highest = std::max(highest, object->transform().localScale().x);
    }
    EXPECT_GT(highest, 2.0f);
    EXPECT_FLOAT_EQ(object->transform().localScale().x, 2.0f);
}

TEST_F(TweenTest, CompletesExactlyOnceAfterItsDelay) {
    int completions = 0;
    // The delay comes on top of the duration: the object rests until 0.5 s and then moves until
    // 1.5 s. The ticks below look at 0.5 s (still 0), 1.0 s (halfway, 2) and 1.6 s (done).
    TweenHandle move = Tweens::LocalMove(*object, {4, 0, 0}, 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
    move.OnComplete([&] { ++completions; });
    Runtime::Tick(0.5f);
    EXPECT_EQ(object->transform().localPosition().x, 0.0f);
    // A tween waiting out its delay already counts as active.
    EXPECT_TRUE(move.IsActive());
    Runtime::Tick(0.5f);
    EXPECT_NEAR(object->transform().localPosition().x, 2.0f, 1e-5f);
    Runtime::Tick(0.6f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(move.IsActive());
    // More frames after the end would expose a second completion or a record that was never given
    // back.
    Frames(3, 1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, DelayedCallFiresOnceWhenGameTimeReachesIt) {
    int fired = 0;
    Tween::DelayedCall(1.0f, [&] { ++fired; });
    // Three frames make 0.9 s, just short of the delay; the 0.1 s tick after them reaches it.
    Frames(3, 0.3f);
    EXPECT_EQ(fired, 0);
    Runtime::Tick(0.1f);
    EXPECT_EQ(fired, 1);
    Frames(5, 1.0f);
    EXPECT_EQ(fired, 1);
}

TEST_F(TweenTest, GameTimeScaleSlowsTweensButNotUnscaledOnes) {
    int scaled = 0, unscaled = 0;
    // A scale of zero stops game time entirely, so the first call can never come due. The unscaled
    // one sees 0.3 + 0.3 = 0.6 s and passes its 0.5 s.
    Time::SetTimeScale(0.0f);
    Tween::DelayedCall(0.5f, [&] { ++scaled; });
    Tween::DelayedCall(0.5f, [&] { ++unscaled; }).SetUnscaledTime();
    Frames(2, 0.3f);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(unscaled, 1);
}

TEST_F(TweenTest, KillWithoutCompleteStopsWhereItIsAndKillWithCompleteJumpsToTheEnd) {
    // Both cases are killed 1 s into a linear 2 s move, at x = 5. A plain kill leaves x there and
    // skips OnComplete, while a completing one writes the end value 10 and calls it once.
    struct KillCase {
        bool complete;
        float expectedX;
        int expectedCalls;
    };
    for (const auto& c : {KillCase{false, 5.0f, 0}, KillCase{true, 10.0f, 1}}) {
        object->transform().SetLocalPosition({0, 0, 0});
        int completions = 0;
        TweenHandle move = Tweens::LocalMoveX(*object, 10.0f, 2.0f).SetEase(Ease::Linear);
        move.OnComplete([&] { ++completions; });
        Runtime::Tick(1.0f);
        move.Kill(c.complete);
        EXPECT_FALSE(move.IsActive());
        // Long enough for the move to have finished had the kill not taken hold.
        Frames(3, 1.0f);
        EXPECT_FLOAT_EQ(object->transform().localPosition().x, c.expectedX) << c.complete;
        EXPECT_EQ(completions, c.expectedCalls) << c.complete;
        move.Kill(true);  // a stale handle does nothing
        EXPECT_EQ(completions, c.expectedCalls);
    }
}

TEST_F(TweenTest, TargetDestroyedMidTweenEndsItSilently) {
    int completions = 0;
    Tweens::LocalMoveX(*object, 10.0f, 1.0f).OnComplete([&] { ++completions; });
    GameObject* other = GameObject::Create("Other");
    // A delayed call has no object of its own; SetTarget ties its life to one, so it must be
    // dropped just like the move.
    Tween::DelayedCall(0.5f, [&] { ++completions; }).SetTarget(other);
    Runtime::Tick(0.25f);
    Object::Destroy(object);
    Object::Destroy(other);
    // Another 2 s, well past the 0.5 s and 1 s at which the two callbacks would have run.
    Frames(8, 0.25f);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, KillAllFindsEveryTweenOfTheObjectAndOnlyThose) {
    GameObject* bystander = GameObject::Create("Bystander");
    Tweens::LocalMoveX(*object, 10.0f, 1.0f);
    // Made through the transform instead of the object, yet it has to count as a tween of the same
    // object.
    Tweens::Scale(object->transform(), 2.0f, 1.0f);
    Tween::DelayedCall(0.5f, [] {}).SetTarget(object);
    TweenHandle untouched = Tweens::LocalMoveX(*bystander, 10.0f, 1.0f);
    Runtime::Tick(0.1f);
    // The three are the move, the scale and the delayed call given this target.
    EXPECT_EQ(Tweens::KillAll(object), 3);
    // Read after the kill, so any later write by a surviving tween shows up as a difference.
    Vector3 held = object->transform().localPosition();
    Frames(3, 0.5f);
    EXPECT_EQ(object->transform().localPosition(), held);
    EXPECT_FALSE(untouched.IsActive());  // it completed on its own
    EXPECT_FLOAT_EQ(bystander->transform().localPosition().x, 10.0f);
}

TEST_F(TweenTest, RotateBeyond360TurnsThroughTheWholeAngle) {
    Tweens::LocalRotate(*object, {0, 0, 720}, 2.0f, RotateMode::FastBeyond360).SetEase(Ease::Linear);
    Runtime::Tick(1.0f);
    // The angle is expected as 360 and not wrapped to 0, which is how a full turn can be told from
    // no turn.
    EXPECT_NEAR(object->transform().localEulerAngles().z, 360.0f, 1e-3f);
    Runtime::Tick(1.0f);
    EXPECT_NEAR(object->transform().localEulerAngles().z, 720.0f, 1e-3f);

    GameObject* wheel = GameObject::Create("Wheel");
    Tweens::LocalRotate(*wheel, {0, 0, 270}, 1.0f).SetEase(Ease::Linear);  // the short way: -90
    Runtime::Tick(0.5f);
    EXPECT_NEAR(wheel->transform().localEulerAngles().z, -45.0f, 1e-3f);
}

TEST_F(TweenTest, LoopsRestartOrGoBackAndForth) {
    struct LoopCase {
        LoopType type;
        // At 1.5 s the second pass is halfway, and both types read 5: Restart on its way from 0 to
        // 10, Yoyo on its way back from 10 to 0. Only the end value tells them apart.
        float afterOneAndAHalf;
        float atEnd;
    };
    for (const auto& c : {LoopCase{LoopType::Restart, 5.0f, 10.0f}, LoopCase{LoopType::Yoyo, 5.0f, 0.0f}}) {
        GameObject* o = GameObject::Create("Looper");
        int completions = 0;
        Tweens::LocalMoveX(*o, 10.0f, 1.0f).SetEase(Ease::Linear).SetLoops(2, c.type).OnComplete([&] {
            ++completions;
        });
        Runtime::Tick(0.25f);
        // This step crosses the end of the first pass at 1 s. The 0.5 s left over must carry into
        // the second pass, or x would not be 5.
        Runtime::Tick(1.25f);
        EXPECT_NEAR(o->transform().localPosition().x, c.afterOneAndAHalf, 1e-4f);
        // The end of a single pass is not a completion; OnComplete waits for the last one.
        EXPECT_EQ(completions, 0);
        Runtime::Tick(0.75f);
        EXPECT_FLOAT_EQ(o->transform().localPosition().x, c.atEnd);
        EXPECT_EQ(completions, 1);
    }
    int fired = 0;
    // A loop count of -1 never ends. The tween is still running when the test returns and is left
    // to TearDown.
    TweenHandle forever = Tweens::To([] { return 0.0f; }, [&](float) { ++fired; }, 1.0f, 0.5f).SetLoops(-1);
    Frames(20, 0.5f);
    EXPECT_TRUE(forever.IsActive());
    // At least one setter call per frame is required; more are allowed, since each frame may also
    // end a pass.
    EXPECT_GE(fired, 20);
}

TEST_F(TweenTest, SequencePlacesInsertedAndAppendedItemsOnOneTimeline) {
    // Up over 0..1 s, a scale over 0..0.5 s, then at 1.3 s down and scale back over 0.5 s.
    Sequence seq = Tweens::NewSequence();
    seq.Insert(0.0f, Tweens::LocalMoveY(object->transform(), 3.0f, 1.0f).SetEase(Ease::Linear));
    seq.Insert(0.0f, Tweens::Scale(*object, {0.1f, 0.11f, 0.1f}, 0.5f).SetEase(Ease::Linear));
    // Must start from the scale found at 1.3 s, not from the one at creation. Halfway it goes from
    // 0.1 to 0.05; starting from the initial 1 it would read 0.5. The move down likewise starts
    // from 3.
    seq.Insert(1.3f, Tweens::Scale(*object, Vector3(0.0f), 0.5f).SetEase(Ease::Linear));
    seq.Insert(1.3f, Tweens::LocalMoveY(object->transform(), 0.0f, 0.5f).SetEase(Ease::Linear));
    // Placed exactly where the move up ends. The recorded height of 3.000000 shows that the move
    // has written its last value before the callback runs.
    seq.InsertCallback(
        1.0f, [&] { calls.push_back("top@" + std::to_string(object->transform().localPosition().y)); });
    // Appending places it at the current end of the timeline, 1.3 + 0.5 = 1.8 s, and a callback
    // adds no length.
    seq.AppendCallback([&] { calls.push_back("appended"); });
    seq.OnComplete([&] { calls.push_back("complete"); });
    EXPECT_FLOAT_EQ(seq.Duration(), 1.8f);

    Runtime::Tick(0.25f);
    EXPECT_NEAR(object->transform().localPosition().y, 0.75f, 1e-4f);
    // The scale lasts only 0.5 s, so it is halfway already: 1 - 0.89 * 0.5 = 0.555.
    EXPECT_NEAR(object->transform().localScale().y, 1.0f + (0.11f - 1.0f) * 0.5f, 1e-4f);
    Runtime::Tick(0.25f);
    EXPECT_NEAR(object->transform().localScale().x, 0.1f, 1e-5f);
    Runtime::Tick(0.6f);  // 1.1 s: at the top, waiting
    EXPECT_NEAR(object->transform().localPosition().y, 3.0f, 1e-5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"top@3.000000"}));
    Runtime::Tick(0.45f);  // 1.55 s: halfway down
    EXPECT_NEAR(object->transform().localPosition().y, 1.5f, 1e-4f);
    EXPECT_NEAR(object->transform().localScale().x, 0.05f, 1e-4f);
    // Reaches 2.05 s, past the end at 1.8 s. The appended callback and the completion fall into
    // this one frame, in that order.
    Runtime::Tick(0.5f);
    EXPECT_NEAR(object->transform().localPosition().y, 0.0f, 1e-5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"top@3.000000", "appended", "complete"}));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, SequenceAppendsInOrderAndOneLargeStepRunsEveryCallbackInTimeOrder) {
    Sequence seq = Tweens::NewSequence();
    // The timeline is a at 0 s, d at 0.2 s, b at 0.5 s, the move from 0.5 to 1.5 s with c at its
    // end, then done. Inserting d inside the interval does not shift the end, so b still lands at
    // 0.5 s.
    seq.AppendCallback([&] { calls.push_back("a"); })
        .AppendInterval(0.5f)
        .InsertCallback(0.2f, [&] { calls.push_back("d"); })
        .AppendCallback([&] { calls.push_back("b"); })
        .Append(Tweens::LocalMoveX(*object, 1.0f, 1.0f).OnComplete([&] { calls.push_back("c"); }))
        .OnComplete([&] { calls.push_back("done"); });
    Runtime::Tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    // One step covers all that is left. Callbacks must run by their time and not by the order they
    // were added, which would put d after b only if the insert were treated as an append.
    Runtime::Tick(5.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "d", "b", "c", "done"}));
}

TEST_F(TweenTest, SequenceKilledWithCompleteRunsTheRestAndAMissingTargetDropsOut) {
    GameObject* doomed = GameObject::Create("Doomed");
    Sequence seq = Tweens::NewSequence();
    // Takes 0 to 1 s of the timeline, the second move 1 to 2 s, and the callback sits at 2 s.
    seq.Append(Tweens::LocalMoveX(*doomed, 5.0f, 1.0f).OnComplete([&] { calls.push_back("doomed"); }));
    seq.Append(Tweens::LocalMoveX(*object, 5.0f, 1.0f));
    seq.AppendCallback([&] { calls.push_back("cb"); });
    Runtime::Tick(0.5f);
    Object::Destroy(doomed);
    Runtime::Tick(0.1f);
    // At 0.6 s the second move has not begun, yet completing must still bring it to 5 and run the
    // callback. The item whose target is gone is skipped along with its own OnComplete.
    seq.Kill(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"cb"}));
    EXPECT_FLOAT_EQ(object->transform().localPosition().x, 5.0f);
}

TEST_F(TweenTest, CallbacksMayMakeAndKillTweensDuringTheUpdate) {
    TweenHandle victim = Tweens::LocalMoveX(*object, 10.0f, 1.0f);
    int later = 0;
    // Runs inside the update that also drives the victim, so both the kill and the new tween
    // change the set of tweens while it is being worked through.
    Tween::DelayedCall(0.0f, [&] {
        victim.Kill();
        Tween::DelayedCall(0.0f, [&] { ++later; });
        calls.push_back("first");
    });
    Runtime::Tick(0.1f);
    EXPECT_FALSE(victim.IsActive());
    EXPECT_EQ(later, 0);  // made during the update: starts next frame
    Runtime::Tick(0.1f);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TweenTest, PoolReusesRecordsAndStaleHandlesStayDead) {
    TweenHandle first = Tween::DelayedCall(0.0f, [] {});
    Runtime::Tick(0.1f);
    // May take over the record that the finished call gave back. A handle therefore has to know
    // more than its record's place, or the old one would appear alive again and its Kill would end
    // this call.
    TweenHandle second = Tween::DelayedCall(1.0f, [] {});
    EXPECT_FALSE(first.IsActive());
    EXPECT_TRUE(second.IsActive());
    first.Kill();
    EXPECT_TRUE(second.IsActive());
}

// A callable that counts its heap copies and its live instances: the tween keeps small ones in its
// record and large ones on the heap, calls each once and leaves none behind.
template <std::size_t Bytes>
struct Counted {
    // Static members belong to each instantiation, so callables of different sizes count
    // separately.
    static inline int heapCopies = 0;
    static inline int alive = 0;
    std::array<char, Bytes> payload{};
    int* calls = nullptr;
    explicit Counted(int* calls) : calls(calls) { ++alive; }
    Counted(const Counted& other) : payload(other.payload), calls(other.calls) { ++alive; }
    // A moved-from instance is still destroyed later, so a move must count as a new instance for
    // the total to return to zero.
    Counted(Counted&& other) noexcept : payload(other.payload), calls(other.calls) { ++alive; }
    ~Counted() { --alive; }
    void operator()() const { ++*calls; }
    // Reached only by a plain new of this very type. Declaring it hides the placement form inside
    // the class, so code that builds the callable in its own storage has to write ::new.
    static void* operator new(std::size_t size) {
        ++heapCopies;
        // The :: is needed: an unqualified call would find this same function and recurse without
        // end.
        return ::operator new(size);
    }
    static void operator delete(void* p) { ::operator delete(p); }
};

TEST_F(TweenTest, CallbacksAreKeptInTheRecordUnlessLargeAndEachRunsOnceAndIsReleased) {
    using Small = Counted<TweenCallback::kInlineSize - sizeof(int*)>;
    using Large = Counted<TweenCallback::kInlineSize + 16>;
    int smallCalls = 0;
    int largeCalls = 0;
    int ownedCalls = 0;
    Tween::DelayedCall(0.2f, Small(&smallCalls));
    // No handle is kept; the sequence has to run to its end without one.
    Tween::NewSequence()
        .AppendInterval(0.1f)
        .AppendCallback(Large(&largeCalls))
        .OnComplete(Small(&smallCalls));
    // Move-only captures are fine.
    auto owned = std::make_unique<int>(7);
    // The captured 7 is added once per run, so a total of 7 also proves a single call. The
    // unique_ptr makes the lambda impossible to copy, which std::function would demand.
    Tween::DelayedCall(0.1f, [owned = std::move(owned), &ownedCalls] { ownedCalls += *owned; });
    // Empty ones are no callbacks at all.
    Tween::DelayedCall(0.1f, std::function<void()>());
    Tween::DelayedCall(0.1f, static_cast<void (*)()>(nullptr));
    LogCapture log;
    Frames(4, 0.1f);
    // One call comes from the delayed call and one from the sequence's OnComplete.
    EXPECT_EQ(smallCalls, 2);
    EXPECT_EQ(largeCalls, 1);
    EXPECT_EQ(ownedCalls, 7);
    EXPECT_EQ(Small::heapCopies, 0) << "small callables live in the record";
    EXPECT_EQ(Large::heapCopies, 1) << "a large callable goes to the heap once, not per move";
    EXPECT_EQ(Small::alive, 0);
    EXPECT_EQ(Large::alive, 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "an empty callback is not called";
    // One killed before it ran is released too.
    Tween::DelayedCall(1.0f, Large(&largeCalls)).Kill();
    // The check follows a frame, so it holds whether the callable is released by the kill or by
    // the next update.
    Frames(1, 0.1f);
    EXPECT_EQ(Large::alive, 0);
    EXPECT_EQ(largeCalls, 1);
}

TEST_F(TweenTest, BadArgumentsLogAndChangeNothing) {
    LogCapture log;
    // An empty getter gives back a handle that is simply not active, so the caller need not test
    // for failure before using it.
    TweenHandle none = Tweens::To(
        std::function<float()>(), [](float) {}, 1.0f, 1.0f);
    EXPECT_FALSE(none.IsActive());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "getter and a setter"));
    TweenHandle move = Tweens::LocalMoveX(*object, 1.0f, 1.0f).SetLoops(0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "SetLoops ignored"));
    // Starts the move. From here on its settings are closed, and it can no longer be put into a
    // sequence.
    Runtime::Tick(0.1f);
    move.SetEase(Ease::Linear);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "already running"));
    Sequence seq = Tweens::NewSequence();
    seq.Append(move);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "before it starts"));
}

// An Object with no transform: the tween can reach the position only through the two member
// functions it is given.
struct Anchored : Object {
    Vector2 position{0.0f};
    Vector2 anchoredPosition() const { return position; }
    void SetAnchoredPosition(Vector2 p) { position = p; }
};

TEST_F(TweenTest, AnchorPosMovesAnyTargetThroughItsAccessors) {
    // Lives on the stack, so the tween has to end before the test does; the two ticks use up its
    // 0.2 s.
    Anchored knob;
    Tweens::AnchorPos(knob, &Anchored::anchoredPosition, &Anchored::SetAnchoredPosition, {40.0f, 0.0f}, 0.2f)
        .SetEase(Ease::Linear);
    Runtime::Tick(0.1f);
    EXPECT_NEAR(knob.position.x, 20.0f, 1e-4f);
    Runtime::Tick(0.1f);
    EXPECT_FLOAT_EQ(knob.position.x, 40.0f);
}

}  // namespace
}  // namespace engine
