// RegisterAnimComponents: makes the animation components (Animator, SkeletonGraphic,
// ParticleSystem) known to templates with their field readers. Called once by the app at start-up
// and by tests; calling it again changes nothing.
#pragma once

namespace engine {

void RegisterAnimComponents();

}  // namespace engine
