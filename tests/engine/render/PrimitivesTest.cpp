// The built-in shapes: sizes, and faces that point outward (a reversed face is culled and shows a hole).
#include "engine/render/Primitives.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace engine::render {
namespace {

struct ShapeCase {
    PrimitiveShape shape;
    glm::vec3 min;
    glm::vec3 max;
    bool closed;  // a solid whose every face should point away from its centre
};

const ShapeCase kShapes[] = {
    {PrimitiveShape::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {PrimitiveShape::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {PrimitiveShape::Cylinder, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, true},
    {PrimitiveShape::Capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, true},
    {PrimitiveShape::Cone, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {PrimitiveShape::Plane, {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, false},
    {PrimitiveShape::Quad, {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, false},
};

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Primitives, ShapesHaveTheirStandardSizes) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(std::string(PrimitiveShapeName(c.shape)));
        const Mesh& mesh = GetPrimitive(c.shape);
        EXPECT_EQ(mesh.Problem(), "");
        ExpectNear(mesh.BoundsMin(), c.min, 1e-3f);
        ExpectNear(mesh.BoundsMax(), c.max, 1e-3f);
    }
}

TEST(Primitives, FacesAndNormalsPointOutward) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(std::string(PrimitiveShapeName(c.shape)));
        const Mesh& mesh = GetPrimitive(c.shape);
        ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
        ASSERT_EQ(mesh.uvs.size(), mesh.positions.size());
        glm::vec3 centre = (mesh.BoundsMin() + mesh.BoundsMax()) * 0.5f;
        int inward = 0;
        int disagreeing = 0;
        for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
            glm::vec3 a = mesh.positions[mesh.indices[i]];
            glm::vec3 b = mesh.positions[mesh.indices[i + 1]];
            glm::vec3 c3 = mesh.positions[mesh.indices[i + 2]];
            glm::vec3 face = glm::cross(b - a, c3 - a);
            glm::vec3 normal = mesh.normals[mesh.indices[i]];
            if (glm::dot(face, normal) <= 0.0f) ++disagreeing;
            glm::vec3 middle = (a + b + c3) / 3.0f;
            if (c.closed && glm::dot(face, middle - centre) <= 0.0f) ++inward;
        }
        EXPECT_EQ(disagreeing, 0) << "triangles wound against their normals";
        EXPECT_EQ(inward, 0) << "triangles facing into the solid";
        for (const glm::vec3& n : mesh.normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
    }
}

TEST(Primitives, FlatShapesFaceTheirDocumentedSide) {
    struct Case {
        PrimitiveShape shape;
        glm::vec3 facing;
    };
    for (Case c : {Case{PrimitiveShape::Plane, {0, 1, 0}}, Case{PrimitiveShape::Quad, {0, 0, -1}}}) {
        SCOPED_TRACE(std::string(PrimitiveShapeName(c.shape)));
        const Mesh& mesh = GetPrimitive(c.shape);
        for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
            glm::vec3 a = mesh.positions[mesh.indices[i]];
            glm::vec3 face =
                glm::cross(mesh.positions[mesh.indices[i + 1]] - a, mesh.positions[mesh.indices[i + 2]] - a);
            ASSERT_GT(glm::dot(glm::normalize(face), c.facing), 0.999f);
        }
    }
}

// Textures on a quad must not come out mirrored: uv (0, 0) at the bottom-left, (1, 1) top-right.
TEST(Primitives, QuadUvsRunRightAndUp) {
    const Mesh& quad = GetPrimitive(PrimitiveShape::Quad);
    for (std::size_t i = 0; i < quad.positions.size(); ++i) {
        EXPECT_FLOAT_EQ(quad.uvs[i].x, quad.positions[i].x + 0.5f);
        EXPECT_FLOAT_EQ(quad.uvs[i].y, quad.positions[i].y + 0.5f);
    }
}

TEST(Primitives, NamesRoundTripAndUnknownNamesAreRefused) {
    for (const ShapeCase& c : kShapes) {
        EXPECT_EQ(ParsePrimitiveShape(PrimitiveShapeName(c.shape)), c.shape);
    }
    EXPECT_EQ(ParsePrimitiveShape("cube"), PrimitiveShape::Box);
    EXPECT_EQ(ParsePrimitiveShape("Sphere"), std::nullopt);
    EXPECT_EQ(ParsePrimitiveShape(""), std::nullopt);
}

TEST(Mesh, CopiesAreNewResourcesAndMovesKeepTheirId) {
    Mesh original = MakeBox();
    Mesh copy = original;
    EXPECT_NE(copy.Id(), original.Id());
    std::uint64_t id = original.Id();
    Mesh moved = std::move(original);
    EXPECT_EQ(moved.Id(), id);
    EXPECT_NE(original.Id(), id);  // NOLINT(bugprone-use-after-move): the source must not alias the target
    std::uint32_t version = moved.Version();
    moved.MarkChanged();
    EXPECT_EQ(moved.Version(), version + 1);
}

TEST(Mesh, ProblemsAreNamed) {
    struct Case {
        const char* name;
        void (*spoil)(Mesh&);
        const char* fragment;
    };
    const Case cases[] = {
        {"no positions", [](Mesh& m) { m.positions.clear(); }, "no positions"},
        {"ragged indices", [](Mesh& m) { m.indices.pop_back(); }, "not a positive multiple of 3"},
        {"index past the end", [](Mesh& m) { m.indices[4] = 9999; }, "index 9999 is out of range"},
        {"missing normals", [](Mesh& m) { m.normals.pop_back(); }, "normals for"},
        {"extra uvs", [](Mesh& m) { m.uvs.emplace_back(0.0f); }, "uvs for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = MakeBox();
        c.spoil(mesh);
        EXPECT_NE(mesh.Problem().find(c.fragment), std::string::npos) << mesh.Problem();
    }
}

// Round shapes are drawn by the hundred in a battle, each twice with its outline, so their triangle
// counts are kept low; but the outline of a head or a body must stay round at the game's size. The
// sag is how far the middle of an edge between two surface points (a quad's diagonal is the worst)
// falls inside the true surface, as a share of the radius: 0.04 is under half a pixel on a head 24
// pixels across, the size a fighter's head is drawn at on the 540 x 960 board.
TEST(Primitives, RoundShapesStayRoundOnFewTriangles) {
    struct Case {
        PrimitiveShape shape;
        std::size_t maxTriangles;
        float (*distanceToCore)(
            const glm::vec3&);  // from the point, line or segment the surface is round about
    };
    const Case cases[] = {
        {PrimitiveShape::Sphere, 256, [](const glm::vec3& p) { return glm::length(p); }},
        {PrimitiveShape::Capsule, 256,
         [](const glm::vec3& p) {
             return glm::length(p - glm::vec3(0.0f, glm::clamp(p.y, -0.5f, 0.5f), 0.0f));
         }},
        {PrimitiveShape::Cylinder, 64, [](const glm::vec3& p) { return glm::length(glm::vec2(p.x, p.z)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PrimitiveShapeName(c.shape)));
        const Mesh& mesh = GetPrimitive(c.shape);
        EXPECT_LE(mesh.indices.size() / 3, c.maxTriangles);
        float worstSag = 0.0f;
        for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
            for (std::size_t k = 0; k < 3; ++k) {
                glm::vec3 a = mesh.positions[mesh.indices[i + k]];
                glm::vec3 b = mesh.positions[mesh.indices[i + (k + 1) % 3]];
                bool onSurface = std::abs(c.distanceToCore(a) - 0.5f) < 1e-4f &&
                                 std::abs(c.distanceToCore(b) - 0.5f) < 1e-4f;
                if (!onSurface) continue;
                worstSag = std::max(worstSag, (0.5f - c.distanceToCore((a + b) * 0.5f)) / 0.5f);
            }
        }
        EXPECT_LE(worstSag, 0.04f);
    }
}

}  // namespace
}  // namespace engine::render
