// GlRenderer: the OpenGL back end (3.3 core or GLES 3.0, picked from the current context). Not a window:
// open an engine::Window first; destroy the renderer before the window, since it frees GL objects.
#pragma once

#include <memory>

#include "engine/render/Renderer.h"

namespace engine::render {

// Needs a current GL context. Returns null (logged) when the context is too old or a shader fails.
std::unique_ptr<Renderer> CreateGlRenderer();

}  // namespace engine::render
