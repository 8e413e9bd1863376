// Tweens: values driven over time (moves, scales, rotations, custom getter/setter pairs), delayed
// calls and sequences of them, advanced in the Runtime's Tweens phase with the game delta (or the
// unscaled delta on request). Not for keyframed clips: those are the Animator's.
//
// Rules a caller can rely on:
//   - A tween starts in the Tweens phase of the frame it was made in; one made from a tween
//     callback starts in the next frame. Start values are read when the tween starts (after its
//     delay), so a move made now runs from wherever the object is then.
//   - A tween with a target (every transform tween, or SetTarget) dies silently as soon as the
//     target is destroyed or pending destruction: no callback, no further writes.
//   - OnComplete runs exactly once, after the final value is written; Kill(true) completes first,
//     Kill(false) stops where the tween is without calling it.
//   - Records are pooled: a steady frame allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/anim/Ease.h"
#include "engine/math/Math.h"

namespace engine {

class Object;
class GameObject;
class Transform;

enum class LoopType { Restart, Yoyo };

// A callback a tween keeps (OnComplete, a delayed or sequenced call). Callables of up to kInlineSize
// bytes live inside the tween's pooled record, so making one allocates nothing; larger ones are put on
// the heap. Move-only; an empty std::function or a null function pointer makes an empty callback.
class TweenCallback {
  public:
    static constexpr std::size_t kInlineSize = 48;

    TweenCallback() noexcept = default;
    TweenCallback(std::nullptr_t) noexcept {}
    template <class F, class D = std::decay_t<F>>
    requires(!std::is_same_v<D, TweenCallback> && std::is_invocable_v<D&>) TweenCallback(F&& f) {
        if constexpr (std::is_pointer_v<D> || std::is_constructible_v<bool, const D&>) {
            if (!static_cast<bool>(f)) return;
        }
        if constexpr (sizeof(D) <= kInlineSize && alignof(D) <= alignof(std::max_align_t) &&
                      std::is_nothrow_move_constructible_v<D>) {
            ::new (static_cast<void*>(storage)) D(std::forward<F>(f));
            ops = &kInlineOps<D>;
        } else {
            *reinterpret_cast<D**>(storage) = new D(std::forward<F>(f));
            ops = &kHeapOps<D>;
        }
    }
    TweenCallback(TweenCallback&& other) noexcept { TakeFrom(other); }
    TweenCallback& operator=(TweenCallback&& other) noexcept {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    TweenCallback(const TweenCallback&) = delete;
    TweenCallback& operator=(const TweenCallback&) = delete;
    ~TweenCallback() { Reset(); }

    explicit operator bool() const noexcept { return ops != nullptr; }
    void operator()() const {
        if (ops != nullptr) ops->call(storage);
    }
    void Reset() noexcept {
        if (ops != nullptr) ops->destroy(storage);
        ops = nullptr;
    }

  private:
    struct Ops {
        void (*call)(void* storage);
        void (*move)(void* from, void* to) noexcept;  // leaves `from` destroyed
        void (*destroy)(void* storage) noexcept;
    };
    template <class D>
    static constexpr Ops kInlineOps{[](void* s) { (*std::launder(reinterpret_cast<D*>(s)))(); },
                                    [](void* from, void* to) noexcept {
                                        D* f = std::launder(reinterpret_cast<D*>(from));
                                        ::new (to) D(std::move(*f));
                                        f->~D();
                                    },
                                    [](void* s) noexcept { std::launder(reinterpret_cast<D*>(s))->~D(); }};
    template <class D>
    static constexpr Ops kHeapOps{
        [](void* s) { (**reinterpret_cast<D**>(s))(); },
        [](void* from, void* to) noexcept { *reinterpret_cast<D**>(to) = *reinterpret_cast<D**>(from); },
        [](void* s) noexcept { delete *reinterpret_cast<D**>(s); }};

    void TakeFrom(TweenCallback& other) noexcept {
        if (other.ops == nullptr) return;
        other.ops->move(other.storage, storage);
        ops = other.ops;
        other.ops = nullptr;
    }

    alignas(std::max_align_t) mutable unsigned char storage[kInlineSize];
    const Ops* ops = nullptr;
};

// How a rotation tween turns: Fast takes the shortest way to the end angles, FastBeyond360 turns
// through the full difference (0 → 720 spins twice).
enum class RotateMode { Fast, FastBeyond360 };

// A weak handle to a pooled tween record. Empty or stale handles are harmless: every call on them
// does nothing and IsActive() is false.
class TweenHandle {
  public:
    TweenHandle() = default;

    // Alive: not completed, killed or dead with its target.
    bool IsActive() const;
    // Started (its delay is over) and not finished.
    bool IsPlaying() const;

    // Settings; call them before the tween starts (the same frame it was made).
    TweenHandle& OnComplete(TweenCallback callback);
    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetDelay(float seconds);
    // count -1: forever. Each loop lasts the tween's duration.
    TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
    // true: advances with the unscaled frame step (keeps running at time scale 0).
    TweenHandle& SetUnscaledTime(bool unscaled = true);
    // Ties the tween to an object: it dies with it and KillAll(target) finds it.
    TweenHandle& SetTarget(Object* target);
    TweenHandle& SetTarget(Transform& target);

    // Stops the tween; with complete, jumps to the end value and calls OnComplete first.
    // A tween inside a sequence is killed through its sequence.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }

    // Seconds of one loop, and the delay.
    float Duration() const;
    float Delay() const;

    bool operator==(const TweenHandle& other) const = default;

  protected:
    friend class Tweens;
    friend class Sequence;
    friend struct TweenAccess;
    TweenHandle(std::uint32_t slot, std::uint32_t generation) : slot(slot), generation(generation) {}

    std::uint32_t slot = 0;
    std::uint32_t generation = 0;  // 0: empty handle
};

// A timeline of tweens, intervals and callbacks. Build it in the frame it was made; a tween put in
// a sequence is driven by it alone (its own delay counts on the timeline).
class Sequence : public TweenHandle {
  public:
    Sequence() = default;

    // Starts `tween` at `atTime` seconds of the timeline; overlaps are fine.
    Sequence& Insert(float atTime, TweenHandle tween);
    // Starts `tween` at the current end of the timeline.
    Sequence& Append(TweenHandle tween);
    // Starts `tween` together with the last appended item.
    Sequence& Join(TweenHandle tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(TweenCallback callback);
    Sequence& InsertCallback(float atTime, TweenCallback callback);

    Sequence& OnComplete(TweenCallback callback) {
        TweenHandle::OnComplete(std::move(callback));
        return *this;
    }
    Sequence& SetDelay(float seconds) {
        TweenHandle::SetDelay(seconds);
        return *this;
    }
    Sequence& SetLoops(int count, LoopType type = LoopType::Restart) {
        TweenHandle::SetLoops(count, type);
        return *this;
    }
    Sequence& SetTarget(Object* target) {
        TweenHandle::SetTarget(target);
        return *this;
    }

  private:
    friend class Tweens;
    using TweenHandle::TweenHandle;
};

class Tweens {
  public:
    // ---- calls ----
    static TweenHandle DelayedCall(float delaySeconds, TweenCallback callback);

    // ---- transforms (the target is the transform's object) ----
    static TweenHandle Move(Transform& target, const Vector3& worldEnd, float duration);
    static TweenHandle LocalMove(Transform& target, const Vector3& end, float duration);
    static TweenHandle LocalMoveX(Transform& target, float endX, float duration);
    static TweenHandle LocalMoveY(Transform& target, float endY, float duration);
    static TweenHandle Scale(Transform& target, const Vector3& end, float duration);
    static TweenHandle Scale(Transform& target, float end, float duration);
    // Drives the local Euler angles as written (see Transform::localEulerAngles).
    static TweenHandle LocalRotate(Transform& target, const Vector3& endDegrees, float duration,
                                   RotateMode mode = RotateMode::Fast);
    // The same on an object's transform.
    static TweenHandle Move(GameObject& target, const Vector3& worldEnd, float duration);
    static TweenHandle LocalMove(GameObject& target, const Vector3& end, float duration);
    static TweenHandle LocalMoveX(GameObject& target, float endX, float duration);
    static TweenHandle Scale(GameObject& target, const Vector3& end, float duration);
    static TweenHandle LocalRotate(GameObject& target, const Vector3& endDegrees, float duration,
                                   RotateMode mode = RotateMode::Fast);

    // ---- any value through a getter and a setter ----
    // `owner` (optional) ties the tween's life to an object, as SetTarget.
    static TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float end,
                          float duration, Object* owner = nullptr);
    static TweenHandle To(std::function<Vector2()> getter, std::function<void(Vector2)> setter,
                          const Vector2& end, float duration, Object* owner = nullptr);
    static TweenHandle To(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                          const Vector3& end, float duration, Object* owner = nullptr);
    static TweenHandle To(std::function<Vector4()> getter, std::function<void(Vector4)> setter,
                          const Vector4& end, float duration, Object* owner = nullptr);

    // Anchored-position move of a UI element: `target` is any object (a component) whose
    // position `get` reads and `set` writes, e.g.
    //   Tweens::AnchorPos(*rect, &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition,
    //                     {x, y}, 0.2f)
    template <class T, class Get, class Set>
    static TweenHandle AnchorPos(T& target, Get get, Set set, const Vector2& end, float duration) {
        Object* owner = nullptr;
        if constexpr (std::is_base_of_v<Object, T>) owner = &target;
        T* raw = &target;
        return To([raw, get] { return Vector2(std::invoke(get, *raw)); },
                  [raw, set](Vector2 v) { std::invoke(set, *raw, v); }, end, duration, owner);
    }

    // ---- sequences ----
    static Sequence NewSequence();

    // ---- control ----
    // Kills every tween whose target is `target` (a game object also matches tweens of its
    // transform and of its components); returns how many. With complete, each completes first.
    static int KillAll(Object* target, bool complete = false);
    static int KillAll(Transform& target, bool complete = false);
    // Kills every tween (no callbacks).
    static void KillEverything();
    // Tweens alive (nested ones of sequences not counted).
    static int ActiveCount();
    // Makes room for `count` tweens at once (records, and the lists the update keeps), so a scene that
    // is about to start many makes none while it runs.
    static void Reserve(int count);

    // Advances every tween; the Runtime calls it in the Tweens phase (a permanent hook added
    // with the first tween). Calling it from a tween callback is a programming error (throws).
    static void Update(float gameDelta, float unscaledDelta);
    // Forgets every tween and the pool (between tests).
    static void ResetForTests();
};

// The shorter spelling call sites read best with: Tween::DelayedCall(1.0f, fn).
using Tween = Tweens;

}  // namespace engine
