#include "game/services/SDKManager.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "game/services/AdsController.h"
#include "game/services/SDKID.h"
#include "game/services/VelkController.h"
#include "game/services/VelkDesktopPlatform.h"

void SDKManager::RegisterComponent() {
    engine::ComponentRegistry::Register<SDKManager>();
}

void SDKManager::Awake() {
    // Made as a root, it lives for the whole run, not for one scene; under a parent it lives with it.
    engine::GameObject* self = gameObject();
    if (self->parent() == nullptr && self->scene() != &engine::SceneManager::PersistentScene())
        engine::SceneManager::DontDestroyOnLoad(self);
    SDKID::InitIDs();
    // Analytics start-up step; a test that installed its own platform keeps it.
    VelkController::Init(VelkController::platform ? VelkController::platform : VelkDesktopPlatform::Create());
    AdsController::Init();
}
