// RenderTypes: the plain values a frame is described with (frame settings, the light, world quads, UI
// vertices, scissor rectangles, per-pass counts). No behaviour and no GL here.
#pragma once

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

namespace engine::render {

class Texture;

// Colours are RGBA with straight alpha in display (sRGB) values, as a colour picker shows them.
struct FrameSettings {
    int width = 0;  // drawable size in pixels; 0 or less: the frame is recorded but not drawn
    int height = 0;
    glm::vec4 skyTop{0.55f, 0.78f, 0.98f, 1.0f};     // background at the top edge ...
    glm::vec4 skyBottom{0.55f, 0.78f, 0.98f, 1.0f};  // ... and at the bottom; equal: a plain clear
    float shadowPlaneY = 0.0f;                       // height of the ground that blob shadows lie on
    float shadowOpacity = 0.45f;                     // darkness at the centre of a blob shadow, 0..1
};

struct DirectionalLight {
    // Defaults: high and to the left behind the camera, so tops are brightest, fronts middling and the
    // right-hand sides darkest: boxes read as solids.
    glm::vec3 direction{0.4f, -1.0f, 0.35f};  // the way the light travels; need not be unit length
    glm::vec3 color{1.0f, 0.96f, 0.9f};
    float intensity = 1.0f;
    glm::vec3 ambient{0.38f, 0.4f, 0.47f};  // added to every lit surface
};

struct MeshDrawOptions {
    // Above 0: a soft round shadow of this radius (world units) on the shadow plane, under the model's
    // origin.
    float blobShadowRadius = 0.0f;
};

// A textured or coloured rectangle in the world, drawn unlit in the transparent pass (world-space
// canvases, billboards, effects). The unit quad spans x and y from -0.5 to 0.5 at z = 0; the model
// matrix places, turns and sizes it. Both sides are drawn.
struct WorldQuad {
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    const Texture* texture = nullptr;          // not owned; must outlive the frame
    glm::vec4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};  // uv at the bottom-left (x, y) and top-right (z, w) corners
    bool depthTest = true;                     // false: drawn over the scene regardless of depth
    // The world point it is sorted by; quads sharing one (the parts of one canvas) keep their
    // submission order. Default: the quad's centre.
    std::optional<glm::vec3> sortPoint;
};

struct UIVertex {
    glm::vec2 position{0.0f};  // pixels, origin at the bottom-left of the frame, y up
    glm::vec2 uv{0.0f};
    glm::u8vec4 color{255};  // straight alpha
};

// Pixels, origin at the bottom-left of the frame, y up.
struct ScissorRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScissorRect&) const = default;
};

// What one frame drew, per pass. Both back ends count the same way.
struct FrameStats {
    int opaque = 0;       // opaque meshes
    int outlines = 0;     // of those, with an outline
    int shadows = 0;      // blob shadows
    int transparent = 0;  // transparent meshes and world quads
    int worldQuads = 0;   // of those, world quads
    int ui = 0;           // accepted DrawUI calls
    int uiBatches = 0;    // UI draw calls after merging neighbours with the same texture and scissor
    int drawCalls = 0;    // draw calls of the whole frame: sky, mesh and outline instance batches,
                          // one for all shadows, transparent runs, UI batches
    int rejected = 0;     // draws refused for bad input (each logged)
    int meshUploads = 0;  // meshes sent to the GPU this frame (first use or changed)
    int textureUploads = 0;
};

}  // namespace engine::render
