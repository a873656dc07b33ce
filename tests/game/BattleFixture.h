// The real game, headless on a fixed step, over a copy of the shipped content whose first chapter
// fights the waves a test gives. Battles run through the real frame loop.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "App/Game.h"
#include "App/Logic/FirstSceneLogic.h"
#include "App/ScenesManager.h"
#include "Client/Controllers/GameController.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/core/World.h"
#include "engine/json/Json.h"
#include "support/ScratchDir.h"

namespace QuorvaneTest {

// 1/64 s: a power of two, so the frame times add up exactly.
constexpr float kBattleDt = 1.0f / 64.0f;

class BattleGame {
public:
    // waves: the waveConfigs of chapter 0, or an object of them by chapter ("0", "1", ...), or null
    // for the shipped ones. gameConfig: fields that
    // replace those of config/GameConfig.json. save: the stored player data to start from. script:
    // an --input script, its frames counted from the first pass. options: changes to the run's
    // options (--autoplay, --battles, ...).
    explicit BattleGame(const engine::Json& waves = nullptr, const engine::Json& gameConfig = engine::Json::object(),
                        const std::string& save = "", const std::string& script = "",
                        const std::function<void(Quorvane::App::Options&)>& options = {}) {
        namespace fs = std::filesystem;
        const fs::path content = scratch.path / "content";
        fs::copy(QUORVANE_CONTENT_DIR, content, fs::copy_options::recursive);
        if (!waves.is_null()) {
            engine::Json battle = engine::Json::parse(ReadText(content / "config/Battle.json"));
            if (waves.is_object()) {
                for (const auto& [chapter, list] : waves.items()) battle["fields"]["chapters"]["Values"][std::stoi(chapter)]["waveConfigs"] = list;
            } else {
                battle["fields"]["chapters"]["Values"][0]["waveConfigs"] = waves;
            }
            WriteText(content / "config/Battle.json", battle.dump(1));
        }
        if (!gameConfig.empty()) {
            engine::Json root = engine::Json::parse(ReadText(content / "config/GameConfig.json"));
            root["fields"].update(gameConfig);
            WriteText(content / "config/GameConfig.json", root.dump(1));
        }
        if (!save.empty()) WriteText(scratch.path / "data/prefs/PlayerData", save);
        Quorvane::App::Options o;
        o.headless = true;
        o.fixedDt = kBattleDt;
        o.seed = 1;
        o.dataDir = (scratch.path / "data").string();
        o.contentDir = content.string();
        if (!script.empty()) {
            WriteText(scratch.path / "input.txt", script);
            o.inputFile = (scratch.path / "input.txt").string();
        }
        if (options) options(o);
        game = std::make_unique<Quorvane::App::Game>(o);
        game->Start();
        // The boot scene, the gameplay scene, then the frame whose end poses the hub.
        Frames(3);
    }
    ~BattleGame() { game.reset(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) game->Step();
    }
    // Runs frames until done() holds; false when it did not within maxFrames.
    bool RunUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            game->Step();
        }
        return done();
    }

    Quorvane::Client::Controllers::GameController& Controller() const {
        auto* logic = dynamic_cast<Quorvane::App::Logic::FirstSceneLogic*>(Quorvane::App::ScenesManager::Instance()->CurrentLogic());
        if (!logic) throw std::runtime_error("the gameplay scene is not running");
        return logic->GameController();
    }
    Quorvane::View::Environment::EnvironmentView& Environment() const { return *Controller().Environment(); }
    engine::World& World() const { return game->World(); }
    Quorvane::App::Game& Game() const { return *game; }
    const std::filesystem::path& Dir() const { return scratch.path; }
    std::filesystem::path SaveFile() const { return scratch.path / "data/prefs/PlayerData"; }

private:
    ScratchDir scratch{"quorvane-battle"};
    std::unique_ptr<Quorvane::App::Game> game;
};

// A spawn entry: chunks of (enemy template name, spawn point, count), then the delay.
inline engine::Json Chunk(const std::string& enemy, const std::string& spawnPoint, int count) {
    return {{"enemyPrefab", "templates/enemies/" + enemy + ".json"}, {"spawnPointId", spawnPoint}, {"count", count}};
}
// A JSON array of the listed values. A braced list of one JSON value passed as a JSON parameter is
// that value itself for clang and an array of it for g++; lists of helpers' results go through here.
inline engine::Json ArrayOf(std::initializer_list<engine::Json> items) {
    engine::Json array = engine::Json::array();
    for (const engine::Json& item : items) array.push_back(item);
    return array;
}
inline engine::Json Entry(float delay, std::initializer_list<engine::Json> chunks) {
    return {{"delayTime", delay}, {"chunksConfig", ArrayOf(chunks)}};
}
// One reward option per weight, each paying its amounts ({currency, value} pairs).
inline engine::Json Option(float weight, engine::Json amounts) {
    engine::Json rewards = engine::Json::array();
    for (const auto& pair : amounts) rewards.push_back({{"type", pair[0]}, {"value", pair[1]}});
    return {{"weight", weight}, {"rewards", rewards}};
}
inline engine::Json Wave(int maxUnits, engine::Json entries, engine::Json meleeOptions, engine::Json waveReward = engine::Json::array()) {
    engine::Json reward = engine::Json::array();
    for (const auto& pair : waveReward) reward.push_back({{"type", pair[0]}, {"value", pair[1]}});
    return {{"maxUnits", maxUnits},
            {"spawnConfig", std::move(entries)},
            {"enemiesRewards", engine::Json::array({{{"enemyType", 1}, {"rewards", std::move(meleeOptions)}}})},
            {"waveReward", reward},
            {"isBoss", false}};
}
inline engine::Json Wave(int maxUnits, std::initializer_list<engine::Json> entries, engine::Json meleeOptions,
                         engine::Json waveReward = engine::Json::array()) {
    return Wave(maxUnits, ArrayOf(entries), std::move(meleeOptions), std::move(waveReward));
}

} // namespace QuorvaneTest
