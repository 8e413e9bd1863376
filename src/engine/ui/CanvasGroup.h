// CanvasGroup: settings for a whole UI subtree: its alpha multiplies every graphic below it, and it
// can stop the subtree from being hit (blocksRaycasts) or from reacting (interactable). Not a mask.
#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

class CanvasGroup : public Component {
    MUSTER_COMPONENT(CanvasGroup)

  public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Clips the drawing and the hit testing of its object's subtree to its rect (a scroll view's
// viewport), through the renderer's scissor rectangle. Screen canvases only.
class RectMask : public Component {
    MUSTER_COMPONENT(RectMask)
};

}  // namespace engine::ui
