// ConstType: fixed values shared across the game: sound paths, the lowest
// fighter ids, the two orders in which empty cells are filled, board heights.
// Nothing here changes at run time; tunable numbers belong in the tables.
#pragma once

#include <array>
#include <cstdint>

class ConstType {
  public:
    static constexpr const char* BUTTON_SOUND_EFFECT = "Audio/click.wav";
    static constexpr const char* BG_MUSIC = "Audio/Music/Music.mp3";
    static constexpr float hight = 3.0f;
    static constexpr int32_t nearLowestId = 101;  // a melee recruit
    static constexpr int32_t farLowestId = 201;   // a ranged recruit

    // Each row in turn, from its middle cell outward (middle, one below, one
    // above, then the two ends, lower first). Far: back row first.
    static constexpr std::array<int32_t, 15> emptyPriorityFar = {
        3,  2,  4,  1,  5,   // back row
        8,  7,  9,  6,  10,  // middle row
        13, 12, 14, 11, 15,  // front row
    };
    // The same, front row (next to the middle) first.
    static constexpr std::array<int32_t, 15> emptyPriorityNear = {
        13, 12, 14, 11, 15,  // front row
        8,  7,  9,  6,  10,  // middle row
        3,  2,  4,  1,  5,   // back row
    };

    static constexpr float modelY = 0.0f;     // height of every fighter on the board
    static constexpr float spinSpeed = 2.0f;  // result page wheel speed factor
};
