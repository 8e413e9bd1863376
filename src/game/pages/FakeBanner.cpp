#include "game/pages/FakeBanner.h"

#include "engine/app/Platform.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

void FakeBanner::Awake() {
    if (!engine::Platform::IsDevelopmentBuild() && !engine::Platform::IsEditor()) Destroy(gameObject());
}

void FakeBanner::Update(float) {
    // Last among its siblings: drawn above every page of the canvas.
    gameObject()->SetAsLastSibling();
}

void RegisterSidePageComponents() {
    engine::ComponentRegistry::Register<FakeBanner>();
}
