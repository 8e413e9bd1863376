// SDKManager: the object the SDKs of the run hang on, made by GameConfig from the built-in template
// "SDKManager". It keeps its object alive across scene changes and starts analytics (VelkController).
// Not the services themselves (AdsController, AnalyticsController, OnLineConfig).
#pragma once

#include "engine/core/Component.h"

class SDKManager : public engine::Component {
    MUSTER_COMPONENT(SDKManager)

  public:
    // Makes the type known to templates. Safe to repeat.
    static void RegisterComponent();

  protected:
    void Awake() override;
};
