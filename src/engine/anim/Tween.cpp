// Tween records live in a pool of stable slots; handles carry (slot, generation). The update walks
// a snapshot count of the active list, so tweens made or killed from callbacks are safe: new ones
// wait in `pending` until the next update, killed ones are freed after the walk.
//
// Sections:
//   1. the record store     pooled records, lookup by handle, acquire and free (State, Acquire, FreeDying)
//   2. reading and writing  the animated channels of a target (Read, Write, Capture)
//   3. stepping             time, loops, completion (ApplyAt, Step, Finish, CompleteNow)
//   4. handle               TweenHandle's setters and Kill                      ("---- handle ----")
//   5. sequence             Insert / Append / Join / callbacks                  ("---- sequence ----")
//   6. factories            Tweens::DelayedCall, Move, Scale, custom getters    ("---- factories ----")
//   7. control              KillAll, the frame update, the test reset           ("---- control ----")
#include "engine/anim/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace engine {

// The tween internals' way into handles.
struct TweenAccess {
    // TweenHandle keeps its constructor and fields protected and names this struct as a friend, so
    // the free helpers further down build and open handles through it.
    static TweenHandle Make(std::uint32_t slot, std::uint32_t generation) {
        return TweenHandle(slot, generation);
    }
    static std::uint32_t Slot(const TweenHandle& h) { return h.slot; }
    static std::uint32_t Generation(const TweenHandle& h) { return h.generation; }
};

namespace {

// Call has no length and exists for its onComplete; Value interpolates one channel of a target;
// Sequence writes nothing itself and steps its children.
enum class Kind : std::uint8_t { Call, Value, Sequence };
// Custom goes through the record's get and set functions, the transform channels through
// targetObject. None reads as zero and writes nothing.
enum class Channel : std::uint8_t {
    None,
    WorldPosition,
    LocalPosition,
    LocalX,
    LocalY,
    LocalScale,
    LocalEuler,
    Custom
};

// One item on a sequence's timeline. A bare slot without a generation is enough, because a nested
// record cannot be killed on its own and is freed together with its sequence.
struct Child {
    float at = 0.0f;
    std::uint32_t slot = 0;
    bool reached = false;
    // Local time already handed to the child, counted from `at`. ApplyAt steps the child by the
    // difference, so the child sees ordinary frame deltas.
    float consumed = 0.0f;
};

struct Record {
    std::uint32_t slot = 0;
    std::uint32_t generation = 1;
    bool inUse = false;
    bool dead = false;       // killed, completed at top level or target gone: freed after the update
    bool completed = false;  // all loops done (a nested record stays in its sequence)
    bool nested = false;
    bool locked = false;  // stepped at least once: settings and sequence contents are fixed
    bool started = false;
    bool captured = false;
    bool hasTarget = false;
    bool unscaled = false;
    Kind kind = Kind::Call;
    Channel channel = Channel::None;
    RotateMode rotateMode = RotateMode::Fast;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    int loops = 1;
    int loopsDone = 0;
    float duration = 0.0f;
    float delay = 0.0f;
    float delayElapsed = 0.0f;
    float elapsed = 0.0f;
    Ref<Object> target;
    Ref<GameObject> targetObject;
    Vector4 end{0.0f};
    Vector4 from{0.0f};
    Vector4 to{0.0f};
    std::function<Vector4()> get;
    std::function<void(const Vector4&)> set;
    TweenCallback onComplete;
    // Sequences
    std::vector<Child> children;
    float lastAppendAt = 0.0f;
    bool childrenSorted = false;
};

constexpr std::size_t kSequenceRoom = 8;

// The pool and its work lists, which hold slot numbers rather than pointers. A slot must be out of
// `active` and `pending` before it reaches `freeSlots`, or a reused record would be listed twice
// and stepped twice in a frame.
struct State {
    // Held by pointer so that a record keeps its address when the vector grows; code holding a
    // Record& across a callback relies on this.
    std::vector<std::unique_ptr<Record>> records;
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint32_t> active;
    std::vector<std::uint32_t> pending;
    std::vector<std::uint32_t> dying;
    // While set, Kill and KillAll mark records dead but leave the freeing to the end of Update, so
    // the lists don't shrink under the walk.
    bool updating = false;
    bool hooked = false;
};

// ---- the record store ----

State& S() {
    MUSTER_REGISTER_RESET("Tweens", StopWork, &Tweens::KillEverything);
    static State state;
    return state;
}

// Runs with each Acquire but registers once. A second hook would advance the tweens twice per
// frame.
void EnsureHook() {
    auto& s = S();
    if (s.hooked) return;
    s.hooked = true;
    Runtime::AddPermanentHook(FramePhase::Tweens,
                              [](float dt) { Tweens::Update(dt, Time::unscaledDeltaTime()); });
}

// Turns a handle's numbers into a live record, or nullptr for an empty handle, a slot outside the
// pool, a freed record or a slot since reused. A record that is dead but not yet freed is still
// returned, so callers check `dead` themselves.
Record* Find(std::uint32_t slot, std::uint32_t generation) {
    auto& s = S();
    if (generation == 0 || slot >= s.records.size()) return nullptr;
    Record* r = s.records[slot].get();
    return (r->inUse && r->generation == generation) ? r : nullptr;
}

// Takes the most recently freed slot, or grows the pool by one, and resets the record to its
// defaults. The new record goes to `pending`, so it is first stepped by the next Update, even when
// it is made in the middle of one.
Record& Acquire(Kind kind) {
    auto& s = S();
    EnsureHook();
    std::uint32_t slot;
    if (!s.freeSlots.empty()) {
        slot = s.freeSlots.back();
        s.freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(s.records.size());
        s.records.push_back(std::make_unique<Record>());
        s.records.back()->slot = slot;
    }
    Record& r = *s.records[slot];
    std::uint32_t generation = r.generation;
    // The child vector is carried across the reset to keep its capacity, so a reused slot can
    // build a sequence without allocating again. The generation has to survive as well, or old
    // handles would match the new tween.
    std::vector<Child> children = std::move(r.children);
    children.clear();
    r = Record{};
    r.slot = slot;
    r.generation = generation;
    r.children = std::move(children);
    r.inUse = true;
    r.kind = kind;
    s.pending.push_back(slot);
    return r;
}

void Invoke(const TweenCallback& callback) {
    if (!callback) return;
    try {
        callback();
    } catch (const std::exception& e) {
        Log::Error(std::string("Tween callback threw: ") + e.what());
    } catch (...) {
        Log::Error("Tween callback threw a non-standard exception");
    }
}

// Queues the record and, recursively, its children for FreeDying. The early return keeps a slot
// from entering `dying` twice. Nothing is released here, so a record may be marked dead while its
// own Step is still on the stack.
void MarkDead(Record& r) {
    if (r.dead) return;
    r.dead = true;
    S().dying.push_back(r.slot);
    for (auto& child : r.children)
        if (Record* c = S().records[child.slot].get(); c->inUse) MarkDead(*c);
}

bool TargetGone(const Record& r) {
    return r.hasTarget && !r.target.IsAlive();
}

// A null target is ignored and leaves an earlier one in place. An object that is neither a
// GameObject nor a Component still controls the tween's lifetime, but sets no targetObject.
void SetTargetOf(Record& r, Object* target) {
    if (target == nullptr) return;
    r.hasTarget = true;
    r.target = Ref<Object>(target);
    if (auto* object = dynamic_cast<GameObject*>(target)) {
        r.targetObject = Ref<GameObject>(object);
    } else if (auto* component = dynamic_cast<Component*>(target)) {
        r.targetObject = Ref<GameObject>(component->gameObject());
    }
}

// ---- reading and writing a target's channels ----

Vector4 Read(Record& r) {
    // Widens the current value to a Vector4 so that Capture and ApplyAt need one code path. The
    // single-axis channels return the whole local position; Capture needs the other axes to fill
    // in `to`.
    if (r.channel == Channel::Custom) return r.get ? r.get() : Vector4(0.0f);
    GameObject* object = r.targetObject.Get();
    if (object == nullptr) return Vector4(0.0f);
    Transform& t = object->transform();
    switch (r.channel) {
        case Channel::WorldPosition:
            return Vector4(t.position(), 0.0f);
        case Channel::LocalPosition:
        case Channel::LocalX:
        case Channel::LocalY:
            return Vector4(t.localPosition(), 0.0f);
        case Channel::LocalScale:
            return Vector4(t.localScale(), 0.0f);
        case Channel::LocalEuler:
            return Vector4(t.localEulerAngles(), 0.0f);
        default:
            return Vector4(0.0f);
    }
}

// Counterpart of Read. A missing object or an empty setter makes it a no-op.
void Write(Record& r, const Vector4& value) {
    if (r.channel == Channel::Custom) {
        if (r.set) r.set(value);
        return;
    }
    GameObject* object = r.targetObject.Get();
    if (object == nullptr) return;
    Transform& t = object->transform();
    switch (r.channel) {
        case Channel::WorldPosition:
            t.SetPosition(Vector3(value));
            break;
        case Channel::LocalPosition:
            t.SetLocalPosition(Vector3(value));
            break;
        // The position is read again at each write and one axis replaced, so an X tween and a Y
        // tween can run on the same object without undoing each other.
        case Channel::LocalX: {
            Vector3 p = t.localPosition();
            p.x = value.x;
            t.SetLocalPosition(p);
            break;
        }
        case Channel::LocalY: {
            Vector3 p = t.localPosition();
            p.y = value.y;
            t.SetLocalPosition(p);
            break;
        }
        case Channel::LocalScale:
            t.SetLocalScale(Vector3(value));
            break;
        case Channel::LocalEuler:
            t.SetLocalEulerAngles(Vector3(value));
            break;
        default:
            break;
    }
}

// Fixes the start and end values. Step and CompleteNow call it once per record, after the delay,
// so the start is the value the target has at that moment.
void Capture(Record& r) {
    r.captured = true;
    if (r.kind != Kind::Value) return;
    r.from = Read(r);
    r.to = r.end;
    if (r.channel == Channel::LocalX) r.to = Vector4(r.end.x, r.from.y, r.from.z, 0.0f);
    if (r.channel == Channel::LocalY) r.to = Vector4(r.from.x, r.end.y, r.from.z, 0.0f);
    // Brings each axis difference into the range above -180 up to 180 and adds it to the start.
    // From 350 to 10: fmod gives -340, plus 360 is 20, so the tween runs 350 to 370 instead of
    // turning back 340 degrees. A difference of exactly -180 becomes +180.
    if (r.channel == Channel::LocalEuler && r.rotateMode == RotateMode::Fast) {
        for (int axis = 0; axis < 3; ++axis) {
            float delta = std::fmod(r.end[axis] - r.from[axis], 360.0f);
            if (delta > 180.0f) delta -= 360.0f;
            if (delta <= -180.0f) delta += 360.0f;
            r.to[axis] = r.from[axis] + delta;
        }
    }
}

// ---- stepping ----

float LoopDuration(const Record& r) {
    // A call has no length, so Step finishes it as soon as its delay is over.
    return r.kind == Kind::Call ? 0.0f : r.duration;
}

// Seconds a record takes from its start to its end, delay included; one loop for endless ones.
float TotalDuration(const Record& r) {
    // With a delay of 0.5, a duration of 2 and 3 loops this gives 6.5. The delay counts once, not
    // per loop.
    return r.delay + LoopDuration(r) * static_cast<float>(r.loops < 0 ? 1 : r.loops);
}

void Step(Record& r, float dt);

void Finish(Record& r) {
    r.completed = true;
    if (r.nested) {
        Invoke(r.onComplete);  // kept: a looping sequence passes through it again
    } else {
        TweenCallback callback = std::move(r.onComplete);
        r.onComplete = nullptr;
        MarkDead(r);
        Invoke(callback);
    }
}

// Puts a record and its children back to the start of their delay, for the next pass of a looping
// sequence. Captured values and `locked` stay as they are.
void Rewind(Record& r) {
    r.started = false;
    r.completed = false;
    r.delayElapsed = 0.0f;
    r.elapsed = 0.0f;
    r.loopsDone = 0;
    for (auto& child : r.children) {
        child.reached = false;
        child.consumed = 0.0f;
        Rewind(*S().records[child.slot]);
    }
}

// Writes the state at `time` seconds into the current loop.
void ApplyAt(Record& r, float time) {
    if (r.kind == Kind::Value) {
        float p = r.duration > 0.0f ? time / r.duration : 1.0f;
        if (r.loopType == LoopType::Yoyo && (r.loopsDone % 2) == 1) p = 1.0f - p;
        float eased = Evaluate(r.ease, p);
        Write(r, r.from + (r.to - r.from) * eased);
        return;
    }
    if (r.kind != Kind::Sequence) return;
    if (!r.childrenSorted) {
        // Stable, in place: a sequence holds a handful, and a merge sort would take a buffer each time.
        for (size_t i = 1; i < r.children.size(); ++i)
            for (size_t j = i; j > 0 && r.children[j].at < r.children[j - 1].at; --j)
                std::swap(r.children[j], r.children[j - 1]);
        r.childrenSorted = true;
    }
    std::uint32_t generation = r.generation;
    State& s = S();
    for (size_t i = 0; i < r.children.size(); ++i) {
        Child& child = r.children[i];
        float local = time - child.at;
        if (local < 0.0f) continue;
        float delta = child.reached ? local - child.consumed : local;
        child.reached = true;
        child.consumed = local;
        Record& c = *s.records[child.slot];
        if (c.completed || c.dead) continue;
        if (TargetGone(c)) {
            c.completed = true;  // its target went: it drops out of the timeline silently
            continue;
        }
        Step(c, delta < 0.0f ? 0.0f : delta);
        // A callback may have killed or completed the whole sequence.
        if (r.dead || r.generation != generation) return;
    }
}

// Advances a record by dt: first the delay, then whole loops, then the position inside the current
// loop. Update calls it for top-level records and ApplyAt for children, so nested sequences
// recurse through here.
void Step(Record& r, float dt) {
    if (r.completed || r.dead) return;
    r.locked = true;
    if (!r.started) {
        r.delayElapsed += dt;
        if (r.delayElapsed < r.delay) return;
        // Time beyond the delay carries over into the tween. With a delay of 0.5, 0.4 already
        // waited and a step of 0.2, the tween starts 0.1 in, so timing does not drift with the
        // frame rate.
        dt = r.delayElapsed - r.delay;
        r.started = true;
        if (!r.captured) Capture(r);
    }
    float loopDuration = LoopDuration(r);
    // A zero-length loop is applied once and finished, whatever its loop count. In the while loop
    // below it would take nothing off `elapsed` and spin forever for an endless tween.
    if (loopDuration <= 0.0f) {
        ApplyAt(r, 0.0f);
        if (!r.dead) Finish(r);
        return;
    }
    r.elapsed += dt;
    // One long step may cover several loops. With a loop of 1 second and `elapsed` at 2.5, two
    // loop ends are applied and 0.5 remains for the third.
    while (r.elapsed >= loopDuration) {
        // The end of the loop is written before loopsDone goes up, because ApplyAt takes the Yoyo
        // direction from loopsDone. A setter or a child's callback may kill the record here, hence
        // the check that follows.
        ApplyAt(r, loopDuration);
        if (r.dead) return;
        ++r.loopsDone;
        if (r.loops >= 0 && r.loopsDone >= r.loops) {
            Finish(r);
            return;
        }
        r.elapsed -= loopDuration;
        if (r.kind == Kind::Sequence) {
            // Rewind resets the sequence's own counters along with its children, so these are
            // saved and put back. `started` must be true again, or the sequence's delay would
            // repeat with each loop.
            int done = r.loopsDone;
            float elapsed = r.elapsed;
            Rewind(r);
            r.started = true;
            r.loopsDone = done;
            r.elapsed = elapsed;
        }
    }
    ApplyAt(r, r.elapsed);
}

// Jumps to the end, skipping what is left of the delay. Values are captured first if the tween has
// not started, since the end value may depend on the start. A tween whose target is gone dies
// without a write or a callback.
void CompleteNow(Record& r) {
    if (r.dead || r.completed) return;
    if (TargetGone(r)) {
        MarkDead(r);
        return;
    }
    r.locked = true;
    if (!r.started) {
        r.started = true;
        if (!r.captured) Capture(r);
    }
    if (r.kind == Kind::Value) {
        // Selects the last loop so that Yoyo ends on the correct side: with 2 loops loopsDone
        // becomes 1, progress is mirrored to 0 and the start value is written. An endless tween
        // ends the loop it is in.
        if (r.loops > 0) r.loopsDone = r.loops - 1;
        ApplyAt(r, r.duration);
    } else if (r.kind == Kind::Sequence) {
        // Steps the children through the rest of the current pass, so callbacks not yet reached
        // still run. Passes that would follow are skipped.
        ApplyAt(r, r.duration);
        if (r.dead) return;
    }
    Finish(r);
}

// Returns dead records to the pool. It must not run during the update walk, because it shortens
// `active`; Kill, KillAll and KillEverything check `updating` first.
void FreeDying() {
    auto& s = S();
    if (s.dying.empty()) return;
    auto gone = [&s](std::uint32_t slot) {
        Record& r = *s.records[slot];
        return r.dead || r.nested;
    };
    // The lists are cleaned before slots are released. A nested record can sit in `active` if an
    // earlier callback of the same update put it into a sequence; its sequence steps it from then
    // on.
    std::erase_if(s.active, gone);
    std::erase_if(s.pending, [&s](std::uint32_t slot) { return s.records[slot]->dead; });
    for (std::uint32_t slot : s.dying) {
        Record& r = *s.records[slot];
        if (!r.inUse) continue;
        r.inUse = false;
        // Invalidates the handles to this tween. After a wrap the count skips 0, which Find treats
        // as empty.
        if (++r.generation == 0) r.generation = 1;
        // References and functions are dropped now rather than at reuse, so objects captured by
        // the callbacks are not kept alive by an idle slot.
        r.target.Reset();
        r.targetObject.Reset();
        r.get = nullptr;
        r.set = nullptr;
        r.onComplete = nullptr;
        r.children.clear();
        s.freeSlots.push_back(slot);
    }
    s.dying.clear();
}

}  // namespace

// ---- handle ----

bool TweenHandle::IsActive() const {
    Record* r = Find(slot, generation);
    return r != nullptr && !r->dead && !r->completed && !TargetGone(*r);
}

bool TweenHandle::IsPlaying() const {
    // IsActive is tested first because it also covers a null record.
    Record* r = Find(slot, generation);
    return IsActive() && r->started;
}

namespace {
// The record a setting may still change, or nullptr (with a warning for a running one).
Record* Settable(std::uint32_t slot, std::uint32_t generation, const char* what) {
    Record* r = Find(slot, generation);
    if (r == nullptr || r->dead) return nullptr;
    // OnComplete may still be replaced on a running tween, since it is not read until the end. The
    // other settings may already have shaped the captured values or the timeline.
    if (r->locked && std::string_view(what) != "OnComplete") {
        Log::Warning(std::string("Tween ") + what + " ignored: the tween is already running");
        return nullptr;
    }
    return r;
}
}  // namespace

TweenHandle& TweenHandle::OnComplete(TweenCallback callback) {
    if (Record* r = Settable(slot, generation, "OnComplete")) r->onComplete = std::move(callback);
    return *this;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (Record* r = Settable(slot, generation, "SetEase")) r->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (Record* r = Settable(slot, generation, "SetDelay")) {
        // Written as a negated comparison so that NaN is rejected too.
        if (!(seconds >= 0.0f)) {
            Log::Warning("Tween SetDelay ignored: the delay must be 0 or more");
            return *this;
        }
        r->delay = seconds;
    }
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
    if (Record* r = Settable(slot, generation, "SetLoops")) {
        if (count == 0 || count < -1) {
            Log::Warning("Tween SetLoops ignored: give a count of 1 or more, or -1 for endless");
            return *this;
        }
        // An endless child would leave its sequence without a known length. AddChild applies the
        // same limit to tweens that were endless before they were added.
        if (r->nested && count < 0) {
            Log::Warning("Tween SetLoops: an endless tween inside a sequence runs once");
            count = 1;
        }
        r->loops = count;
        r->loopType = type;
    }
    return *this;
}

TweenHandle& TweenHandle::SetUnscaledTime(bool unscaled) {
    if (Record* r = Settable(slot, generation, "SetUnscaledTime")) r->unscaled = unscaled;
    return *this;
}

TweenHandle& TweenHandle::SetTarget(Object* target) {
    if (Record* r = Settable(slot, generation, "SetTarget")) SetTargetOf(*r, target);
    return *this;
}

TweenHandle& TweenHandle::SetTarget(Transform& target) {
    return SetTarget(static_cast<Object*>(target.gameObject()));
}

// Nested tweens are refused because the sequence refers to them by slot and its length already
// includes them.
void TweenHandle::Kill(bool complete) {
    Record* r = Find(slot, generation);
    if (r == nullptr || r->dead) return;
    if (r->nested) {
        Log::Warning("Tween Kill ignored: the tween belongs to a sequence; kill the sequence");
        return;
    }
    if (complete) {
        CompleteNow(*r);
    } else {
        MarkDead(*r);
    }
    // Inside an update the record stays dead but allocated until Update frees it.
    if (!S().updating) FreeDying();
}

float TweenHandle::Duration() const {
    Record* r = Find(slot, generation);
    return r != nullptr ? LoopDuration(*r) : 0.0f;
}

float TweenHandle::Delay() const {
    Record* r = Find(slot, generation);
    return r != nullptr ? r->delay : 0.0f;
}

// ---- sequence ----

namespace {
// Shared gate for the building methods: returns the sequence while it may still change. Once
// stepped, its children are sorted and partly consumed, so a late item would upset the timeline.
Record* OpenSequence(std::uint32_t slot, std::uint32_t generation) {
    Record* r = Find(slot, generation);
    if (r == nullptr || r->dead) {
        Log::Warning("Sequence: the sequence is no longer alive; nothing added");
        return nullptr;
    }
    if (r->locked) {
        Log::Error("Sequence: items must be added before the sequence starts; nothing added");
        return nullptr;
    }
    return r;
}

void AddChild(Record& sequence, float at, Record& child) {
    child.nested = true;
    if (child.loops < 0) {
        Log::Warning("Sequence: an endless tween inside a sequence runs once");
        child.loops = 1;
    }
    // A record keeps its children's room when reused: a pool that has run a while allocates nothing here.
    if (sequence.children.capacity() == 0) sequence.children.reserve(kSequenceRoom);
    sequence.children.push_back(Child{at, child.slot});
    sequence.childrenSorted = false;
    sequence.duration = std::max(sequence.duration, at + TotalDuration(child));
}

Record* Insertable(Record& sequence, const TweenHandle& handle, std::uint32_t slot,
                   std::uint32_t generation) {
    (void)handle;
    Record* child = Find(slot, generation);
    if (child == nullptr || child->dead || child->completed) {
        Log::Warning("Sequence: the tween to add is no longer alive; nothing added");
        return nullptr;
    }
    // Refusing nested tweens gives a child a single owner, and refusing locked ones keeps a
    // half-run tween out of the timeline.
    if (child == &sequence || child->nested || child->locked) {
        Log::Error("Sequence: a tween can be added once, before it starts, and not to itself; nothing added");
        return nullptr;
    }
    return child;
}
}  // namespace

Sequence& Sequence::Insert(float atTime, TweenHandle tween) {
    Record* r = OpenSequence(slot, generation);
    if (r == nullptr) return *this;
    if (!(atTime >= 0.0f)) {
        Log::Warning("Sequence Insert: the time must be 0 or more; nothing added");
        return *this;
    }
    if (Record* child = Insertable(*r, tween, tween.slot, tween.generation)) AddChild(*r, atTime, *child);
    return *this;
}

Sequence& Sequence::Append(TweenHandle tween) {
    Record* r = OpenSequence(slot, generation);
    if (r == nullptr) return *this;
    if (Record* child = Insertable(*r, tween, tween.slot, tween.generation)) {
        // Saved before AddChild extends the duration. Appending 2 seconds and then 1 second puts
        // the second tween at 2 and the end at 3; a Join after that also starts at 2.
        r->lastAppendAt = r->duration;
        AddChild(*r, r->duration, *child);
    }
    return *this;
}

Sequence& Sequence::Join(TweenHandle tween) {
    Record* r = OpenSequence(slot, generation);
    if (r == nullptr) return *this;
    if (Record* child = Insertable(*r, tween, tween.slot, tween.generation))
        AddChild(*r, r->lastAppendAt, *child);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    Record* r = OpenSequence(slot, generation);
    if (r == nullptr) return *this;
    if (!(seconds >= 0.0f)) {
        Log::Warning("Sequence AppendInterval: the interval must be 0 or more; nothing added");
        return *this;
    }
    // An interval counts as an appended item, so a following Join starts with the interval, not
    // after it.
    r->lastAppendAt = r->duration;
    r->duration += seconds;
    return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback callback) {
    Record* r = OpenSequence(slot, generation);
    if (r == nullptr) return *this;
    return InsertCallback(r->duration, std::move(callback));
}

Sequence& Sequence::InsertCallback(float atTime, TweenCallback callback) {
    Record* r = OpenSequence(slot, generation);
    if (r == nullptr) return *this;
    if (!(atTime >= 0.0f)) {
        Log::Warning("Sequence InsertCallback: the time must be 0 or more; nothing added");
        return *this;
    }
    std::uint32_t sequenceSlot = r->slot;
    Record& call = Acquire(Kind::Call);
    call.onComplete = std::move(callback);
    // Acquire may have grown the pool; the sequence record itself did not move.
    AddChild(*S().records[sequenceSlot], atTime, call);
    return *this;
}

// ---- factories ----

namespace {
// Common path of the value factories. Nothing is read from the target yet; that waits for Capture.
// A negative or NaN duration becomes 0, which writes the end value in the first step.
TweenHandle MakeValue(Channel channel, Object* target, const Vector4& end, float duration) {
    Record& r = Acquire(Kind::Value);
    r.channel = channel;
    r.end = end;
    r.duration = duration > 0.0f ? duration : 0.0f;
    SetTargetOf(r, target);
    return TweenAccess::Make(r.slot, r.generation);
}
}  // namespace

TweenHandle Tweens::DelayedCall(float delaySeconds, TweenCallback callback) {
    Record& r = Acquire(Kind::Call);
    r.delay = delaySeconds > 0.0f ? delaySeconds : 0.0f;
    r.onComplete = std::move(callback);
    return TweenHandle(r.slot, r.generation);
}

TweenHandle Tweens::Move(Transform& target, const Vector3& worldEnd, float duration) {
    return MakeValue(Channel::WorldPosition, target.gameObject(), Vector4(worldEnd, 0.0f), duration);
}
TweenHandle Tweens::LocalMove(Transform& target, const Vector3& end, float duration) {
    return MakeValue(Channel::LocalPosition, target.gameObject(), Vector4(end, 0.0f), duration);
}
TweenHandle Tweens::LocalMoveX(Transform& target, float endX, float duration) {
    return MakeValue(Channel::LocalX, target.gameObject(), Vector4(endX, 0.0f, 0.0f, 0.0f), duration);
}
TweenHandle Tweens::LocalMoveY(Transform& target, float endY, float duration) {
    return MakeValue(Channel::LocalY, target.gameObject(), Vector4(0.0f, endY, 0.0f, 0.0f), duration);
}
TweenHandle Tweens::Scale(Transform& target, const Vector3& end, float duration) {
    return MakeValue(Channel::LocalScale, target.gameObject(), Vector4(end, 0.0f), duration);
}
TweenHandle Tweens::Scale(Transform& target, float end, float duration) {
    return Scale(target, Vector3(end), duration);
}
TweenHandle Tweens::LocalRotate(Transform& target, const Vector3& endDegrees, float duration,
                                RotateMode mode) {
    TweenHandle handle =
        MakeValue(Channel::LocalEuler, target.gameObject(), Vector4(endDegrees, 0.0f), duration);
    // Setting the mode after creation is early enough, because Capture reads it when the tween
    // first steps.
    if (Record* r = Find(handle.slot, handle.generation)) r->rotateMode = mode;
    return handle;
}
TweenHandle Tweens::Move(GameObject& target, const Vector3& worldEnd, float duration) {
    return Move(target.transform(), worldEnd, duration);
}
TweenHandle Tweens::LocalMove(GameObject& target, const Vector3& end, float duration) {
    return LocalMove(target.transform(), end, duration);
}
TweenHandle Tweens::LocalMoveX(GameObject& target, float endX, float duration) {
    return LocalMoveX(target.transform(), endX, duration);
}
TweenHandle Tweens::Scale(GameObject& target, const Vector3& end, float duration) {
    return Scale(target.transform(), end, duration);
}
TweenHandle Tweens::LocalRotate(GameObject& target, const Vector3& endDegrees, float duration,
                                RotateMode mode) {
    return LocalRotate(target.transform(), endDegrees, duration, mode);
}

namespace {
// Adapts typed getters and setters to the Vector4 the records work with. V picks the conversion at
// compile time; unused components are 0. Without an owner the tween has no target, so KillAll does
// not find it and its functions must stay callable until it ends.
template <class V, class Get, class Set>
TweenHandle MakeCustom(Get getter, Set setter, const Vector4& end, float duration, Object* owner) {
    if (!getter || !setter) {
        Log::Error("Tweens::To needs both a getter and a setter; no tween made");
        return TweenHandle();
    }
    TweenHandle handle = MakeValue(Channel::Custom, owner, end, duration);
    // The record was acquired just above, so the lookup succeeds. The functions can be added now
    // because they are not called before the first step.
    Record* r = Find(TweenAccess::Slot(handle), TweenAccess::Generation(handle));
    r->get = [getter = std::move(getter)] {
        if constexpr (std::is_same_v<V, float>) {
            return Vector4(getter(), 0.0f, 0.0f, 0.0f);
        } else if constexpr (std::is_same_v<V, Vector2>) {
            return Vector4(getter(), 0.0f, 0.0f);
        } else if constexpr (std::is_same_v<V, Vector3>) {
            return Vector4(getter(), 0.0f);
        } else {
            return Vector4(getter());
        }
    };
    r->set = [setter = std::move(setter)](const Vector4& v) {
        if constexpr (std::is_same_v<V, float>) {
            setter(v.x);
        } else if constexpr (std::is_same_v<V, Vector2>) {
            setter(Vector2(v));
        } else if constexpr (std::is_same_v<V, Vector3>) {
            setter(Vector3(v));
        } else {
            setter(v);
        }
    };
    return handle;
}
}  // namespace

TweenHandle Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float end,
                       float duration, Object* owner) {
    return MakeCustom<float>(std::move(getter), std::move(setter), Vector4(end, 0.0f, 0.0f, 0.0f), duration,
                             owner);
}
TweenHandle Tweens::To(std::function<Vector2()> getter, std::function<void(Vector2)> setter,
                       const Vector2& end, float duration, Object* owner) {
    return MakeCustom<Vector2>(std::move(getter), std::move(setter), Vector4(end, 0.0f, 0.0f), duration,
                               owner);
}
TweenHandle Tweens::To(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                       const Vector3& end, float duration, Object* owner) {
    return MakeCustom<Vector3>(std::move(getter), std::move(setter), Vector4(end, 0.0f), duration, owner);
}
TweenHandle Tweens::To(std::function<Vector4()> getter, std::function<void(Vector4)> setter,
                       const Vector4& end, float duration, Object* owner) {
    return MakeCustom<Vector4>(std::move(getter), std::move(setter), end, duration, owner);
}

Sequence Tweens::NewSequence() {
    Record& r = Acquire(Kind::Sequence);
    r.ease = Ease::Linear;
    return Sequence(r.slot, r.generation);
}

// ---- control ----

int Tweens::KillAll(Object* target, bool complete) {
    // Null matches nothing, so tweens without a target are not swept up by accident.
    if (target == nullptr) return 0;
    auto& s = S();
    Ref<Object> asObject(target);
    // Empty unless the target is a game object. When set, it also matches tweens tied to that
    // object's transform or components; a component target matches its own tweens alone.
    Ref<GameObject> asGameObject(dynamic_cast<GameObject*>(target));
    int killed = 0;
    auto visit = [&](std::vector<std::uint32_t>& list) {
        // Completing may run callbacks that add tweens: walk by index over a fixed count.
        size_t count = list.size();
        for (size_t i = 0; i < count; ++i) {
            Record& r = *s.records[list[i]];
            // Nested records are passed over, since they live and die with their sequence.
            if (r.dead || r.nested || !r.hasTarget) continue;
            bool matches =
                r.target == asObject || (asGameObject.Get() != nullptr && r.targetObject == asGameObject);
            if (!matches) continue;
            ++killed;
            if (complete) {
                CompleteNow(r);
            } else {
                MarkDead(r);
            }
        }
    };
    visit(s.active);
    visit(s.pending);
    if (!s.updating) FreeDying();
    return killed;
}

int Tweens::KillAll(Transform& target, bool complete) {
    return KillAll(target.gameObject(), complete);
}

// Top-level records are enough here, as MarkDead reaches the children. It goes through the whole
// pool, so tweens still in `pending` are included.
void Tweens::KillEverything() {
    auto& s = S();
    for (auto& r : s.records)
        if (r->inUse && !r->nested) MarkDead(*r);
    if (!s.updating) FreeDying();
}

void Tweens::Reserve(int count) {
    auto& s = S();
    const auto wanted = static_cast<std::size_t>(std::max(count, 0));
    s.records.reserve(wanted);
    s.freeSlots.reserve(wanted);
    s.active.reserve(wanted);
    s.pending.reserve(wanted);
    s.dying.reserve(wanted);
    // Taken last-in first-out: the new records go under the free ones, so slots in use stay as they were.
    // Records made before, by a page's own tweens, get a sequence's room as well.
    for (auto& r : s.records)
        if (r->children.capacity() == 0) r->children.reserve(kSequenceRoom);
    std::vector<std::uint32_t> added;
    while (s.records.size() < wanted) {
        const auto slot = static_cast<std::uint32_t>(s.records.size());
        s.records.push_back(std::make_unique<Record>());
        s.records.back()->slot = slot;
        s.records.back()->children.reserve(kSequenceRoom);
        added.push_back(slot);
    }
    s.freeSlots.insert(s.freeSlots.begin(), added.rbegin(), added.rend());
}

// Scans the pool rather than `active`, so a tween counts from the moment it is made.
int Tweens::ActiveCount() {
    int count = 0;
    for (auto& r : S().records)
        if (r->inUse && !r->dead && !r->nested) ++count;
    return count;
}

// One frame of tweening: take over the waiting tweens, step the active ones in order, then free
// the dead. Both deltas are passed in because each top-level tween picks its clock; children run
// on the one their sequence uses.
void Tweens::Update(float gameDelta, float unscaledDelta) {
    auto& s = S();
    if (s.updating) throw std::logic_error("Tweens::Update called from inside a tween callback");
    s.updating = true;
    // Tweens put into a sequence since they were made are left out here, because the sequence
    // steps them.
    for (std::uint32_t slot : s.pending) {
        Record& r = *s.records[slot];
        if (r.inUse && !r.dead && !r.nested) s.active.push_back(slot);
    }
    s.pending.clear();
    size_t count = s.active.size();
    for (size_t i = 0; i < count; ++i) {
        Record& r = *s.records[s.active[i]];
        // Checked at its turn in the walk, because an earlier callback in the same frame may have
        // killed this tween or put it into a sequence.
        if (r.dead || r.nested) continue;
        if (TargetGone(r)) {
            MarkDead(r);
            continue;
        }
        Step(r, r.unscaled ? unscaledDelta : gameDelta);
    }
    // Cleared before freeing, once no record is being stepped.
    s.updating = false;
    FreeDying();
}

void Tweens::ResetForTests() {
    auto& s = S();
    if (s.updating) throw std::logic_error("Tweens::ResetForTests called from inside a tween callback");
    // The hook is permanent and outlives the reset. Forgetting the flag would add a second one and
    // run Update twice per frame.
    bool hooked = s.hooked;
    s = State{};
    s.hooked = hooked;
}

}  // namespace engine
