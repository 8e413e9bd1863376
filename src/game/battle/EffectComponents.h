// Small self-animating components that object and page templates carry: a countdown ring, a spin
// about z, a camera-facing billboard, a timed self-destruction and a one-sided UI outline. No game code
// calls them; they run from their object's own lifecycle.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"

// A countdown ring: full when shown, empty and hidden after 20 seconds.
class CircleWork : public engine::Component {
    MUSTER_COMPONENT(CircleWork)

  public:
    static constexpr float kRestartTime = 20.0f;
    engine::Ref<engine::ui::Image> cd;  // the first child's image
    float liveTime = 20.0f;
    float currentTime = 20.0f;

  protected:
    void Start() override;
    void OnEnable() override;
    void Update(float deltaTime) override;
};

// Spins about its local z axis at `speed` degrees per second.
class RotateSelf : public engine::Component {
    MUSTER_COMPONENT(RotateSelf)

  public:
    float speed = 45.0f;
    float zValue = 0.0f;

  protected:
    void Update(float deltaTime) override;
};

// Keeps its world rotation equal to the main camera's.
class ChangeRotator : public engine::Component {
    MUSTER_COMPONENT(ChangeRotator)

  protected:
    void Update(float deltaTime) override;

  private:
    // What the last turn was worked out from, and what it wrote: while the camera, the parent and the
    // written angles all hold, the same sum would write the same angles again (a billboard mostly holds).
    engine::Quaternion lastView{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Quaternion lastParent{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Vector3 lastWritten{0.0f};
    bool hadParent = false;
    bool turned = false;
};

// Destroys its own object `liveTime` seconds after it was created.
class DestroySelf : public engine::Component {
    MUSTER_COMPONENT(DestroySelf)

  public:
    float liveTime = 3.0f;

  protected:
    void Awake() override;
};

// An outline on one side only: a single copy of the element's triangles, offset by the effect
// distance and tinted with the effect colour, drawn behind it. The scratch list comes from a pool.
class OutlineSub : public engine::ui::Outline {
    MUSTER_COMPONENT(OutlineSub)

  public:
    void ModifyMesh(engine::ui::VertexHelper& vh) override;
};

// Makes the battle's components known to templates (Bullet and Role are added by code only).
void RegisterBattleComponents();
