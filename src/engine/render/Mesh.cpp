/*
 * Checks mesh arrays before they are used for drawing and computes their bounds by scanning the
 * positions on each call.
 */
#include "engine/render/Mesh.h"

namespace engine::render {

std::string Mesh::Problem() const {
    // Checks run from cheap to costly and the first failure is reported. Later ones lean on
    // earlier ones: the index loop compares against a position count already known to be above
    // zero.
    if (positions.empty()) return "mesh has no positions";
    if (indices.empty() || indices.size() % 3 != 0) {
        return "mesh index count " + std::to_string(indices.size()) + " is not a positive multiple of 3";
    }
    if (!normals.empty() && normals.size() != positions.size()) {
        return "mesh has " + std::to_string(normals.size()) + " normals for " +
               std::to_string(positions.size()) + " positions";
    }
    if (!uvs.empty() && uvs.size() != positions.size()) {
        return "mesh has " + std::to_string(uvs.size()) + " uvs for " + std::to_string(positions.size()) +
               " positions";
    }
    for (std::uint32_t index : indices) {
        if (index >= positions.size()) {
            return "mesh index " + std::to_string(index) + " is out of range (" +
                   std::to_string(positions.size()) + " positions)";
        }
    }
    return {};
}

glm::vec3 Mesh::BoundsMin() const {
    if (positions.empty()) return glm::vec3(0.0f);
    // Starting from a real position rather than zero keeps the origin out of the box when the mesh
    // lies away from it.
    glm::vec3 result = positions.front();
    for (const glm::vec3& p : positions) result = glm::min(result, p);
    return result;
}

glm::vec3 Mesh::BoundsMax() const {
    if (positions.empty()) return glm::vec3(0.0f);
    glm::vec3 result = positions.front();
    for (const glm::vec3& p : positions) result = glm::max(result, p);
    return result;
}

}  // namespace engine::render
