// Mesh editing helpers.
#pragma once

namespace engine {
class MeshFilter;
}

namespace Quorvane::Utils::MeshUtils {

// Moves the shared mesh's vertices so that its bounds are centred on the pivot, recalculates its
// bounds, normals and tangents, and moves the holder's object by the old centre so the mesh stays
// in place on screen (as long as the object is neither rotated nor scaled: the offset is added to
// the world position as it is). Every object that shows the mesh is affected. Nothing in the game
// calls it: an editing tool.
void MovePivotToCenter(engine::MeshFilter& holder);

} // namespace Quorvane::Utils::MeshUtils
