// Primitives: generators for the built-in shapes figures and scenery are made of, sized and centred like
// the usual engine primitives, and one shared instance of each for drawing. Not a mesh loader.
//
//   Box       1 x 1 x 1, centred, one flat face per side
//   Sphere    diameter 1, centred
//   Cylinder  diameter 1, height 2 (y from -1 to 1), capped
//   Disc      a cylinder open below: for flat things lying on the ground, which no camera sees from under
//   Capsule   diameter 1, height 2 (y from -1 to 1), round ends
//   Cone      base diameter 1, height 1 (y from -0.5 to 0.5), apex up, capped
//   Plane     10 x 10 in XZ at y = 0, facing +Y, 10 x 10 cells
//   Quad      1 x 1 in XY at z = 0, facing -Z (toward a camera that looks along +Z)
#pragma once

#include <optional>
#include <string_view>

#include "engine/render/Mesh.h"

namespace engine::render {

enum class PrimitiveShape { Box, Sphere, Cylinder, Capsule, Cone, Plane, Quad, Disc };

// How finely a shared round shape is cut. High is the detail a fighter's head needs up close; a part a
// few pixels across looks the same at Medium or Low on a fraction of the triangles. Flat shapes (box,
// quad) have one cut; a plane drops its inner cells below High.
enum class PrimitiveDetail { Low, Medium, High };

// The most a round shape's surface strays inside the true one at a detail, as a share of its radius (the
// middle of its longest edge is the worst point). A part whose radius is R pixels on screen looks round
// while R times this stays under about half a pixel.
constexpr float PrimitiveSagLimit(PrimitiveDetail detail) {
    switch (detail) {
        case PrimitiveDetail::Low:
            return 0.14f;
        case PrimitiveDetail::Medium:
            return 0.065f;
        case PrimitiveDetail::High:
            break;
    }
    return 0.04f;
}

Mesh MakeBox();
// The default cut is the shared meshes' High detail. A battle draws these by the hundred and a software
// rasteriser pays for every vertex and triangle; at 16 segments and 8 rings a rim strays at most 4 % of
// its radius from round, under half a pixel on a fighter's head.
Mesh MakeSphere(int segments = 16, int rings = 8);
Mesh MakeCylinder(int segments = 16);
Mesh MakeDisc(int segments = 16);
Mesh MakeCapsule(int segments = 16, int ringsPerCap = 4);
Mesh MakeCone(int segments = 16);
Mesh MakePlane(int cells = 10);
Mesh MakeQuad();

// The shared mesh of a shape at a detail, built on first use; lives for the whole process.
const Mesh& GetPrimitive(PrimitiveShape shape, PrimitiveDetail detail = PrimitiveDetail::High);

// The box a shape fills at every detail, known without building a mesh.
struct PrimitiveBounds {
    glm::vec3 min;
    glm::vec3 max;
};
const PrimitiveBounds& GetPrimitiveBounds(PrimitiveShape shape);

// Lower-case names as templates write them ("box", "sphere", ...; "cube" is accepted for "box").
std::optional<PrimitiveShape> ParsePrimitiveShape(std::string_view name);
std::string_view PrimitiveShapeName(PrimitiveShape shape);
// "low", "medium", "high".
std::optional<PrimitiveDetail> ParsePrimitiveDetail(std::string_view name);
std::string_view PrimitiveDetailName(PrimitiveDetail detail);

}  // namespace engine::render
