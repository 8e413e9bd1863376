/*
 * Clip JSON becomes tracks and events sorted by time, and the tracks' values at a given moment are
 * then written onto the live objects under a root. FromJson has to sort the keys because Sample
 * finds the segment around a time by their order. Bind turns each track's path into a slot that
 * points into the clip's own track list, so the clip must outlive the binding and keep that list
 * unchanged. Apply then samples slot by slot, and StillFits tells a caller whether the slots can
 * serve again without a new Bind. One anchored-position finder is shared by all bindings and
 * affects only the Bind calls made after it is installed.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/anim/IAnchoredPositionTarget.h"
#include "engine/anim/IColorTarget.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/HierarchyVersion.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Ties a property's JSON name to its enum value and to how many numbers a key must carry.
struct PropertyInfo {
    std::string_view name;
    TrackProperty property;
    int components;
};

// The property warning in FromJson spells these names out by hand, and Apply has a case for each
// value, so a new row needs a change in both places.
constexpr PropertyInfo kProperties[] = {
    {"position", TrackProperty::Position, 3},
    {"rotation", TrackProperty::Rotation, 3},
    {"scale", TrackProperty::Scale, 3},
    {"active", TrackProperty::Active, 1},
    {"color", TrackProperty::Color, 4},
    {"alpha", TrackProperty::Alpha, 1},
    {"anchoredPosition", TrackProperty::AnchoredPosition, 2},
};

const PropertyInfo* FindProperty(std::string_view name) {
    for (auto& info : kProperties)
        if (info.name == name) return &info;
    return nullptr;
}

// One key's value: a number, a bool, or an array of `components` numbers.
std::optional<Vector4> ReadValue(const nlohmann::json& value, int components) {
    // A single value lands in x and the rest stay 0. A bool becomes 1 or 0, so true and 1 mean the
    // same to an active track; a one-element array is refused.
    if (components == 1) {
        if (value.is_boolean()) return Vector4(value.get<bool>() ? 1.0f : 0.0f, 0, 0, 0);
        if (value.is_number()) return Vector4(value.get<float>(), 0, 0, 0);
        return std::nullopt;
    }
    // The length must match exactly: a position given as [1, 2] is refused, not padded with 0.
    if (!value.is_array() || static_cast<int>(value.size()) != components) return std::nullopt;
    Vector4 out(0.0f);
    for (int i = 0; i < components; ++i) {
        const auto& element = value[static_cast<size_t>(i)];
        if (!element.is_number()) return std::nullopt;
        out[i] = element.get<float>();
    }
    return out;
}

// A function-local static is built on first use, so a finder can be installed even while other
// files' globals are still being initialised. An empty one means the default lookup in Bind.
ClipBinding::AnchoredFinder& AnchoredFinderSlot() {
    static ClipBinding::AnchoredFinder finder;
    return finder;
}

}  // namespace

// For callers with no segment to remember: starting from 0 changes only the cost of the search,
// not the result.
Vector4 AnimationTrack::Sample(float time) const {
    std::uint32_t segment = 0;
    return Sample(time, segment);
}

Vector4 AnimationTrack::Sample(float time, std::uint32_t& segment) const {
    if (keys.empty()) return Vector4(0.0f);
    // Written as a negation so that a NaN time also takes the first key instead of going on to the
    // search, where no segment would hold it.
    if (!(time > keys.front().time)) return keys.front().value;
    // Past this line there are at least two keys and the time lies strictly inside their range, so
    // some segment holds it. A single key has been answered by one of the two end checks, which
    // leave the caller's segment as it was.
    if (time >= keys.back().time) return keys.back().value;
    // The segment holding `time`: the one from the last call, or the next, as a clip plays forward;
    // otherwise searched.
    std::size_t i = segment;
    // The bounds test comes first, so a remembered segment too large for this track merely fails
    // and falls through to the search. The range is half open: a time equal to a key's belongs to
    // the segment that key starts.
    const auto holds = [&](std::size_t k) {
        return k + 1 < keys.size() && keys[k].time <= time && time < keys[k + 1].time;
    };
    if (!holds(i)) {
        if (holds(i + 1)) {
            ++i;
        } else {
            // Finds the first key later than the time and steps back one. With keys at 0, 1 and 2
            // and a time of 1, that is key 2, so the segment is 1.
            auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                         [](float t, const Keyframe& key) { return t < key.time; });
            i = static_cast<std::size_t>(next - keys.begin()) - 1;
        }
        segment = static_cast<std::uint32_t>(i);
    }
    const Keyframe& previous = keys[i];
    const Keyframe& next = keys[i + 1];
    // An active track holds the earlier key's value until the next key's time is reached.
    if (property == TrackProperty::Active) return previous.value;
    float span = next.time - previous.time;
    float t = span > 0.0f ? (time - previous.time) / span : 1.0f;
    // Each component is blended on its own, rotation included: Euler angles going from 350 to 10
    // pass through 180 at the halfway point rather than taking the short way over 360.
    return previous.value + (next.value - previous.value) * t;
}

std::optional<AnimationClip> AnimationClip::FromJson(const nlohmann::json& json, std::string_view where) {
    std::string at(where);
    if (!json.is_object()) {
        Log::Error("Animation clip in " + at + " is not a JSON object");
        return std::nullopt;
    }
    AnimationClip clip;
    if (auto it = json.find("name"); it != json.end() && it->is_string()) clip.name = it->get<std::string>();
    if (auto it = json.find("loop"); it != json.end()) {
        if (it->is_boolean()) {
            clip.loop = it->get<bool>();
        } else {
            Log::Warning("Animation clip '" + clip.name + "' in " + at + ": \"loop\" must be true or false");
        }
    }
    // Built after the name is read, so the later warnings can carry it.
    std::string clipAt = "clip '" + clip.name + "' in " + at;
    float lastTime = 0.0f;
    if (auto tracks = json.find("tracks"); tracks != json.end()) {
        if (!tracks->is_array()) Log::Warning("Animation " + clipAt + ": \"tracks\" must be an array");
        // The conditional makes a temporary copy of the array, or an empty one for a wrong type,
        // which the loop keeps alive until it ends. Whatever the clip keeps must therefore be
        // copied out, not referenced.
        for (const auto& t : tracks->is_array() ? *tracks : nlohmann::json::array()) {
            if (!t.is_object()) {
                Log::Warning("Animation " + clipAt + ": a track that is not an object was skipped");
                continue;
            }
            AnimationTrack track;
            if (auto p = t.find("path"); p != t.end() && p->is_string()) track.path = p->get<std::string>();
            auto prop = t.find("property");
            const PropertyInfo* info =
                (prop != t.end() && prop->is_string()) ? FindProperty(prop->get<std::string>()) : nullptr;
            if (info == nullptr) {
                std::string given = prop != t.end() ? prop->dump() : std::string("nothing");
                Log::Warning(
                    "Animation " + clipAt + ": track on '" + track.path + "' has \"property\" " + given +
                    ", expected position, rotation, scale, active, color, alpha or anchoredPosition; "
                    "skipped");
                continue;
            }
            track.property = info->property;
            auto keys = t.find("keys");
            if (keys != t.end() && keys->is_array()) {
                for (const auto& k : *keys) {
                    auto time = k.is_object() ? k.find("time") : k.end();
                    auto value = k.is_object() ? k.find("value") : k.end();
                    std::optional<Vector4> v;
                    // The value stays empty unless the time is a number too, so the single check
                    // below covers both and the time can be read without another test.
                    if (k.is_object() && time != k.end() && time->is_number() && value != k.end())
                        v = ReadValue(*value, info->components);
                    if (!v) {
                        Log::Warning("Animation " + clipAt + ": a key of track '" + track.path + "' " +
                                     std::string(info->name) + " needs \"time\" and a \"value\" of " +
                                     std::to_string(info->components) + " number(s); skipped");
                        continue;
                    }
                    track.keys.push_back(Keyframe{time->get<float>(), *v});
                }
            }
            // Reached when "keys" is absent, is not an array, or had no usable key. Sample would
            // give zeros for such a track, which as a scale would collapse the object.
            if (track.keys.empty()) {
                Log::Warning("Animation " + clipAt + ": track '" + track.path + "' " +
                             std::string(info->name) + " has no keys; skipped");
                continue;
            }
            // Stable, so keys with equal times keep their file order and make a jump: with keys at
            // 0, 1, 1 and 2, values before 1 blend towards the first key at 1, and from 1 on they
            // start at the second.
            std::stable_sort(track.keys.begin(), track.keys.end(),
                             [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
            lastTime = std::max(lastTime, track.keys.back().time);
            clip.tracks.push_back(std::move(track));
        }
    }
    if (auto events = json.find("events"); events != json.end()) {
        for (const auto& e : events->is_array() ? *events : nlohmann::json::array()) {
            auto time = e.is_object() ? e.find("time") : e.end();
            auto function = e.is_object() ? e.find("function") : e.end();
            if (!e.is_object() || time == e.end() || !time->is_number() || function == e.end() ||
                !function->is_string() || function->get<std::string>().empty()) {
                Log::Warning("Animation " + clipAt + ": an event needs \"time\" and \"function\"; skipped");
                continue;
            }
            // A negative event time is moved to 0; key times are kept as given.
            clip.events.push_back(
                AnimationEvent{std::max(0.0f, time->get<float>()), function->get<std::string>()});
            lastTime = std::max(lastTime, clip.events.back().time);
        }
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    // Starts from 0 and only grows, so the derived length is not negative even when every key lies
    // before 0. A valid "length" replaces it, even one shorter than the last key.
    clip.length = lastTime;
    if (auto it = json.find("length"); it != json.end()) {
        if (it->is_number() && it->get<float>() >= 0.0f) {
            clip.length = it->get<float>();
        } else {
            Log::Warning("Animation " + clipAt + ": \"length\" must be a number of 0 or more");
        }
    }
    return clip;
}

void ClipBinding::SetAnchoredPositionFinder(AnchoredFinder finder) {
    AnchoredFinderSlot() = std::move(finder);
}

// Clearing a vector keeps its capacity, so room set aside by Reserve survives the Clear at the
// start of Bind.
void ClipBinding::Clear() {
    boundClip = nullptr;
    complete = false;
    slots.clear();
}

namespace {

// Whether `object` is reached from `root` by the slash-separated names of `path` ("" is root itself).
bool AtPath(const GameObject& object, const GameObject& root, std::string_view path) {
    // Climbs from the object while taking names off the end of the path. For "body/arm" the object
    // must be named arm and its parent body, and the parent of that must be the root; meeting the
    // root while names remain is a mismatch.
    const GameObject* at = &object;
    while (!path.empty()) {
        const size_t slash = path.rfind('/');
        const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (at == &root || at->name() != name) return false;
        at = at->parent();
        if (at == nullptr) return false;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    }
    return at == &root;
}

}  // namespace

bool ClipBinding::StillFits(const AnimationClip& clip, const GameObject& root) const {
    // The cheap comparisons come first and also protect the loop: slot tracks are followed only
    // when this very clip is the bound one. A binding that missed a track never fits, so its
    // caller binds again.
    if (boundClip != &clip || !complete || boundVersion != HierarchyVersion()) return false;
    for (const auto& slot : slots) {
        const GameObject* object = slot.object.Get();
        if (object == nullptr || !AtPath(*object, root, slot.track->path)) return false;
        // An identity with no live component behind it means the target has been destroyed. No
        // identity at all is fine: the track needs no component, or its target is not one.
        if (slot.component.Identity() != nullptr && !slot.component) return false;
    }
    return true;
}

void ClipBinding::Bind(const AnimationClip& clip, GameObject& root, std::string_view owner) {
    // The view is turned into a string only if a warning is logged, and only during this call, so
    // it need not stay valid afterwards.
    Bind(clip, root, [owner] { return std::string(owner); });
}

void ClipBinding::Bind(const AnimationClip& clip, GameObject& root,
                       const std::function<std::string()>& owner) {
    Clear();
    boundClip = &clip;
    boundVersion = HierarchyVersion();
    slots.reserve(clip.tracks.size());
    for (const auto& track : clip.tracks) {
        GameObject* object = track.path.empty() ? &root : root.FindByPath(track.path);
        if (object == nullptr) {
            Log::Warning(owner() + ": clip '" + clip.name + "' animates '" + track.path +
                         "', which is not below " + root.Path() + "; track skipped");
            continue;
        }
        Slot slot;
        slot.track = &track;
        slot.object = Ref<GameObject>(object);
        if (track.property == TrackProperty::Color || track.property == TrackProperty::Alpha) {
            slot.color = object->GetComponent<IColorTarget>();
            // The cast gives null for a target that is not a component, and for a missing target
            // too, so it can come before the null check. The Ref is what later shows whether the
            // raw interface pointer may still be used.
            slot.component = Ref<Component>(dynamic_cast<Component*>(slot.color));
            if (slot.color == nullptr) {
                Log::Warning(owner() + ": clip '" + clip.name + "' animates the colour of " + object->Path() +
                             ", which has no coloured component; track skipped");
                continue;
            }
        } else if (track.property == TrackProperty::AnchoredPosition) {
            auto& finder = AnchoredFinderSlot();
            // An installed finder replaces the default completely; when it returns null there is
            // no second try with GetComponent.
            slot.anchored = finder ? finder(*object) : object->GetComponent<IAnchoredPositionTarget>();
            slot.component = Ref<Component>(dynamic_cast<Component*>(slot.anchored));
            if (slot.anchored == nullptr) {
                Log::Warning(owner() + ": clip '" + clip.name + "' animates the anchored position of " +
                             object->Path() + ", which has none; track skipped");
                continue;
            }
        }
        slots.push_back(std::move(slot));
    }
    // Every skipped track leaves the slots one short, so equal counts mean that all of them found
    // a target.
    complete = slots.size() == clip.tracks.size();
}

void ClipBinding::Apply(float time) {
    // Slots run in the clip's track order, so when two tracks write the same property of one
    // object, the later one wins.
    for (auto& slot : slots) {
        GameObject* object = slot.object.Get();
        if (object == nullptr) continue;
        // The slot remembers its segment between calls, so steady playback seldom needs the binary
        // search.
        Vector4 v = slot.track->Sample(time, slot.segment);
        switch (slot.track->property) {
            case TrackProperty::Position:
                object->transform().SetLocalPosition(Vector3(v));
                break;
            case TrackProperty::Rotation:
                object->transform().SetLocalEulerAngles(Vector3(v));
                break;
            case TrackProperty::Scale:
                object->transform().SetLocalScale(Vector3(v));
                break;
            case TrackProperty::Active: {
                bool active = v.x >= 0.5f;
                // Calls SetActive only on a change, not on every frame the value is held.
                if (object->activeSelf() != active) object->SetActive(active);
                break;
            }
            case TrackProperty::Color:
                // A target that is not a component (the UI's own finder) has no Ref to check.
                if (slot.component.Identity() == nullptr || slot.component) slot.color->SetColor(v);
                break;
            case TrackProperty::Alpha:
                if (slot.component.Identity() == nullptr || slot.component) {
                    // Reads the colour back and replaces only its alpha, so the red, green and
                    // blue set by an earlier colour track survive. A colour track listed after
                    // this one overwrites the alpha again.
                    Vector4 c = slot.color->GetColor();
                    c.a = v.x;
                    slot.color->SetColor(c);
                }
                break;
            case TrackProperty::AnchoredPosition:
                if (slot.component.Identity() == nullptr || slot.component)
                    slot.anchored->SetAnchoredPosition(Vector2(v));
                break;
        }
    }
}

}  // namespace engine
