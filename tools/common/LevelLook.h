// LevelLook: the colour every fighter level wears, shared by the model and icon generators so a
// fighter's badge matches the ring under its feet and the trim on its gear.
// Build tools only; the game reads colours from the generated assets, never from here.
#pragma once

namespace tools {

struct Rgb {
    float r, g, b;
};

// Level 1..10 (clamped): grey, green, teal, bronze, purple, pink, lime, orange, gold, white-gold.
// No level wears blue or red: those are the two sides' colours (sash, ring, life bar), and a fighter
// must never be taken for the other side's.
inline Rgb LevelColor(int level) {
    static const Rgb kColors[10] = {{0.62f, 0.66f, 0.70f}, {0.35f, 0.78f, 0.32f}, {0.15f, 0.76f, 0.62f},
                                    {0.76f, 0.53f, 0.28f}, {0.66f, 0.38f, 0.90f}, {0.95f, 0.45f, 0.74f},
                                    {0.66f, 0.88f, 0.18f}, {1.00f, 0.58f, 0.12f}, {1.00f, 0.80f, 0.15f},
                                    {1.00f, 0.95f, 0.70f}};
    if (level < 1) level = 1;
    if (level > 10) level = 10;
    return kColors[level - 1];
}

inline Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// level 1..10 -> 0..1
inline float Ramp(int level) {
    return static_cast<float>(level - 1) / 9.0f;
}

}  // namespace tools
