// ScriptPath: finds scene objects by the paths scripts and tests write.
//   "A/B/C"    a root A (scenes in load order, then the persistent scene),
//              its child B, B's child C.
//   "//NAME"   the first object named NAME anywhere: depth first, sibling
//              order, scenes in order; "A//NAME" the first one below A.
// A segment matches a name with or without a trailing '@' ("info" finds
// "info@"). Inactive objects are found too. When several objects match a
// segment, the first that completes the whole path wins. Not for game code:
// game code keeps references or uses GameObject::Find.
#pragma once

#include <string_view>

namespace engine {

class GameObject;

class ScriptPath {
  public:
    // nullptr when nothing matches or the path is malformed (empty, or with
    // an empty segment such as "a//" or "a/").
    static GameObject* Find(std::string_view path);
    static bool IsWellFormed(std::string_view path);
    // Does `name` answer to `segment` (equal, or equal up to a trailing '@')?
    static bool NameMatches(std::string_view name, std::string_view segment);
};

}  // namespace engine
