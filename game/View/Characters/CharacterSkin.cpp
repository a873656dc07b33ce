/*
 * Swaps and tints the materials of a figure's renderers for blinking, fading in, dying and
 * outlining, and passes hits on to its ragdoll. Setup must run first, because it fills the list of
 * looks that the material methods walk; until then they change nothing. The fade, the outline and
 * the death colour all edit the same material lists, so each of them stops a running fade before
 * it starts.
 */
#include "View/Characters/CharacterSkin.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Quorvane::View::Characters {

void CharacterSkin::Setup() {
    if (animator) {
        std::vector<std::shared_ptr<const engine::AnimationClip>> clips;
        // Empty entries are dropped here, so the random pick of a swing cannot land on a missing
        // clip.
        for (const auto& clip : meleeAttackAnimations)
            if (clip) clips.push_back(clip.asset);
        animation = std::make_unique<CharacterAnimation>(*animator, std::move(clips));
    }
    blinking = std::make_unique<Utils::Blinking>(blinkingConfig,
                                                 Utils::Blinking::StateCallback([this](bool on) { SetBlinkState(on); }));

    albedoMaterial.reset();
    outlineMaterial.reset();
    // Read before the loop below asks the first renderer for its own copies, so these two are the
    // materials it carried until then.
    if (!renderers.empty() && renderers.front()) {
        const auto& shared = renderers.front()->SharedMaterials();
        if (!shared.empty()) albedoMaterial = shared[0];
        if (shared.size() > 1) outlineMaterial = shared[1];
    }
    if (!outlineMaterial)
        engine::Log::Error("CharacterSkin '" + GetGameObject().Name() +
                           "': the first renderer needs two materials, the look and the outline");

    // Cleared so that a repeated Setup does not list a renderer twice.
    looks.clear();
    for (const auto& renderer : renderers) {
        if (!renderer) continue;
        const auto& own = renderer->Materials();
        Look look{renderer, own.empty() ? nullptr : own[0], own.size() > 1 ? own[1] : nullptr, {}};
        if (look.albedo) look.color = look.albedo->color;
        looks.push_back(std::move(look));
    }
}

void CharacterSkin::Update() {
    if (blinking) blinking->Update();
}

// The fade's completion callback captures this, so the sequence must not outlive the skin.
void CharacterSkin::OnDestroy() { StopFadeIn(); }

void CharacterSkin::SetBlinkState(bool isBlinked) {
    for (const Look& look : looks) {
        if (!look.renderer) continue;
        // The switch goes to the last material in the list: the outline when there are two, the
        // one at index 0 once RemoveOutline has left a single material.
        const auto& list = look.renderer->SharedMaterials();
        if (!list.empty() && list.back()) list.back()->SetFloat("_Switch", isBlinked ? 1.0f : 0.0f);
    }
}

void CharacterSkin::StopFadeIn() {
    if (materialsSequence.IsActive()) materialsSequence.Kill(false);
    materialsSequence = {};
}

// An index past the end appends instead, so index 0 on an empty list still works. The caller
// checks that the renderer is alive.
void CharacterSkin::SetMaterial(Look& look, std::size_t index, const engine::MaterialPtr& material) {
    std::vector<engine::MaterialPtr> list = look.renderer->SharedMaterials();
    if (index < list.size()) list[index] = material;
    else list.push_back(material);
    look.renderer->SetMaterials(std::move(list));
}

void CharacterSkin::SetDeathColor() {
    // A fade left running would put the look and the outline back on a dead figure. If one was
    // under way, index 0 holds the fading copy, which takes the whole death colour, alpha
    // included.
    StopFadeIn();
    for (const Look& look : looks) {
        if (!look.renderer) continue;
        const auto& list = look.renderer->SharedMaterials();
        if (!list.empty() && list[0]) list[0]->color = deathColor;
    }
}

void CharacterSkin::RemoveOutline() {
    StopFadeIn();
    for (const Look& look : looks) {
        if (!look.renderer) continue;
        std::vector<engine::MaterialPtr> list = look.renderer->SharedMaterials();
        if (list.size() < 2) continue;
        list.erase(list.begin() + 1);
        look.renderer->SetMaterials(std::move(list));
    }
}

void CharacterSkin::EnableOutline() {
    StopFadeIn();
    for (const Look& look : looks) {
        if (!look.renderer || !look.outline) continue;
        std::vector<engine::MaterialPtr> list = look.renderer->SharedMaterials();
        // Already outlined: a second call must not draw the outline twice.
        if (list.size() > 1 && list[1] == look.outline) continue;
        // The outline goes in at index 1, or at 0 when the list is empty, since inserting past the
        // end is undefined.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(1, list.size())), look.outline);
        look.renderer->SetMaterials(std::move(list));
    }
}

void CharacterSkin::FadeIn() {
    StopFadeIn();
    RemoveOutline();
    if (!transparentMaterial) {
        engine::Log::Warning("CharacterSkin '" + GetGameObject().Name() + "': no transparent material to fade in with");
        // RemoveOutline has already taken the outline off, so it is put back before giving up.
        EnableOutline();
        return;
    }
    engine::Sequence sequence = GetWorld().System<engine::TweenSystem>().CreateSequence();
    sequence.SetLink(GetGameObject());
    sequence.OnComplete([this] {
        // Cleared first, so that the StopFadeIn inside EnableOutline does not kill the sequence
        // from within its own callback. A list then goes from fading, to fading plus outline, to
        // look plus outline.
        materialsSequence = {};
        EnableOutline();
        for (Look& look : looks)
            if (look.renderer && look.albedo) SetMaterial(look, 0, look.albedo);
    });
    for (Look& look : looks) {
        if (!look.renderer) continue;
        // Each renderer fades its own copy, tinted with its own look, so the figure keeps its
        // colours while it appears.
        engine::MaterialPtr fading = transparentMaterial->Clone();
        fading->transparent = true;
        fading->color = engine::Rgba{look.color.r, look.color.g, look.color.b, 0.0f};
        SetMaterial(look, 0, fading);
        // Inserting every fade at time 0 runs them side by side, so the whole sequence lasts one
        // fadeInDuration however many renderers there are.
        sequence.Insert(0.0f, engine::Fade([fading] { return fading->color.a; },
                                           [fading](float alpha) { fading->color.a = alpha; }, 1.0f, fadeInDuration));
    }
    materialsSequence = sequence;
}

// Puts back the colour recorded in Setup; the outline stays as it is.
void CharacterSkin::ResetColor() {
    for (const Look& look : looks) {
        if (!look.renderer) continue;
        const auto& list = look.renderer->SharedMaterials();
        if (!list.empty() && list[0]) list[0]->color = look.color;
    }
}

void CharacterSkin::ActivateRagdoll(const engine::Vec3& impulse) {
    if (!ragdoll) return;
    ragdoll->Activate();
    ragdoll->Impulse(impulse);
}

// Resets only the ragdoll. Colour and outline come back through ResetColor and EnableOutline.
void CharacterSkin::ReviveAnimation() {
    if (ragdoll) ragdoll->ResetRagdoll();
}

} // namespace Quorvane::View::Characters
