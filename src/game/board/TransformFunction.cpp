/*
 * Turns the text message "DoPlayStartSkeleton" into a call on the parent object's ShowInfoPage;
 * without a parent or that component nothing happens.
 */
#include "game/board/TransformFunction.h"

#include "engine/core/GameObject.h"
#include "game/board/ShowInfoPage.h"

void TransformFunction::DoPlayStartSkeleton() {
    engine::GameObject* parent = gameObject()->parent();
    if (parent == nullptr) return;
    if (auto* page = parent->GetComponent<ShowInfoPage>()) page->PlayStartSkeleton();
}

void TransformFunction::OnMessage(std::string_view message) {
    if (message == "DoPlayStartSkeleton") DoPlayStartSkeleton();
}
