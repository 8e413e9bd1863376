// TransformFunction: the receiver of the battle start animation's event on a direct child of the main
// page: DoPlayStartSkeleton hands over to the page's skeleton start. No state of its own.
#pragma once

#include <string_view>

#include "engine/core/Component.h"

class TransformFunction : public engine::Component {
    MUSTER_COMPONENT(TransformFunction)

  public:
    void DoPlayStartSkeleton();
    void OnMessage(std::string_view message) override;
};
