// The chapter decorations: which are bought and what has been paid towards the others.
//
// Every operation acts on the current chapter, the one the clamped chapter level reads, and on its
// record in the saved chapters data, keyed by the chapter's id.
#pragma once

#include <string>

#include "Service/BaseService.h"
#include "engine/di/Container.h"

namespace Quorvane::Configuration {
class GameConfig;
class ItemValueConfigObject;
} // namespace Quorvane::Configuration

namespace Quorvane::Model::Environment {
class ChapterEnvironmentModel;
}

namespace Quorvane::Service {

class InventoryService;

class EnvironmentService final : public BaseService {
public:
    explicit EnvironmentService(Model::RootModel& mainModel) : BaseService(mainModel) {}

    // Adds an empty record for chapter id and saves when there is none; returns whether it did.
    bool TryFixChapterData(const std::string& id);
    // Whether the current chapter has bought the view (its record is made and saved first).
    bool IsPurchased(const std::string& id);
    // The price of the current chapter's purchasable view with that id. Throws std::out_of_range
    // when the chapter lists no such view.
    const Configuration::ItemValueConfigObject& GetPrice(const std::string& id) const;
    // Records the purchase (no duplicate test) and saves.
    void PurchaseView(const std::string& viewId);
    // Adds count to what has been paid towards the view and saves.
    void AddMoneyView(const std::string& viewId, int count);
    // What has been paid towards the view, or 0. A missing chapter record is made but not saved.
    int GetViewMoney(const std::string& viewId);

    // The configuration and the inventory service.
    static void Injections(engine::InjectionList<EnvironmentService>& list);

private:
    const std::string& CurrentChapterId() const;
    // The current chapter's record, added (unsaved) when missing.
    const Model::Environment::ChapterEnvironmentModel& EnsureChapterData();

    const Configuration::GameConfig* gameConfig = nullptr;
    // Held for the sellers' flow; the payments themselves go through the caller.
    InventoryService* inventoryService = nullptr;
};

} // namespace Quorvane::Service
