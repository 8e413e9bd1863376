// Ease: the easing curves tweens are shaped with, as functions of progress 0..1.
// Pure math; not for keyframe interpolation (clips interpolate linearly).
#pragma once

#include <optional>
#include <string_view>

namespace engine {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack, InOutSine };

// Eased progress for t in 0..1 (t is clamped); OutBack overshoots 1 on the way.
float Evaluate(Ease ease, float t);

// "Linear", "OutQuad"...; nullopt for an unknown name.
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace engine
