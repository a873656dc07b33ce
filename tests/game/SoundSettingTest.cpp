// The sound switch outlives the run: switched off, the game starts silent next time, and the
// player's progress is not touched by it.
#include <gtest/gtest.h>

#include "Client/Controllers/SoundManager.h"
#include "HubFixture.h"
#include "Model/Prefs.h"
#include "UI/Views/SoundToggle.h"
#include "engine/audio/Audio.h"

namespace {

using Quorvane::Client::Controllers::SoundManager;

class SoundSettingTest : public QuorvaneTest::HubFixture {
protected:
    // Looks the audio system up in the current game on each call, so after a restart it reads the
    // new world and not the one just destroyed.
    float Volume() const { return game->World().System<engine::AudioSystem>().ListenerVolume(); }
    bool ToggleShowsOn() const {
        const auto toggles = game->World().FindObjectsOfType<Quorvane::UI::Views::SoundToggle>(true);
        EXPECT_FALSE(toggles.empty());
        // The expectation above does not stop the helper, so an empty result has to be caught
        // again before front().
        return !toggles.empty() && toggles.front()->IsOn();
    }
};

TEST_F(SoundSettingTest, SoundSwitchedOffStaysOffAfterARestartAndOnAgainAfterTheNext) {
    StartGame();
    EXPECT_EQ(Volume(), 1.0f);
    const std::string progress = SavedText();
    SoundManager::Instance()->Off();
    EXPECT_EQ(SavedText(), progress);
    EXPECT_EQ(QuorvaneTest::ReadText(dir / "prefs" / Quorvane::Model::Prefs::SoundKey), "off");

    // The old game is destroyed before the next is made, so the setting has to come back from what
    // was stored in dir.
    game.reset();
    StartGame();
    EXPECT_EQ(Volume(), 0.0f);
    EXPECT_FALSE(ToggleShowsOn());
    SoundManager::Instance()->On();

    game.reset();
    StartGame();
    EXPECT_EQ(Volume(), 1.0f);
    EXPECT_TRUE(ToggleShowsOn());
}

} // namespace
