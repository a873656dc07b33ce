// Files and folders the game benchmarks set up: a scratch folder of their own, whole-file reads
// and writes for the content copies they change, and the running game's controller.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "App/Logic/FirstSceneLogic.h"
#include "App/ScenesManager.h"
#include "Bench.h"
#include "Client/Controllers/GameController.h"
#include "engine/json/Json.h"

namespace quorvane_bench {

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A folder under the system's temporary one, removed with what it holds when the object goes.
struct Scratch {
    std::filesystem::path path;
    explicit Scratch(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
        path = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

// The game controller of the gameplay scene that is running.
inline Quorvane::Client::Controllers::GameController& Controller() {
    auto* logic = dynamic_cast<Quorvane::App::Logic::FirstSceneLogic*>(Quorvane::App::ScenesManager::Instance()->CurrentLogic());
    return Need(logic, "the game did not start in its first scene").GameController();
}

// A copy of the content in `content` whose first wave is one entry of Melee, Range and Big enemies
// (so many of each, at SP_1, SP_2 and SP_3), at most maxUnits alive, where nobody dies: enemies and
// player get a vast health, so the fight goes on at full strength while it is measured.
inline void EndlessBattleContent(const std::filesystem::path& content, int maxUnits, const int (&counts)[3]) {
    std::filesystem::copy(ContentDir(), content, std::filesystem::copy_options::recursive);
    const auto vastHealth = [](const std::filesystem::path& file) {
        std::string text = ReadFile(file);
        const auto at = text.find("\"maxHealth\"");
        if (at == std::string::npos) throw MissingContent("no maxHealth in " + file.string());
        const auto end = text.find_first_of(",}", at);
        text.replace(at, end - at, "\"maxHealth\": 100000000");
        WriteFile(file, text);
    };
    for (const char* kind : {"Melee", "Range", "Big"}) vastHealth(content / ("templates/enemies/" + std::string(kind) + ".json"));
    vastHealth(content / "templates/Environment.json");
    {
        // The hub applies the health level's figure over the template's on entry.
        const std::filesystem::path file = content / "config/PlayerCharacter.json";
        engine::Json player = engine::Json::parse(ReadFile(file));
        for (auto& level : player["fields"]["healthLevels"]) level["value"] = 100000000;
        WriteFile(file, player.dump(1));
    }
    engine::Json battle = engine::Json::parse(ReadFile(content / "config/Battle.json"));
    engine::Json& wave = battle["fields"]["chapters"]["Values"][0]["waveConfigs"][0];
    wave["maxUnits"] = maxUnits;
    engine::Json chunks = engine::Json::array();
    const char* kinds[] = {"Melee", "Range", "Big"};
    const char* points[] = {"SP_1", "SP_2", "SP_3"};
    for (int i = 0; i < 3; ++i) {
        chunks.push_back({{"enemyPrefab", std::string("templates/enemies/") + kinds[i] + ".json"}, {"spawnPointId", points[i]}, {"count", counts[i]}});
    }
    wave["spawnConfig"] = engine::Json::array({{{"delayTime", 4}, {"chunksConfig", chunks}}});
    engine::Json rewards = engine::Json::array();
    for (int type : {1, 2, 3}) {
        rewards.push_back({{"enemyType", type}, {"rewards", engine::Json::array({{{"weight", 1}, {"rewards", engine::Json::array({{{"type", 1}, {"value", 1}}})}}})}});
    }
    wave["enemiesRewards"] = rewards;
    WriteFile(content / "config/Battle.json", battle.dump(1));
}

} // namespace quorvane_bench
