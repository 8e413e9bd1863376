// The built-in shapes: sizes, and faces that point outward (a reversed face is culled and shows a hole).
#include "engine/render/Primitives.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace engine::render {
namespace {

// Checks the geometry of the built-in shapes and the rules of Mesh itself. One table gives the
// expected bounds of each shape and whether it is closed, and the size, winding and name tests
// walk it. Those tests read the shared meshes from GetPrimitive, while the Mesh tests alter boxes
// of their own from MakeBox. Identity and version matter beyond this suite, because the renderer
// decides by them whether a mesh must be uploaded again.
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
    {PrimitiveShape::Disc, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, true},
};

const PrimitiveDetail kDetails[] = {PrimitiveDetail::Low, PrimitiveDetail::Medium, PrimitiveDetail::High};

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Every detail lies in the same box, the one GetPrimitiveBounds gives without a mesh (the view test relies
// on nothing sticking out), and fills it to within the detail's sag: a cut with an odd number of sides
// cannot touch all four sides of its box.
TEST(Primitives, ShapesHaveTheirStandardSizesAtEveryDetail) {
    for (const ShapeCase& c : kShapes) {
        ExpectNear(GetPrimitiveBounds(c.shape).min, c.min, 1e-6f);
        ExpectNear(GetPrimitiveBounds(c.shape).max, c.max, 1e-6f);
        for (PrimitiveDetail detail : kDetails) {
            SCOPED_TRACE(std::string(PrimitiveShapeName(c.shape)) + " at " +
                         std::string(PrimitiveDetailName(detail)));
            const Mesh& mesh = GetPrimitive(c.shape, detail);
            EXPECT_EQ(mesh.Problem(), "");
            const glm::vec3 slack = (c.max - c.min) * 0.5f * PrimitiveSagLimit(detail) + 1e-4f;
            for (int axis = 0; axis < 3; ++axis) {
                SCOPED_TRACE(axis);
                EXPECT_GE(mesh.BoundsMin()[axis], c.min[axis] - 1e-4f);
                EXPECT_LE(mesh.BoundsMax()[axis], c.max[axis] + 1e-4f);
                EXPECT_LE(mesh.BoundsMin()[axis], c.min[axis] + slack[axis]);
                EXPECT_GE(mesh.BoundsMax()[axis], c.max[axis] - slack[axis]);
            }
        }
    }
}

TEST(Primitives, FacesAndNormalsPointOutward) {
    for (const ShapeCase& c : kShapes) {
        for (PrimitiveDetail detail : kDetails) {
            SCOPED_TRACE(std::string(PrimitiveShapeName(c.shape)) + " at " +
                         std::string(PrimitiveDetailName(detail)));
            const Mesh& mesh = GetPrimitive(c.shape, detail);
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
            // Both vectors have length 1, so the product is the cosine of the angle between them;
            // 0.999 allows about 2.6 degrees.
            ASSERT_GT(glm::dot(glm::normalize(face), c.facing), 0.999f);
        }
    }
}

// A disc is a cylinder that no camera sees from below: the same top and side, nothing facing down.
TEST(Primitives, ADiscIsACylinderWithoutItsUnderside) {
    for (PrimitiveDetail detail : kDetails) {
        SCOPED_TRACE(std::string(PrimitiveDetailName(detail)));
        const Mesh& disc = GetPrimitive(PrimitiveShape::Disc, detail);
        const Mesh& cylinder = GetPrimitive(PrimitiveShape::Cylinder, detail);
        auto facingDown = [](const Mesh& mesh) {
            int count = 0;
            for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
                const glm::vec3 a = mesh.positions[mesh.indices[i]];
                const glm::vec3 face = glm::cross(mesh.positions[mesh.indices[i + 1]] - a,
                                                  mesh.positions[mesh.indices[i + 2]] - a);
                if (glm::normalize(face).y < -0.5f) ++count;
            }
            return count;
        };
        EXPECT_EQ(facingDown(disc), 0);
        EXPECT_GT(facingDown(cylinder), 0);
        EXPECT_EQ(disc.indices.size() / 3 + static_cast<std::size_t>(facingDown(cylinder)),
                  cylinder.indices.size() / 3);
    }
}

// Textures on a quad must not come out mirrored: uv (0, 0) at the bottom-left, (1, 1) top-right.
TEST(Primitives, QuadUvsRunRightAndUp) {
    const Mesh& quad = GetPrimitive(PrimitiveShape::Quad);
    for (std::size_t i = 0; i < quad.positions.size(); ++i) {
        // Positions run from -0.5 to 0.5, so adding 0.5 gives the uv: the corner at x = -0.5 has u
        // = 0, the one at 0.5 has u = 1.
        EXPECT_FLOAT_EQ(quad.uvs[i].x, quad.positions[i].x + 0.5f);
        EXPECT_FLOAT_EQ(quad.uvs[i].y, quad.positions[i].y + 0.5f);
    }
}

TEST(Primitives, NamesRoundTripAndUnknownNamesAreRefused) {
    for (const ShapeCase& c : kShapes) {
        EXPECT_EQ(ParsePrimitiveShape(PrimitiveShapeName(c.shape)), c.shape);
    }
    for (PrimitiveDetail detail : kDetails)
        EXPECT_EQ(ParsePrimitiveDetail(PrimitiveDetailName(detail)), detail);
    EXPECT_EQ(ParsePrimitiveDetail("High"), std::nullopt);
    EXPECT_EQ(ParsePrimitiveShape("cube"), PrimitiveShape::Box);
    EXPECT_EQ(ParsePrimitiveShape("Sphere"), std::nullopt);
    EXPECT_EQ(ParsePrimitiveShape(""), std::nullopt);
}

TEST(Mesh, CopiesAreNewResourcesAndMovesKeepTheirId) {
    Mesh original = MakeBox();
    Mesh copy = original;
    // The copy can be changed on its own, so sharing an id would let the cache confuse the two.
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
        // A new box for each case, so that one case's damage does not show up in the next.
        Mesh mesh = MakeBox();
        c.spoil(mesh);
        EXPECT_NE(mesh.Problem().find(c.fragment), std::string::npos) << mesh.Problem();
    }
}

// Round shapes are drawn by the hundred in a battle, so their triangle counts are kept low; but each
// must stay as round as its detail promises (PrimitiveSagLimit), or the outline of a head or a body shows
// corners. The sag is how far the middle of an edge, or of a face, between surface points falls inside
// the true surface, as a share of the radius: 0.04 at high detail is under half a pixel on a head 24
// pixels across; the coarser details are for parts a few pixels across.
TEST(Primitives, RoundShapesStayRoundOnFewTriangles) {
    using DistanceFn =
        float (*)(const glm::vec3&);  // to the point, line or segment the surface is round about
    const DistanceFn sphere = [](const glm::vec3& p) { return glm::length(p); };
    const DistanceFn capsule = [](const glm::vec3& p) {
        return glm::length(p - glm::vec3(0.0f, glm::clamp(p.y, -0.5f, 0.5f), 0.0f));
    };
    const DistanceFn cylinder = [](const glm::vec3& p) { return glm::length(glm::vec2(p.x, p.z)); };
    // A cone's radius shrinks toward the apex: the distance is scaled to the base's.
    const DistanceFn cone = [](const glm::vec3& p) {
        return p.y > 0.49f ? 0.0f : glm::length(glm::vec2(p.x, p.z)) * 0.5f / (0.5f - p.y);
    };
    struct Case {
        PrimitiveShape shape;
        PrimitiveDetail detail;
        std::size_t maxTriangles;
        std::size_t maxVertices;  // the vertex stage runs once per vertex: no duplicates beyond the seam
        DistanceFn distanceToCore;
    };
    const Case cases[] = {
        {PrimitiveShape::Sphere, PrimitiveDetail::High, 168, 92, sphere},
        {PrimitiveShape::Sphere, PrimitiveDetail::Medium, 100, 57, sphere},
        {PrimitiveShape::Sphere, PrimitiveDetail::Low, 42, 26, sphere},
        {PrimitiveShape::Capsule, PrimitiveDetail::High, 224, 122, capsule},
        {PrimitiveShape::Capsule, PrimitiveDetail::Medium, 120, 68, capsule},
        {PrimitiveShape::Capsule, PrimitiveDetail::Low, 56, 34, capsule},
        {PrimitiveShape::Cylinder, PrimitiveDetail::High, 64, 68, cylinder},
        {PrimitiveShape::Cylinder, PrimitiveDetail::Medium, 36, 40, cylinder},
        {PrimitiveShape::Cylinder, PrimitiveDetail::Low, 24, 28, cylinder},
        {PrimitiveShape::Disc, PrimitiveDetail::High, 48, 51, cylinder},
        {PrimitiveShape::Disc, PrimitiveDetail::Medium, 27, 30, cylinder},
        {PrimitiveShape::Disc, PrimitiveDetail::Low, 18, 21, cylinder},
        {PrimitiveShape::Cone, PrimitiveDetail::High, 32, 50, cone},
        {PrimitiveShape::Cone, PrimitiveDetail::Medium, 18, 29, cone},
        {PrimitiveShape::Cone, PrimitiveDetail::Low, 12, 20, cone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PrimitiveShapeName(c.shape)) + " at " +
                     std::string(PrimitiveDetailName(c.detail)));
        const Mesh& mesh = GetPrimitive(c.shape, c.detail);
        EXPECT_EQ(mesh.Problem(), "");
        EXPECT_LE(mesh.indices.size() / 3, c.maxTriangles);
        EXPECT_LE(mesh.positions.size(), c.maxVertices);
        std::vector<bool> used(mesh.positions.size(), false);
        for (std::uint32_t index : mesh.indices) used[index] = true;
        EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << "vertices no triangle uses";
        auto onSurface = [&](const glm::vec3& p) { return std::abs(c.distanceToCore(p) - 0.5f) < 1e-4f; };
        auto sag = [&](const glm::vec3& p) { return (0.5f - c.distanceToCore(p)) / 0.5f; };
        float worstEdge = 0.0f;
        float worstFace = 0.0f;
        for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
            const glm::vec3 corner[3] = {mesh.positions[mesh.indices[i]], mesh.positions[mesh.indices[i + 1]],
                                         mesh.positions[mesh.indices[i + 2]]};
            for (std::size_t k = 0; k < 3; ++k) {
                const glm::vec3& a = corner[k];
                const glm::vec3& b = corner[(k + 1) % 3];
                if (onSurface(a) && onSurface(b)) worstEdge = std::max(worstEdge, sag((a + b) * 0.5f));
            }
            if (onSurface(corner[0]) && onSurface(corner[1]) && onSurface(corner[2]))
                worstFace = std::max(worstFace, sag((corner[0] + corner[1] + corner[2]) / 3.0f));
        }
        EXPECT_LE(worstEdge, PrimitiveSagLimit(c.detail));
        EXPECT_LE(worstFace, PrimitiveSagLimit(c.detail));
        // A finer detail is never the cheaper one.
        if (c.detail != PrimitiveDetail::High) {
            const auto finer = static_cast<PrimitiveDetail>(static_cast<int>(c.detail) + 1);
            EXPECT_LT(mesh.indices.size(), GetPrimitive(c.shape, finer).indices.size());
        }
    }
}

}  // namespace
}  // namespace engine::render
