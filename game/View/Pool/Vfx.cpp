#include "View/Pool/Vfx.h"

#include <vector>

#include "engine/core/World.h"
#include "engine/render/Render.h"

namespace Quorvane::View::Pool {
namespace {

std::vector<engine::ParticleEmitter*> Emitters(const engine::GameObject& root) {
    std::vector<engine::ParticleEmitter*> emitters;
    root.GetComponentsInChildren<engine::ParticleEmitter>(emitters);
    return emitters;
}

} // namespace

void Vfx::Setup() {
    lifeTimer = 0.0f;
    isDestroyed = false;
    // Enabling has restarted the emitters already when the pool hands the effect out; doing it here
    // too keeps a caller that sets up an instance it still holds from seeing its last life.
    for (engine::ParticleEmitter* emitter : Emitters(GetGameObject())) {
        const bool fresh = emitter->IsEmitting() && emitter->PlayTime() == 0.0f && emitter->ParticleCount() == 0;
        if (fresh) continue; // just enabled: a second Play would only draw another seed
        emitter->Clear();
        if (emitter->playOnEnable) emitter->Play();
    }
}

void Vfx::SetIsDestroyed(bool value) {
    isDestroyed = value;
    if (isDestroyed) StopEmitting();
}

void Vfx::Update() {
    if (isDestroyed) return;
    lifeTimer += GetWorld().DeltaTime();
    if (lifeTime <= lifeTimer) SetIsDestroyed(true);
}

void Vfx::StopEmitting() {
    for (engine::ParticleEmitter* emitter : Emitters(GetGameObject())) emitter->Stop();
}

} // namespace Quorvane::View::Pool
