#include "View/Pool/Vfx.h"

#include "engine/core/World.h"

namespace Quorvane::View::Pool {

void Vfx::Setup() {
    lifeTimer = 0.0f;
    isDestroyed = false;
}

void Vfx::Update() {
    if (isDestroyed) return;
    lifeTimer += GetWorld().DeltaTime();
    if (lifeTime <= lifeTimer) isDestroyed = true;
}

} // namespace Quorvane::View::Pool
