/*
 * Maps progress through one of a fixed set of easing formulas, and turns a curve's text name into
 * its enum value. It keeps no state, so equal input gives equal output.
 */
#include "engine/anim/Ease.h"

#include <cmath>
#include <utility>

#include "engine/math/Math.h"

namespace engine {

float Evaluate(Ease ease, float t) {
    t = Clamp01(t);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.0f - t);
        // The two halves mirror each other and meet at 0.5. For t = 0.75 the second half gives 1 -
        // 2 * 0.25 * 0.25 = 0.875.
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            float u = 1.0f - t;
            return 1.0f - 4.0f * u * u * u;
        }
        case Ease::OutBack: {
            // The usual overshoot of about 10 %.
            constexpr float c1 = 1.70158f;
            // Must stay c1 + 1 for the curve to start at 0: at t = 0, u is -1 and the sum is 1 -
            // c3 + c1.
            constexpr float c3 = c1 + 1.0f;
            float u = t - 1.0f;
            return 1.0f + c3 * u * u * u + c1 * u * u;
        }
        case Ease::InOutSine:
            return 0.5f * (1.0f - std::cos(kPi * t));
    }
    return t;
}

std::optional<Ease> EaseFromName(std::string_view name) {
    static constexpr std::pair<std::string_view, Ease> kNames[] = {
        {"Linear", Ease::Linear},         {"InQuad", Ease::InQuad},   {"OutQuad", Ease::OutQuad},
        {"InOutQuad", Ease::InOutQuad},   {"InCubic", Ease::InCubic}, {"OutCubic", Ease::OutCubic},
        {"InOutCubic", Ease::InOutCubic}, {"OutBack", Ease::OutBack}, {"InOutSine", Ease::InOutSine},
    };
    // Matches the exact spelling, case included.
    for (auto& [text, ease] : kNames)
        if (text == name) return ease;
    return std::nullopt;
}

}  // namespace engine
