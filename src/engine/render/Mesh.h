// Mesh: triangle geometry in model space (positions, normals, uvs, indices) that a renderer uploads
// on first use and caches under the mesh's RenderId. Not a scene object: components own meshes (or
// use the shared primitives) and hand them to Renderer::DrawMesh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/RenderId.h"

namespace engine::render {

class Mesh {
  public:
    // Triangles list indices into the vertex arrays; a triangle (a, b, c) faces the side from which it
    // appears clockwise, and cross(b - a, c - a) points out of that side (the convention of the game's
    // content). normals and uvs are optional; when present they have one entry per position.
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;

    std::uint64_t Id() const { return id.Value(); }
    std::uint32_t Version() const { return version; }
    // Call after changing the arrays of a mesh that was drawn already: the GPU copy is refreshed.
    void MarkChanged() { ++version; }

    // Empty when the mesh can be drawn; otherwise what is wrong with it, in one line.
    std::string Problem() const;

    // Smallest and largest position (zero for an empty mesh).
    glm::vec3 BoundsMin() const;
    glm::vec3 BoundsMax() const;

  private:
    RenderId id;
    std::uint32_t version = 0;
};

}  // namespace engine::render
