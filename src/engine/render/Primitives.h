// Primitives: generators for the built-in shapes figures and scenery are made of, sized and centred like
// the usual engine primitives, and one shared instance of each for drawing. Not a mesh loader.
//
//   Box       1 x 1 x 1, centred, one flat face per side
//   Sphere    diameter 1, centred
//   Cylinder  diameter 1, height 2 (y from -1 to 1), capped
//   Capsule   diameter 1, height 2 (y from -1 to 1), round ends
//   Cone      base diameter 1, height 1 (y from -0.5 to 0.5), apex up, capped
//   Plane     10 x 10 in XZ at y = 0, facing +Y, 10 x 10 cells
//   Quad      1 x 1 in XY at z = 0, facing -Z (toward a camera that looks along +Z)
#pragma once

#include <optional>
#include <string_view>

#include "engine/render/Mesh.h"

namespace engine::render {

enum class PrimitiveShape { Box, Sphere, Cylinder, Capsule, Cone, Plane, Quad };

Mesh MakeBox();
// The default detail is the shared meshes' detail. A battle draws these by the hundred, each twice with
// its outline, and a software rasteriser pays for every triangle; at 16 segments and 8 rings a rim
// strays at most 4 % of its radius from round, under half a pixel on a fighter's head.
Mesh MakeSphere(int segments = 16, int rings = 8);
Mesh MakeCylinder(int segments = 16);
Mesh MakeCapsule(int segments = 16, int ringsPerCap = 4);
Mesh MakeCone(int segments = 16);
Mesh MakePlane(int cells = 10);
Mesh MakeQuad();

// The shared mesh of a shape, built on first use; lives for the whole process.
const Mesh& GetPrimitive(PrimitiveShape shape);

// Lower-case names as templates write them ("box", "sphere", ...; "cube" is accepted for "box").
std::optional<PrimitiveShape> ParsePrimitiveShape(std::string_view name);
std::string_view PrimitiveShapeName(PrimitiveShape shape);

}  // namespace engine::render
