// GoldLabelLayout: the floating "$N" labels of hits that land close together. A hit on a fighter whose
// label has only just appeared adds to that label; a label that would cover a neighbour's fresh one
// starts beside it instead. Only the start of a label is placed; its rise and fade are the caller's.
#pragma once

#include "engine/core/GameObject.h"

class Role;

class GoldLabelLayout {
  public:
    // Hits on one fighter this close in time share one label.
    static constexpr float kMergeSeconds = 0.35f;
    // A label is about this wide on the ground and reads as "fresh" this long.
    static constexpr float kLabelWidth = 2.6f;
    static constexpr float kFreshSeconds = 0.8f;

    // `label` was just made on `role`'s canvas for `value`, at the canvas's centre. Returns false when
    // the value went into a recent label instead (`label` is then left to the caller, unused, and must
    // not be animated);
    // true when `label` stays, possibly moved sideways.
    static bool Arrange(Role& role, engine::GameObject& label, double value);

    static void ResetForTests();
};
