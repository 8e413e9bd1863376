// HitRecoil: a struck fighter's figure jolts briefly away from the blow and springs back. Visual only:
// it moves the "model" part after the animator has posed it, never the fighter's own position, which
// the battle measures. Role adds it on the first hit.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

class HitRecoil : public engine::Component {
    MUSTER_COMPONENT(HitRecoil)

  public:
    static constexpr float kDistance = 0.28f;  // ground units at the peak
    static constexpr float kSeconds = 0.18f;

    // A blow from a fighter standing at `fromWorld`.
    void Play(const engine::Vector3& fromWorld);
    // The offset added to the figure this frame (zero when at rest).
    const engine::Vector3& CurrentOffset() const { return offset; }

  protected:
    void LateUpdate(float deltaTime) override;

  private:
    engine::Vector3 direction{0.0f};  // in the fighter's own space, unit length
    engine::Vector3 offset{0.0f};
    engine::Vector3 lastWritten{0.0f};
    float timeLeft = 0.0f;
    bool applied = false;
    // The figure that jolts, found once (a copy checks it is its own).
    engine::Ref<engine::GameObject> model;
};
