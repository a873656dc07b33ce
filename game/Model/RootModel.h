// The one tree of player progress. Loaded once at start, shared by everyone, changed only by the
// services, and saved as a whole after every change.
#pragma once

#include <memory>

#include "Model/Battle/BattleModel.h"
#include "Model/Environment/EnvironmentModel.h"
#include "Model/Inventory/InventoryModel.h"
#include "Model/Player/PlayerCharacterModel.h"
#include "Model/Player/UpgradeModel.h"
#include "Model/Tutorial/TutorialModel.h"
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Model {

class RootModel {
public:
    RootModel() = default;
    // Holders keep references into the tree, so it is never copied or replaced.
    RootModel(const RootModel&) = delete;
    RootModel& operator=(const RootModel&) = delete;

    // The stored player, or a new one that is saved at once. A stored document that could not be
    // read in full is kept aside first (see Prefs).
    static std::shared_ptr<RootModel> Load();
    // Stores the whole tree, then raises Saved (not when the store refused it; see Prefs::Write);
    // inside a SaveScope, only notes that the scope's one write is due.
    void Save();

    // One player action (a purchase, a payment, a won wave with all its rewards and its chapter
    // change) reaches the store as one write holding all of it: the services save after each
    // change they make, and a scope open around the action holds those saves back until the
    // action is whole. Scopes nest; the outermost writes once on closing when anything inside
    // saved. A scope left by an exception writes nothing, so the store keeps the state from
    // before the action.
    class SaveScope {
    public:
        explicit SaveScope(RootModel& model);
        ~SaveScope() noexcept(false);
        SaveScope(const SaveScope&) = delete;
        SaveScope& operator=(const SaveScope&) = delete;

    private:
        RootModel& model;
        int exceptionsAtOpen;
    };

    // Raised after every save with the saved tree; not part of the save.
    static engine::Event<RootModel&> Saved;

    InventoryModel& Inventory() { return inventory; }
    const InventoryModel& Inventory() const { return inventory; }
    UpgradeModel& Upgrade() { return upgrade; }
    const UpgradeModel& Upgrade() const { return upgrade; }
    PlayerCharacterModel& PlayerCharacter() { return playerCharacter; }
    const PlayerCharacterModel& PlayerCharacter() const { return playerCharacter; }
    BattleModel& Battle() { return battle; }
    const BattleModel& Battle() const { return battle; }
    ::Quorvane::Model::Environment::EnvironmentModel& Environment() { return environment; }
    const ::Quorvane::Model::Environment::EnvironmentModel& Environment() const { return environment; }
    ::Quorvane::Model::Tutorial::TutorialModel& Tutorial() { return tutorial; }
    const ::Quorvane::Model::Tutorial::TutorialModel& Tutorial() const { return tutorial; }

    static void Describe(engine::TypeBuilder<RootModel>& t) {
        t.Name("RootModel")
            .Field("inventory", &RootModel::inventory)
            .Field("upgrade", &RootModel::upgrade)
            .Field("playerCharacter", &RootModel::playerCharacter)
            .Field("battle", &RootModel::battle)
            .Field("environment", &RootModel::environment)
            .Field("tutorial", &RootModel::tutorial);
    }

private:
    InventoryModel inventory;
    UpgradeModel upgrade;
    PlayerCharacterModel playerCharacter;
    BattleModel battle;
    ::Quorvane::Model::Environment::EnvironmentModel environment;
    ::Quorvane::Model::Tutorial::TutorialModel tutorial;
    // Not part of the save: the open scopes and whether one of them holds a save back.
    int openScopes = 0;
    bool saveHeld = false;
};

} // namespace Quorvane::Model
