// GoldLabelLayout: the floating "$N" labels of hits that land close together. A hit on a fighter whose
// label has only just appeared adds to that label. Any other label starts where, over its whole flight,
// its rectangle on screen stays clear of every label still flying (beside or above the hit, never off the
// screen); when there is no such place, its amount goes into the nearest label flying, so no gold shown
// is lost. Only the start of a label is placed; its rise and fade are the caller's.
#pragma once

#include <cstddef>
#include <optional>

#include "engine/core/GameObject.h"

class Role;

namespace engine {
class Camera;
}

class GoldLabelLayout {
  public:
    // Hits on one fighter this close in time share one label.
    static constexpr float kMergeSeconds = 0.35f;
    // Without a camera to place by: a label is about this wide on the ground and reads as "fresh" this long.
    static constexpr float kLabelWidth = 2.6f;
    static constexpr float kFreshSeconds = 0.8f;
    // The flight the caller gives a label: it rises and grows, holds, then shrinks and sinks.
    static constexpr float kRiseSeconds = 1.0f;
    static constexpr float kGrowSeconds = 0.5f;
    static constexpr float kShrinkAt = 1.3f;
    static constexpr float kShrinkSeconds = 0.5f;
    static constexpr float kFlightSeconds = kShrinkAt + kShrinkSeconds;
    // Two labels on screen may touch by this much (antialiasing, the outline's shadow).
    static constexpr float kMarginPixels = 2.0f;

    struct ScreenRect {
        float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
        // How far the two cover each other: the lesser of the widths and heights they share, 0 when apart.
        float Overlap(const ScreenRect& other) const;
    };

    // `label` was just made on `role`'s canvas for `value`, at the canvas's centre. Returns false when
    // the value went into a label already flying (`label` is then left to the caller, unused, and must
    // not be animated); true when `label` stays, possibly moved.
    static bool Arrange(Role& role, engine::GameObject& label, double value);

    // Where `label` (one of the floating labels, on its fighter's canvas) is drawn by `camera` now: its
    // coin and its text. Nothing when the label has no such parts or is too small to read.
    static std::optional<ScreenRect> OnScreen(const engine::GameObject& label, const engine::Camera& camera);

    // Room for `labels` flying at once and the starts worked out, before a battle's first hit.
    static void Reserve(std::size_t labels);

    static void ResetForTests();
};
