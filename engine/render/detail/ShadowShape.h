// The cheaper shape a caster is drawn with into the shadow map when it covers few texels there
// (internal to engine/render).
#pragma once

#include <memory>

#include "engine/mesh/Mesh.h"

namespace engine::render_detail {

// Round parts draw into the map with at most this many texels across from their coarser shape.
constexpr float kCoarseShadowTexels = 16.0f;

// For a mesh that is exactly one of the engine's round primitives (a capsule or a sphere as
// Mesh::Capsule/Mesh::Sphere make them, unedited), the same primitive with half its segments
// around (at least 4) and, for a sphere, half its rings (at least 4); nullptr for anything else,
// and where halving would not make it coarser. An edited or hand-made mesh is never replaced.
std::shared_ptr<Mesh> CoarserShadowShape(const Mesh& mesh);

// The widest a mesh is around its y axis, in its own units: the radius of a round primitive.
float RadiusAroundY(const Mesh& mesh);

} // namespace engine::render_detail
