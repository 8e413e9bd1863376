// FrameQueue: one frame's draws as the Renderer front end has checked, classified and sorted them,
// ready for a back end to execute in pass order. Internal to the render module: components call
// Renderer, never this.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Camera.h"
#include "engine/render/RenderTypes.h"

namespace engine::render {

class Mesh;
class Texture;

struct MeshCommand {
    const Mesh* mesh = nullptr;
    const Texture* texture = nullptr;  // null: untextured (also when the texture was unusable)
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    float hit = 0.0f;           // 0..1
    float outlineWidth = 0.0f;  // pixels; 0: no outline
    bool mirrored = false;      // the model matrix turns the mesh inside out (front faces flip)
};

struct QuadCommand {
    const Texture* texture = nullptr;
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    glm::vec4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    bool depthTest = true;
};

// One entry of the transparent pass: a mesh or a quad, already in back-to-front order.
struct TransparentItem {
    enum class Kind : std::uint8_t { Mesh, Quad };
    Kind kind = Kind::Mesh;
    std::uint32_t index = 0;  // into transparentMeshes or quads
    glm::vec3 sortPoint{0.0f};
    float depth = 0.0f;       // distance of sortPoint in front of the camera
    std::uint32_t order = 0;  // submission order, to break ties
};

struct ShadowCommand {
    glm::vec3 center{0.0f};  // on the shadow plane
    float radius = 0.0f;
};

// Instances drawn with one instanced draw: they share the mesh, the texture and the winding (and, for
// opaque meshes, whether they are outlined).
struct MeshBatch {
    std::uint32_t first = 0;  // opaque: into opaqueOrder; transparent: into transparent
    std::uint32_t count = 0;
    bool outlined = false;
};

// A run of neighbours in the sorted transparent pass of one kind that one instanced draw can take in
// order: meshes sharing mesh, texture and winding, or quads sharing texture and depth test.
struct TransparentBatch {
    TransparentItem::Kind kind = TransparentItem::Kind::Mesh;
    std::uint32_t first = 0;  // into transparent
    std::uint32_t count = 0;
};

// A run of UI triangles sharing a texture and a scissor rectangle.
struct UIBatch {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    const Texture* texture = nullptr;
    bool scissored = false;
    ScissorRect scissor;
};

struct FrameQueue {
    FrameSettings settings;
    Camera camera;
    DirectionalLight light;
    std::vector<MeshCommand> opaque;
    std::vector<MeshCommand> transparentMeshes;
    std::vector<QuadCommand> quads;
    std::vector<TransparentItem> transparent;  // sorted at the end of the frame
    std::vector<std::uint32_t> opaqueOrder;    // opaque grouped by batch (submission order kept within)
    std::vector<MeshBatch> opaqueBatches;
    std::vector<TransparentBatch> transparentBatches;
    std::vector<ShadowCommand> shadows;
    std::vector<UIVertex> uiVertices;
    std::vector<std::uint32_t> uiIndices;  // already offset into uiVertices
    std::vector<UIBatch> uiBatches;

    // Empties the lists but keeps their storage, so a steady frame allocates nothing.
    void Clear();
};

}  // namespace engine::render
