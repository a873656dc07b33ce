// Fills the application-wide container: the player data, the configuration and the services.
#pragma once

#include <memory>

namespace Quorvane::Configuration {
class GameConfig;
}

namespace Quorvane::App {

class Installer {
public:
    explicit Installer(std::shared_ptr<const Configuration::GameConfig> gameConfig) : config(std::move(gameConfig)) {}

    // Loads the player data (or makes and saves a new player), then binds the configuration,
    // the player data and the six services as single instances.
    void InstallBindings();

private:
    std::shared_ptr<const Configuration::GameConfig> config;
};

} // namespace Quorvane::App
