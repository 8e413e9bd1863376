/*
 * Connects three animation components to the template system by registering one reader function
 * for each. A reader receives the component and its JSON fields, and copies values into it through
 * the PrefabReadContext, which also takes the warnings. Values with a fixed set of words, nested
 * lists and inline assets are handled by hand here. The readers share no state, so the order of
 * registration does not matter to them.
 */
#include "engine/anim/RegisterAnimComponents.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/anim/SkeletonGraphic.h"
#include "engine/core/ComponentRegistry.h"

namespace engine {
namespace {

// Names the template and node as the source of inline data, so that messages about an embedded
// controller or clip can be traced to their place.
std::string Where(const PrefabReadContext& context) {
    return context.sourcePath() + " node " + context.nodePath();
}

void ReadAnimator(Animator& animator, const nlohmann::json& fields, PrefabReadContext& context) {
    if (auto it = fields.find("controller"); it != fields.end()) {
        // A string is passed on as an asset path, while an object is parsed on the spot as a
        // controller belonging to this template.
        if (it->is_string()) {
            animator.SetControllerPath(it->get<std::string>());
        } else if (it->is_object()) {
            // FromJson logs its own error and returns null for bad data; the animator then keeps
            // whatever controller it had.
            if (auto controller = AnimatorController::FromJson(*it, Where(context)))
                animator.SetController(std::move(controller));
        } else {
            context.Warn("field 'controller' ignored: expected an asset path or a controller object");
        }
    }
    context.Read(fields, "speed", animator.speed);
    // Read into a local so that SetEnabled runs only when the template really gives a value; the
    // initial true is never applied by itself.
    bool enabled = true;
    if (context.Read(fields, "enabled", enabled)) animator.SetEnabled(enabled);
}

void ReadSkeleton(SkeletonGraphic& skeleton, const nlohmann::json& fields, PrefabReadContext& context) {
    if (auto it = fields.find("bones"); it != fields.end()) {
        // A value that is not an array is replaced by an empty one, so it adds no bones and gives
        // no warning here. Entries are appended to those already in the component.
        for (const auto& b : it->is_array() ? *it : nlohmann::json::array()) {
            if (!b.is_object()) {
                context.Warn("a bone that is not an object was skipped");
                continue;
            }
            SkeletonBone bone;
            context.Read(b, "path", bone.path);
            context.Read(b, "position", bone.position);
            context.Read(b, "rotation", bone.rotation);
            context.Read(b, "scale", bone.scale);
            skeleton.bones.push_back(std::move(bone));
        }
    }
    if (auto it = fields.find("slots"); it != fields.end()) {
        for (const auto& s : it->is_array() ? *it : nlohmann::json::array()) {
            if (!s.is_object()) {
                context.Warn("a slot that is not an object was skipped");
                continue;
            }
            SkeletonSlot slot;
            context.Read(s, "path", slot.path);
            // The slot's colour is optional, so it is set only after a successful read. Without
            // one it stays empty, and the setup pose leaves the object's colour alone.
            Vector4 color(1.0f);
            if (context.Read(s, "color", color)) slot.color = color;
            context.Read(s, "active", slot.active);
            skeleton.slots.push_back(std::move(slot));
        }
    }
    if (auto it = fields.find("animations"); it != fields.end()) {
        // Clips that fail to parse are left out and the others keep their order. Where two share a
        // name, lookup finds the earlier one.
        for (const auto& a : it->is_array() ? *it : nlohmann::json::array())
            if (auto clip = AnimationClip::FromJson(a, Where(context)))
                skeleton.animations.push_back(std::move(*clip));
    }
    context.Read(fields, "startingAnimation", skeleton.startingAnimation);
    context.Read(fields, "startingLoop", skeleton.startingLoop);
    context.Read(fields, "timeScale", skeleton.timeScale);
}

void ReadParticles(ParticleSystem& system, const nlohmann::json& fields, PrefabReadContext& context) {
    context.Read(fields, "count", system.count);
    context.Read(fields, "bursts", system.bursts);
    context.Read(fields, "duration", system.duration);
    context.Read(fields, "lifetime", system.lifetime);
    context.Read(fields, "startSpeed", system.startSpeed);
    context.Read(fields, "spreadAngle", system.spreadAngle);
    context.Read(fields, "gravity", system.gravity);
    context.Read(fields, "startSize", system.startSize);
    context.Read(fields, "endSize", system.endSize);
    context.Read(fields, "startColor", system.startColor);
    context.Read(fields, "endColor", system.endColor);
    context.Read(fields, "radius", system.radius);
    context.Read(fields, "playOnAwake", system.playOnAwake);
    context.Read(fields, "seed", system.seed);
    // One buffer serves both word fields. That works because each block looks at it only when its
    // own Read succeeded, so a shape word is never taken for a space.
    std::string text;
    if (context.Read(fields, "shape", text)) {
        if (text == "point") {
            system.shape = ParticleShape::Point;
        } else if (text == "sphere") {
            system.shape = ParticleShape::Sphere;
        } else {
            // An unknown word leaves the field at its current value, and reading goes on.
            context.Warn("field 'shape' ignored: expected \"point\" or \"sphere\"");
        }
    }
    if (context.Read(fields, "space", text)) {
        if (text == "world") {
            system.space = ParticleSpace::World;
        } else if (text == "local") {
            system.space = ParticleSpace::Local;
        } else {
            context.Warn("field 'space' ignored: expected \"world\" or \"local\"");
        }
    }
    // Checked after reading, so a template with -5 gets a warning and emits nothing. A burst
    // number below 1 needs no such step, because ParticleSystem raises it to 1 when it plays.
    if (system.count < 0) {
        context.Warn("field 'count' must be 0 or more; 0 used");
        system.count = 0;
    }
}

}  // namespace

// Each component type is paired with the reader that takes that same type, so a new animation
// component needs both a reader above and a line here.
void RegisterAnimComponents() {
    ComponentRegistry::Register<Animator>(ReadAnimator);
    ComponentRegistry::Register<SkeletonGraphic>(ReadSkeleton);
    ComponentRegistry::Register<ParticleSystem>(ReadParticles);
}

}  // namespace engine
