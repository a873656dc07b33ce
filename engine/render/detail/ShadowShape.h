// The cheaper shapes a round part is drawn with where it covers few texels of the shadow map or few
// pixels of the picture (internal to engine/render).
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

// Round parts draw in the picture with three quarters of their segments below this many pixels
// across, and with their coarser shadow shape (half the segments) below kCoarsestViewPixels.
constexpr float kCoarseViewPixels = 12.0f;
constexpr float kCoarsestViewPixels = 4.0f;

// Like CoarserShadowShape, with three quarters of the segments (at least 4) and, for a sphere, of
// the rings (at least 4): for parts a few pixels across, where halving would show.
std::shared_ptr<Mesh> CoarserViewShape(const Mesh& mesh);

// The widest a mesh is around its y axis, in its own units: the radius of a round primitive.
float RadiusAroundY(const Mesh& mesh);

} // namespace engine::render_detail
