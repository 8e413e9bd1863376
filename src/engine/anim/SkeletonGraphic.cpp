/*
 * Plays named clips on the objects below a UI object, and can put those objects back into a stored
 * setup pose. SkeletonPose and SkeletonAnimationState hold no data but a reference to the
 * SkeletonGraphic, whose playback fields they read and change, so they must not outlive it.
 * SetAnimation picks a clip and shows its first frame; Advance then moves the time, applies the
 * clip through the binding and reports finished passes to listeners.
 */
#include "engine/anim/SkeletonGraphic.h"

#include <algorithm>

#include "engine/anim/IColorTarget.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace engine {

// Copies the setup data only. Playback, the binding to the source's objects and the listeners are
// left out, so a copy begins idle.
SkeletonGraphic::SkeletonGraphic(const SkeletonGraphic& other)
    : Component(other),
      bones(other.bones),
      slots(other.slots),
      animations(other.animations),
      startingAnimation(other.startingAnimation),
      startingLoop(other.startingLoop),
      timeScale(other.timeScale) {}

GameObject* SkeletonGraphic::Resolve(const std::string& path) const {
    GameObject* root = gameObject();
    if (root == nullptr) return nullptr;
    GameObject* found = path.empty() ? root : root->FindByPath(path);
    if (found == nullptr)
        Log::Warning("SkeletonGraphic on " + root->Path() + ": no object at '" + path + "'");
    return found;
}

const AnimationClip* SkeletonGraphic::FindAnimation(std::string_view name) const {
    for (const auto& clip : animations)
        if (clip.name == name) return &clip;
    return nullptr;
}

void SkeletonGraphic::Start() {
    // A clip chosen before Start takes precedence over the starting animation.
    if (!startingAnimation.empty() && playing < 0)
        AnimationState().SetAnimation(0, startingAnimation, startingLoop);
}

void SkeletonGraphic::Advance(float deltaTime) {
    if (playing < 0 || complete) return;
    // `playing` indexes the list unchecked, so the entry must stay in place while its clip plays.
    const AnimationClip& clip = animations[static_cast<size_t>(playing)];
    if (!binding.IsBoundTo(clip))
        binding.Bind(clip, *gameObject(), "SkeletonGraphic on " + gameObject()->Path());
    float step = deltaTime * timeScale;
    // Written as a negation so that NaN becomes 0 as well as negative steps; playback never runs
    // backwards.
    if (!(step > 0.0f)) step = 0.0f;
    time += step;
    int passesEnded = 0;
    // Handled apart because the loop below could never use up a length of zero. A looping clip of
    // this kind ends one pass per call.
    if (clip.length <= 0.0f) {
        passesEnded = 1;
        time = 0.0f;
    } else if (loop) {
        // A long step may span several passes: with length 0.5, reaching 1.1 leaves 0.1 and counts
        // two.
        while (time >= clip.length) {
            time -= clip.length;
            ++passesEnded;
        }
    } else if (time >= clip.length) {
        time = clip.length;
        passesEnded = 1;
    }
    binding.Apply(time);
    if (passesEnded == 0) return;
    // Set before the listeners run, so they already see IsComplete, and a clip they start is not
    // marked complete afterwards.
    if (!loop) complete = true;
    // A listener may destroy this component, so the loop checks that it is alive before each call.
    Ref<Component> self(this);
    std::string name = clip.name;  // a listener may start another clip
    for (int i = 0; i < passesEnded && self.IsAlive(); ++i) completed.Invoke(name);
}

void SkeletonPose::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void SkeletonPose::SetBonesToSetupPose() {
    for (const auto& bone : owner.bones) {
        // Bones that cannot be found are skipped after Resolve's warning, and the rest are still
        // posed.
        if (GameObject* object = owner.Resolve(bone.path)) {
            object->transform().SetLocalPositionAndRotation(bone.position, bone.rotation);
            object->transform().SetLocalScale(bone.scale);
        }
    }
}

void SkeletonPose::SetSlotsToSetupPose() {
    for (const auto& slot : owner.slots) {
        GameObject* object = owner.Resolve(slot.path);
        if (object == nullptr) continue;
        if (slot.color) {
            if (auto* target = object->GetComponent<IColorTarget>()) {
                target->SetColor(*slot.color);
            } else {
                Log::Warning("SkeletonGraphic on " + owner.gameObject()->Path() + ": slot '" + slot.path +
                             "' has a colour but no coloured component");
            }
        }
        // Skips the call when the flag already matches.
        if (object->activeSelf() != slot.active) object->SetActive(slot.active);
    }
}

bool SkeletonAnimationState::SetAnimation(int track, std::string_view animationName, bool loop) {
    std::string owned =
        owner.gameObject() != nullptr ? owner.gameObject()->Path() : std::string("(detached)");
    if (track != 0) {
        Log::Warning("SkeletonGraphic on " + owned + ": only track 0 exists; SetAnimation ignored");
        // Both failure returns come before any change, so a clip already playing carries on.
        return false;
    }
    const AnimationClip* clip = owner.FindAnimation(animationName);
    if (clip == nullptr) {
        Log::Warning("SkeletonGraphic on " + owned + ": no animation named '" + std::string(animationName) +
                     "'");
        return false;
    }
    // The pointer came from this same vector, so the subtraction gives its index.
    owner.playing = static_cast<int>(clip - owner.animations.data());
    owner.loop = loop;
    owner.complete = false;
    owner.time = 0.0f;
    owner.binding.Clear();
    // The first frame shows at once, as the setup pose it replaces would.
    if (owner.gameObject() != nullptr) {
        owner.binding.Bind(*clip, *owner.gameObject(), "SkeletonGraphic on " + owned);
        owner.binding.Apply(0.0f);
    }
    return true;
}

// Stops without telling the listeners. Afterwards IsComplete and IsPlaying are both false, since
// each needs a chosen clip.
void SkeletonAnimationState::ClearTrack(int track) {
    if (track != 0) return;
    owner.playing = -1;
    owner.complete = false;
    owner.binding.Clear();
}

bool SkeletonAnimationState::IsComplete(int track) const {
    return track == 0 && owner.playing >= 0 && owner.complete;
}

bool SkeletonAnimationState::IsPlaying(int track) const {
    return track == 0 && owner.playing >= 0 && !owner.complete;
}

// The listeners belong to the component, not to this view, so they outlast it and stay through
// clip changes; keep the returned id to remove one.
int SkeletonAnimationState::AddCompleteListener(std::function<void(std::string_view)> listener) {
    return owner.completed.Add(std::move(listener));
}

void SkeletonAnimationState::RemoveCompleteListener(int id) {
    owner.completed.Remove(id);
}

}  // namespace engine
