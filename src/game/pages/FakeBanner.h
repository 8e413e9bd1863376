// FakeBanner: a placeholder where the banner advertisement would show, kept on top of its canvas in
// development builds and the editor and removed everywhere else. Not the banner itself (AdsController).
// Also the registration of the side pages' template components.
#pragma once

#include "engine/core/Component.h"

class FakeBanner : public engine::Component {
    MUSTER_COMPONENT(FakeBanner)

  protected:
    void Awake() override;
    void Update(float deltaTime) override;
};

// Lets templates name FakeBanner; once, from RegisterGameComponents().
void RegisterSidePageComponents();
