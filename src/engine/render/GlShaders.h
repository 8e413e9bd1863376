// GlShaders: the GLSL of the GL back end and the compile/link step. Each body is written once and
// given the "#version 330 core" or "#version 300 es" header when compiled. GL back end only.
#pragma once

#include <string_view>

namespace engine::render::shaders {

struct Source {
    std::string_view name;
    std::string_view vertex;
    std::string_view fragment;
    std::string_view prelude = {};  // lines (defines) placed before both bodies
};

extern const Source kLit;            // lit meshes: Lambert with a soft wrap, hit flash, gamma
extern const Source kLitUntextured;  // the same for meshes without a texture: no uv, no sample
extern const Source kOutline;        // back faces pushed out along smooth normals by a width in pixels
extern const Source kShadow;         // soft round blob on the ground
extern const Source kQuad;           // unlit textured world quads
extern const Source kSky;            // full-screen vertical gradient
extern const Source kUI;             // pixel-space UI triangles

// The name of the per-frame uniform block every program declares, and its binding point.
inline constexpr const char* kFrameBlock = "Frame";
inline constexpr unsigned int kFrameBlockBinding = 0;

// A linked program, or 0 after logging the shader or link log.
unsigned int CompileProgram(const Source& source, bool gles);

}  // namespace engine::render::shaders
