// VertexHelper: the vertex and index lists a Graphic builds its mesh into, in the graphic's local
// rect units (y up), before the canvas places them on screen. Mesh effects (BaseMeshEffect) edit it
// in place. Storage is reused across rebuilds: Clear() keeps the capacity, so a steady rebuild does
// not allocate. Not a render type: the canvas converts it to renderer vertices.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/math/Math.h"

namespace engine::ui {

struct UiVertex {
    Vector2 position{0.0f};
    Vector2 uv{0.0f};
    glm::u8vec4 color{255};
    // Which of the graphic's textures the triangle samples (text pages); the first vertex of a
    // triangle decides.
    std::uint8_t textureSlot = 0;
};

class VertexHelper {
  public:
    void Clear() {
        vertexList.clear();
        indexList.clear();
    }
    int currentVertCount() const { return static_cast<int>(vertexList.size()); }
    int currentIndexCount() const { return static_cast<int>(indexList.size()); }

    std::uint32_t AddVert(const UiVertex& v) {
        vertexList.push_back(v);
        return static_cast<std::uint32_t>(vertexList.size() - 1);
    }
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        indexList.push_back(a);
        indexList.push_back(b);
        indexList.push_back(c);
    }
    // Corners in order around the quad (bottom-left, top-left, top-right, bottom-right).
    void AddQuad(const UiVertex& v0, const UiVertex& v1, const UiVertex& v2, const UiVertex& v3) {
        auto first = AddVert(v0);
        AddVert(v1);
        AddVert(v2);
        AddVert(v3);
        AddTriangle(first, first + 1, first + 2);
        AddTriangle(first + 2, first + 3, first);
    }

    // Direct access for effects; indices refer to vertices().
    std::vector<UiVertex>& vertices() { return vertexList; }
    std::vector<std::uint32_t>& indices() { return indexList; }
    const std::vector<UiVertex>& vertices() const { return vertexList; }
    const std::vector<std::uint32_t>& indices() const { return indexList; }

  private:
    std::vector<UiVertex> vertexList;
    std::vector<std::uint32_t> indexList;
};

// A shared pool of reusable lists, so an effect that needs scratch space per rebuild takes one and
// gives it back instead of allocating. Lists come back empty, capacity kept. Main thread only.
template <class T>
class ListPool {
  public:
    static std::vector<T> Get() {
        auto& free = FreeLists();
        if (free.empty()) return {};
        std::vector<T> list = std::move(free.back());
        free.pop_back();
        return list;
    }
    static void Release(std::vector<T>&& list) {
        list.clear();
        FreeLists().push_back(std::move(list));
    }
    static int FreeCount() { return static_cast<int>(FreeLists().size()); }

  private:
    static std::vector<std::vector<T>>& FreeLists() {
        static std::vector<std::vector<T>> lists;
        return lists;
    }
};

}  // namespace engine::ui
