// RegisterUiComponents: makes every UI component type usable in templates, with readable fields,
// and the node member "rect" for RectTransforms. Idempotent; the app calls it at start-up.
#pragma once

namespace engine {

void RegisterUiComponents();

}  // namespace engine
