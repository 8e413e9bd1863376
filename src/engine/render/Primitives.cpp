#include "engine/render/Primitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>

namespace engine::render {
namespace {

// Pushing to all three arrays together keeps them the same length, as Mesh::Problem demands. The
// returned index stays valid because vertices are only appended.
std::uint32_t AddVertex(Mesh& mesh, const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv) {
    mesh.positions.push_back(position);
    mesh.normals.push_back(normal);
    mesh.uvs.push_back(uv);
    return static_cast<std::uint32_t>(mesh.positions.size() - 1);
}

// Adds (a, b, c) wound to face the side its vertex normals point to, so no generator can get the
// winding backwards. Triangles without area (at poles) are left out.
void AddTriangle(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const glm::vec3& pa = mesh.positions[a];
    // The cross product's length is twice the triangle's area, so the test below compares a
    // squared length: anything shorter than 1e-7 is dropped.
    glm::vec3 face = glm::cross(mesh.positions[b] - pa, mesh.positions[c] - pa);
    if (glm::dot(face, face) < 1e-14f) return;
    glm::vec3 outward = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
    // Swapping two corners reverses the cross product. Summing three normals gives a usable
    // direction even on curved surfaces, where no single one matches the flat face.
    if (glm::dot(face, outward) < 0.0f) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// The corners must run around the edge, in either direction, because both triangles share the
// diagonal from a to c. At a pole, where two neighbouring corners coincide, one triangle is
// dropped and the other still fills the cell.
void AddQuad(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    AddTriangle(mesh, a, b, c);
    AddTriangle(mesh, a, c, d);
}

// A grid of (columns + 1) x (rows + 1) vertices from point(column, row), two triangles per cell.
template <typename PointFn>
void AddGrid(Mesh& mesh, int columns, int rows, PointFn point) {
    // Offsets the grid's indices past vertices already in the mesh.
    auto first = static_cast<std::uint32_t>(mesh.positions.size());
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= columns; ++column) {
            auto [position, normal, uv] = point(column, row);
            AddVertex(mesh, position, normal, uv);
        }
    }
    auto at = [&](int column, int row) {
        // Vertices are stored row by row; with 4 columns a row has 5 of them, so column 2 of row 1
        // is first + 7.
        return first + static_cast<std::uint32_t>(row * (columns + 1) + column);
    };
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            AddQuad(mesh, at(column, row), at(column + 1, row), at(column + 1, row + 1), at(column, row + 1));
        }
    }
}

// What a grid callback returns. AddGrid unpacks it by position, so the order of the fields
// matters.
struct GridPoint {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

// A round grid whose odd rows sit half a column round from the even ones, so each band between two rows
// is a ring of near-equilateral triangles: on a sphere that halves the worst edge's sag against the square
// grid's long diagonals for the same triangle count. point(turn, row) gets the fraction of a turn round
// the axis. Rows 0 and `rows` are the poles, one vertex each (shaded once, not once per column); every
// other row has columns + 1 vertices, the last one on the first's position (the texture seam).
template <typename PointFn>
void AddStaggeredGrid(Mesh& mesh, int columns, int rows, PointFn point) {
    std::vector<std::uint32_t> rowStart;
    for (int row = 0; row <= rows; ++row) {
        rowStart.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
        if (row == 0 || row == rows) {
            auto [position, normal, uv] = point(0.5f, row);
            AddVertex(mesh, position, normal, uv);
            continue;
        }
        const float shift = (row % 2 == 1) ? 0.5f : 0.0f;
        for (int column = 0; column <= columns; ++column) {
            auto [position, normal, uv] =
                point((static_cast<float>(column) + shift) / static_cast<float>(columns), row);
            AddVertex(mesh, position, normal, uv);
        }
    }
    auto at = [&](int column, int row) {
        const bool pole = row == 0 || row == rows;
        return rowStart[static_cast<std::size_t>(row)] + (pole ? 0u : static_cast<std::uint32_t>(column));
    };
    // Triangles with two corners on a pole have no area and are left out by AddTriangle.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (row % 2 == 0) {
                // The upper row is shifted: its vertex `column` lies between the lower row's column and
                // column + 1.
                AddTriangle(mesh, at(column, row), at(column + 1, row), at(column, row + 1));
                AddTriangle(mesh, at(column + 1, row), at(column + 1, row + 1), at(column, row + 1));
            } else {
                AddTriangle(mesh, at(column, row), at(column + 1, row), at(column + 1, row + 1));
                AddTriangle(mesh, at(column, row), at(column + 1, row + 1), at(column, row + 1));
            }
        }
    }
}

// A flat disc of the given radius at height y facing up (+Y) or down.
void AddDisc(Mesh& mesh, int segments, float radius, float y, bool up) {
    glm::vec3 normal(0.0f, up ? 1.0f : -1.0f, 0.0f);
    std::uint32_t centre = AddVertex(mesh, glm::vec3(0.0f, y, 0.0f), normal, glm::vec2(0.5f));
    auto first = static_cast<std::uint32_t>(mesh.positions.size());
    // The rim closes on its first vertex: a flat face's uvs need no seam.
    for (int i = 0; i < segments; ++i) {
        float angle = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
        glm::vec2 rim(std::cos(angle), std::sin(angle));
        AddVertex(mesh, glm::vec3(rim.x * radius, y, rim.y * radius), normal, rim * 0.5f + 0.5f);
    }
    for (int i = 0; i < segments; ++i) {
        AddTriangle(mesh, centre, first + static_cast<std::uint32_t>(i),
                    first + static_cast<std::uint32_t>((i + 1) % segments));
    }
}

}  // namespace

Mesh MakeBox() {
    Mesh mesh;
    // Each face: its normal and two in-plane axes (u, v) whose cross is the normal's side.
    struct Face {
        glm::vec3 normal, u, v;
    };
    // Swapping u and v would turn the texture on a face but not its winding, which AddTriangle
    // decides.
    const std::array<Face, 6> faces{{
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    }};
    for (const Face& face : faces) {
        // Faces do not share corners, since each corner needs a different normal per face: 6 * 4 =
        // 24 vertices and 36 indices.
        std::array<std::uint32_t, 4> corner{};
        const std::array<glm::vec2, 4> uv{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
        for (int i = 0; i < 4; ++i) {
            glm::vec2 s = uv[static_cast<std::size_t>(i)] - 0.5f;
            // For the +X face, corner 0 has s = (-0.5, -0.5) and lands on (0.5, -0.5, -0.5), so
            // the box has side 1 around the origin.
            glm::vec3 position = face.normal * 0.5f + face.u * s.x + face.v * s.y;
            corner[static_cast<std::size_t>(i)] =
                AddVertex(mesh, position, face.normal, uv[static_cast<std::size_t>(i)]);
        }
        AddQuad(mesh, corner[0], corner[1], corner[2], corner[3]);
    }
    return mesh;
}

Mesh MakeSphere(int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Mesh mesh;
    AddStaggeredGrid(mesh, segments, rings, [&](float u, int row) {
        float v = static_cast<float>(row) / static_cast<float>(rings);
        float polar = glm::pi<float>() * (1.0f - v);  // row 0 at the bottom pole
        float azimuth = glm::two_pi<float>() * u;
        glm::vec3 normal(std::sin(polar) * std::cos(azimuth), std::cos(polar),
                         std::sin(polar) * std::sin(azimuth));
        return GridPoint{normal * 0.5f, normal, glm::vec2(u, v)};
    });
    return mesh;
}

namespace {

Mesh MakeCylinderSides(int segments, bool bottom) {
    segments = std::max(segments, 3);
    Mesh mesh;
    AddGrid(mesh, segments, 1, [&](int column, int row) {
        float u = static_cast<float>(column) / static_cast<float>(segments);
        float angle = glm::two_pi<float>() * u;
        glm::vec3 normal(std::cos(angle), 0.0f, std::sin(angle));
        float y = row == 0 ? -1.0f : 1.0f;
        return GridPoint{normal * 0.5f + glm::vec3(0.0f, y, 0.0f), normal,
                         glm::vec2(u, static_cast<float>(row))};
    });
    AddDisc(mesh, segments, 0.5f, 1.0f, true);
    if (bottom) AddDisc(mesh, segments, 0.5f, -1.0f, false);
    return mesh;
}

}  // namespace

Mesh MakeCylinder(int segments) {
    return MakeCylinderSides(segments, true);
}

Mesh MakeDisc(int segments) {
    return MakeCylinderSides(segments, false);
}

Mesh MakeCapsule(int segments, int ringsPerCap) {
    segments = std::max(segments, 3);
    ringsPerCap = std::max(ringsPerCap, 1);
    Mesh mesh;
    // A sphere cut at its equator whose halves move 0.5 apart; the two equator rings bound the side.
    int rows = ringsPerCap * 2 + 1;
    AddStaggeredGrid(mesh, segments, rows, [&](float u, int row) {
        bool top = row > ringsPerCap;
        int sphereRow = top ? row - 1 : row;
        float polar =
            glm::pi<float>() * (1.0f - static_cast<float>(sphereRow) / static_cast<float>(ringsPerCap * 2));
        float azimuth = glm::two_pi<float>() * u;
        glm::vec3 normal(std::sin(polar) * std::cos(azimuth), std::cos(polar),
                         std::sin(polar) * std::sin(azimuth));
        glm::vec3 position = normal * 0.5f + glm::vec3(0.0f, top ? 0.5f : -0.5f, 0.0f);
        return GridPoint{position, normal, glm::vec2(u, (position.y + 1.0f) * 0.5f)};
    });
    return mesh;
}

Mesh MakeCone(int segments) {
    segments = std::max(segments, 3);
    Mesh mesh;
    const float radius = 0.5f;
    const float height = 1.0f;
    // Side normals lean up by the slope; the apex gets one vertex per segment so shading stays smooth.
    auto sideNormal = [&](float angle) {
        return glm::normalize(glm::vec3(std::cos(angle) * height, radius, std::sin(angle) * height));
    };
    // Base vertices are shared by the two side triangles that meet there; the apex needs one vertex per
    // segment, each with the normal of its segment's middle, so the point does not shade as one flat colour.
    auto first = static_cast<std::uint32_t>(mesh.positions.size());
    for (int i = 0; i <= segments; ++i) {
        float angle = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
        AddVertex(mesh, glm::vec3(std::cos(angle) * radius, -0.5f, std::sin(angle) * radius),
                  sideNormal(angle), glm::vec2(static_cast<float>(i) / static_cast<float>(segments), 0.0f));
    }
    for (int i = 0; i < segments; ++i) {
        float mid = glm::two_pi<float>() * (static_cast<float>(i) + 0.5f) / static_cast<float>(segments);
        std::uint32_t apex =
            AddVertex(mesh, glm::vec3(0.0f, 0.5f, 0.0f), sideNormal(mid),
                      glm::vec2((static_cast<float>(i) + 0.5f) / static_cast<float>(segments), 1.0f));
        AddTriangle(mesh, first + static_cast<std::uint32_t>(i), first + static_cast<std::uint32_t>(i + 1),
                    apex);
    }
    AddDisc(mesh, segments, radius, -0.5f, false);
    return mesh;
}

// Flat 10 x 10 square centred on the origin and facing +Y. More cells only divide it more finely,
// 10 cells being 1 unit each; the texture still covers it exactly once.
Mesh MakePlane(int cells) {
    cells = std::max(cells, 1);
    Mesh mesh;
    AddGrid(mesh, cells, cells, [&](int column, int row) {
        glm::vec2 uv(static_cast<float>(column) / static_cast<float>(cells),
                     static_cast<float>(row) / static_cast<float>(cells));
        glm::vec3 position((uv.x - 0.5f) * 10.0f, 0.0f, (uv.y - 0.5f) * 10.0f);
        return GridPoint{position, glm::vec3(0.0f, 1.0f, 0.0f), uv};
    });
    return mesh;
}

// Unit square in the xy plane facing -Z, with x and y from -0.5 to 0.5 as the shadow shader
// expects.
Mesh MakeQuad() {
    Mesh mesh;
    AddGrid(mesh, 1, 1, [](int column, int row) {
        glm::vec2 uv(static_cast<float>(column), static_cast<float>(row));
        return GridPoint{glm::vec3(uv - 0.5f, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f), uv};
    });
    return mesh;
}

namespace {

// The cut of each shape at each detail, each round one within the detail's sag limit: a sphere strays
// 13 % of its radius at Low, 6.5 % at Medium and 3.7 % at High; a cylinder's rim 13 %, 6 % and 2 %.
Mesh BuildPrimitive(PrimitiveShape shape, PrimitiveDetail detail) {
    const int level = static_cast<int>(detail);
    switch (shape) {
        case PrimitiveShape::Box:
            return MakeBox();
        case PrimitiveShape::Sphere: {
            constexpr int kSegments[] = {7, 10, 14};
            constexpr int kRings[] = {4, 6, 7};
            return MakeSphere(kSegments[level], kRings[level]);
        }
        case PrimitiveShape::Cylinder:
        case PrimitiveShape::Disc: {
            constexpr int kSegments[] = {6, 9, 16};
            return shape == PrimitiveShape::Disc ? MakeDisc(kSegments[level])
                                                 : MakeCylinder(kSegments[level]);
        }
        case PrimitiveShape::Capsule: {
            constexpr int kSegments[] = {7, 10, 14};
            constexpr int kRings[] = {2, 3, 4};
            return MakeCapsule(kSegments[level], kRings[level]);
        }
        case PrimitiveShape::Cone: {
            constexpr int kSegments[] = {6, 9, 16};
            return MakeCone(kSegments[level]);
        }
        case PrimitiveShape::Plane:
            // Lighting is the same all over a flat plane: the inner cells only matter to a caller that
            // bends the vertices, which asks for the full cut.
            return MakePlane(detail == PrimitiveDetail::High ? 10 : 1);
        case PrimitiveShape::Quad:
            break;
    }
    return MakeQuad();
}

constexpr int kShapeCount = static_cast<int>(PrimitiveShape::Disc) + 1;
constexpr int kDetailCount = static_cast<int>(PrimitiveDetail::High) + 1;

}  // namespace

const Mesh& GetPrimitive(PrimitiveShape shape, PrimitiveDetail detail) {
    // All of them built together on the first use.
    struct Table {
        std::array<std::array<Mesh, kDetailCount>, kShapeCount> meshes;
        Table() {
            for (int s = 0; s < kShapeCount; ++s)
                for (int d = 0; d < kDetailCount; ++d)
                    meshes[static_cast<std::size_t>(s)][static_cast<std::size_t>(d)] =
                        BuildPrimitive(static_cast<PrimitiveShape>(s), static_cast<PrimitiveDetail>(d));
        }
    };
    static const Table table;
    const auto s = static_cast<std::size_t>(std::clamp(static_cast<int>(shape), 0, kShapeCount - 1));
    const auto d = static_cast<std::size_t>(std::clamp(static_cast<int>(detail), 0, kDetailCount - 1));
    return table.meshes[s][d];
}

const PrimitiveBounds& GetPrimitiveBounds(PrimitiveShape shape) {
    static const std::array<PrimitiveBounds, kShapeCount> kBounds{{
        {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},  // box
        {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},  // sphere
        {{-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},  // cylinder
        {{-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},  // capsule
        {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},  // cone
        {{-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}},   // plane
        {{-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}},   // quad
        {{-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},  // disc
    }};
    return kBounds[static_cast<std::size_t>(std::clamp(static_cast<int>(shape), 0, kShapeCount - 1))];
}

std::optional<PrimitiveShape> ParsePrimitiveShape(std::string_view name) {
    struct Entry {
        std::string_view name;
        PrimitiveShape shape;
    };
    static constexpr std::array<Entry, 9> kNames{{
        {"box", PrimitiveShape::Box},
        {"cube", PrimitiveShape::Box},
        {"sphere", PrimitiveShape::Sphere},
        {"cylinder", PrimitiveShape::Cylinder},
        {"capsule", PrimitiveShape::Capsule},
        {"cone", PrimitiveShape::Cone},
        {"plane", PrimitiveShape::Plane},
        {"quad", PrimitiveShape::Quad},
        {"disc", PrimitiveShape::Disc},
    }};
    for (const Entry& entry : kNames) {
        if (entry.name == name) return entry.shape;
    }
    return std::nullopt;
}

std::string_view PrimitiveShapeName(PrimitiveShape shape) {
    switch (shape) {
        case PrimitiveShape::Box:
            return "box";
        case PrimitiveShape::Sphere:
            return "sphere";
        case PrimitiveShape::Cylinder:
            return "cylinder";
        case PrimitiveShape::Capsule:
            return "capsule";
        case PrimitiveShape::Cone:
            return "cone";
        case PrimitiveShape::Plane:
            return "plane";
        case PrimitiveShape::Quad:
            return "quad";
        case PrimitiveShape::Disc:
            return "disc";
    }
    return "?";
}

}  // namespace engine::render

namespace engine::render {

std::optional<PrimitiveDetail> ParsePrimitiveDetail(std::string_view name) {
    if (name == "low") return PrimitiveDetail::Low;
    if (name == "medium") return PrimitiveDetail::Medium;
    if (name == "high") return PrimitiveDetail::High;
    return std::nullopt;
}

std::string_view PrimitiveDetailName(PrimitiveDetail detail) {
    switch (detail) {
        case PrimitiveDetail::Low:
            return "low";
        case PrimitiveDetail::Medium:
            return "medium";
        case PrimitiveDetail::High:
            return "high";
    }
    return "?";
}

}  // namespace engine::render
