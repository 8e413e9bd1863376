// SkeletonGraphic: a one-shot UI "skeleton" player: bones (objects below this one, by path) with a
// setup pose, slots (objects with a colour and an active flag) with a setup look, and named clips
// (AnimationClip) played on track 0 in Update with the game delta. Not a general skeletal mesh
// system: nothing is skinned, each bone is an object.
//
// Use: Skeleton().SetToSetupPose(); AnimationState().SetAnimation(0, "animation", false);
// then AnimationState().IsComplete() or a complete listener.
//
// Template fields:
//   "bones": [{"path": "a/b", "position": [x,y,z], "rotation": [x,y,z], "scale": [x,y,z]}],
//   "slots": [{"path": "a/b/img", "color": [r,g,b,a], "active": true}],
//   "animations": [ ...clips... ]  (AnimationClip.h; "name" is how SetAnimation finds them),
//   "startingAnimation": "animation", "startingLoop": false, "timeScale": 1
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Signal.h"
#include "engine/math/Math.h"

namespace engine {

class SkeletonGraphic;

struct SkeletonBone {
    std::string path;  // "" is the skeleton's own object
    Vector3 position{0.0f};
    Vector3 rotation{0.0f};  // Euler degrees
    Vector3 scale{1.0f};
};

struct SkeletonSlot {
    std::string path;
    std::optional<Vector4> color;  // written through the object's IColorTarget when given
    bool active = true;
};

// The pose half of the widget (a view; cheap to make).
class SkeletonPose {
  public:
    explicit SkeletonPose(SkeletonGraphic& owner) : owner(owner) {}
    void SetToSetupPose();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();

  private:
    SkeletonGraphic& owner;
};

// The playback half of the widget (a view; cheap to make). Only track 0 exists.
class SkeletonAnimationState {
  public:
    explicit SkeletonAnimationState(SkeletonGraphic& owner) : owner(owner) {}
    // Starts the named clip from its beginning; false (logged) for an unknown clip or track.
    bool SetAnimation(int track, std::string_view animationName, bool loop);
    void ClearTrack(int track);
    // A once-clip that reached its end (and stays on its last frame).
    bool IsComplete(int track = 0) const;
    bool IsPlaying(int track = 0) const;
    // Called with the clip's name each time a pass ends (once for a once-clip).
    int AddCompleteListener(std::function<void(std::string_view animation)> listener);
    void RemoveCompleteListener(int id);

  private:
    SkeletonGraphic& owner;
};

class SkeletonGraphic : public Component {
    MUSTER_COMPONENT(SkeletonGraphic)

  public:
    SkeletonGraphic() = default;
    SkeletonGraphic(const SkeletonGraphic& other);

    SkeletonPose Skeleton() { return SkeletonPose(*this); }
    SkeletonAnimationState AnimationState() { return SkeletonAnimationState(*this); }

    std::vector<SkeletonBone> bones;
    std::vector<SkeletonSlot> slots;
    std::vector<AnimationClip> animations;
    std::string startingAnimation;
    bool startingLoop = false;
    float timeScale = 1.0f;

    const AnimationClip* FindAnimation(std::string_view name) const;
    // Advances playback (Update calls it with the game delta).
    void Advance(float deltaTime);

  protected:
    void Start() override;
    void Update(float deltaTime) override { Advance(deltaTime); }

  private:
    friend class SkeletonPose;
    friend class SkeletonAnimationState;

    GameObject* Resolve(const std::string& path) const;

    int playing = -1;  // index into animations
    bool loop = false;
    bool complete = false;
    float time = 0.0f;
    ClipBinding binding;
    Signal<std::string_view> completed;
};

}  // namespace engine
