// The soft images particles and trails are drawn with (internal to engine/render).
#pragma once

#include "engine/render/Render.h"

namespace engine::render_detail {

// A white dot of size x size pixels whose alpha falls smoothly from the centre to 0 at the rim.
FrameImage SoftDotImage(int size);
// A white column one pixel wide whose alpha falls to 0 at the top and bottom rows: drawn across a
// trail's width, it softens the ribbon's edges.
FrameImage RibbonImage(int height);

} // namespace engine::render_detail
