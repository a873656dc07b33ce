// The visual half of a character: its model's renderers and materials, the animation, the weapon
// mounts, the hit blink, the spawn fade-in, the outline, the death colour and the ragdoll. It
// decides no game rule; the characters call it.
//
// Every renderer of a skin is authored with two materials: index 0 its look, index 1 the outline.
// Setup gives each renderer its own copies of both, so that a blink, a fade or a death colour on one
// figure never shows on another figure that shares the authored materials, and keeps them: the
// fade-in and the outline put back each renderer's own look, not the first renderer's, so a figure of
// many colours stays many-coloured.
#pragma once

#include <memory>
#include <vector>

#include "Utils/Blinking.h"
#include "View/Characters/CharacterAnimation.h"
#include "View/Characters/Ragdoll.h"
#include "engine/animation/Animation.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/math/Math.h"
#include "engine/render/Render.h"
#include "engine/tween/Tween.h"

namespace Quorvane::View::Characters {

class CharacterSkin : public engine::Component {
public:
    // Builds the animation and the blinking and takes each renderer's look. Every skin needs at
    // least one renderer with two materials; without them it logs an error and shows no outline.
    void Setup();
    void SetDeathColor();
    void RemoveOutline();
    void EnableOutline();
    // Fades the figure in through the transparent material, without outline; at the end the look
    // and the outline come back. A death meanwhile stops it where it is.
    void FadeIn();
    void ResetColor();
    void ActivateRagdoll(const engine::Vec3& impulse);
    void ReviveAnimation();

    engine::Transform* MeleeRoot() const { return meleeRoot.Get(); }
    engine::Transform* ThrowingRoot() const { return throwingRoot.Get(); }
    engine::Transform* StaveRoot() const { return staveRoot.Get(); }
    engine::Transform* BowRoot() const { return bowRoot.Get(); }
    CharacterAnimation* Animation() const { return animation.get(); }
    Utils::Blinking* Blinking() const { return blinking.get(); }
    Ragdoll* GetRagdoll() const { return ragdoll.Get(); }
    engine::Animator* GetAnimator() const { return animator.Get(); }
    const std::vector<engine::Ref<engine::Renderer>>& Renderers() const { return renderers; }
    const engine::MaterialPtr& AlbedoMaterial() const { return albedoMaterial; }
    const engine::MaterialPtr& OutlineMaterial() const { return outlineMaterial; }
    const engine::MaterialPtr& TransparentMaterial() const { return transparentMaterial; }
    bool IsFadingIn() const { return materialsSequence.IsActive(); }
    float FadeInDuration() const { return fadeInDuration; }

    void Update() override;
    void OnDestroy() override;

    static void Describe(engine::TypeBuilder<CharacterSkin>& t) {
        t.Name("CharacterSkin")
            .Field("fadeInDuration", &CharacterSkin::fadeInDuration)
            .Field("deathColor", &CharacterSkin::deathColor)
            .Field("transparentMaterial", &CharacterSkin::transparentMaterial)
            .Field("blinkingConfig", &CharacterSkin::blinkingConfig)
            .Field("meleeAttackAnimations", &CharacterSkin::meleeAttackAnimations)
            .Field("animator", &CharacterSkin::animator)
            .Field("meleeRoot", &CharacterSkin::meleeRoot)
            .Field("throwingRoot", &CharacterSkin::throwingRoot)
            .Field("staveRoot", &CharacterSkin::staveRoot)
            .Field("bowRoot", &CharacterSkin::bowRoot)
            .Field("ragdoll", &CharacterSkin::ragdoll)
            .Field("renderers", &CharacterSkin::renderers);
    }

private:
    // One renderer's own materials, kept from Setup on.
    struct Look {
        engine::Ref<engine::Renderer> renderer;
        engine::MaterialPtr albedo;
        engine::MaterialPtr outline;
        engine::Rgba color;
    };

    void SetBlinkState(bool isBlinked);
    void StopFadeIn();
    void SetMaterial(Look& look, std::size_t index, const engine::MaterialPtr& material);

    float fadeInDuration = 0.5f;
    engine::Rgba deathColor{0.25f, 0.25f, 0.25f, 1.0f};
    engine::MaterialPtr transparentMaterial;
    Utils::Blinking::Config blinkingConfig;
    std::vector<engine::AssetRef<engine::AnimationClip>> meleeAttackAnimations;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Transform> meleeRoot;
    engine::Ref<engine::Transform> throwingRoot;
    engine::Ref<engine::Transform> staveRoot;
    engine::Ref<engine::Transform> bowRoot;
    engine::Ref<Ragdoll> ragdoll;
    std::vector<engine::Ref<engine::Renderer>> renderers;

    std::vector<Look> looks;
    engine::MaterialPtr albedoMaterial;
    engine::MaterialPtr outlineMaterial;
    std::unique_ptr<CharacterAnimation> animation;
    std::unique_ptr<Utils::Blinking> blinking;
    engine::Sequence materialsSequence;
};

} // namespace Quorvane::View::Characters
