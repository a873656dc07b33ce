// The hub's sound switch: a button whose icon says whether the game's audio is on.
#pragma once

#include "UI/Common/BaseView.h"
#include "engine/content/Sprite.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI::Views {

class SoundToggle final : public Common::BaseView {
public:
    void Awake() override;

    bool IsOn() const { return isOn; }
    // Flips the audio between on and off.
    void Toggle();

    static void Describe(engine::TypeBuilder<SoundToggle>& t) {
        t.Name("SoundToggle")
            .Base<Common::BaseView>()
            .Field("button", &SoundToggle::button)
            .Field("icon", &SoundToggle::icon)
            .Field("onSprite", &SoundToggle::onSprite)
            .Field("offSprite", &SoundToggle::offSprite);
    }

private:
    void ShowState();

    engine::Ref<engine::Button> button;
    engine::Ref<engine::Image> icon;
    engine::AssetRef<engine::Sprite> onSprite;
    engine::AssetRef<engine::Sprite> offSprite;
    // The game starts with its audio on.
    bool isOn = true;
};

} // namespace Quorvane::UI::Views
