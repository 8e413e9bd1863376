// GameCommon: class-level helpers shared by the board, the battle and the pages: the short display of
// large amounts, the board cell layout, facing between fighters, the Unix clock and the stage scenery.
// Not a place for state: nothing here remembers anything between calls.
#pragma once

#include <cstdint>
#include <string>

#include "engine/math/Math.h"

class Role;

class GameCommon {
  public:
    static constexpr float columnGap = 3.0f;  // between two board columns
    static constexpr float rowGap = 4.0f;     // between two board rows
    static constexpr float middleGap = 8.0f;  // empty band between the two halves

    // Gold, prices, rewards and life as shown on every page: "12K", "10000K", "10M", ... "KK";
    // 10^49 and above in the double's exponent form ("1E+49").
    static std::string GetShowStr(double value);
    // The handbook's simpler form: the plain value below 1000, else thousands with "K" only.
    static std::string getStr(double v);

    // Board position of cell `index` (1 to 15) on the player's or the enemy's half;
    // out of range: a log line and (0, 0).
    static engine::Vector2 GetPosByIndex(bool isEnemy, int32_t index);

    // Ground-plane (x, z) distance between the fighters' local positions.
    static float GetDistance(const Role& role1, const Role& role2);
    // Signed yaw in degrees that turns +z from the fighter's attack point towards the other's.
    static float GetRoleAngle(const Role& role, const Role& enemyRole);
    // The same between two points (only x and z count).
    static float GetRoleAngle(const engine::Vector3& from, const engine::Vector3& to);
    // Turns `role` to face `enemyRole`: a pure yaw, no pitch or roll.
    static void AdjustDirection(Role& role, const Role& enemyRole);

    // Current UTC time in whole seconds since 1970-01-01.
    static int64_t GetTimeGap();

    // Replaces the children of "SceneNode" with one instance of the current stage's scenery.
    static void InitScene();

    // Loads the package clip at `path` in the background into the audio service's cache, under `path`
    // as given; nothing when the cache holds it already. Without the service object: a log line.
    static void PreLoadAudio(const std::string& path);

    // The double's default text: shortest digits that read back the same, positional for
    // exponents -5 to 14, else "1.5E+20" / "1E-07" ("Infinity", "NaN" for the rest).
    static std::string DefaultText(double value);
};
