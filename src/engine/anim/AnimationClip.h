// AnimationClip: keyframe tracks on objects below an animated root (position, Euler rotation,
// scale, active, colour, alpha, anchored position) plus named events at times; read from JSON.
// ClipBinding applies a clip at a time to one live tree. Shared by the Animator and the UI skeleton
// widget; not a player itself (no clock, no events sent here).
//
// JSON form of a clip:
//   {"name": "attack", "length": 1.0, "loop": false,
//    "tracks": [{"path": "", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, ...]},
//               {"path": "body/arm", "property": "active", "keys": [{"time": 0.5, "value": false}]}],
//    "events": [{"time": 0.4, "function": "AttackEvent"}]}
// "path" is relative to the animated object ("" or absent: the object itself). Properties and
// their values: position / rotation / scale (3 numbers), color (4), alpha (1), anchoredPosition (2),
// active (true/false or 0/1; stepped, never blended). Keys are linear in between and hold
// their end values outside. A missing "length" is the time of the last key or event.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace engine {

class Component;
class GameObject;
class IAnchoredPositionTarget;
class IColorTarget;

enum class TrackProperty { Position, Rotation, Scale, Active, Color, Alpha, AnchoredPosition };

struct Keyframe {
    float time = 0.0f;
    Vector4 value{0.0f};
};

struct AnimationTrack {
    std::string path;
    TrackProperty property = TrackProperty::Position;
    std::vector<Keyframe> keys;  // sorted by time

    Vector4 Sample(float time) const;
    // The same, starting the search at key `segment` and leaving there the segment it used (a player
    // keeps one per track: the next frame's time is mostly in the same segment or the one after).
    Vector4 Sample(float time, std::uint32_t& segment) const;
};

struct AnimationEvent {
    float time = 0.0f;
    std::string function;  // the message sent to the animated object's components
};

struct AnimationClip {
    std::string name;
    float length = 0.0f;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  // sorted by time

    // Bad tracks, keys and events log a warning naming `where` and are skipped; a clip that is not a
    // JSON object logs an error and yields nullopt.
    static std::optional<AnimationClip> FromJson(const nlohmann::json& json, std::string_view where);
};

// The live objects a clip's tracks write to, resolved once per tree.
class ClipBinding {
  public:
    // Finds the anchored-position target of an object; the default takes the first component that
    // implements IAnchoredPositionTarget. The UI may install its own finder.
    using AnchoredFinder = std::function<IAnchoredPositionTarget*(GameObject&)>;
    static void SetAnchoredPositionFinder(AnchoredFinder finder);

    ClipBinding() = default;
    // Copies bind nothing: a clone binds its own tree.
    ClipBinding(const ClipBinding&) {}
    ClipBinding& operator=(const ClipBinding&) {
        Clear();
        return *this;
    }

    // Resolves every track of `clip` under `root`; a path that finds nothing logs a warning once
    // (naming `owner`) and its track is skipped.
    void Bind(const AnimationClip& clip, GameObject& root, std::string_view owner);
    // The same, with the owner's name made only when there is something to warn about (a fighter
    // rebinds on every change of state).
    void Bind(const AnimationClip& clip, GameObject& root, const std::function<std::string()>& owner);
    bool IsBoundTo(const AnimationClip& clip) const { return boundClip == &clip; }
    // Whether binding `clip` under `root` again would find the same objects and components: every track
    // was bound, nothing in the scenes was added, removed or moved since, and each bound object still
    // answers to its track's path. Lets an owner keep one binding per clip instead of rebinding.
    bool StillFits(const AnimationClip& clip, const GameObject& root) const;
    void Clear();
    // Room for `tracks` targets, so that a later Bind of that many allocates nothing.
    void Reserve(std::size_t tracks) { slots.reserve(tracks); }

    // Writes every track's value at `time` seconds.
    void Apply(float time);

  private:
    struct Slot {
        const AnimationTrack* track = nullptr;
        Ref<GameObject> object;
        Ref<Component> component;  // the colour or anchored-position target, when the track needs one
        IColorTarget* color = nullptr;
        IAnchoredPositionTarget* anchored = nullptr;
        std::uint32_t segment = 0;  // the track's key segment last sampled
    };
    const AnimationClip* boundClip = nullptr;
    std::uint64_t boundVersion = 0;  // the hierarchy's version when bound
    bool complete = false;           // every track found its target
    std::vector<Slot> slots;
};

}  // namespace engine
